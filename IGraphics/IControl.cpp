/*
 * Holds each control's values as slots, each pairing a parameter index with a normalised value.
 * Gestures write a slot through SetValue and then call MarkDirty(true), which clamps to 0..1,
 * hands bound values to the delegate, has the context sync other controls on the same parameter,
 * and runs the action function. Values from the plug-in come in through SetValueFromPlugin and are
 * held back while the control is captured. Right-clicks and double-clicks open a value prompt
 * through the context, which later calls back OnMenuChoice or SetValueFromUser.
 */
#include "IControl.h"

#include "IGraphics.h"

#include <cmath>
#include <stdexcept>

namespace iplug
{
namespace igraphics
{

IControl::IControl(const IRect& bounds, int paramIdx, IActionFunction action)
    : mRect(bounds), mHitRect(bounds), mActionFunc(std::move(action))
{
  // A new control has exactly one slot, unbound when paramIdx is kNoParameter; AddValue appends
  // more.
  mVals.push_back({paramIdx, 0.0});
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float x, float y, const IMouseMods& mod)
{
  // Only the right button prompts; on a multi-value control ValueIndexAt gives -1, which
  // PromptForValue rejects.
  if (mod.R) PromptForValue(ValueIndexAt(x, y));
}

void IControl::OnMouseDoubleClick(float x, float y, const IMouseMods&)
{
  PromptForValue(ValueIndexAt(x, y));
}

void IControl::OnMouseOver(float, float, const IMouseMods&)
{
  bool was = mMouseIsOver;
  mMouseIsOver = true;
  // Redraws only on the transition into hover, not on every move inside the control.
  if (!was) MarkDirty(false);
}

void IControl::OnMouseOut()
{
  bool was = mMouseIsOver;
  mMouseIsOver = false;
  if (was) MarkDirty(false);
}

bool IControl::OnGesture(const IGestureInfo& info)
{
  auto it = mGestureFuncs.find(info.type);
  // A registered but empty function counts as no handler, and mLastGesture changes only when a
  // handler runs.
  if (it == mGestureFuncs.end() || !it->second) return false;
  mLastGesture = info.type;
  it->second(this, info);
  return true;
}

void IControl::OnMenuChoice(IMenu* menu, int valIdx)
{
  if (!menu || valIdx < 0 || !IsBound(valIdx) || mPromptDisabled) return;
  const IParam* p = GetParam(valIdx);
  if (!p) return;
  int chosen = menu->GetChosenItemIdx();
  if (chosen < 0) return;
  // The chosen text's own value where the parameter has display texts (its
  // range need not start at 0), else the item index.
  double plain = static_cast<double>(chosen);
  // Past the last display text, the item index itself is used as the plain value.
  if (chosen < p->DisplayTextCount()) p->DisplayTextAt(chosen, &plain);
  SetValueFromUser(p->NormalFromValue(plain), valIdx);
}

void IControl::DrawAutomationHighlight(IGraphics& g)
{
  if (mHighlighted) g.FillCircle(mHighlightColour, mRect.R - 5.f, mRect.T + 5.f, 2.f);
}

void IControl::BindParam(int paramIdx, int valIdx)
{
  if (!ValidValIdx(valIdx)) throw std::out_of_range("invalid vector subscript");
  mVals[static_cast<size_t>(valIdx)].mParamIdx = paramIdx;
  MarkDirty(false);
}

int IControl::ValueIndexAt(float, float) const
{
  // -1 tells callers that no single value can be picked here.
  return NVals() > 1 ? -1 : 0;
}

void IControl::SetValueFromPlugin(double value, int valIdx)
{
  if (mGraphics)
  {
    mGraphics->AssertUIThread();
    // While the user holds the control, its own parameter's value is the
    // user's: the plug-in's is held back (and shown at release). Values of an
    // unbound control, such as a meter, keep coming.
    bool bound = IsBound(valIdx);
    // When valIdx is kNoValIdx, IsBound(-1) is false, so the loop asks whether any slot is bound.
    for (int v = 0; valIdx == kNoValIdx && v < NVals(); ++v) bound = bound || IsBound(v);
    if (bound && mGraphics->ControlIsCaptured(this)) return;
  }
  if (!ValidValIdx(valIdx)) return;
  // Exact comparison, so an unchanged value causes no redraw.
  if (GetValue(valIdx) != value)
  {
    SetValue(value, valIdx);
    MarkDirty(false);
  }
}

void IControl::SetValueFromUser(double value, int valIdx)
{
  if (!ValidValIdx(valIdx)) return;
  if (GetValue(valIdx) != value)
  {
    SetValue(value, valIdx);
    MarkDirty(true, valIdx);
  }
}

void IControl::ResetToDefault(int valIdx)
{
  // On a single-value control any index, kNoValIdx included, resolves to slot 0; unbound slots
  // keep their value.
  valIdx = ResolveValIdx(valIdx);
  auto reset = [this](int i)
  {
    if (const IParam* p = GetParam(i)) SetValue(p->GetDefault(true), i);
  };
  if (valIdx == kNoValIdx)
    for (int i = 0; i < NVals(); ++i) reset(i);
  else if (ValidValIdx(valIdx))
    reset(valIdx);
  // Called even when nothing changed, so the delegate is still informed and the action still runs.
  MarkDirty(true, valIdx);
}

void IControl::SetValue(double value, int valIdx)
{
  if (ValidValIdx(valIdx)) mVals[static_cast<size_t>(valIdx)].mValue = value;
}

void IControl::MoveTo(float x, float y)
{
  // Negative targets clamp to 0; the hit rect moves by the same delta, keeping its offset from
  // mRect.
  float nx = std::max(0.f, x);
  float ny = std::max(0.f, y);
  float dx = nx - mRect.L;
  float dy = ny - mRect.T;
  mRect = mRect.GetTranslated(dx, dy);
  mMouseIsOver = false;
  OnBoundsChanged();
  mHitRect = mHitRect.GetTranslated(dx, dy);
}

void IControl::SetSize(float w, float h)
{
  // Any custom hit area is dropped: the hit rect becomes the new draw rect.
  mRect = IRect(mRect.L, mRect.T, mRect.L + std::max(0.f, w), mRect.T + std::max(0.f, h));
  mHitRect = mRect;
  mMouseIsOver = false;
  OnBoundsChanged();
}

void IControl::SetHidden(bool hide)
{
  mHidden = hide;
  MarkDirty(false);
}

void IControl::SetDisabled(bool disable)
{
  mDisabled = disable;
  // A disabled control is drawn at a quarter of its blend weight.
  mBlend.mWeight = disable ? 0.25f : 1.f;
  MarkDirty(false);
}

bool IControl::HitTest(float x, float y) const
{
  return mHitRect.Contains(x, y);
}

void IControl::MarkDirty(bool triggerAction, int valIdx)
{
  if (mGraphics) mGraphics->AssertUIThread();
  valIdx = ResolveValIdx(valIdx);
  // Clamping happens only here, so SetValue can store out-of-range values until the next
  // MarkDirty.
  auto clampValue = [this](int i) { SetValue(std::clamp(GetValue(i), 0.0, 1.0), i); };
  if (valIdx == kNoValIdx)
    for (int i = 0; i < NVals(); ++i) clampValue(i);
  else if (ValidValIdx(valIdx))
    clampValue(valIdx);

  mDirty = true;

  if (triggerAction)
  {
    auto inform = [this](int i)
    {
      int paramIdx = GetParamIdx(i);
      // Unbound slots are skipped; the delegate is told first, then the context syncs the other
      // bound controls.
      if (paramIdx <= kNoParameter) return;
      if (mDelegate) mDelegate->ParamValueFromEditor(paramIdx, GetValue(i));
      if (mGraphics) mGraphics->SyncBoundControls(this, i);
    };
    if (valIdx == kNoValIdx)
      for (int i = 0; i < NVals(); ++i) inform(i);
    else if (ValidValIdx(valIdx))
      inform(valIdx);
  }

  // Runs on every MarkDirty, including hover, hide and other calls with triggerAction false.
  if (mActionFunc) mActionFunc(this);
}

bool IControl::IsDirty() const
{
  // While an animation function is set, the control counts as dirty on every frame until
  // OnAnimationEnd clears it.
  return mAnimationFunc ? true : mDirty;
}

void IControl::SetValueFromPosition(float x, float y, int direction, const IRect& r, int valIdx,
                                    double lowClip, double highClip)
{
  x = std::clamp(x, r.L, r.R);
  y = std::clamp(y, r.T, r.B);
  double v;
  // E.g. r.L = 10, width 100, x = 35 gives 0.25; vertically, r.T = 0, height 200, y = 50 gives 1 -
  // 0.25 = 0.75. A zero-size rect gives 0, and 0.2504 rounds to 0.25 before clipping.
  if (direction == 1)
    v = r.W() > 0.f ? static_cast<double>(x - r.L) / r.W() : 0.0;
  else
    v = r.H() > 0.f ? 1.0 - static_cast<double>(y - r.T) / r.H() : 0.0;
  // Thousandths, halves away from zero.
  double stored = std::clamp(std::round(v / 0.001) * 0.001, lowClip, highClip);
  valIdx = ResolveValIdx(valIdx);
  if (valIdx == kNoValIdx)
    for (int i = 0; i < NVals(); ++i) SetValue(stored, i);
  else
    SetValue(stored, valIdx);
  MarkDirty(true, valIdx);
}

void IControl::OnAnimationEnd()
{
  mAnimationFunc = nullptr;
  MarkDirty(false);
  if (mAnimationEndActionFunc) mAnimationEndActionFunc(this);
}

double IControl::GetValue(int valIdx) const
{
  return ValidValIdx(valIdx) ? mVals[static_cast<size_t>(valIdx)].mValue : 0.0;
}

int IControl::GetParamIdx(int valIdx) const
{
  return ValidValIdx(valIdx) ? mVals[static_cast<size_t>(valIdx)].mParamIdx : kNoParameter;
}

const IParam* IControl::GetParam(int valIdx) const
{
  int paramIdx = GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter || !mDelegate) return nullptr;
  return mDelegate->ParamAt(paramIdx);
}

void IControl::PromptForValue(int valIdx)
{
  if (valIdx < 0 || !IsBound(valIdx) || mPromptDisabled) return;
  const IParam* p = GetParam(valIdx);
  if (!p || !mGraphics) return;
  IRect bounds = mRect;
  // Without display texts, the prompt is a fixed box of about 53.3 by 21.3 centred on the control;
  // otherwise it uses the whole control rect.
  if (p->DisplayTextCount() == 0)
    bounds = IRect(mRect.MW() - 26.666666f, mRect.MH() - 10.666667f, mRect.MW() + 26.666666f,
                   mRect.MH() + 10.666667f);
  mGraphics->OpenValuePrompt(this, bounds, valIdx);
  MarkDirty(false);
}

void IControl::SetHighlight(bool on, int colourCode)
{
  mHighlighted = on;
  switch (colourCode)
  {
  case kHighlightRed:
    mHighlightColour = kColourRed;
    break;
  case kHighlightBlue:
    mHighlightColour = kColourBlue;
    break;
  case kHighlightGreen:
    mHighlightColour = kColourGreen;
    break;
  case kHighlightYellow:
    mHighlightColour = kColourYellow;
    break;
  default:
    break;
  }
}

void IControl::SetAnimation(IAnimationFunction func, double durationMs)
{
  mAnimationFunc = std::move(func);
  mAnimationStartTime = std::chrono::steady_clock::now();
  // A duration of 0 or less makes GetAnimationProgress return 0.
  mAnimationDuration = Milliseconds(durationMs);
}

double IControl::GetAnimationProgress() const
{
  if (!mAnimationFunc || mAnimationDuration.count() <= 0.0) return 0.0;
  Milliseconds elapsed = std::chrono::steady_clock::now() - mAnimationStartTime;
  // Not clamped: 300 ms elapsed of a 200 ms duration gives 1.5.
  return elapsed.count() / mAnimationDuration.count();
}

} // namespace igraphics
} // namespace iplug
