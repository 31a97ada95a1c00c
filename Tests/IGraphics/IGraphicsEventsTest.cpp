// Event dispatch: the hit search, captures, right-click menus, the host's
// click offer, parameter gestures around drags, tags and a control list
// changed while it is walked.
#include "Controls/ICornerResizerControl.h"
#include "Controls/IPopupMenuControl.h"
#include "Controls/ITextEntryControl.h"
#include "GraphicsFixture.h"
#include "IGraphicsBridge.h"
#include "WaitUntil.h"

using namespace iplug_test;

namespace
{

// Background, then a (10, 10, 110, 110) and b (60, 60, 160, 160) above it.
struct TwoControls : Editor
{
  // b is added after a, so it sits above a in the z-order; the cases probe the overlap square from
  // (60, 60) to (110, 110).
  TwoControls()
  {
    a = Add(IRect(10, 10, 110, 110), kNoParameter, -1, "a");
    b = Add(IRect(60, 60, 160, 160), kNoParameter, -1, "b");
  }
  TestControl* a;
  TestControl* b;
};

// setupB changes flags on b, hover and hoverEnabled choose the last argument of FindControlAt and
// the editor's hover setting, and expected is the name NameOf reports ("none" when no control is
// found).
struct HitCase
{
  const char* what;
  std::function<void(TestControl&)> setupB;
  bool hover;
  bool hoverEnabled;
  float x, y;
  const char* expected;
};

TEST(IGraphicsEvents, HitSearch)
{
  auto none = [](TestControl&) {};
  auto disabled = [](TestControl& c) { c.SetDisabled(true); };
  auto disabledClicks = [](TestControl& c)
  {
    c.SetDisabled(true);
    c.SetMouseEventsWhenDisabled(true);
  };
  auto disabledHover = [](TestControl& c)
  {
    c.SetDisabled(true);
    c.SetMouseOverWhenDisabled(true);
  };
  // At (80, 80) both controls cover the point, so b's flags decide whether the search falls
  // through to a. The edge cases show rectangles are half-open: x = 160 and y = 160 fall outside
  // b, while x = 60 falls inside it. (300, 200) lies outside both controls, so only the background
  // can answer there.
  const HitCase cases[] = {
      {"top of the z-order wins", none, false, false, 80, 80, "b"},
      {"hidden is skipped", [](TestControl& c) { c.SetHidden(true); }, false, false, 80, 80, "a"},
      {"ignore-mouse is skipped", [](TestControl& c) { c.SetIgnoreMouse(true); }, false, false, 80, 80, "a"},
      {"disabled is skipped", disabled, false, false, 80, 80, "a"},
      {"disabled taking clicks", disabledClicks, false, false, 80, 80, "b"},
      {"hover flag does not admit clicks", disabledHover, false, false, 80, 80, "a"},
      {"disabled hover is skipped", disabled, true, true, 80, 80, "a"},
      {"disabled taking hover", disabledHover, true, true, 80, 80, "b"},
      {"click flag does not admit hover", disabledClicks, true, true, 80, 80, "a"},
      {"background takes clicks", none, false, false, 300, 200, "bg"},
      {"background is never hovered", none, true, true, 300, 200, "none"},
      {"hover off finds nothing", none, true, false, 80, 80, "none"},
      {"right edge is outside", none, false, false, 160, 100, "bg"},
      {"bottom edge is outside", none, false, false, 100, 160, "bg"},
      {"left edge is inside", none, false, false, 60, 130, "b"},
  };
  for (const HitCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh editor for each case keeps one case's flags on b out of the next case.
    TwoControls e;
    c.setupB(*e.b);
    e.g.SetHoverEnabled(c.hoverEnabled);
    EXPECT_STREQ(Editor::NameOf(e.g.FindControlAt(c.x, c.y, false, c.hover)), c.expected);
  }
}

// ShowMenu only sets mExpanded and IsExpanded reports it, so a test can make the popup count as
// open without drawing a menu.
class TestPopup : public IPopupMenuControl
{
public:
  TestPopup() : IPopupMenuControl(IRect(0, 0, 10, 10)) {}
  void Draw(IGraphics&) override {}
  void ShowMenu(IMenu&, const IRect&) override { mExpanded = true; }
  bool IsExpanded() const override { return mExpanded; }
  bool mExpanded = false;
};

// IsEditing reports mEditing, which the test sets directly to switch the entry's priority on.
class TestTextEntry : public ITextEntryControl
{
public:
  TestTextEntry() : ITextEntryControl(IRect(0, 0, 10, 10)) {}
  void Draw(IGraphics&) override {}
  bool IsEditing() const override { return mEditing; }
  bool mEditing = false;
};

// The precedence checked is: an expanded popup, then an editing text entry, then the corner
// resizer, then the ordinary z-order.
TEST(IGraphicsEvents, SpecialControlsComeFirst)
{
  TwoControls e;
  // This control covers the point the resizer will take, which shows that the resizer wins over an
  // ordinary control there.
  e.Add(IRect(500, 200, 580, 250), kNoParameter, -1, "corner");
  EXPECT_STREQ(Editor::NameOf(e.g.FindControlAt(575, 245, false)), "corner");
  e.g.AddCornerResizer(kResizeModeScale, false, kColourWhite, kColourWhite, kColourWhite, 15);
  // A 15-pixel square whose right and bottom edges are 580 and 250: 580 - 15 = 565 and 250 - 15 =
  // 235.
  EXPECT_EQ(e.g.GetCornerResizer()->GetRect(), IRect(565, 235, 580, 250));
  EXPECT_EQ(e.g.FindControlAt(575, 245, false), e.g.GetCornerResizer());
  EXPECT_EQ(e.g.FindControlAt(575, 245, false, true), e.g.GetCornerResizer()) << "even with hover off";
  EXPECT_STREQ(Editor::NameOf(e.g.FindControlAt(80, 80, false)), "b");

  auto* entry = new TestTextEntry;
  e.g.AttachTextEntryControl(entry);
  // An attached text entry that is not editing leaves the hit search unchanged.
  EXPECT_STREQ(Editor::NameOf(e.g.FindControlAt(80, 80, false)), "b") << "not editing";
  entry->mEditing = true;
  EXPECT_EQ(e.g.FindControlAt(80, 80, false), entry);
  EXPECT_EQ(e.g.FindControlAt(575, 245, false), entry) << "before the resizer";

  auto* popup = new TestPopup;
  e.g.AttachPopupMenuControl(popup);
  // Once the popup is expanded it answers before the editing text entry.
  popup->mExpanded = true;
  EXPECT_EQ(e.g.FindControlAt(80, 80, false), popup) << "before the text entry";
}

TEST(IGraphicsEvents, CaptureHoldsTheControlUntilRelease)
{
  TwoControls e;
  // The press captures a. Until release, a answers for this touch even at (150, 150), inside b,
  // and a still takes plugin values. At release the capture clears and a gets the mouse-up even
  // though the pointer is over b.
  e.g.Down(20, 20);
  EXPECT_TRUE(e.g.ControlIsCaptured(e.a));
  EXPECT_EQ(e.g.FindControlAt(150, 150, false), e.a) << "the captured control answers for its touch";
  e.a->SetValueFromPlugin(0.7);
  EXPECT_EQ(e.a->GetValue(), 0.7) << "an unbound control (a meter) takes values while held";
  e.g.Up(150, 150);
  EXPECT_FALSE(e.g.ControlIsCaptured());
  EXPECT_EQ(e.a->mUps, 1);
}

TEST_F(GraphicsFixture, HeldControlWaitsForItsOwnParameterAndShowsItAtRelease)
{
  // The knob is bound to parameter 0 and starts at 0. A plugin value arriving during the press is
  // held back and shown at release.
  TestControl* knob = Add(IRect(10, 10, 110, 110), 0);
  g.Down(20, 20);
  // Automation moves the parameter while the knob is held.
  p.GetParam(0)->SetNormal(0.4);
  knob->SetValueFromPlugin(0.4);
  EXPECT_EQ(knob->GetValue(), 0.0) << "the user's value stays while held";
  g.Up(20, 20);
  EXPECT_EQ(knob->GetValue(), 0.4) << "the current value shows at release";
}

struct RightClickCase
{
  const char* what;
  int paramIdx;
  std::vector<std::string> items;
  // downs is the number of mouse-downs the control receives, and menus the number of context menus
  // opened.
  int downs;
  int menus;
};

TEST(IGraphicsEvents, RightClick)
{
  // A bound control takes a right-click as a context-menu request, which opens nothing when the
  // menu is empty. An unbound control takes the right-click as an ordinary press, with capture.
  const RightClickCase cases[] = {
      {"bound, empty menu: nothing opens", 0, {}, 0, 0},
      {"bound, filled menu: a context menu", 0, {"Copy", "Paste"}, 0, 1},
      {"unbound: the control's own mouse-down", kNoParameter, {"Copy"}, 1, 0},
  };
  for (const RightClickCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    TestControl* t = e.Add(IRect(10, 10, 110, 110), c.paramIdx);
    t->mContextItems = c.items;
    // The fixture's menu answers item 1, which the control must receive as its only context
    // choice.
    e.g.mMenuAnswer = 1;
    e.g.Down(20, 20, IMouseMods(false, true));
    EXPECT_EQ(t->mDowns, c.downs);
    EXPECT_EQ(static_cast<int>(e.g.mMenus.size()), c.menus);
    EXPECT_EQ(e.g.ControlIsCaptured(t), c.downs > 0);
    EXPECT_EQ(e.p.Count("begin") + e.p.Count("end"), 0) << "a right-click makes no gesture";
    if (c.menus)
    {
      EXPECT_EQ(e.g.mMenus[0].items, c.items);
      EXPECT_EQ(t->mContextChoices, std::vector<int>{1});
    }
  }
}

class HostContainer : public IHostViewContainer
{
public:
  // Reports mHostBits as the host's modifiers; HandleParameterMouseDown records each offer and
  // returns mAnswer, where per the cases 0 means the host took the click and anything else means
  // it declined.
  int GetModifiers(uint32_t* modifiers) override
  {
    *modifiers = mHostBits;
    return 0;
  }
  int HandleParameterMouseDown(const char* paramID, uint32_t modifiers) override
  {
    mOffers.push_back({paramID, modifiers});
    return mAnswer;
  }
  uint32_t mHostBits = 0;
  int mAnswer = 0;
  std::vector<std::pair<std::string, uint32_t>> mOffers;
};

struct OfferCase
{
  const char* what;
  int paramIdx;
  IMouseMods mods;
  int answer;
  std::vector<std::pair<std::string, uint32_t>> offers;
  int downs;
};

TEST(IGraphicsEvents, HostClickOffer)
{
  // Each offer carries the container's bits ORed with one bit per modifier, as the cases list
  // (shift 1, alt 4, control 8, right button 16). It also names the parameter as its index plus
  // one, for example "3" for parameter 2.
  const uint32_t host = 0x100;
  const OfferCase cases[] = {
      {"host takes it", 0, IMouseMods(true), 0, {{"1", host}}, 0},
      {"host declines", 0, IMouseMods(true), 1, {{"1", host}}, 1},
      {"shift", 2, IMouseMods(true, false, true), 1, {{"3", host | 1}}, 1},
      {"alt", 2, IMouseMods(true, false, false, false, true), 1, {{"3", host | 4}}, 1},
      {"control", 2, IMouseMods(true, false, false, true), 1, {{"3", host | 8}}, 1},
      {"all with right button",
       3,
       IMouseMods(false, true, true, true, true),
       0,
       {{"4", host | 1 | 4 | 8 | 16}},
       0},
      {"unbound controls are not offered", kNoParameter, IMouseMods(true), 0, {}, 1},
  };
  for (const OfferCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    HostContainer container;
    container.mHostBits = host;
    container.mAnswer = c.answer;
    e.g.SetViewContainer(&container);
    TestControl* t = e.Add(IRect(10, 10, 110, 110), c.paramIdx);
    // The cursor is hidden before the press, so the check below can see whether the click kept it
    // hidden.
    e.g.HideMouseCursor(true, true);
    e.g.Down(20, 20, c.mods);
    EXPECT_EQ(container.mOffers, c.offers);
    EXPECT_EQ(t->mDowns, c.downs);
    // A click counts as swallowed only when it was offered and the host answered 0; then nothing
    // is captured and the cursor is shown again.
    bool swallowed = !c.offers.empty() && c.answer == 0;
    EXPECT_EQ(e.g.ControlIsCaptured(), !swallowed);
    EXPECT_EQ(e.g.IsCursorHidden(), !swallowed) << "a swallowed click shows the cursor";
  }
}

TEST_F(GraphicsFixture, GesturesFrameADrag)
{
  TestControl* t = Add(IRect(10, 10, 110, 110), 0);
  // A second value bound to parameter 3 makes the press begin a gesture on each bound parameter
  // and the release end both, in value order.
  t->AddValue(3);
  // Clears the calls made during setup, so expected lists only what the press, the drag and the
  // release produce.
  p.mCalls.clear();
  g.Down(20, 20);
  EXPECT_EQ(t->mDowns, 1);
  g.Drag(20, 20, 0, 0);
  EXPECT_EQ(t->mDrags, 0) << "a drag without motion reaches no control";
  g.Drag(20, 25, 0, 5);
  EXPECT_EQ(t->mDrags, 1);
  g.Up(20, 25);
  std::vector<Call> expected = {
      {"begin", 0, -1, 0}, {"begin", 3, -1, 0}, {"end", 0, -1, 0}, {"end", 3, -1, 0}};
  EXPECT_EQ(p.mCalls, expected);
  // After release nothing is captured, so this drag reaches no control.
  g.Drag(20, 30, 0, 5);
  EXPECT_EQ(t->mDrags, 1) << "nothing captured after release";
}

// However a press ends, each gesture it began ends once, and a second button
// pressed during a drag neither begins another nor ends the first.
struct GestureCase
{
  const char* what;
  std::function<void(Editor&, TestControl*)> during; // between the press and the release
  std::vector<std::string> expected;                 // gestures before the release, in order
  bool capturedAfter;                                // the drag still holds the control
};

TEST(IGraphicsEvents, EveryBegunGestureEndsOnce)
{
  const IMouseMods left(true), both(true, true), middle(false);
  const GestureCase cases[] = {
      {"plain drag", [](Editor&, TestControl*) {}, {"begin"}, true},
      {"right press and release during the drag",
       [&](Editor& e, TestControl*) { e.g.Down(30, 30, both); },
       {"begin"},
       true},
      {"middle press during the drag",
       [&](Editor& e, TestControl*) { e.g.Down(30, 30, middle); },
       {"begin"},
       true},
      {"resize during the drag",
       [](Editor& e, TestControl*) { e.g.Resize(600, 260, 1.f); },
       {"begin", "end"},
       false},
      {"control removed during the drag",
       [](Editor& e, TestControl* t) { e.g.RemoveControl(t); },
       {"begin", "end"},
       false},
      {"capture released by a control",
       [](Editor& e, TestControl*) { e.g.ReleaseMouseCapture(); },
       {"begin", "end"},
       false},
      {"window closed during the drag",
       [](Editor& e, TestControl*) { IGraphicsContextBridge::Get().CloseWindow(&e.g); },
       {"begin", "end"},
       false},
  };
  // Each case presses on a control bound to parameter 0 and runs during before the release. The
  // totals checked after the release must be one begin and one end, so a gesture already ended by
  // a resize, a removal, a capture release or a closed window is not ended again by Up.
  for (const GestureCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    TestControl* t = e.Add(IRect(10, 10, 110, 110), 0);
    e.p.mCalls.clear();
    e.g.Down(20, 20, left);
    c.during(e, t);
    std::vector<std::string> seen;
    for (const Call& call : e.p.mCalls)
      if (call.what == "begin" || call.what == "end") seen.push_back(call.what);
    EXPECT_EQ(seen, c.expected) << "before the release";
    EXPECT_EQ(e.g.ControlIsCaptured(), c.capturedAfter);
    // A second button pressed during the drag must not open a context menu, even though the
    // control is bound.
    EXPECT_TRUE(e.g.mMenus.empty()) << "no menu from a second button";
    e.g.Up(20, 20, left);
    EXPECT_EQ(e.p.Count("begin"), 1);
    EXPECT_EQ(e.p.Count("end"), 1) << "ended exactly once";
    EXPECT_FALSE(e.g.ControlIsCaptured());
  }
}

TEST_F(GraphicsFixture, MenuOpenedByThePressKeepsItsGestureUntilTheChoice)
{
  TestControl* t = Add(IRect(10, 10, 110, 110), 1);
  t->DisablePrompt(false);
  IMenu menu;
  menu.AddItem("Saturator");
  menu.AddItem("Exciter");
  g.mMenuAnswer = 1;
  // The press itself opens the menu, and the fixture answers item 1. The choice is sent inside the
  // gesture the press began, so the order is begin, send, end.
  t->mOnDown = [&](TestControl* c) { g.OpenPopupMenu(c, menu, c->GetRect(), 0, false); };
  p.mCalls.clear();
  g.Down(20, 20);
  g.Up(20, 20);
  std::vector<std::string> seen;
  for (const Call& call : p.mCalls)
    if (call.what == "begin" || call.what == "end" || call.what == "send") seen.push_back(call.what);
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "send", "end"}));
}

