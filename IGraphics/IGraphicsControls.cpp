// IGraphics: the control list (adding, removing while a walk is under way,
// tags and groups, the special controls) and the dirty regions and draw pass.
// User-interface thread.

#include "IGraphics.h"

#include "Controls/IBitmapControl.h"
#include "Controls/ICornerResizerControl.h"
#include "Controls/IPerformanceDisplayControl.h"
#include "Controls/IPopupMenuControl.h"
#include "Controls/ITextEntryControl.h"

#include <algorithm>

namespace iplug
{
namespace igraphics
{

// ===== Walks that survive removal =====

IGraphics::WalkGuard::WalkGuard(IGraphics& g) : mG(g)
{
  // Walks nest (ForEachControl opens a guard and then calls ForEachListedControl, which opens
  // another), so this counts open guards; while it is above zero, removals empty their slots
  // instead of erasing them.
  mG.AssertUIThread();
  ++mG.mWalkDepth;
}

IGraphics::WalkGuard::~WalkGuard()
{
  // Only the outermost guard flushes. With ForEachControl over ForEachListedControl, the inner
  // guard brings the depth from 2 to 1 and erases nothing under the outer loop's index.
  if (--mG.mWalkDepth == 0) mG.FlushRemoved();
}

void IGraphics::FlushRemoved()
{
  // Tombstones of the list go; their controls are deleted last first.
  mControls.erase(std::remove(mControls.begin(), mControls.end(), nullptr), mControls.end());
  mOverlays.erase(std::remove(mOverlays.begin(), mOverlays.end(), nullptr), mOverlays.end());
  // Each pending background goes to the front in turn. With A then B pending, B ends at index 0
  // and A at 1, so B is the control that GetControl(0), DrawRegions and the key handlers treat as
  // the background.
  for (auto& background : mPendingBackgrounds) mControls.insert(mControls.begin(), std::move(background));
  mPendingBackgrounds.clear();
  while (!mRemoved.empty()) mRemoved.pop_back();
  // The erasures and insertions above can shift indexes, so the hover index is found again by
  // pointer: -1 when nothing is hovered.
  mMouseOverIdx = mMouseOver ? GetControlIdx(mMouseOver) : -1;
}

// ===== Control management =====

void IGraphics::AttachSetup(IControl* control)
{
  // Delegate and graphics are set before the hooks that follow, so OnInit can reach them. Every
  // attach path in this file goes through here.
  control->SetDelegate(mDelegate);
  control->SetGraphics(this);
  control->OnInit();
  control->OnBoundsChanged();
  control->OnScaleChanged();
}

IControl* IGraphics::AddControl(IControl* control, int tag, const char* group)
{
  AssertUIThread();
  if (!control) return nullptr;
  if (tag >= 0)
  {
    // A duplicate tag fails the add with nullptr before any setup, and the control is neither
    // stored nor deleted here. Negative tags are never mapped, so any number of controls may share
    // one.
    if (!mTagMap.emplace(tag, control).second) return nullptr;
  }
  AttachSetup(control);
  control->SetGroup(group);
  // Appended last, so it draws over earlier controls and is the first one the hit search meets,
  // since that search walks from the end.
  mControls.emplace_back(control);
  control->OnAttached();
  return control;
}

void IGraphics::SetBackground(const char* fileName)
{
  AssertUIThread();
  IBitmapRef bitmap = LoadBitmapResource(fileName, 1, false, 0);
  // Covers the bitmap's own width and height from the origin and is bound to no parameter.
  auto* control = new IBitmapControl(
      IRect(0.f, 0.f, static_cast<float>(bitmap.W()), static_cast<float>(bitmap.H())), bitmap, kNoParameter);
  AttachSetup(control);
  // Put in front of the list during a walk, it would move every control one
  // place on and the walk would visit one of them twice: it waits for the
  // walk to end.
  if (mWalkDepth > 0)
  {
    mPendingBackgrounds.emplace_back(control);
    return;
  }
  mControls.emplace(mControls.begin(), control);
  // The new front entry moves every index up by one, the hover index with them.
  if (mMouseOverIdx >= 0) ++mMouseOverIdx;
}

void IGraphics::AddCornerResizer(EResizeMode mode, bool layoutOnResize, const IColour& colour,
                                 const IColour& mouseOverColour, const IColour& dragColour, float size)
{
  AssertUIThread();
  auto resizer =
      std::make_unique<ICornerResizerControl>(GetBounds(), size, colour, mouseOverColour, dragColour);
  if (mCornerResizer) return; // the first one stays; the new one goes
  // Mode and layout flag are taken only together with the resizer that is kept, so a refused
  // second call changes neither.
  mCornerResizer = std::move(resizer);
  mResizeMode = mode;
  mLayoutOnResize = layoutOnResize;
  AttachSetup(mCornerResizer.get());
}

IControl* IGraphics::AddOverlayControl(IControl* control)
{
  AssertUIThread();
  if (!control) return nullptr;
  AttachSetup(control);
  // Overlays are visited after the special controls, so they draw last. The hit search scans only
  // mControls, so overlays are never found by it.
  mOverlays.emplace_back(control);
  control->OnAttached();
  return control;
}

void IGraphics::AttachPopupMenuControl(IPopupMenuControl* control)
{
  AssertUIThread();
  // During a walk the old control may be the one whose handler is running, so it waits in mRemoved
  // instead of being deleted by reset. Passing null detaches without a replacement.
  if (mWalkDepth > 0 && mPopupControl) mRemoved.push_back(std::move(mPopupControl));
  mPopupControl.reset(control);
  if (control) AttachSetup(control);
}

void IGraphics::AttachTextEntryControl(ITextEntryControl* control)
{
  AssertUIThread();
  if (mWalkDepth > 0 && mTextEntryControl) mRemoved.push_back(std::move(mTextEntryControl));
  mTextEntryControl.reset(control);
  if (control) AttachSetup(control);
}

void IGraphics::ForgetControl(IControl* control)
{
  // erase returns the next entry, so every tag bound to the control goes, not just the first.
  for (auto it = mTagMap.begin(); it != mTagMap.end();)
    it = it->second == control ? mTagMap.erase(it) : std::next(it);
  if (control == mWheelControl) EndWheelGesture();
  // Read before the capture entries are erased, with EndGestures called after. EndGestures returns
  // early while any touch still holds the control, so this order is what lets it close the
  // gestures.
  const bool captured = ControlIsCaptured(control);
  for (auto it = mCapturedMap.begin(); it != mCapturedMap.end();)
    it = it->second == control ? mCapturedMap.erase(it) : std::next(it);
  // A control removed during its drag ends the gestures the drag began.
  if (captured) EndGestures(control);
  if (mMouseOver == control)
  {
    mMouseOver = nullptr;
    mMouseOverIdx = -1;
  }
  if (mInTextEntry == control) mInTextEntry = nullptr;
  if (mInPopupMenu == control) mInPopupMenu = nullptr;
}

void IGraphics::RemoveControl(IControl* control)
{
  AssertUIThread();
  if (!control) return;
  auto remove = [&](std::vector<std::unique_ptr<IControl>>& list)
  {
    for (size_t i = 0; i < list.size(); ++i)
    {
      if (list[i].get() != control) continue;
      ForgetControl(control);
      // During a walk the slot is emptied rather than erased, so the running loop's indexes stay
      // valid and the control outlives a handler that may still be executing.
      if (mWalkDepth > 0)
        mRemoved.push_back(std::move(list[i])); // leaves a tombstone the walks skip
      else
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  };
  // Listed controls are searched first, then overlays. The resizer, popup, text entry and
  // performance display are in neither list, so passing one of them only does the flush.
  if (!remove(mControls)) remove(mOverlays);
  if (mWalkDepth == 0) FlushRemoved();
}

void IGraphics::RemoveListedControls()
{
  // Each leaves a tombstone, as RemoveControl does during a walk.
  auto remove = [&](std::vector<std::unique_ptr<IControl>>& list)
  {
    for (auto& c : list)
    {
      if (!c) continue;
      ForgetControl(c.get());
      mRemoved.push_back(std::move(c));
    }
  };
  // Listed controls, overlays and pending backgrounds go. The resizer, popup, text entry and
  // performance display stay.
  remove(mControls);
  remove(mOverlays);
  for (auto& c : mPendingBackgrounds) mRemoved.push_back(std::move(c));
  mPendingBackgrounds.clear();
  if (mWalkDepth == 0) FlushRemoved();
}

void IGraphics::RemoveControlWithTag(int tag)
{
  // An unknown tag gives null, which RemoveControl ignores.
  RemoveControl(ControlWithTag(tag));
}

void IGraphics::RemoveAllControls()
{
  AssertUIThread();
  // Captures and the wheel gesture end first, while their controls still exist, so their open
  // gestures are closed with the host.
  ReleaseMouseCapture();
  mTagMap.clear();
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
  mInTextEntry = nullptr;
  mInPopupMenu = nullptr;
  mResizingInProcess = false;
  // Ownership moves into one local list, so every member is empty before any control is deleted.
  std::vector<std::unique_ptr<IControl>> gone;
  if (mPerfDisplay) gone.push_back(std::move(mPerfDisplay));
  if (mCornerResizer) gone.push_back(std::move(mCornerResizer));
  if (mTextEntryControl) gone.push_back(std::move(mTextEntryControl));
  if (mPopupControl) gone.push_back(std::move(mPopupControl));
  for (auto& c : mControls) gone.push_back(std::move(c));
  for (auto& c : mOverlays) gone.push_back(std::move(c));
  for (auto& c : mPendingBackgrounds) gone.push_back(std::move(c));
  mControls.clear();
  mOverlays.clear();
  mPendingBackgrounds.clear();
  // Collected as special controls, then listed controls, overlays and pending backgrounds. Outside
  // a walk they are deleted from the end, so pending backgrounds go first and the performance
  // display last.
  if (mWalkDepth > 0)
  {
    // A handler is still running on one of them: delete after it returns.
    for (auto& c : gone)
      if (c) mRemoved.push_back(std::move(c));
    return;
  }
  // Last first.
  while (!gone.empty()) gone.pop_back();
}

IControl* IGraphics::GetControl(int idx) const
{
  // Out of range, including any index on an empty list, gives null.
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const
{
  // A linear search; null or an absent control gives -1.
  for (int i = 0; i < NControls(); ++i)
    if (control && mControls[static_cast<size_t>(i)].get() == control) return i;
  return -1;
}

IControl* IGraphics::ControlWithTag(int tag) const
{
  auto it = mTagMap.find(tag);
  return it == mTagMap.end() ? nullptr : it->second;
}

void IGraphics::ForEachListedControl(const IControlFunction& func)
{
  WalkGuard guard(*this);
  // By index and re-reading the size: controls added meanwhile are visited,
  // removed ones leave tombstones until the walk ends.
  for (size_t i = 0; i < mControls.size(); ++i)
    if (IControl* c = mControls[i].get()) func(c);
}

void IGraphics::ForEachControl(const IControlFunction& func)
{
  WalkGuard guard(*this);
  // The outer guard also spans the special controls and overlays. This order, listed, performance
  // display, resizer, text entry, popup, then overlays, is also the draw order.
  ForEachListedControl(func);
  if (mPerfDisplay) func(mPerfDisplay.get());
  if (mCornerResizer) func(mCornerResizer.get());
  if (mTextEntryControl) func(mTextEntryControl.get());
  if (mPopupControl) func(mPopupControl.get());
  for (size_t i = 0; i < mOverlays.size(); ++i)
    if (IControl* c = mOverlays[i].get()) func(c);
}

void IGraphics::ForControlsWithParam(int paramIdx, const IControlFunction& func)
{
  ForEachListedControl(
      [&](IControl* c)
      {
        // Returns after the first match, so func runs once per control even when several of its
        // values share the parameter.
        for (int v = 0; v < c->NVals(); ++v)
          if (c->GetParamIdx(v) == paramIdx)
          {
            func(c);
            return;
          }
      });
}

void IGraphics::ForEachControlInGroup(const char* group, const IControlFunction& func)
{
  // A null group is read as the empty name and matches controls whose group is empty.
  std::string name = group ? group : "";
  ForEachListedControl(
      [&](IControl* c)
      {
        if (c->GetGroup() == name) func(c);
      });
}

void IGraphics::SyncBoundControls(IControl* caller, int valIdx)
{
  if (!caller) return;
  int paramIdx = caller->GetParamIdx(valIdx);
  // Unbound values have nothing to sync.
  if (paramIdx <= kNoParameter) return;
  double value = caller->GetValue(valIdx);
  ForEachListedControl(
      [&](IControl* c)
      {
        // The caller already holds the value it set.
        if (c == caller) return;
        for (int v = 0; v < c->NVals(); ++v)
          if (c->GetParamIdx(v) == paramIdx) c->SetValueFromPlugin(value, v);
      });
}

void IGraphics::MarkAllDirty()
{
  ForEachControl([](IControl* c) { c->MarkDirty(false); });
}

void IGraphics::ClearAllDirty()
{
  ForEachControl([](IControl* c) { c->ClearDirty(); });
}

void IGraphics::RescaleAllControls()
{
  ForEachControl(
      [](IControl* c)
      {
        c->OnScaleChanged();
        c->MarkDirty(false);
      });
}

void IGraphics::ShowPerformanceDisplay(bool show)
{
  AssertUIThread();
  if (show && !mPerfDisplay)
  {
    // Only created when none exists, at 10,10 with a size of 200 by 50. A second show changes
    // nothing.
    mPerfDisplay = std::make_unique<IPerformanceDisplayControl>(IRect(10.f, 10.f, 210.f, 60.f), "Frame Time");
    AttachSetup(mPerfDisplay.get());
  }
  else if (!show && mPerfDisplay)
  {
    ForgetControl(mPerfDisplay.get());
    // Hidden during a walk, it waits in mRemoved like a removed listed control.
    if (mWalkDepth > 0)
      mRemoved.push_back(std::move(mPerfDisplay));
    else
      mPerfDisplay.reset();
  }
}

// ===== Dirty regions and drawing =====

bool IGraphics::CollectDirtyRegions(IRectList& rects)
{
  WalkGuard guard(*this);
  // Checked every frame, so a wheel burst ends once the wheel has rested for more than
  // kWheelBurstGap, even if no other mouse event follows.
  if (mWheelControl && std::chrono::steady_clock::now() - mLastWheel > kWheelBurstGap) EndWheelGesture();
  if (mDisplayTickFunc) mDisplayTickFunc();
  // Animations run before dirtiness is read, so a control an animation marks dirty is collected in
  // the same frame.
  ForEachControl([](IControl* c) { c->RunAnimation(); });
  bool any = false;
  ForEachControl(
      [&](IControl* c)
      {
        if (c->IsDirty())
        {
          // The same 0.75 padding as DrawOneControl's clip, so the redrawn area covers what a
          // control draws within that margin.
          rects.Add(c->GetRect().GetPadded(0.75f));
          any = true;
        }
      });
  return any;
}

void IGraphics::DrawRegions(const IRectList& rects)
{
  WalkGuard guard(*this);
  // Returns before BeginFrame, so an empty list draws no frame.
  if (rects.Empty()) return;
  float scale = GetTotalScale();
  BeginFrame();
  // Kept between frames, and the walk's callable small enough to be stored
  // without the heap: a frame after the first allocates nothing.
  IRectList& regions = mDrawRegions;
  regions = rects;
  regions.PixelAlign(scale);
  struct Walk
  {
    IGraphics* g;
    const IRect* region;
    IControl* background;
    float scale;
  } walk{this, nullptr, GetControl(0), scale};
  const Walk* w = &walk;
  auto drawRegion = [&](const IRect& region)
  {
    walk.region = &region;
    ForEachControl([w](IControl* c) { w->g->DrawOneControl(c, *w->region, w->scale, c == w->background); });
  };
  // Merged, each control is drawn once, clipped to the bounding box of all regions. Otherwise the
  // list is optimized first and every region walks every control, so two regions mean two full
  // walks.
  if (mMergeAllRegions)
    drawRegion(regions.Bounds());
  else
  {
    regions.Optimize();
    for (int i = 0; i < regions.Size(); ++i) drawRegion(regions.Get(i));
  }
  EndFrame();
}

void IGraphics::DrawOneControl(IControl* control, const IRect& region, float scale, bool isBackground)
{
  if (control->IsHidden() && !isBackground) return;
  if (region.Empty()) return;
  // The padded rect is pixel-aligned before intersecting with the region. A control outside the
  // region gives an empty clip and is skipped without any path work.
  IRect clip = control->GetRect().GetPadded(0.75f).GetPixelAligned(scale).Intersect(region);
  if (clip.W() <= 0.f || clip.H() <= 0.f) return;
  PathClear();
  PathClipRegion(clip);
  control->Draw(*this);
  // The highlight is drawn after the control and inside the same clip.
  control->DrawAutomationHighlight(*this);
  PathClipEnd();
}

} // namespace igraphics
} // namespace iplug
