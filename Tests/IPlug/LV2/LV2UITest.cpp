// The editor as hosts load it: Kestrine_ui.so opened with dlopen and driven
// through lv2ui_descriptor on a window of the test's own (an X11 display is
// needed; ctest runs under the scripts' private Xvfb). A drag on the Drive
// knob must reach the host's write function as the port's plain value,
// framed by ui:touch begin and end; port events and idle calls from the host
// must be taken without harm; what the host fails to offer is refused.
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Port indices of the editor: the test sends host events to Mode (7) and the left meter (13), and
// expects every write from a drag to come back on Drive (1).
constexpr uint32_t kDrivePort = 1;
constexpr uint32_t kModePort = 7;
constexpr uint32_t kMeterLeftPort = 13;
const char* const kUIURI = "https://marlowfen.example/lv2/kestrine#ui";

// Records everything the editor does through the host's features and write function, for the test
// to inspect afterwards. Each feature carries this as its handle, so the static callbacks cast it
// back; the host must stay in place while the editor holds those features.
struct UIHost
{
  std::vector<std::pair<uint32_t, float>> writes;
  std::vector<std::pair<uint32_t, bool>> touches;
  std::vector<std::pair<int, int>> sizes;
  std::vector<std::string> uris;

  LV2_URID_Map map{this, &UIHost::Map};
  LV2UI_Resize resize{this, &UIHost::Resize};
  LV2UI_Touch touch{this, &UIHost::Touch};

  // IDs are the list index plus one, so 0 is never returned. For example, mapping "a", then "b",
  // then "a" again gives 1, 2, 1. The lookup is linear, which is enough for a test's few URIs.
  static LV2_URID Map(LV2_URID_Map_Handle h, const char* uri)
  {
    auto* host = static_cast<UIHost*>(h);
    for (size_t i = 0; i < host->uris.size(); ++i)
      if (host->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    host->uris.emplace_back(uri);
    return static_cast<LV2_URID>(host->uris.size());
  }
  static int Resize(LV2UI_Feature_Handle h, int width, int height)
  {
    // Every resize request is kept in order and answered with 0 (success), so the test can check
    // the first size the editor asked for.
    static_cast<UIHost*>(h)->sizes.emplace_back(width, height);
    return 0;
  }
  static void Touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
  {
    static_cast<UIHost*>(h)->touches.emplace_back(port, grabbed);
  }
  // Only format 0 (a plain float control value) of exactly four bytes is recorded. Any other write
  // is dropped, so writes holds only port and value pairs.
  static void Write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
  {
    if (format == 0 && size == sizeof(float))
      static_cast<UIHost*>(c)->writes.emplace_back(port, *static_cast<const float*>(buffer));
  }
};

class LV2UI : public testing::Test
{
protected:
  void SetUp() override
  {
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay) GTEST_SKIP() << "no X display";
    // The host window is 580 by 250, the size the editor is expected to request. It is mapped and
    // synced so that the window exists on the server before the editor's instantiate uses its ID.
    mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 580, 250, 0, 0, 0);
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here with
    // dlerror's message.
    mModule = dlopen(KESTRINE_LV2_UI_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mModule, nullptr) << dlerror();
    auto fn = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(mModule, "lv2ui_descriptor"));
    ASSERT_NE(fn, nullptr);
    mDescriptor = fn(0);
    ASSERT_NE(mDescriptor, nullptr);
    // Only index 0 names a UI; index 1 must end the list with null.
    EXPECT_EQ(fn(1), nullptr);
  }
  void TearDown() override
  {
    // When SetUp was skipped for lack of a display, both pointers are still null and nothing is
    // released.
    if (mModule) dlclose(mModule);
    if (mDisplay)
    {
      XDestroyWindow(mDisplay, mParent);
      XCloseDisplay(mDisplay);
    }
  }
  // Synthesises a button or motion event directly on the window. Motion and release carry
  // Button1Mask, as if button 1 were held. Each event is 1000 ms after the last, and XSync makes
  // sure the server has it before returning.
  void Send(Window w, int type, int x, int y)
  {
    XEvent e{};
    e.type = type;
    e.xbutton.window = w;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;
    e.xbutton.time = static_cast<Time>(++mTime * 1000);
    e.xbutton.same_screen = True;
    XSendEvent(mDisplay, w, False, 0, &e);
    XSync(mDisplay, False);
  }

  Display* mDisplay = nullptr;
  Window mParent = 0;
  void* mModule = nullptr;
  const LV2UI_Descriptor* mDescriptor = nullptr;
  int mTime = 0;
};

