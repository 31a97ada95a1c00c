// The Linux editor window: opened as a child of a test window, with X events
// sent to it reaching a control at the right logical coordinates, and
// opened and closed repeatedly (leaks show under the address sanitizer).
#include "GraphicsFixture.h"
#include "IGraphicsLinux.h"
#include "WaitUntil.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <functional>

namespace iplug_test
{
namespace
{

struct MouseCall
{
  std::string op;
  float x, y, d1, d2;
};

class MouseControl : public IControl
{
public:
  explicit MouseControl(const IRect& r, int paramIdx = kNoParameter) : IControl(r, paramIdx) {}
  void Draw(IGraphics& g) override
  {
    ++mDraws;
    g.FillRect(IColour(255, 40, 90, 200), mRect);
  }
  void OnMouseDown(float x, float y, const IMouseMods&) override { mCalls.push_back({"down", x, y, 0, 0}); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMods&) override
  {
    mCalls.push_back({"drag", x, y, dX, dY});
  }
  void OnMouseUp(float x, float y, const IMouseMods&) override { mCalls.push_back({"up", x, y, 0, 0}); }
  void OnMouseWheel(float x, float y, const IMouseMods&, float d) override
  {
    mCalls.push_back({"wheel", x, y, d, 0});
  }
  std::vector<MouseCall> mCalls;
  int mDraws = 0;
};

// A host window on a connection of the test's own.
class LinuxWindowTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A server left without clients resets itself for a moment: try again.
    kestrine_test::WaitUntil([this] { return (mDisplay = XOpenDisplay(nullptr)) != nullptr; }, 20);
    ASSERT_NE(mDisplay, nullptr) << "no X display (./kestrine starts Xvfb)";
    mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 900, 400, 0, 0, 0);
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
  }
  void TearDown() override
  {
    if (!mDisplay) return;
    XDestroyWindow(mDisplay, mParent);
    XCloseDisplay(mDisplay);
  }

  void* ParentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mParent)); }

  // Moves the host window below where the other tests' windows open (all at
  // the top-left, none taller than 400 pixels): ctest runs test programs side
  // by side on one display, and a window over the editor hides it.
  void PlaceParentAside(int x)
  {
    XMoveResizeWindow(mDisplay, mParent, x, 440, 600, 270);
    XSync(mDisplay, False);
  }

  void Send(Window w, int type, int x, int y, unsigned button, unsigned state)
  {
    XEvent e{};
    e.type = type;
    if (type == MotionNotify)
    {
      e.xmotion.window = w;
      e.xmotion.x = x;
      e.xmotion.y = y;
      e.xmotion.state = state;
      e.xmotion.same_screen = True;
    }
    else
    {
      e.xbutton.window = w;
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = button;
      e.xbutton.state = state;
      e.xbutton.time = static_cast<Time>(++mTime * 1000);
      e.xbutton.same_screen = True;
    }
    XSendEvent(mDisplay, w, False, 0, &e);
    XSync(mDisplay, False);
  }

  // Ticks the display clock until the control has n calls (or the deadline).
  static void TickUntil(IGraphicsLinux& g, const MouseControl& c, size_t n)
  {
    kestrine_test::WaitUntil([&] { return c.mCalls.size() >= n; }, [&] { g.OnDisplayTick(); }, 10);
  }

  Display* mDisplay = nullptr;
  Window mParent = 0;
  int mTime = 0;
};

