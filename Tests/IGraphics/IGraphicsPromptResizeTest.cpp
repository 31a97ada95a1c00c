// Value prompts (menus for enumerated values, text entry otherwise) and
// resizing (limits, repeated sizes, what the host is asked for, dragging).
#include "Controls/ICornerResizerControl.h"
#include "GraphicsFixture.h"

#include <map>

using namespace iplug_test;

namespace
{

struct MenuPromptCase
{
  const char* what;
  int paramIdx;
  double current; // plain value before the prompt
  int answer;     // item the menu answers with, -1 cancels
  // Item texts the prompt must put in its menu, in order.
  std::vector<std::string> items;
  // One checkmark flag per item: in every row exactly the item matching the current value is
  // checked.
  std::vector<bool> checked;
  double after; // plain value after the answer
};

// Each row builds a fresh Editor, so the menus, calls and parameter values of one row never reach
// the next.
TEST(IGraphicsPrompts, EnumeratedValuesGetAMenu)
{
  // Row one starts the enum at 0 and answers item 1, so the value becomes 1 with one send. In the
  // cancelled row the answer is -1: the value stays 1 and nothing is sent, though the gesture
  // still ends.
  const MenuPromptCase cases[] = {
      {"enum, pick the other", 1, 0, 1, {"Saturator", "Exciter"}, {true, false}, 1},
      {"enum, cancelled", 1, 1, -1, {"Saturator", "Exciter"}, {false, true}, 1},
      {"bool with texts", 2, 0, 1, {"off", "on"}, {true, false}, 1},
  };
  for (const MenuPromptCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    e.p.GetParam(c.paramIdx)->SetValue(c.current);
    TestControl* t = e.Add(IRect(10, 10, 50, 30), c.paramIdx);
    // The control's normalized value is set by hand from the parameter so the checked item matches
    // the plain value.
    t->SetValue(e.p.GetParam(c.paramIdx)->GetNormal());
    t->DisablePrompt(false);
    e.g.mMenuAnswer = c.answer;
    // The press opens the gesture the menu must later end; without it the single "end" could not
    // be checked.
    e.g.Down(20, 20); // a gesture begins
    // Calls made by the press are dropped so only the prompt's sends and its end are counted.
    e.p.mCalls.clear();
    t->PromptForValue(0);
    ASSERT_EQ(e.g.mMenus.size(), 1u);
    EXPECT_EQ(e.g.mMenus[0].items, c.items);
    EXPECT_EQ(e.g.mMenus[0].checked, c.checked);
    EXPECT_EQ(e.g.mMenus[0].bounds, t->GetRect()) << "a menu covers the control";
    EXPECT_EQ(e.p.GetParam(c.paramIdx)->Value(), c.after);
    // Exactly one send only when an item was chosen and it differs from the value before;
    // otherwise none.
    EXPECT_EQ(e.p.Count("send"), c.answer >= 0 && c.after != c.current ? 1 : 0);
    EXPECT_EQ(e.p.Count("end"), 1) << "the menu ends the gesture";
    EXPECT_FALSE(e.g.ControlIsCaptured());
    EXPECT_EQ(e.g.GetControlInPopupMenu(), nullptr);
  }
}

// With mMenuAsync the menu is still open when PromptForValue returns, and its answer arrives only
// through ApplyMenuResult.
TEST_F(GraphicsFixture, MenusAnsweringLater)
{
  TestControl* t = Add(IRect(10, 10, 50, 30), 1);
  t->DisablePrompt(false);
  g.mMenuAsync = true;
  t->PromptForValue(0);
  EXPECT_EQ(g.GetControlInPopupMenu(), t);
  // The gesture stays open while the menu waits.
  EXPECT_EQ(p.Count("end"), 0);
  IMenu& menu = g.GetPromptMenu();
  menu.SetChosenItemIdx(1);
  g.ApplyMenuResult(&menu);
  EXPECT_EQ(p.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(p.Count("end"), 1);
  EXPECT_EQ(g.GetControlInPopupMenu(), nullptr);
  g.ApplyMenuResult(&menu); // nothing open: nothing happens
  EXPECT_EQ(p.Count("end"), 1);
}

struct TextPromptCase
{
  const char* what;
  bool showLabel;
  std::string text;
};

TEST(IGraphicsPrompts, ContinuousValuesGetATextEntry)
{
  // The second row turns on the unit label, so the entry starts with the display text followed by
  // " dB".
  const TextPromptCase cases[] = {{"display text", false, "2.5"}, {"with unit label", true, "2.5 dB"}};
  for (const TextPromptCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    e.p.GetParam(0)->SetValue(2.5);
    TestControl* t = e.Add(IRect(100, 100, 140, 140), 0);
    t->DisablePrompt(false);
    t->SetPromptShowsParamLabel(c.showLabel);
    // The requested length goes into the entry request unchanged.
    t->SetTextEntryLength(5);
    t->PromptForValue(0);
    ASSERT_EQ(e.g.mTextEntries.size(), 1u);
    const TextEntryRequest& r = e.g.mTextEntries[0];
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.length, 5);
    EXPECT_EQ(r.valIdx, 0);
    EXPECT_NEAR(r.bounds.W(), 53.333f, 1e-3f);
    EXPECT_NEAR(r.bounds.H(), 21.333f, 1e-3f);
    // The entry is centred on the control, which spans 100..140 on both axes, so its centre is
    // 120,120.
    EXPECT_NEAR(r.bounds.MW(), 120.f, 1e-4f);
    EXPECT_NEAR(r.bounds.MH(), 120.f, 1e-4f);
    EXPECT_EQ(e.g.GetControlInTextEntry(), t);

    e.p.mCalls.clear();
    e.g.ApplyTextEntryResult("7.5");
    // Typing 7.5 gives normalized 0.75 for parameter 0; one send follows and the entry closes.
    EXPECT_DOUBLE_EQ(t->GetValue(), 0.75);
    EXPECT_EQ(e.p.GetParam(0)->Value(), 7.5);
    EXPECT_EQ(e.p.Count("send"), 1);
    EXPECT_EQ(e.g.GetControlInTextEntry(), nullptr);
  }
}

// A control whose prompt was never enabled and a control with no parameter open neither a menu nor
// an entry, even on double-click.
TEST_F(GraphicsFixture, NoPromptWhenDisabledOrUnbound)
{
  TestControl* disabled = Add(IRect(10, 10, 50, 30), 0);
  // Added without a parameter index, so even with its prompt enabled it has nothing to prompt for.
  TestControl* unbound = Add(IRect(60, 10, 100, 30));
  unbound->DisablePrompt(false);
  disabled->PromptForValue(0);
  unbound->PromptForValue(0);
  disabled->OnMouseDoubleClick(20, 20, IMouseMods(true));
  EXPECT_TRUE(g.mTextEntries.empty());
  EXPECT_TRUE(g.mMenus.empty());
  g.ApplyTextEntryResult("3"); // nothing open: nothing happens
  EXPECT_EQ(disabled->GetValue(), 0.0);
}

// One resize request and what it must end in; host is the device size and answer the host is asked
// for.
struct ResizeCase
{
  const char* what;
  float screenScale;
  int w, h;
  float scale;
  int expectW, expectH;
  float expectScale;
  HostResize host;
};

TEST(IGraphicsResize, ClampsAndAsksTheHost)
{
  // Limits: 290..1160 x 125..500, scale 0.5..2 (from a context made at 1).
  const ResizeCase cases[] = {
      {"inside the limits", 1.f, 700, 400, 1.f, 700, 400, 1.f, {700, 400, true}},
      {"too large", 1.f, 2000, 900, 3.f, 1160, 500, 2.f, {2320, 1000, true}},
      {"too small", 1.f, 10, 10, 0.1f, 290, 125, 0.5f, {145, 62, true}},
      {"screen scale", 1.5f, 580, 250, 1.25f, 580, 250, 1.25f, {1087, 468, true}},
      {"odd scale", 1.f, 581, 251, 0.67f, 581, 251, 0.67f, {389, 168, true}},
  };
  // The host is asked for logical size times draw scale times screen scale, truncated. "too small"
  // gives 290 x 0.5 = 145 and 125 x 0.5 = 62.5, asked as 62. "screen scale" gives 580 x 1.25 x 1.5
  // = 1087.5 and 250 x 1.875 = 468.75, asked as 1087 x 468.
  for (const ResizeCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    Editor e;
    // Only rows that need it set a screen scale; the others keep the context's own.
    if (c.screenScale != 1.f) e.g.SetScreenScale(c.screenScale);
    // Records and dirty flags from construction are cleared so only this Resize's effects are
    // checked.
    e.p.mHostResizes.clear();
    e.g.mPlatformResizes.clear();
    e.g.mCalls.clear();
    e.g.ClearAllDirty();
    e.g.Resize(c.w, c.h, c.scale);
    EXPECT_EQ(e.g.Width(), c.expectW);
    EXPECT_EQ(e.g.Height(), c.expectH);
    EXPECT_EQ(e.g.GetDrawScale(), c.expectScale);
    EXPECT_EQ(e.p.mHostResizes, std::vector<HostResize>{c.host});
    EXPECT_EQ(e.g.mPlatformResizes, std::vector<bool>{true}) << "the host's answer goes to the platform";
    EXPECT_TRUE(e.bg->IsDirty());
    EXPECT_EQ(e.g.Count("DrawResize"), 1);

    // The repeated call with an identical size and scale must leave the host record at one entry.
    e.g.Resize(c.w, c.h, c.scale);
    EXPECT_EQ(e.p.mHostResizes.size(), 1u) << "the same size and scale again asks nothing";
  }
}

TEST_F(GraphicsFixture, ResizeDropsCapturesAndRelaysOut)
{
  int layouts = 0;
  p.SetLayoutFunc([&](IGraphics*) { ++layouts; });
  TestControl* t = Add(IRect(10, 10, 50, 50));
  g.Down(20, 20);
  g.HideMouseCursor(true, true);
  g.Resize(600, 300, 1.f);
  EXPECT_FALSE(g.ControlIsCaptured(t));
  EXPECT_FALSE(g.IsCursorHidden());
  // There is no layout yet, because no corner resizer with layout-on-resize exists at this point.
  EXPECT_EQ(layouts, 0);
  // The true argument turns on layout on resize; 15 is the resizer's square size.
  g.AddCornerResizer(kResizeModeSize, true, kColourWhite, kColourWhite, kColourWhite, 15);
  g.Resize(700, 300, 1.f);
  EXPECT_EQ(layouts, 1) << "layout on resize";
  // The resizer follows the new bottom-right corner: 700 - 15 = 685 and 300 - 15 = 285.
  EXPECT_EQ(g.GetCornerResizer()->GetRect(), IRect(685, 285, 700, 300));
}

TEST_F(GraphicsFixture, LayoutRunAgainOnResizeBuildsTheEditorOnce)
{
  // A layout that does not look for controls it made before.
  p.SetLayoutFunc(
      [](IGraphics* ui)
      {
        ui->SetBackground("Background.png");
        ui->AddCornerResizer(kResizeModeSize, true, kColourWhite, kColourWhite, kColourWhite, 15);
        ui->AddControl(new TestControl(IRect(10, 10, 50, 50), 0), 7);
        ui->AddControl(new TestControl(IRect(60, 10, 100, 50), 1));
      });
  // The fixture's own controls are removed so the count holds only what this layout builds.
  g.RemoveAllControls();
  p.RunLayout(&g);
  const int built = g.NControls();
  ASSERT_EQ(built, 3);
  // Two resizes and one corner drag each run the layout again. The drag presses inside the
  // 15-pixel corner of the 650 x 280 editor and moves 15 right, ending 660 wide.
  g.Resize(700, 300, 1.f);
  g.Resize(650, 280, 1.f);
  g.Down(645, 275);
  g.Drag(660, 290, 15, 15);
  g.Up(660, 290);
  EXPECT_EQ(g.Width(), 660);
  EXPECT_EQ(g.NControls(), built) << "the same controls, once";
  EXPECT_NE(g.ControlWithTag(7), nullptr);
  // Control 0 has no parameter: the background stays ahead of the two test controls.
  EXPECT_EQ(g.GetControl(0)->GetParamIdx(), kNoParameter) << "the background is first";
}

TEST_F(GraphicsFixture, BackgroundSetDuringAWalkLeavesTheWalkAlone)
{
  TestControl* a = Add(IRect(10, 10, 50, 50));
  Add(IRect(60, 10, 100, 50));
  std::map<IControl*, int> visits;
  g.ForEachControl(
      [&](IControl* c)
      {
        ++visits[c];
        // Setting the background while the walk is running must not change what the walk visits.
        if (c == a) g.SetBackground("Background.png");
      });
  // Each control is visited once, so the walk neither repeats a control nor sees the inserted one.
  for (const auto& v : visits) EXPECT_EQ(v.second, 1);
  EXPECT_EQ(g.NControls(), 4) << "the background is added once the walk ends";
  // The new background is inserted first, which moves the fixture's bg to index 1.
  EXPECT_EQ(g.GetControl(1), bg);
}

TEST_F(GraphicsFixture, CornerResizerDragsTheScale)
{
  g.AddCornerResizer(kResizeModeScale, false, kColourWhite, kColourWhite, kColourWhite, 15);
  g.SetMinScale(0.67f);
  g.SetMaxScale(1.5f);
  TestControl* t = Add(IRect(0, 0, 10, 10));
  // 575,245 lies in the 15-pixel corner of the 580 x 250 editor, so the resizer takes the press.
  g.Down(575, 245);
  EXPECT_TRUE(g.IsResizing());
  t->mSetup.clear();
  g.Drag(690, 294, 115, 49);
  // The scale follows the pointer relative to the press: min(294/245, 690/575) = min(1.2, 1.2) =
  // 1.2.
  EXPECT_FLOAT_EQ(g.GetDrawScale(), std::min(294.f / 245.f, 690.f / 575.f));
  EXPECT_EQ(g.Width(), 580) << "scale mode keeps the logical size";
  // Far past the limits the scale clamps to the maximum 1.5; at 10,10 it clamps to the minimum
  // 0.67.
  g.Drag(2000, 2000, 1, 1);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
  g.Drag(10, 10, 1, 1);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 0.67f);
  // The control under the pointer gets no drag calls while resizing.
  EXPECT_EQ(t->mDrags, 0);
  g.ClearAllDirty();
  g.Up(10, 10);
  EXPECT_FALSE(g.IsResizing());
  EXPECT_TRUE(t->IsDirty());
  // The 's' entry in mSetup records the control's rescale call.
  EXPECT_NE(t->mSetup.find('s'), std::string::npos) << "controls rescale when the drag ends";
}

