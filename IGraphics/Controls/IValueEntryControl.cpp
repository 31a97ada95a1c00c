#include "IValueEntryControl.h"

#include "IGraphics.h"

namespace iplug
{
namespace igraphics
{

namespace
{
constexpr int kVKBack = 0x08;
constexpr int kVKReturn = 0x0D;
constexpr int kVKEscape = 0x1B;
// Longest text the entry holds (a value with its unit fits many times over).
constexpr size_t kMaxEntryLength = 64;
// Text and frame of a refused value.
const IColour kRefusedColour(255, 220, 40, 40);
} // namespace

IValueEntryControl::IValueEntryControl() : ITextEntryControl(IRect()) {}

void IValueEntryControl::Begin(const IRect& bounds, const ITextStyle& style, const char* text, int valIdx)
{
  if (mEditing) MarkDirty(false); // the old box's area is drawn again
  SetTargetAndDrawRects(bounds);
  mStyle = style;
  mText = text ? text : "";
  mValIdx = valIdx;
  mEditing = true;
  mReplace = true;
  mRefused = false;
  MarkDirty(false);
}

bool IValueEntryControl::Accepts(char c) const
{
  // Nothing is dropped as it is typed: the whole text is read on commit, and
  // refused there where the person sees it.
  return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
}

bool IValueEntryControl::OnKey(const IKeyPress& key)
{
  if (!mEditing) return false;
  mRefused = false;
  if (key.VK == kVKReturn)
    Commit();
  else if (key.VK == kVKEscape)
    Cancel();
  else if (key.VK == kVKBack)
  {
    if (mReplace)
      mText.clear();
    else if (!mText.empty())
      mText.pop_back();
    mReplace = false;
  }
  else if (key.utf8[0] && !key.utf8[1] && !key.C && Accepts(key.utf8[0]))
  {
    if (mReplace) mText.clear();
    mReplace = false;
    if (mText.size() < kMaxEntryLength) mText += key.utf8[0];
  }
  MarkDirty(false);
  return true;
}

void IValueEntryControl::End()
{
  mEditing = false;
  MarkDirty(false);
}

void IValueEntryControl::Commit()
{
  if (!mEditing) return;
  IGraphics* g = GetUI();
  if (g && !g->TextEntryReadable(mText.c_str()))
  {
    mRefused = true;
    mReplace = false;
    MarkDirty(false);
    return;
  }
  End();
  const std::string text = mText;
  if (g) g->ApplyTextEntryResult(text.c_str());
}

void IValueEntryControl::Cancel()
{
  if (!mEditing) return;
  End();
  if (IGraphics* g = GetUI()) g->CancelTextEntry();
}

void IValueEntryControl::Draw(IGraphics& g)
{
  if (!mEditing) return;
  g.FillRect(mStyle.mTextEntryBGColour, mRect);
  ITextStyle text = mStyle;
  text.mColour = mStyle.mTextEntryFGColour;
  text.mVAlign = kVAlignMiddle;
  if (mReplace)
  {
    // The whole text is selected: typing replaces it.
    g.FillRect(IColour(255, 170, 200, 240), mRect.GetPadded(-2.f));
  }
  if (mRefused) text.mColour = kRefusedColour;
  g.DrawText(text, mText.c_str(), mRect);
  if (mRefused)
    g.DrawRect(kRefusedColour, mRect, nullptr, 2.f);
  else
    g.DrawRect(mStyle.mTextEntryFGColour, mRect);
}

void IValueEntryControl::OnMouseDown(float x, float y, const IMouseMods&)
{
  if (!mRect.Contains(x, y)) Commit();
}

void IValueEntryControl::OnMouseWheel(float, float, const IMouseMods&, float)
{
  Cancel();
}

} // namespace igraphics
} // namespace iplug