TEST_F(LinuxWindowTest, MouseAndWheelReachTheControlInLogicalUnits)
{
  struct Case
  {
    float scale;
  } const cases[] = {{1.f}, {1.5f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    GraphicsPlugin p;
    MouseControl* control = nullptr;
    p.SetLayoutFunc(
        [&](IGraphics* g)
        { control = static_cast<MouseControl*>(g->AddControl(new MouseControl(IRect(100, 50, 300, 200)))); });
    IGraphicsLinux g(p, 580, 250, 60, c.scale);
    void* window = g.OpenWindow(ParentHandle());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(control, nullptr);
    const Window w = g.GetXWindow();
    // Another test's window may cover this one for a while: nothing is
    // drawn until it shows.
    EXPECT_TRUE(
        kestrine_test::WaitUntil([&] { return control->mDraws >= 1; }, [&] { g.OnDisplayTick(); }, 2));

    const float s = c.scale;
    auto px = [s](float logical) { return static_cast<int>(logical * s); };
    Send(w, ButtonPress, px(150), px(100), Button1, 0);
    Send(w, MotionNotify, px(150) + 30, px(100) + 15, 0, Button1Mask);
    Send(w, ButtonRelease, px(150) + 30, px(100) + 15, Button1, Button1Mask);
    Send(w, ButtonPress, px(200), px(120), Button4, 0);
    Send(w, ButtonPress, px(200), px(120), Button5, 0);
    TickUntil(g, *control, 5);
    ASSERT_EQ(control->mCalls.size(), 5u);
    const MouseCall expected[] = {
        {"down", 150.f, 100.f, 0.f, 0.f},
        {"drag", (px(150) + 30) / s, (px(100) + 15) / s, 30.f / s, 15.f / s},
        {"up", (px(150) + 30) / s, (px(100) + 15) / s, 0.f, 0.f},
        {"wheel", 200.f, 120.f, 1.f, 0.f},
        {"wheel", 200.f, 120.f, -1.f, 0.f},
    };
    for (size_t i = 0; i < 5; ++i)
    {
      SCOPED_TRACE(expected[i].op);
      EXPECT_EQ(control->mCalls[i].op, expected[i].op);
      EXPECT_NEAR(control->mCalls[i].x, expected[i].x, 0.01f);
      EXPECT_NEAR(control->mCalls[i].y, expected[i].y, 0.01f);
      EXPECT_NEAR(control->mCalls[i].d1, expected[i].d1, 0.01f);
      EXPECT_NEAR(control->mCalls[i].d2, expected[i].d2, 0.01f);
    }
    g.CloseWindow();
    EXPECT_FALSE(g.WindowIsOpen());
    EXPECT_EQ(g.NControls(), 0);
  }
}

TEST_F(LinuxWindowTest, SecondButtonDuringADragChangesNothing)
{
  GraphicsPlugin p;
  MouseControl* control = nullptr;
  p.SetLayoutFunc(
      [&](IGraphics* ui) {
        control = static_cast<MouseControl*>(ui->AddControl(new MouseControl(IRect(100, 50, 300, 200), 0)));
      });
  IGraphicsLinux g(p, 580, 250, 60, 1.f);
  ASSERT_NE(g.OpenWindow(ParentHandle()), nullptr);
  ASSERT_NE(control, nullptr);
  const Window w = g.GetXWindow();
  p.mCalls.clear();
  Send(w, ButtonPress, 150, 100, Button1, 0);
  Send(w, ButtonPress, 150, 100, Button3, Button1Mask);
  Send(w, ButtonRelease, 150, 100, Button3, Button1Mask | Button3Mask);
  Send(w, MotionNotify, 150, 120, 0, Button1Mask);
  Send(w, ButtonRelease, 150, 120, Button1, Button1Mask);
  TickUntil(g, *control, 3);
  std::vector<std::string> ops;
  for (const MouseCall& call : control->mCalls) ops.push_back(call.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"down", "drag", "up"}))
      << "the right button's press and release are not passed on";
  EXPECT_EQ(p.Count("begin"), 1);
  EXPECT_EQ(p.Count("end"), 1);
  g.CloseWindow();
}