TEST_F(GraphicsFixture, CornerResizerDragsTheSize)
{
  g.AddCornerResizer(kResizeModeSize, false, kColourWhite, kColourWhite, kColourWhite, 15);
  g.Down(575, 245);
  // Fractional pointer positions truncate to whole pixels: 700.6 x 300.2 gives 700 x 300, and the
  // scale stays 1.
  g.Drag(700.6f, 300.2f, 125, 55);
  EXPECT_EQ(g.Width(), 700);
  EXPECT_EQ(g.Height(), 300);
  EXPECT_EQ(g.GetDrawScale(), 1.f);
  g.Up(700, 300);
  // The double-click lands inside the resizer's corner of the 700 x 300 editor.
  g.OnMouseDoubleClick(695, 295, IMouseMods(true));
  EXPECT_EQ(g.Width(), 580) << "double-click returns to the size at creation";
  EXPECT_EQ(g.Height(), 250);
}

// A second AddCornerResizer leaves the first resizer, its scale mode and its layout setting
// untouched.
TEST_F(GraphicsFixture, OnlyTheFirstCornerResizerStays)
{
  g.AddCornerResizer(kResizeModeScale, false, kColourWhite, kColourWhite, kColourWhite, 15);
  ICornerResizerControl* first = g.GetCornerResizer();
  g.AddCornerResizer(kResizeModeSize, true, kColourBlack, kColourBlack, kColourBlack, 30);
  EXPECT_EQ(g.GetCornerResizer(), first);
  EXPECT_EQ(g.GetResizeMode(), kResizeModeScale);
  EXPECT_FALSE(g.GetLayoutOnResize());
}

} // namespace
