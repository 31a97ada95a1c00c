// The module's own editor through the whole host path under X11: mouse input
// sent to its window arrives at the host's automation, its pictures match the
// goldens at three draw scales, opening and closing it while audio plays
// neither stops the audio nor leaves the module's objects behind, and the
// edit and snapshot verbs behave as a person needs.
//
// Mesa's software OpenGL allocates from its JIT-compiled code, which the
// address sanitizer cannot tell from ours, and is unloaded with the module:
// as for the editor window's own tests, the leak check is off here (and in
// the aaxhost processes these tests start). ACFCanUnloadNow answering 0
// after the twenty openings stands for the module's objects.
#include "AAXHostEdit.h"
#include "AAXHostPlayer.h"
#include "AAXHostTestModule.h"
#include "AAXHostWav.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AAXHostPictureCompare.h"
#include "WaitUntil.h"

#include <stb_image.h>

using namespace aaxhost;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The module's own editor.

namespace
{
// A file of this test's own: ctest runs two tests at once.
std::string TempPath(const std::string& name)
{
  const std::string test = testing::UnitTest::GetInstance()->current_test_info()
                               ? testing::UnitTest::GetInstance()->current_test_info()->name()
                               : "none";
  std::string unique = std::to_string(getpid()) + "-" + test + "-" + name;
  for (char& c : unique)
    if (c == '/') c = '_';
  return (fs::path(testing::TempDir()) / unique).string();
}

// Silence: the meters then stay at their first frame, so pictures repeat.
const std::string& SilenceFile()
{
  static const std::string path = []
  {
    const std::string p = TempPath("aaxhost-editor-silence.wav");
    std::string error;
    EXPECT_TRUE(WriteWavFile(p, MakeBuffer(2, 4800), 48000., error)) << error;
    return p;
  }();
  return path;
}

struct Change
{
  std::string name;
  double value;
  std::string text;
};

class AAXHostLiveEditor : public testing::Test
{
protected:
  void Open(std::vector<std::pair<std::string, std::string>> settings = {})
  {
    REQUIRE_MODULE();
    LiveEditorOptions o;
    o.modulePath = ModulePath();
    o.audioPath = SilenceFile();
    o.settings = std::move(settings);
    o.onChange = [this](const std::string& name, double value, const std::string& text) {
      mChanges.push_back({name, value, text});
    };
    std::string error;
    ASSERT_TRUE(mLive.Open(o, error)) << error;
    // Input only once the editor shows its first frame: its controls are
    // then laid out where the input goes.
    ASSERT_TRUE(RunUntil([this] { return mLive.ShowsPicture(); })) << "the editor drew no frame";
  }
  // Turns the host's loop until done holds; false at the deadline.
  template <typename Done> bool RunUntil(Done&& done)
  {
    return kestrine_test::WaitUntil(
        done, [this] { mLive.Step(); }, 0);
  }
  const Change* Last(const std::string& name) const
  {
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  LiveEditor mLive;
  std::vector<Change> mChanges;
};

// Mouse input at logical units of the editor at draw scale 1 (pixels).
struct Input
{
  EMouse what;
  int x, y;
  uint32_t mods;
};

struct InputCase
{
  const char* name;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<Input> input;
  const char* parameter;
  double expected;            // normalised
  bool gesture;               // arrives between a touch and a release
  const char* keys = nullptr; // typed after the mouse input
};

void PrintTo(const InputCase& c, std::ostream* os)
{
  *os << c.name;
}

class AAXHostEditorInput : public AAXHostLiveEditor, public testing::WithParamInterface<InputCase>
{
};
} // namespace

TEST_P(AAXHostEditorInput, ArrivesAtTheHostsAutomation)
{
  const InputCase& c = GetParam();
  Open(c.settings);
  if (HasFatalFailure() || IsSkipped()) return;
  HostAutomation& automation = mLive.GetInstance().Automation();
  const int touches = automation.NumTouches(), releases = automation.NumReleases();
  const int offers = mLive.GetEditor().Container()->NumMouseDowns();
  mChanges.clear();
  Picture before;
  std::string error;
  ASSERT_TRUE(mLive.Window().CaptureEditor(before, error)) << error;
  for (const Input& in : c.input) ASSERT_TRUE(mLive.Window().SendMouse(in.what, in.x, in.y, in.mods));
  if (c.keys)
  {
    // Typed once the double click's value entry shows.
    ASSERT_TRUE(RunUntil([&] { return mLive.ShowsOtherThan(before); })) << "no value entry opened";
    ASSERT_TRUE(mLive.Window().SendKeys(c.keys));
  }
  // Until the input's last change has arrived and gone back in, and a
  // gesture has ended: what the assertions below look at.
  std::string id;
  ASSERT_TRUE(mLive.GetInstance().FindParameter(c.parameter, id));
  RunUntil(
      [&]
      {
        const Change* last = Last(c.parameter);
        return last && std::fabs(last->value - c.expected) <= 0.0026 &&
               std::fabs(mLive.GetInstance().GetNormalized(id) - c.expected) <= 0.0026 &&
               (!c.gesture || (automation.NumTouches() > touches &&
                               automation.NumTouches() - touches == automation.NumReleases() - releases));
      });
  const Change* change = Last(c.parameter);
  ASSERT_NE(change, nullptr) << "no change of " << c.parameter << " reached the automation";
  EXPECT_NEAR(change->value, c.expected, 0.0026) << change->text;
  EXPECT_NEAR(mLive.GetInstance().GetNormalized(id), c.expected, 0.0026) << "the host's answer went back in";
  if (c.gesture)
  {
    EXPECT_GT(automation.NumTouches(), touches);
    EXPECT_EQ(automation.NumTouches() - touches, automation.NumReleases() - releases);
    // A click on a parameter's control is offered to the host first.
    EXPECT_GT(mLive.GetEditor().Container()->NumMouseDowns(), offers);
  }
}

// Drive: -10 to 30 dB, default 0 dB (0.25); the knob's 120 units of height
// move it by a quarter. I/O trim: -10 to 10 dB, default 0 (0.5); a wheel
// notch moves it by 0.01. Mode: "Exciter" is the right one of two cells. A
// double click on a knob opens the editor's own value entry; Return commits
// what was typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, AAXHostEditorInput,
    testing::Values(
        InputCase{"DriveDraggedUp48",
                  {},
                  {{EMouse::eMove, 80, 111, 0},
                   {EMouse::eLeftDown, 80, 111, 0},
                   {EMouse::eMove, 80, 99, 0},
                   {EMouse::eMove, 81, 87, 0},
                   {EMouse::eMove, 80, 75, 0},
                   {EMouse::eMove, 80, 63, 0},
                   {EMouse::eLeftUp, 80, 63, 0}},
                  "Drive",
                  0.35,
                  true},
        InputCase{
            "DriveDraggedDown24",
            {},
            {{EMouse::eLeftDown, 80, 111, 0}, {EMouse::eMove, 80, 135, 0}, {EMouse::eLeftUp, 80, 135, 0}},
            "Drive",
            0.2,
            true},
        InputCase{"ModeExciterClicked",
                  {},
                  {{EMouse::eLeftDown, 400, 227, 0}, {EMouse::eLeftUp, 400, 227, 0}},
                  "Mode",
                  1.,
                  true},
        InputCase{"ModeSaturatorClicked",
                  {{"Mode", "Exciter"}},
                  {{EMouse::eLeftDown, 300, 227, 0}, {EMouse::eLeftUp, 300, 227, 0}},
                  "Mode",
                  0.,
                  true},
        InputCase{"AltClickResetsDrive",
                  {{"Drive", "12"}},
                  {{EMouse::eLeftDown, 80, 111, eModAlt}, {EMouse::eLeftUp, 80, 111, eModAlt}},
                  "Drive",
                  0.25,
                  true},
        InputCase{"AltClickResetsIOTrim",
                  {{"IOTrim", "-4"}},
                  {{EMouse::eLeftDown, 526, 151, eModAlt}, {EMouse::eLeftUp, 526, 151, eModAlt}},
                  "IOTrim",
                  0.5,
                  true},
        InputCase{"IOTrimScrolledUpThrice",
                  {},
                  {{EMouse::eWheelUp, 526, 151, 0},
                   {EMouse::eWheelUp, 526, 151, 0},
                   {EMouse::eWheelUp, 526, 151, 0}},
                  "IOTrim",
                  0.53,
                  false},
        InputCase{"IOTrimScrolledDownOnce", {}, {{EMouse::eWheelDown, 526, 151, 0}}, "IOTrim", 0.49, false},
        InputCase{"DriveTypedAfterADoubleClick",
                  {},
                  {{EMouse::eLeftDoubleClick, 80, 111, 0}},
                  "Drive",
                  0.55,
                  false,
                  "12\r"},
        InputCase{"DriveTypedWithADecimalComma",
                  {},
                  {{EMouse::eLeftDoubleClick, 80, 111, 0}},
                  "Drive",
                  0.3375,
                  false,
                  "3,5\r"},
        InputCase{"IOTrimTypedWithASign",
                  {},
                  {{EMouse::eLeftDoubleClick, 526, 151, 0}},
                  "IOTrim",
                  0.2,
                  false,
                  "-6\r"},
        InputCase{"BypassClicked",
                  {},
                  {{EMouse::eLeftDown, 526, 226, 0}, {EMouse::eLeftUp, 526, 226, 0}},
                  "Bypass",
                  1.,
                  true}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Goldens: the editor's picture as the host shows it, at the smallest, the
// first and the largest draw scale, with Exciter mode set (so the mode
// selector and the three dimmed controls both show a state of their own).
// Taken by snapshot on a display of its own: on a shared one, the windows of
// tests running at the same time would cover each other.

namespace
{
struct Exit
{
  int code = -1;
  std::string err;
  std::string out;
};

std::string Slurp(const std::string& path)
{
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// How the tests start aaxhost: through env, with the leak check off unless
// asked for (see the top of the file; nothing to other builds).
std::string HostCommand(const std::string& environment, bool leakCheck = false)
{
  return "env " + environment + (leakCheck ? "" : " ASAN_OPTIONS=detect_leaks=0") + " '" +
         std::string(AAXHOST_TEST_EXE) + "'";
}

// Runs aaxhost with the arguments; environment goes to env ("-u DISPLAY").
Exit RunHost(const std::string& environment, const std::string& arguments, bool leakCheck = false)
{
  const std::string out = TempPath("aaxhost-editor-out.txt"), err = TempPath("aaxhost-editor-err.txt");
  const std::string cmd =
      HostCommand(environment, leakCheck) + " " + arguments + " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(cmd.c_str());
  Exit e;
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.out = Slurp(out);
  e.err = Slurp(err);
  return e;
}
} // namespace

namespace
{
bool WriteGoldensRequested()
{
  const char* v = std::getenv("AAXHOST_WRITE_GOLDENS");
  return v && std::string(v) == "1";
}

struct ScaleCase
{
  const char* name;
  const char* scale;
  int width, height;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
  *os << c.name;
}

class AAXHostEditorGolden : public testing::TestWithParam<ScaleCase>
{
};
} // namespace

TEST_P(AAXHostEditorGolden, PictureMatchesItsGolden)
{
  REQUIRE_MODULE();
  const ScaleCase& c = GetParam();
  const std::string drawn = TempPath("editor-" + std::string(c.name) + ".png");
  const Exit e = RunHost("-u DISPLAY", "snapshot '" + ModulePath() + "' '" + drawn + "' --scale " + c.scale +
                                           " --set Mode=Exciter --audio '" + SilenceFile() + "'");
  ASSERT_EQ(e.code, 0) << e.err;
  const std::string golden = std::string(AAXHOST_GOLDEN_DIR) + "/editor-" + c.name + ".png";
  if (WriteGoldensRequested())
  {
    fs::copy_file(drawn, golden, fs::copy_options::overwrite_existing);
    std::printf("wrote golden %s\n", golden.c_str());
    return;
  }
  EXPECT_TRUE(aaxhost_test::PictureMatches(drawn, golden, c.width, c.height));
}

// 580 x 250 at int(size x scale).
INSTANTIATE_TEST_SUITE_P(Scales, AAXHostEditorGolden,
                         testing::Values(ScaleCase{"Scale067", "0.67", 388, 167},
                                         ScaleCase{"Scale100", "1", 580, 250},
                                         ScaleCase{"Scale150", "1.5", 870, 375}),
                         [](const testing::TestParamInfo<ScaleCase>& info)
                         { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(AAXHostLiveEditor, OpeningAndClosingTwentyTimesKeepsTheAudioGoing)
{
  Open();
  if (HasFatalFailure() || IsSkipped()) return;
  Editor& editor = mLive.GetEditor();
  Player& player = mLive.GetPlayer();
  for (int round = 0; round < 20; ++round)
  {
    SCOPED_TRACE(round);
    editor.Detach();
    EXPECT_EQ(mLive.Window().EditorWindow(), 0u) << "the editor's window stayed after it closed";
    std::string error;
    ASSERT_TRUE(editor.Attach(mLive.Window(), error)) << error;
    EXPECT_NE(mLive.Window().EditorWindow(), 0u);
    // Audio goes on while the editor is open and drawing: a few more blocks
    // (a stall shows as the deadline running out).
    const int64_t before = player.Blocks();
    RunUntil([&] { return player.Blocks() >= before + 4 || mLive.Window().IsClosed(); });
    ASSERT_FALSE(mLive.Window().IsClosed()) << "the host window was closed";
    EXPECT_GE(player.Blocks(), before + 4);
  }
  EXPECT_TRUE(player.AllFinite());
  EXPECT_EQ(mLive.Close(), 0) << "the module still holds objects after the editor and instance went";
}

// ---------------------------------------------------------------------------
// The verbs as a person runs them.

TEST(AAXHostEditorVerbs, EditWithoutADisplayExitsTwoWithOneLine)
{
  REQUIRE_MODULE();
  const Exit e = RunHost("-u DISPLAY", "edit '" + ModulePath() + "'");
  EXPECT_EQ(e.code, 2);
  EXPECT_NE(e.err.find("no display"), std::string::npos) << e.err;
  EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << e.err;
}

TEST(AAXHostEditorVerbs, SnapshotStartsItsOwnDisplayAndWritesThePicture)
{
  REQUIRE_MODULE();
  const std::string png = TempPath("aaxhost-snapshot.png");
  fs::remove(png);
  const Exit e =
      RunHost("-u DISPLAY", "snapshot '" + ModulePath() + "' '" + png + "' --scale 1.5 --set Mode=Exciter");
  ASSERT_EQ(e.code, 0) << e.err;
  int w = 0, h = 0, comp = 0;
  ASSERT_TRUE(stbi_info(png.c_str(), &w, &h, &comp)) << png;
  EXPECT_EQ(w, 870);
  EXPECT_EQ(h, 375);
}

// With audio, the meters in the picture show the snapshot's fixed amount of
// rendered audio, whenever the picture is taken. A short loud burst and then
// silence: the meters fall by about half a frame of their picture per
// rendered block at the moment of the picture, so a picture taken a few
// blocks early or late shows other meters.
TEST(AAXHostEditorVerbs, SnapshotWithAudioDrawsTheSameMetersInEveryRun)
{
  REQUIRE_MODULE();
  const std::string burst = TempPath("burst.wav");
  AudioBuffer in = MakeBuffer(2, 48000);
  for (auto& channel : in)
    for (size_t i = 0; i < 2400; ++i)
      channel[i] = std::sin(2.f * 3.14159265f * 220.f * static_cast<float>(i) / 48000.f);
  std::string error;
  ASSERT_TRUE(WriteWavFile(burst, in, 48000., error)) << error;
  std::vector<unsigned char> first;
  for (int run = 0; run < 3; ++run)
  {
    SCOPED_TRACE(run);
    const std::string png = TempPath("burst-" + std::to_string(run) + ".png");
    const Exit e = RunHost("-u DISPLAY", "snapshot '" + ModulePath() + "' '" + png +
                                             "' --set Drive=10 --audio '" + burst + "'");
    ASSERT_EQ(e.code, 0) << e.err;
    int w = 0, h = 0, comp = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &comp, 4);
    ASSERT_NE(pixels, nullptr) << png;
    std::vector<unsigned char> picture(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    if (run == 0)
      first = std::move(picture);
    else
      EXPECT_TRUE(picture == first) << "the picture differs from the first run's";
  }
}

// With the leak check on (in a sanitizer build): the OpenGL driver's own
// allocations are not reported as the host's, so the run ends as it should.
TEST(AAXHostEditorVerbs, SnapshotEndsWithoutALeakReport)
{
  REQUIRE_MODULE();
  const Exit e =
      RunHost("-u DISPLAY", "snapshot '" + ModulePath() + "' '" + TempPath("leak.png") + "'", true);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.err.find("LeakSanitizer"), std::string::npos) << e.err;
}

TEST(AAXHostEditorVerbs, SnapshotRefusesAScaleOutsideTheEditorsRange)
{
  for (const char* scale : {"0.5", "1.6", "big", "nan"})
  {
    SCOPED_TRACE(scale);
    const Exit e = RunHost("", std::string("snapshot '") + ModulePath() + "' '" + TempPath("x.png") +
                                   "' --scale " + scale);
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.err.find("0.67 to 1.5"), std::string::npos) << e.err;
  }
}

namespace
{
// The windows of tests running at the same time may go between the test's
// look at the window tree and its look at one of them (a BadWindow), which
// Xlib's own handler would answer by ending the test program. The calls
// that fail say so in their results.
int IgnoreXError(Display*, XErrorEvent*)
{
  return 0;
}

// aaxhost edit as a person runs it, on the test's display: the test finds
// the host window by its title and acts on it as the person would.
class EditProcess
{
public:
  // On display (":N"; empty: the test's own).
  explicit EditProcess(const std::string& module, const std::string& options = "",
                       const std::string& display = "")
  {
    const std::string cmd = "exec " + HostCommand(display.empty() ? "" : "DISPLAY=" + display) + " edit '" +
                            module + "' " + options + " >'" + mOut + "' 2>'" + mErr + "'";
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    if (posix_spawn(&mPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) mPid = 0;
    XSetErrorHandler(IgnoreXError);
    mDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  }
  // Closes the test's own connection: before its server goes, which would
  // end the test program at the connection's next use.
  void DropDisplay()
  {
    if (mDisplay) XCloseDisplay(mDisplay);
    mDisplay = nullptr;
  }
  ~EditProcess()
  {
    if (mPid > 0 && !mExited)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    if (mDisplay) XCloseDisplay(mDisplay);
  }
  // The process's host window titled title with the editor's window in it
  // (0 at the deadline); with withEditor false, as soon as it shows. Other
  // tests may show windows of the same title on the same display at the
  // same time.
  Window FindHostWindow(const char* title, bool withEditor = true)
  {
    Window found = 0;
    kestrine_test::WaitUntil(
        [&]
        {
          if (!mDisplay) return true;
          Window root = 0, parent = 0, *children = nullptr;
          unsigned n = 0;
          if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &n))
            for (unsigned k = 0; k < n && !found; ++k)
            {
              char* name = nullptr;
              if (XFetchName(mDisplay, children[k], &name) && name)
              {
                if (std::string(name) == title && PidOf(children[k]) == mPid &&
                    (!withEditor || EditorOf(children[k])))
                  found = children[k];
                XFree(name);
              }
            }
          if (children) XFree(children);
          return found != 0;
        },
        withEditor ? 20 : 1);
    return found;
  }
  // Whether the editor's window is on the screen and shows a frame it drew
  // (until then it is one plain colour, the host window's background): its
  // controls are laid out and it handles input.
  bool EditorShowsPicture(Window editor)
  {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(mDisplay, editor, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(mDisplay, editor, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int y = 0; y < a.height && !varied; ++y)
      for (int x = 0; x < a.width && !varied; ++x) varied = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return varied;
  }
  long PidOf(Window w)
  {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(mDisplay, w, XInternAtom(mDisplay, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32)
      pid = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return pid;
  }
  Window EditorOf(Window host)
  {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window child = 0;
    if (XQueryTree(mDisplay, host, &root, &parent, &children, &n) && n) child = children[n - 1];
    if (children) XFree(children);
    return child;
  }
  void Send(Window w, int type, int x, int y)
  {
    Send(w, type, x, y, Button1, type == ButtonPress ? 0 : Button1Mask);
  }
  // A button or motion event with the state (buttons and modifiers held
  // before it); a second apart from the last press, unless soon (a double
  // click's second press, 50 ms after the first).
  void Send(Window w, int type, int x, int y, unsigned button, unsigned state, bool soon = false)
  {
    XEvent e{};
    e.type = type;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(mDisplay);
    e.xbutton.x = e.xbutton.x_root = x;
    e.xbutton.y = e.xbutton.y_root = y;
    e.xbutton.button = type == MotionNotify ? 0 : button;
    e.xbutton.state = state;
    mTime += soon ? 50 : 1000;
    e.xbutton.time = static_cast<Time>(mTime);
    e.xbutton.same_screen = True;
    XSendEvent(mDisplay, w, False, 0, &e);
    XSync(mDisplay, False);
  }
  // Types printable ASCII and '\r' (Return) into w, a press and a release each.
  void Type(Window w, const std::string& text)
  {
    for (char c : text)
    {
      const KeySym sym = c == '\r' ? XK_Return : static_cast<KeySym>(c);
      const KeyCode code = XKeysymToKeycode(mDisplay, sym);
      const unsigned state = XkbKeycodeToKeysym(mDisplay, code, 0, 0) == sym ? 0u : ShiftMask;
      for (int type : {KeyPress, KeyRelease})
      {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(mDisplay);
        e.xkey.state = state;
        e.xkey.keycode = code;
        e.xkey.time = static_cast<Time>(++mTime);
        e.xkey.same_screen = True;
        XSendEvent(mDisplay, w, False, 0, &e);
      }
    }
    XSync(mDisplay, False);
  }
  // Destroys the window, as a window manager's forced close does.
  void Destroy(Window w)
  {
    XDestroyWindow(mDisplay, w);
    XSync(mDisplay, False);
  }
  // What a window manager sends when the person closes the window.
  void Close(Window host)
  {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = host;
    e.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(mDisplay, host, False, 0, &e);
    XSync(mDisplay, False);
  }
  void Interrupt() { kill(mPid, SIGINT); }
  // The exit code (-1 when killed by a signal, -2 when still running at the
  // deadline: the destructor then ends it).
  int Wait()
  {
    int status = 0;
    if (!kestrine_test::WaitUntil([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, 20)) return -2;
    mExited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return Slurp(mOut); }
  std::string Err() const { return Slurp(mErr); }
  bool Started() const { return mPid > 0 && mDisplay; }

private:
  std::string mOut = TempPath("aaxhost-edit-out.txt");
  std::string mErr = TempPath("aaxhost-edit-err.txt");
  pid_t mPid = 0;
  bool mExited = false;
  Display* mDisplay = nullptr;
  long mTime = 0;
};
} // namespace

TEST(AAXHostEditorVerbs, EditPrintsTheEditorsChangesAndEndsWhenTheWindowCloses)
{
  REQUIRE_MODULE();
  EditProcess edit(ModulePath());
  ASSERT_TRUE(edit.Started());
  const Window host = edit.FindHostWindow("Kestrine");
  ASSERT_NE(host, 0u) << edit.Err();
  const Window editor = edit.EditorOf(host);
  ASSERT_TRUE(kestrine_test::WaitUntil([&] { return edit.EditorShowsPicture(editor); }, 20))
      << "the editor drew no frame\n"
      << edit.Err();
  // Drive dragged up by 48 units: 0 dB to 4 dB.
  edit.Send(editor, ButtonPress, 80, 111);
  edit.Send(editor, MotionNotify, 80, 63);
  edit.Send(editor, ButtonRelease, 80, 63);
  kestrine_test::WaitUntil([&] { return edit.Out().find("Drive 0.350000 4.0") != std::string::npos; }, 20);
  edit.Close(host);
  EXPECT_EQ(edit.Wait(), 0) << edit.Err();
  EXPECT_NE(edit.Out().find("Drive 0.350000 4.0"), std::string::npos) << edit.Out();
}

TEST(AAXHostEditorVerbs, EditEndsCleanlyOnInterrupt)
{
  REQUIRE_MODULE();
  EditProcess edit(ModulePath());
  ASSERT_TRUE(edit.Started());
  ASSERT_NE(edit.FindHostWindow("Kestrine"), 0u) << edit.Err();
  edit.Interrupt();
  EXPECT_EQ(edit.Wait(), 0) << edit.Err();
}

// ---------------------------------------------------------------------------
// Gestures at the host's automation through edit, driven by X events as a
// person gives them: edit prints "NAME begin" and "NAME end" for every touch
// and release, in order with the changes.

namespace
{
// Whether every "NAME begin" in out is followed by exactly one "NAME end",
// and nothing is left open. Gestures of one parameter nest (the module wraps
// each value it sends in a touch and a release of its own, inside the
// editor's gesture); begins counts the outermost ones of parameter, one per
// thing the person did.
bool GesturesBalanced(const std::string& out, const std::string& parameter, int& begins, std::string& why)
{
  std::map<std::string, int> depth;
  begins = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
  {
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;
    const std::string name = line.substr(0, space), word = line.substr(space + 1);
    if (word == "begin")
    {
      if (depth[name]++ == 0 && name == parameter) ++begins;
    }
    else if (word == "end" && depth[name]-- <= 0)
    {
      why = "an end of " + name + " without a begin";
      return false;
    }
  }
  for (const auto& d : depth)
    if (d.second != 0)
    {
      why = d.first + " left open";
      return false;
    }
  return true;
}

struct Act
{
  int type; // ButtonPress, ButtonRelease, MotionNotify, or KeyPress for keys
  int x, y;
  unsigned button;
  unsigned state; // buttons and modifiers held before the event
  bool soon = false;
  const char* keys = nullptr;
};

struct GestureCase
{
  const char* name;
  const char* options; // edit's options
  std::vector<Act> acts;
  const char* parameter;
  int gestures = 1; // outermost begins of the parameter
};

void PrintTo(const GestureCase& c, std::ostream* os)
{
  *os << c.name;
}

class AAXHostEditGestures : public testing::TestWithParam<GestureCase>
{
};
} // namespace

TEST_P(AAXHostEditGestures, EveryBeginHasExactlyOneEnd)
{
  REQUIRE_MODULE();
  const GestureCase& c = GetParam();
  EditProcess edit(ModulePath(), c.options);
  ASSERT_TRUE(edit.Started());
  const Window host = edit.FindHostWindow("Kestrine");
  ASSERT_NE(host, 0u) << edit.Err();
  const Window editor = edit.EditorOf(host);
  ASSERT_TRUE(kestrine_test::WaitUntil([&] { return edit.EditorShowsPicture(editor); }, 20))
      << "the editor drew no frame\n"
      << edit.Err();
  for (const Act& a : c.acts)
    if (a.type == KeyPress)
      edit.Type(editor, a.keys);
    else
      edit.Send(editor, a.type, a.x, a.y, a.button, a.state, a.soon);
  // Until a change of the parameter has arrived and its gestures have all
  // ended (a wheel burst's when the wheel rests), before the window closes
  // (which ends any gesture left open).
  const std::string changed = std::string(c.parameter) + " 0.";
  int begins = 0;
  std::string why;
  const bool settled = kestrine_test::WaitUntil(
      [&]
      {
        const std::string out = edit.Out();
        return out.find(changed) != std::string::npos && GesturesBalanced(out, c.parameter, begins, why) &&
               begins >= c.gestures;
      },
      20);
  edit.Close(host);
  EXPECT_EQ(edit.Wait(), 0) << edit.Err();
  const std::string out = edit.Out();
  EXPECT_TRUE(settled) << out;
  EXPECT_TRUE(GesturesBalanced(out, c.parameter, begins, why)) << why << "\n" << out;
  EXPECT_EQ(begins, c.gestures) << out;
}

// Drive's knob at (80, 111), the I/O trim's at (526, 151). A double click's
// first press touches the knob as any press does; the value typed after it
// is a gesture of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, AAXHostEditGestures,
    testing::Values(GestureCase{"Drag",
                                "",
                                {{ButtonPress, 80, 111, Button1, 0},
                                 {MotionNotify, 80, 87, 0, Button1Mask},
                                 {MotionNotify, 80, 63, 0, Button1Mask},
                                 {ButtonRelease, 80, 63, Button1, Button1Mask}},
                                "Drive"},
                    GestureCase{"DragInterruptedByARightPress",
                                "",
                                {{ButtonPress, 80, 111, Button1, 0},
                                 {MotionNotify, 80, 90, 0, Button1Mask},
                                 {ButtonPress, 80, 90, Button3, Button1Mask},
                                 {MotionNotify, 80, 70, 0, Button1Mask | Button3Mask},
                                 {ButtonRelease, 80, 70, Button3, Button1Mask | Button3Mask},
                                 {ButtonRelease, 80, 70, Button1, Button1Mask}},
                                "Drive"},
                    GestureCase{"WheelBurst",
                                "",
                                {{ButtonPress, 526, 151, Button4, 0},
                                 {ButtonRelease, 526, 151, Button4, Button4Mask},
                                 {ButtonPress, 526, 151, Button4, 0, true},
                                 {ButtonRelease, 526, 151, Button4, Button4Mask, true},
                                 {ButtonPress, 526, 151, Button4, 0, true},
                                 {ButtonRelease, 526, 151, Button4, Button4Mask, true}},
                                "IOTrim"},
                    GestureCase{"TypedValue",
                                "",
                                {{ButtonPress, 80, 111, Button1, 0},
                                 {ButtonRelease, 80, 111, Button1, Button1Mask, true},
                                 {ButtonPress, 80, 111, Button1, 0, true},
                                 {ButtonRelease, 80, 111, Button1, Button1Mask, true},
                                 {KeyPress, 0, 0, 0, 0, false, "12\r"}},
                                "Drive",
                                2},
                    GestureCase{"AltClickReset",
                                "--set Drive=12",
                                {{ButtonPress, 80, 111, Button1, Mod1Mask},
                                 {ButtonRelease, 80, 111, Button1, Button1Mask | Mod1Mask}},
                                "Drive"}),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

// The person closes the window the moment it shows, before the editor has
// opened in it: edit ends as it does whenever the window closes.
TEST(AAXHostEditorVerbs, EditEndsNormallyWhenTheWindowClosesDuringStartUp)
{
  REQUIRE_MODULE();
  for (const bool destroyed : {false, true})
  {
    SCOPED_TRACE(destroyed ? "window destroyed" : "close asked");
    EditProcess edit(ModulePath());
    ASSERT_TRUE(edit.Started());
    const Window host = edit.FindHostWindow("Kestrine", false);
    ASSERT_NE(host, 0u) << edit.Err();
    if (destroyed)
      edit.Destroy(host);
    else
      edit.Close(host);
    EXPECT_EQ(edit.Wait(), 0) << edit.Err();
    EXPECT_EQ(edit.Err().find("opened no window"), std::string::npos) << edit.Err();
  }
}

namespace
{
// An X server of the test's own, which the test can end while a host uses
// it. Stopped (if still running) when the object goes.
class OwnDisplay
{
public:
  OwnDisplay()
  {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                          "800x600x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) mPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its number once it takes clients (a loaded machine
    // may take long).
    std::string number;
    for (;;)
    {
      pollfd p{fds[0], POLLIN, 0};
      if (mPid <= 0 || poll(&p, 1, 60000) <= 0) break;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) mName = ":" + number;
  }
  ~OwnDisplay() { End(); }
  const std::string& Name() const { return mName; }
  void End()
  {
    if (mPid <= 0) return;
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    mPid = 0;
  }

private:
  pid_t mPid = 0;
  std::string mName;
};
} // namespace

// The display ends while the editor is open: edit ends with a line of its
// own and the exit code of a missing display, not through Xlib's fatal
// report.
TEST(AAXHostEditorVerbs, EditEndsWithOneLineWhenTheDisplayGoes)
{
  REQUIRE_MODULE();
  OwnDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no Xvfb of the test's own";
  EditProcess edit(ModulePath(), "", display.Name());
  ASSERT_TRUE(edit.Started());
  const Window host = edit.FindHostWindow("Kestrine");
  ASSERT_NE(host, 0u) << edit.Err();
  const Window editor = edit.EditorOf(host);
  ASSERT_TRUE(kestrine_test::WaitUntil([&] { return edit.EditorShowsPicture(editor); }, 20))
      << "the editor drew no frame\n"
      << edit.Err();
  edit.DropDisplay();
  display.End();
  EXPECT_EQ(edit.Wait(), 2) << edit.Err();
  const std::string err = edit.Err();
  EXPECT_EQ(err.find("XIO"), std::string::npos) << err;
  const std::string line = "aaxhost: the display went away (the X server ended or the connection broke)\n";
  ASSERT_GE(err.size(), line.size()) << err;
  EXPECT_EQ(err.substr(err.size() - line.size()), line) << err;
}