// A host with an OpenGL context of its own current on the UI thread finds it
// current again after each of the editor's calls; with none, none stays.
TEST_F(LinuxWindowTest, TheHostsOpenGLContextIsLeftAsItWas)
{
  const int attrs[] = {
      GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(mDisplay, DefaultScreen(mDisplay), attrs, &count);
  ASSERT_TRUE(configs && count > 0);
  XVisualInfo* visual = glXGetVisualFromFBConfig(mDisplay, configs[0]);
  ASSERT_NE(visual, nullptr);
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(mDisplay, mParent, visual->visual, AllocNone);
  const Window hostDrawable = XCreateWindow(mDisplay, mParent, 600, 0, 64, 64, 0, visual->depth, InputOutput,
                                            visual->visual, CWColormap, &wa);
  GLXContext host = glXCreateNewContext(mDisplay, configs[0], GLX_RGBA_TYPE, nullptr, True);
  XFree(visual);
  XFree(configs);
  ASSERT_NE(host, nullptr);

  for (bool hostCurrent : {true, false})
  {
    SCOPED_TRACE(hostCurrent ? "host context current" : "none current");
    if (hostCurrent)
      ASSERT_TRUE(glXMakeContextCurrent(mDisplay, hostDrawable, hostDrawable, host));
    else
      glXMakeContextCurrent(mDisplay, None, None, nullptr);
    auto expectHostState = [&](const char* after)
    {
      EXPECT_EQ(glXGetCurrentContext(), hostCurrent ? host : nullptr) << after;
      if (hostCurrent)
      {
        EXPECT_EQ(glXGetCurrentDrawable(), hostDrawable) << after;
      }
    };
    GraphicsPlugin p;
    MouseControl* control = nullptr;
    p.SetLayoutFunc(
        [&](IGraphics* ui)
        { control = static_cast<MouseControl*>(ui->AddControl(new MouseControl(IRect(10, 10, 90, 90)))); });
    IGraphicsLinux g(p, 580, 250, 60, 1.f);
    ASSERT_NE(g.OpenWindow(ParentHandle()), nullptr);
    expectHostState("open");
    kestrine_test::WaitUntil([&] { return control->mDraws > 0; }, [&] { g.OnDisplayTick(); }, 10);
    EXPECT_GT(control->mDraws, 0);
    expectHostState("paint");
    g.Resize(600, 260, 1.f);
    expectHostState("resize");
    g.CloseWindow();
    expectHostState("close");
  }
  glXMakeContextCurrent(mDisplay, None, None, nullptr);
  glXDestroyContext(mDisplay, host);
  XDestroyWindow(mDisplay, hostDrawable);
  XFreeColormap(mDisplay, wa.colormap);
}

// The display clock draws and presents only what changed, and nothing while
// no part of the window can be seen: with nothing dirty a tick neither draws
// nor presents; hidden (the host's window unmapped, or another window over
// the editor) a dirty control stays dirty and undrawn; shown again, it is
// drawn.
TEST_F(LinuxWindowTest, DrawsOnlyWhatIsDirtyAndOnlyWhileItShows)
{
  struct Case
  {
    const char* name;
    std::function<void(Display*, Window parent, Window& cover)> hide;
    std::function<void(Display*, Window parent, Window& cover)> show;
  } const cases[] = {
      {"host window unmapped", [](Display* d, Window parent, Window&) { XUnmapWindow(d, parent); },
       [](Display* d, Window parent, Window&) { XMapWindow(d, parent); }},
      // A window of the host's over the editor (one over the whole screen
      // would hide the windows of tests running beside this one).
      {"covered by another window",
       [](Display* d, Window parent, Window& cover)
       {
         cover = XCreateSimpleWindow(d, parent, 0, 0, 600, 270, 0, 0, 0);
         XMapRaised(d, cover);
       },
       [](Display* d, Window, Window& cover)
       {
         XDestroyWindow(d, cover);
         cover = 0;
       }},
  };
  PlaceParentAside(0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    GraphicsPlugin p;
    MouseControl* control = nullptr;
    p.SetLayoutFunc(
        [&](IGraphics* ui)
        { control = static_cast<MouseControl*>(ui->AddControl(new MouseControl(IRect(10, 10, 90, 90)))); });
    IGraphicsLinux g(p, 580, 250, 60, 1.f);
    ASSERT_NE(g.OpenWindow(ParentHandle()), nullptr);
    ASSERT_NE(control, nullptr);
    auto tick = [&] { g.OnDisplayTick(); };
    ASSERT_TRUE(kestrine_test::WaitUntil([&] { return g.FramesDrawn() > 0; }, tick, 2));
    // The first present, and a present for the map's exposure, are done by
    // the time the frame is drawn (the map was synced before opening ended).
    EXPECT_TRUE(g.IsShowing());

    const uint64_t frames = g.FramesDrawn();
    const uint64_t presents = g.Presents();
    const int draws = control->mDraws;
    for (int i = 0; i < 20; ++i) g.OnDisplayTick();
    EXPECT_EQ(g.FramesDrawn(), frames) << "nothing dirty: nothing drawn";
    EXPECT_EQ(g.Presents(), presents) << "nothing dirty: nothing presented";
    EXPECT_EQ(control->mDraws, draws);

    Window cover = 0;
    c.hide(mDisplay, mParent, cover);
    XSync(mDisplay, False);
    ASSERT_TRUE(kestrine_test::WaitUntil([&] { return !g.IsShowing(); }, tick, 2));
    const uint64_t hiddenPresents = g.Presents();
    control->MarkDirty(false);
    for (int i = 0; i < 20; ++i) g.OnDisplayTick();
    EXPECT_EQ(g.FramesDrawn(), frames) << "hidden: nothing drawn";
    EXPECT_EQ(g.Presents(), hiddenPresents) << "hidden: nothing presented";
    EXPECT_EQ(control->mDraws, draws);
    EXPECT_TRUE(control->IsDirty()) << "the control waits to be drawn";

    c.show(mDisplay, mParent, cover);
    XSync(mDisplay, False);
    EXPECT_TRUE(kestrine_test::WaitUntil([&] { return g.FramesDrawn() > frames; }, tick, 2));
    EXPECT_TRUE(g.IsShowing());
    EXPECT_EQ(control->mDraws, draws + 1);
    EXPECT_FALSE(control->IsDirty());
    g.CloseWindow();
  }
}

// A control whose colour can change, drawn over the whole of its rectangle.
class ColourControl : public IControl
{
public:
  ColourControl(const IRect& r, const IColour& c) : IControl(r), mColour(c) {}
  void Draw(IGraphics& g) override { g.FillRect(mColour, mRect); }
  IColour mColour;
};

// Presents that show only the changed part leave the window showing the
// whole editor picture: after each change, what the X server holds for the
// window is the editor framebuffer's picture, pixel for pixel.
TEST_F(LinuxWindowTest, TheWindowShowsTheWholePictureAfterEachChange)
{
  GraphicsPlugin p;
  std::vector<ColourControl*> controls;
  p.SetLayoutFunc(
      [&](IGraphics* ui)
      {
        controls.push_back(static_cast<ColourControl*>(
            ui->AddControl(new ColourControl(IRect(20, 15, 120, 60), IColour(255, 220, 30, 30)))));
        controls.push_back(static_cast<ColourControl*>(
            ui->AddControl(new ColourControl(IRect(300, 150, 420, 240), IColour(255, 30, 60, 220)))));
      });
  // Nothing else on the display may cover the window: its pixels are read.
  PlaceParentAside(620);
  IGraphicsLinux g(p, 580, 250, 60, 1.f);
  ASSERT_NE(g.OpenWindow(ParentHandle()), nullptr);
  ASSERT_EQ(controls.size(), 2u);
  auto tick = [&] { g.OnDisplayTick(); };
  ASSERT_TRUE(kestrine_test::WaitUntil([&] { return g.FramesDrawn() > 0; }, tick, 2));

  struct Change
  {
    const char* name;
    int control; // -1: both
    IColour colour;
  } const changes[] = {
      {"first control", 0, IColour(255, 10, 200, 30)},
      {"second control", 1, IColour(255, 250, 250, 0)},
      {"both", -1, IColour(255, 90, 40, 160)},
  };
  for (const Change& c : changes)
  {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2; ++i)
      if (c.control < 0 || c.control == i)
      {
        controls[static_cast<size_t>(i)]->mColour = c.colour;
        controls[static_cast<size_t>(i)]->MarkDirty(false);
      }
    const uint64_t frames = g.FramesDrawn();
    ASSERT_TRUE(kestrine_test::WaitUntil([&] { return g.FramesDrawn() > frames; }, tick, 2));

    std::vector<unsigned char> fb;
    g.ActivateGLContext();
    g.ReadFramebuffer(fb);
    g.DeactivateGLContext();
    const int w = g.FramebufferWidth();
    const int h = g.FramebufferHeight();
    ASSERT_EQ(fb.size(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The editor's connection has sent everything; this one waits for the
    // server to have done it.
    XSync(mDisplay, False);
    XImage* image = XGetImage(mDisplay, static_cast<Window>(g.GetXWindow()), 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        const unsigned long pixel = XGetPixel(image, x, y);
        const unsigned char* want = &fb[(static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4];
        // Premultiplied over the cleared window: the colour bytes as they are.
        if (((pixel >> 16) & 0xff) != want[0] || ((pixel >> 8) & 0xff) != want[1] ||
            (pixel & 0xff) != want[2])
        {
          if (wrong++ == 0)
          {
            firstX = x;
            firstY = y;
          }
        }
      }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0) << "first differing pixel at " << firstX << ", " << firstY;
  }
  g.CloseWindow();
}

TEST_F(LinuxWindowTest, OpensDrawsAndClosesRepeatedly)
{
  GraphicsPlugin p;
  int opened = 0;
  p.SetLayoutFunc(
      [&](IGraphics* g)
      {
        ++opened;
        g->AddControl(new MouseControl(IRect(10, 10, 100, 100)));
        EXPECT_TRUE(g->LoadFontResource("Poppins", KESTRINE_TEST_FONT_FILE));
      });
  IGraphicsLinux g(p, 580, 250, 60, 1.5f);
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_NE(g.OpenWindow(ParentHandle()), nullptr);
    EXPECT_STREQ(g.GetDrawingAPIStr(), "NanoVG | GL2");
    auto* c = static_cast<MouseControl*>(g.GetControl(0));
    EXPECT_TRUE(kestrine_test::WaitUntil([&] { return c->mDraws >= 1; }, [&] { g.OnDisplayTick(); }, 2));
    EXPECT_EQ(g.FramebufferWidth(), 870);
    EXPECT_EQ(c->mDraws, 1);
    g.CloseWindow();
  }
  EXPECT_EQ(opened, 4);
}

} // namespace
} // namespace iplug_test