TEST_F(LV2UI, RefusesWithoutAFeatureListOrAParentWindow)
{
  UIHost host;
  LV2UI_Widget widget = nullptr;
  // Refused with no feature list at all, and again with a map but no parent window; widget must
  // stay null.
  EXPECT_EQ(mDescriptor->instantiate(mDescriptor, "", "", &UIHost::Write, &host, &widget, nullptr), nullptr);
  const LV2_Feature mapFeature{LV2_URID__map, &host.map};
  const LV2_Feature* noParent[] = {&mapFeature, nullptr};
  EXPECT_EQ(mDescriptor->instantiate(mDescriptor, "", "", &UIHost::Write, &host, &widget, noParent), nullptr);
  EXPECT_EQ(widget, nullptr);
}

TEST_F(LV2UI, ADragReachesTheHostsWriteFunctionBetweenTouches)
{
  EXPECT_STREQ(mDescriptor->URI, kUIURI);
  auto* idle = static_cast<const LV2UI_Idle_Interface*>(mDescriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);

  UIHost host;
  // The X window ID travels as a pointer through uintptr_t, and the widget is cast back to a
  // Window the same way.
  const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(mParent))};
  const LV2_Feature mapFeature{LV2_URID__map, &host.map};
  const LV2_Feature resizeFeature{LV2_UI__resize, &host.resize};
  const LV2_Feature touchFeature{LV2_UI__touch, &host.touch};
  const LV2_Feature* features[] = {&parent, &mapFeature, &resizeFeature, &touchFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = mDescriptor->instantiate(mDescriptor, "https://marlowfen.example/lv2/kestrine/stereo", "",
                                             &UIHost::Write, &host, &widget, features);
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_FALSE(host.sizes.empty());
  EXPECT_EQ(host.sizes.front(), std::make_pair(580, 250));

  // The editor's window is a child of the host's.
  const Window editor = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
  Window root = 0, parentOf = 0, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(mDisplay, editor, &root, &parentOf, &children, &n));
  if (children) XFree(children);
  EXPECT_EQ(parentOf, mParent);

  // Every idle call must return 0. The editor's drawing and input are only processed while the
  // test turns this pump, which WaitUntil calls repeatedly.
  const auto pump = [&] { EXPECT_EQ(idle->idle(ui), 0); };
  ASSERT_TRUE(kestrine_test::WaitUntil(
      [&]
      {
        XWindowAttributes a{};
        return XGetWindowAttributes(mDisplay, editor, &a) && a.map_state == IsViewable;
      },
      pump));

  // Host changes as port events (and ones of a format it must ignore).
  const float exciter = 1.f;
  mDescriptor->port_event(ui, kModePort, sizeof(float), 0, &exciter);
  const float reduction = 6.f;
  mDescriptor->port_event(ui, kMeterLeftPort, sizeof(float), 0, &reduction);
  const double wrong = 3.0;
  // A double-sized value, format 1, and the unknown port 999 must all be ignored. After five pumps
  // the writes list must still be empty, since an echo of a host change would appear there.
  mDescriptor->port_event(ui, kDrivePort, sizeof(double), 0, &wrong);
  mDescriptor->port_event(ui, kDrivePort, sizeof(float), 1, &exciter);
  mDescriptor->port_event(ui, 999, sizeof(float), 0, &exciter);
  for (int i = 0; i < 5; ++i) pump();
  EXPECT_TRUE(host.writes.empty()) << "a host's change was written back";

  // Drive dragged up by 48 units: 0 dB to 4 dB (a quarter of 120 units is
  // 10 dB of the 40).
  Send(editor, ButtonPress, 80, 111);
  // Moving from y 111 to y 63 is 48 units up: 48/120 of the knob's 10 dB quarter gives 4 dB.
  Send(editor, MotionNotify, 80, 63);
  Send(editor, ButtonRelease, 80, 63);
  // The wait is until the last touch reports Drive released. The first touch must then be Drive
  // grabbed, so every write lies inside the gesture.
  ASSERT_TRUE(kestrine_test::WaitUntil(
      [&] { return !host.touches.empty() && host.touches.back() == std::make_pair(kDrivePort, false); },
      pump))
      << "no end of the gesture";
  ASSERT_FALSE(host.writes.empty());
  EXPECT_EQ(host.touches.front(), std::make_pair(kDrivePort, true));
  for (const auto& w : host.writes) EXPECT_EQ(w.first, kDrivePort);
  // The write carries the plain value in dB (4), not the normalised 0.35.
  EXPECT_NEAR(host.writes.back().second, 4.f, 1e-4f);

  // Called before TearDown's dlclose, so no editor code runs after the module is unloaded.
  mDescriptor->cleanup(ui);
}

} // namespace