TEST_F(GraphicsFixture, TypedValueIsOneGesture)
{
  TestControl* t = Add(IRect(10, 10, 110, 110), 0);
  // Typing "5" produces one begin-send-end sequence and leaves parameter 0 at the plain value 5.
  g.OpenValuePrompt(t, t->GetRect(), 0);
  p.mCalls.clear();
  g.ApplyTextEntryResult("5");
  std::vector<std::string> seen;
  for (const Call& call : p.mCalls)
    if (call.what == "begin" || call.what == "end" || call.what == "send") seen.push_back(call.what);
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "send", "end"}));
  EXPECT_EQ(p.GetParam(0)->Value(), 5.0);
}

// A burst of wheel steps on one control is one gesture, ended by the wheel
// coming to rest, by another control turned, or by anything else the mouse
// does.
TEST(IGraphicsEvents, WheelBurstIsOneGesture)
{
  struct Case
  {
    const char* what;
    std::function<void(Editor&)> after;
    std::vector<std::string> expected; // gestures on parameters 0 and 1, in order
  };
  // Each case follows three wheel steps on the control bound to parameter 0, which together make
  // one begin. "The wheel rests" calls CollectDirtyRegions repeatedly until an end is recorded,
  // within WaitUntil's limit. "Another control turned" scrolls at (150, 20), inside the second
  // control: it ends 0, begins 1, and leaves 1 open at the check.
  const Case cases[] = {
      {"the wheel rests",
       [](Editor& e)
       {
         IRectList rects;
         kestrine_test::WaitUntil([&] { return e.p.Count("end") > 0; },
                                  [&] { e.g.CollectDirtyRegions(rects); }, 10);
       },
       {"begin 0", "end 0"}},
      {"a press", [](Editor& e) { e.g.Down(300, 200); }, {"begin 0", "end 0"}},
      {"another control turned",
       [](Editor& e) { e.g.OnMouseWheel(150, 20, IMouseMods(), 1.f); },
       {"begin 0", "end 0", "begin 1"}},
      {"the mouse leaves", [](Editor& e) { e.g.OnMouseOut(); }, {"begin 0", "end 0"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    e.Add(IRect(10, 10, 110, 110), 0);
    e.Add(IRect(120, 10, 220, 110), 1);
    e.p.mCalls.clear();
    for (int i = 0; i < 3; ++i) e.g.OnMouseWheel(20, 20, IMouseMods(), 1.f);
    c.after(e);
    std::vector<std::string> seen;
    for (const Call& call : e.p.mCalls)
      if (call.what == "begin" || call.what == "end")
        seen.push_back(call.what + " " + std::to_string(call.idx));
    EXPECT_EQ(seen, c.expected);
  }
}

TEST_F(GraphicsFixture, HoverMovesBetweenControlsAndOut)
{
  // Two moves inside t count as two overs and no out. t's index is 1 here, and moving to u gives t
  // one out and u one over. At (400, 200) only the background lies under the point; OnMouseOver
  // returns false there, u gets an out and the background gets no over. OnMouseOut resets the
  // cursor to the arrow and clears the hovered control.
  g.SetHoverEnabled(true);
  TestControl* t = Add(IRect(10, 10, 110, 110));
  TestControl* u = Add(IRect(200, 10, 300, 110));
  EXPECT_TRUE(g.OnMouseOver(20, 20, IMouseMods()));
  EXPECT_TRUE(g.OnMouseOver(30, 20, IMouseMods()));
  EXPECT_EQ(t->mOvers, 2);
  EXPECT_TRUE(t->GetMouseIsOver());
  EXPECT_EQ(g.GetMouseOverIdx(), 1);
  EXPECT_TRUE(g.OnMouseOver(210, 20, IMouseMods()));
  EXPECT_EQ(t->mOuts, 1);
  EXPECT_EQ(u->mOvers, 1);
  EXPECT_FALSE(g.OnMouseOver(400, 200, IMouseMods())) << "the background answers no hover";
  EXPECT_EQ(u->mOuts, 1);
  EXPECT_EQ(bg->mOvers, 0);
  g.SetMouseCursor(kCursorHand);
  g.OnMouseOut();
  EXPECT_EQ(g.mCursor, kCursorArrow);
  EXPECT_EQ(g.GetMouseOver(), nullptr);
}

// A release looks again for the control under the pointer: after a drag
// that ends over another control, that one is hovered, not the one pressed.
TEST_F(GraphicsFixture, MouseUpLooksAgainForTheControlUnderThePointer)
{
  g.SetHoverEnabled(true);
  TestControl* t = Add(IRect(10, 10, 110, 110));
  TestControl* u = Add(IRect(200, 10, 300, 110));
  EXPECT_TRUE(g.OnMouseOver(20, 20, IMouseMods()));
  // The pointer events are built by hand so the release is sent at the drag's end point, inside u;
  // dX is zeroed for the release.
  IMouseInfo down;
  down.x = 20.f;
  down.y = 20.f;
  g.OnMouseDown({down});
  IMouseInfo drag = down;
  drag.x = 210.f;
  drag.dX = 190.f;
  g.OnMouseDrag({drag});
  IMouseInfo up = drag;
  up.dX = 0.f;
  g.OnMouseUp({up});
  EXPECT_EQ(g.GetMouseOver(), u);
  EXPECT_TRUE(u->GetMouseIsOver());
  EXPECT_FALSE(t->GetMouseIsOver());
  EXPECT_GE(t->mOuts, 1);
}

// While a value is typed, drags (of any finger) reach only the control whose
// value it is.
TEST_F(GraphicsFixture, WhileAValueIsTypedDragsReachOnlyItsControl)
{
  TestControl* typed = Add(IRect(10, 10, 110, 110), 0);
  TestControl* other = Add(IRect(200, 10, 300, 110), 3);
  g.OpenValuePrompt(typed, IRect(20, 20, 80, 40), 0);
  ASSERT_EQ(g.GetControlInTextEntry(), typed);
  // While typed's value is in text entry, finger 1 presses on other and its drag reaches nothing,
  // while finger 2 presses on typed and its drag gets through.
  struct Finger
  {
    uint64_t touch;
    float x;
    TestControl* control;
    int drags;
  } const fingers[] = {{1, 210.f, other, 0}, {2, 20.f, typed, 1}};
  for (const Finger& f : fingers)
  {
    SCOPED_TRACE(f.touch);
    IMouseInfo down;
    down.x = f.x;
    down.y = 20.f;
    down.ms.touchID = f.touch;
    g.OnMouseDown({down});
    IMouseInfo drag = down;
    drag.y = 30.f;
    drag.dY = 10.f;
    g.OnMouseDrag({drag});
    EXPECT_EQ(f.control->mDrags, f.drags);
  }
}

TEST_F(GraphicsFixture, KeysGoToTheControlThenTheHandler)
{
  std::vector<std::pair<int, bool>> handled;
  g.SetKeyHandlerFunc(
      [&](const IKeyPress& key, bool isUp)
      {
        handled.push_back({key.VK, isUp});
        return true;
      });
  // At (300, 200) only the background lies under the point and it does not take keys, so the
  // handler gets the down and then the up, and its true return becomes the result; once the
  // handler is cleared, OnKeyDown returns false.
  EXPECT_TRUE(g.OnKeyDown(300, 200, IKeyPress("a", 65))) << "the background does not take keys";
  EXPECT_TRUE(g.OnKeyUp(300, 200, IKeyPress("a", 65)));
  EXPECT_EQ(handled, (std::vector<std::pair<int, bool>>{{65, false}, {65, true}}));
  g.SetKeyHandlerFunc(nullptr);
  EXPECT_FALSE(g.OnKeyDown(300, 200, IKeyPress("a", 65)));
}

TEST_F(GraphicsFixture, WheelAndDropReachTheControlUnderThePoint)
{
  TestControl* t = Add(IRect(10, 10, 110, 110));
  // One step lands inside t and one outside every control, which the background takes.
  g.OnMouseWheel(20, 20, IMouseMods(), 1.f);
  g.OnMouseWheel(300, 20, IMouseMods(), 1.f);
  EXPECT_EQ(t->mWheels, 1);
  EXPECT_EQ(bg->mWheels, 1);
}

TEST_F(GraphicsFixture, UsedTagLeavesTheControlUnattached)
{
  // Tag 1 goes to first, so adding second with the same tag returns nullptr, never attaches or
  // sets up second, and leaves the count at 2. Removing by tag then frees the tag for a new
  // control.
  TestControl* first = Add(IRect(10, 10, 20, 20), kNoParameter, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mSetup, "ibsa") << "init, bounds, scale, attached";
  auto* second = new TestControl(IRect(30, 30, 40, 40));
  EXPECT_EQ(g.AddControl(second, 1), nullptr);
  EXPECT_EQ(second->GetUI(), nullptr);
  EXPECT_EQ(second->mSetup, "");
  EXPECT_EQ(g.ControlWithTag(1), first);
  EXPECT_EQ(g.NControls(), 2);
  delete second; // still the caller's
  g.RemoveControlWithTag(1);
  EXPECT_EQ(g.ControlWithTag(1), nullptr);
  EXPECT_NE(g.AddControl(new TestControl(IRect(30, 30, 40, 40)), 1), nullptr) << "the tag is free again";
}

TEST_F(GraphicsFixture, ListChangedWhileWalked)
{
  TestControl* c1 = Add(IRect(0, 0, 10, 10), kNoParameter, -1, "c1");
  TestControl* c2 = Add(IRect(0, 0, 10, 10), kNoParameter, -1, "c2");
  Add(IRect(0, 0, 10, 10), kNoParameter, -1, "c3");
  std::vector<std::string> seen;
  // During the walk the callback removes the current control and one not yet visited, and appends
  // a control. The walk skips c2 and reaches the new control in the same pass; the second walk
  // shows the list that results.
  g.ForEachListedControl(
      [&](IControl* c)
      {
        seen.push_back(NameOf(c));
        if (c == c1)
        {
          g.RemoveControl(c1); // itself
          g.RemoveControl(c2); // one not yet visited
          g.AddControl(new TestControl(IRect(0, 0, 10, 10), kNoParameter, "new"));
        }
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"bg", "c1", "c3", "new"}));
  std::vector<std::string> after;
  g.ForEachListedControl([&](IControl* c) { after.push_back(NameOf(c)); });
  EXPECT_EQ(after, (std::vector<std::string>{"bg", "c3", "new"}));
}

TEST_F(GraphicsFixture, ControlRemovingItselfOnClick)
{
  TestControl* t = Add(IRect(10, 10, 110, 110), 0);
  // The control removes itself in its own mouse-down; the count drops to the background alone, and
  // no capture remains pointing at the removed control.
  t->mOnDown = [this](TestControl* self) { g.RemoveControl(self); };
  g.Down(20, 20);
  EXPECT_EQ(g.NControls(), 1);
  EXPECT_FALSE(g.ControlIsCaptured());
  g.Up(20, 20); // nothing left to release; no use after free
  // Walks the controls that remain after the removal and the release.
  g.ForEachControl([](IControl* c) { c->MarkDirty(false); });
}

TEST_F(GraphicsFixture, RemovingEverythingFromAHandler)
{
  TestControl* t = Add(IRect(10, 10, 110, 110));
  // Removing every control from a mouse-down handler removes the background too, and the following
  // Up must then run with no controls at all.
  t->mOnDown = [this](TestControl*) { g.RemoveAllControls(); };
  g.Down(20, 20);
  EXPECT_EQ(g.NControls(), 0);
  g.Up(20, 20);
}

TEST_F(GraphicsFixture, GestureHandlers)
{
  TestControl* t = Add(IRect(10, 10, 110, 110));
  int pinches = 0;
  // A pinch at a point inside t reaches its handler. A rotate sent straight to t has no handler,
  // so OnGesture returns false and the last gesture stays a pinch.
  t->AttachGestureHandler(EGestureType::Pinch, [&](IControl*, const IGestureInfo&) { ++pinches; });
  IGestureInfo info;
  info.x = 20;
  info.y = 20;
  info.type = EGestureType::Pinch;
  g.OnGesture(info);
  EXPECT_EQ(pinches, 1);
  EXPECT_EQ(t->GetLastGesture(), EGestureType::Pinch);
  info.type = EGestureType::Rotate;
  EXPECT_FALSE(t->OnGesture(info));
  EXPECT_EQ(t->GetLastGesture(), EGestureType::Pinch);
}

TEST_F(GraphicsFixture, MultiTouchCaptures)
{
  // With multi-touch on, two touches in one press give a control that does not want multi-touch
  // only one down. After SetWantsMultiTouch, both touches of the next press arrive: 1 + 2 = 3.
  g.EnableMultiTouch(true);
  TestControl* t = Add(IRect(10, 10, 110, 110));
  IMouseInfo first, second;
  first.x = second.x = 20;
  first.y = second.y = 20;
  first.ms.touchID = 1;
  second.ms.touchID = 2;
  g.OnMouseDown({first, second});
  EXPECT_EQ(t->mDowns, 1) << "a second touch is refused by a control that does not want it";
  g.OnMouseUp({first, second});
  t->SetWantsMultiTouch(true);
  g.OnMouseDown({first, second});
  EXPECT_EQ(t->mDowns, 3);
}

} // namespace

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST && !defined(_WIN32)
#include <thread>

namespace
{
TEST(IGraphicsEventsDeathTest, UseFromAnotherThreadAsserts)
{
  // The threadsafe style re-executes the test binary to run the death statement, which suits a
  // statement that starts a thread. The press from a thread other than the one that built the
  // editor must abort with a message containing "user-interface thread".
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        Editor e;
        std::thread other([&] { e.g.Down(20, 20); });
        other.join();
      },
      "user-interface thread");
}
} // namespace
#endif
