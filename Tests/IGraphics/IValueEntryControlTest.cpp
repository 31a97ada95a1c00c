// The value entry the editor draws where the platform has no edit box:
// typed text, refused values, commit and cancel rules, and the context
// leaving entry afterwards.
#include "GraphicsFixture.h"
#include "IValueEntryControl.h"

namespace iplug_test
{
namespace
{

// Actions a case scripts against the open entry; Run turns each one into key presses or mouse
// events sent through the graphics or straight to the entry.
enum EAction
{
  kType,      // text: each character typed as a key
  kBackspace, // one Backspace
  kReturn,
  kEscape,
  // Run clicks at (110, 110) for kClickInside, which is inside kBox, and at (400, 20) for
  // kClickOutside, which is outside both kBox and the knob's rectangle.
  kClickInside,
  kClickOutside,
  kWheel
};

// One scripted action; text is read only for kType, and the cases pass "" for every other action.
struct Step
{
  EAction action;
  const char* text;
};

// Virtual key codes for the keys that carry no text: Run sends Backspace, Return and Escape as key
// presses with null text and only these codes.
constexpr int kVKBack = 0x08;
constexpr int kVKReturn = 0x0D;
constexpr int kVKEscape = 0x1B;

class ValueEntryTest : public GraphicsFixture
{
protected:
  // Each test gets its own entry, attached before any prompt is opened, so every prompt in the
  // test goes to it.
  void SetUp() override
  {
    entry = new IValueEntryControl();
    g.AttachTextEntryControl(entry);
  }
  // Opens the entry for control's value as a prompt does.
  void Open(TestControl* control)
  {
    // The prompt records what it asked for in g.mTextEntries; the entry is then begun by hand with
    // that recorded text, so editing starts from the value's text as the prompt gave it.
    g.OpenValuePrompt(control, kBox, 0);
    // An ASSERT in a void helper returns only from Open, so the calling test goes on after a
    // failure here.
    ASSERT_EQ(g.GetControlInTextEntry(), control);
    ASSERT_FALSE(g.mTextEntries.empty());
    entry->Begin(kBox, ITextStyle(), g.mTextEntries.back().text.c_str(), 0);
  }
  void Run(const Step& s)
  {
    IMouseMods none;
    switch (s.action)
    {
    case kType:
      // Each character is its own key press: its text is the character and its code is the
      // character itself, except that 'a' to 'z' get the upper-case code, e.g. 'x' is sent as text
      // "x" with code 'X'.
      for (const char* c = s.text; *c; ++c)
      {
        const char text[2] = {*c, 0};
        entry->OnKey(IKeyPress(text, *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
      }
      break;
    case kBackspace:
      entry->OnKey(IKeyPress(nullptr, kVKBack));
      break;
    case kReturn:
      entry->OnKey(IKeyPress(nullptr, kVKReturn));
      break;
    case kEscape:
      entry->OnKey(IKeyPress(nullptr, kVKEscape));
      break;
    case kClickInside:
    case kClickOutside:
    {
      IMouseInfo click;
      click.x = s.action == kClickInside ? 110.f : 400.f;
      click.y = s.action == kClickInside ? 110.f : 20.f;
      // A full down and up through the graphics, so the test covers how clicks are routed while
      // the entry is open, not just the entry's own handling.
      g.OnMouseDown({click});
      g.OnMouseUp({click});
      break;
    }
    case kWheel:
      // One wheel step at (110, 110), over the box.
      g.OnMouseWheel(110.f, 110.f, none, 1.f);
      break;
    }
  }

  // The entry's rectangle, 60 by 20 at (100, 100); it lies inside the knob rectangle (100, 100,
  // 160, 160) the tests add, so a point such as (110, 110) is over both.
  const IRect kBox = IRect(100, 100, 160, 120);
  IValueEntryControl* entry = nullptr;
};

TEST_F(ValueEntryTest, TypedTextCommitsOrCancels)
{
  struct Case
  {
    const char* what;
    std::vector<Step> steps;
    // The cases expect 0 at the start of each case and 10 as the most that "25" can give.
    double drive; // dB after the steps (the default is 0)
    bool editing;
    const char* text;
    bool refused = false; // shown as refused after the steps
  } const cases[] = {
      {"replace and commit", {{kType, "7"}, {kReturn, ""}}, 7., false, "7"},
      {"letters: refused, not dropped", {{kType, "x4y"}, {kReturn, ""}}, 0., true, "x4y", true},
      {"exponent: refused, not read as 19", {{kType, "1e9"}, {kReturn, ""}}, 0., true, "1e9", true},
      {"two decimal points refused", {{kType, "1.2.3"}, {kReturn, ""}}, 0., true, "1.2.3", true},
      {"refused, corrected, taken",
       {{kType, "1e9"}, {kReturn, ""}, {kBackspace, ""}, {kBackspace, ""}, {kReturn, ""}},
       1.,
       false,
       "1"},
      {"a key clears the refusal", {{kType, "abc"}, {kReturn, ""}, {kBackspace, ""}}, 0., true, "ab"},
      {"refused on a click outside too", {{kType, "--"}, {kClickOutside, ""}}, 0., true, "--", true},
      {"decimal point", {{kType, "2.5"}, {kReturn, ""}}, 2.5, false, "2.5"},
      {"decimal comma", {{kType, "3,5"}, {kReturn, ""}}, 3.5, false, "3,5"},
      {"with its unit", {{kType, "4 dB"}, {kReturn, ""}}, 4., false, "4 dB"},
      {"escape cancels", {{kType, "9"}, {kEscape, ""}}, 0., false, "9"},
      {"backspace clears the value first",
       {{kBackspace, ""}, {kType, "36"}, {kBackspace, ""}, {kReturn, ""}},
       3.,
       false,
       "3"},
      {"click inside keeps editing", {{kType, "5"}, {kClickInside, ""}}, 0., true, "5"},
      {"click outside commits", {{kType, "5"}, {kClickOutside, ""}}, 5., false, "5"},
      {"wheel cancels", {{kType, "5"}, {kWheel, ""}}, 0., false, "5"},
      {"out of range clamps", {{kType, "25"}, {kReturn, ""}}, 10., false, "25"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh knob on parameter 0 for each case, removed at the end, so no case inherits another
    // case's control.
    TestControl* knob = Add(IRect(100, 100, 160, 160), 0);
    Open(knob);
    for (const Step& s : c.steps) Run(s);
    EXPECT_EQ(entry->IsEditing(), c.editing);
    EXPECT_EQ(entry->GetText(), c.text);
    EXPECT_EQ(entry->IsRefused(), c.refused);
    if (c.editing)
    {
      EXPECT_EQ(g.GetControlInTextEntry(), knob) << "the entry is still the knob's";
    }
    // The knob's normalized value is converted back through the parameter, so drive is checked in
    // the parameter's own units: "4 dB" is expected to give 4, and "25" to give 10.
    EXPECT_DOUBLE_EQ(p.GetParam(0)->ValueFromNormal(knob->GetValue()), c.drive);
    if (!c.editing)
    {
      EXPECT_EQ(g.GetControlInTextEntry(), nullptr);
    }
    // Cancel runs even when the case already closed the entry, so the next case never starts with
    // an entry still open.
    entry->Cancel();
    g.RemoveControl(knob);
  }
}

// Every printable character goes in as typed, whatever the parameter: the
// text is judged whole when it is committed.
TEST_F(ValueEntryTest, EveryPrintableCharacterGoesIn)
{
  struct Case
  {
    int paramIdx;
    const char* accepted;
    const char* refused;
  } const cases[] = {
      {0, "0123456789.-+aZ ,e", "\x01\x7f"}, // continuous
      {kNoParameter, "aZ .,-", "\x01\x7f"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.paramIdx);
    TestControl* control = Add(IRect(100, 100, 160, 160), c.paramIdx);
    g.OpenValuePrompt(control, kBox, 0);
    if (c.paramIdx == kNoParameter)
    {
      // Nothing to prompt for: the entry is begun by hand for a text value.
      entry->Begin(kBox, ITextStyle(), "", 0);
    }
    else
    {
      Open(control);
    }
    for (const char* ch = c.accepted; *ch; ++ch) EXPECT_TRUE(entry->Accepts(*ch)) << *ch;
    // Refused characters are printed as numbers because they are not printable.
    for (const char* ch = c.refused; *ch; ++ch) EXPECT_FALSE(entry->Accepts(*ch)) << int(*ch);
    entry->Cancel();
    g.RemoveControl(control);
  }
}

TEST_F(ValueEntryTest, WhileEditingTheEntryTakesEveryClickAndAfterwardsNone)
{
  TestControl* knob = Add(IRect(100, 100, 160, 160), 0);
  // other covers (300, 0, 500, 100), so the click at (400, 20) lands on it and not on the knob;
  // the first press commits the entry and must not reach it, and the second must.
  TestControl* other = Add(IRect(300, 0, 500, 100), 3);
  Open(knob);
  IMouseInfo click;
  click.x = 400.f;
  click.y = 20.f;
  g.OnMouseDown({click});
  EXPECT_EQ(other->mDowns, 0) << "the click that commits is the entry's";
  g.OnMouseUp({click});
  EXPECT_FALSE(entry->IsEditing());
  g.OnMouseDown({click});
  g.OnMouseUp({click});
  EXPECT_EQ(other->mDowns, 1) << "after the entry closed clicks reach controls again";
}

} // namespace
} // namespace iplug_test
