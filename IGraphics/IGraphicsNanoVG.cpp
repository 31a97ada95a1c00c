/*
 * Draws the editor through the vector layer's OpenGL 2 renderer into one offscreen main
 * framebuffer, then presents that framebuffer to the window at the end of each frame.
 * OnViewInitialized creates the context, records the window's framebuffer binding and registers
 * fonts queued earlier. DrawResize sizes the main framebuffer, and OnViewDestroyed frees every GPU
 * object and replaces the shared ContextLife record. A frame runs BeginFrame (raises the drawing
 * flag and binds the main framebuffer), then path and text calls that check CanDraw, then
 * EndFrame, which copies or paints the picture to the window and deletes GPU objects queued during
 * the frame. Transform and clip are kept in members and reapplied whenever a target frame starts.
 */
#include "IGraphicsNanoVGInternal.h"

#include "IPlugLogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug
{
namespace igraphics
{

using namespace nanovg_backend;

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Maps 0–255 channels to 0–1 and scales only alpha: A = 255 with alphaScale 0.5 gives alpha 0.5,
// while R, G and B stay as they are.
NVGcolor ToColour(const IColour& c, float alphaScale)
{
  return nvgRGBAf(static_cast<float>(c.R) / 255.f, static_cast<float>(c.G) / 255.f,
                  static_cast<float>(c.B) / 255.f, static_cast<float>(c.A) / 255.f * alphaScale);
}
} // namespace

// ----- Construction and view

IGraphicsNanoVG::IGraphicsNanoVG(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : IGraphics(dlg, w, h, fps, scale), mLife(std::make_shared<ContextLife>())
{
  mLife->framebuffers.reserve(8);
  mLife->images.reserve(8);
  mLayers.reserve(8);
}

IGraphicsNanoVG::~IGraphicsNanoVG()
{
  // A platform destroys the view first; without it the GPU objects cannot be
  // deleted here (no context is current), so only forget them.
  std::lock_guard<std::mutex> lock(mLife->mutex);
  mLife->vg = nullptr;
}

// mTraced is a bit set of causes, so each cause traces once until its bit is cleared.
// OnViewInitialized clears every bit, and a successful DrawResize clears the framebuffer bit. The
// member is mutable so const callers such as CanDraw can record a trace.
void IGraphicsNanoVG::TraceOnce(int cause, const char* why) const
{
  if (mTraced & static_cast<unsigned>(cause)) return;
  mTraced |= static_cast<unsigned>(cause);
  Trace(TRACELOC, "%s", why);
}

// The context is checked before the framebuffer, so when both are missing only the context cause
// is traced. Drawing is allowed only between BeginFrame and FinishFrame.
bool IGraphicsNanoVG::CanDraw() const
{
  if (!mVG)
  {
    TraceOnce(kTraceNoContext, "no vector context (no OpenGL 2 context for the view): nothing is drawn");
    return false;
  }
  if (!mMainFB)
  {
    TraceOnce(kTraceNoFramebuffer, "no main framebuffer for the editor picture: nothing is drawn");
    return false;
  }
  return mLife->drawing;
}

void IGraphicsNanoVG::OnViewInitialized(void*)
{
  // A second call while a context exists changes nothing.
  if (mVG) return;
  mVG = nvgCreateGL2(NVG_ANTIALIAS);
  if (!mVG)
  {
    TraceOnce(kTraceNoContext, "the vector context could not be created (no current OpenGL 2 context)");
    return;
  }
  // Traces are re-armed so that failures in the new context are reported again.
  mTraced = 0;
  {
    std::lock_guard<std::mutex> lock(mLife->mutex);
    mLife->vg = mVG;
  }
  // The framebuffer bound when the view is first initialised is taken as the window's target.
  // BindTarget rebinds it instead of 0, and it is read only once.
  if (!mDefaultFBRead)
  {
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    mDefaultFB = binding;
    mDefaultFBRead = true;
  }
  // Swapping empties mPendingFonts before any RegisterFont call runs for the ids it held.
  std::vector<std::string> pending;
  pending.swap(mPendingFonts);
  for (const std::string& id : pending) RegisterFont(id.c_str());
}

// Order matters here. DeleteQueued reads mLife->vg, so it runs before that pointer is nulled and
// the context is deleted.
void IGraphicsNanoVG::OnViewDestroyed()
{
  mLayers.clear();
  {
    std::lock_guard<std::mutex> lock(mBitmapMutex);
    mRetained.clear(); // pictures belong to the context going away
  }
  // So does every cached picture: a window opened again gets a new context,
  // in which the old textures' numbers name nothing or another picture.
  // Freed now, while their context is current, and loaded again by the next
  // layout.
  ClearBitmapCache();
  if (mMainFB) nvgluDeleteFramebuffer(mMainFB);
  mMainFB = nullptr;
  mFBWidth = mFBHeight = 0;
  DeleteQueued();
  if (mVG)
  {
    std::lock_guard<std::mutex> lock(mLife->mutex);
    mLife->vg = nullptr;
    nvgDeleteGL2(mVG);
  }
  mVG = nullptr;
  // A picture still held elsewhere keeps the old record, whose context is
  // gone for good: it never draws in, nor deletes from, a later context,
  // even one the system makes at the old one's address.
  mLife = std::make_shared<ContextLife>();
  mLife->framebuffers.reserve(8);
  mLife->images.reserve(8);
}

// Pixel size is the window size times the screen scale: 400 x 300 at scale 2 gives 800 x 600. A
// failed create leaves both sizes 0, which SetPresentArea and GetPresentArea treat as having no
// framebuffer.
void IGraphicsNanoVG::DrawResize()
{
  if (!mVG) return;
  ActivateGLContext();
  if (mMainFB) nvgluDeleteFramebuffer(mMainFB);
  int w = static_cast<int>(static_cast<float>(WindowWidth()) * GetScreenScale());
  int h = static_cast<int>(static_cast<float>(WindowHeight()) * GetScreenScale());
  mMainFB = nvgluCreateFramebuffer(mVG, w, h, kFramebufferImageFlags);
  mFBWidth = mMainFB ? w : 0;
  mFBHeight = mMainFB ? h : 0;
  if (mMainFB)
    mTraced &= ~static_cast<unsigned>(kTraceNoFramebuffer);
  else
    TraceOnce(kTraceNoFramebuffer, "the main framebuffer could not be created: nothing is drawn");
  DeactivateGLContext();
}

// Null means the window. The recorded default id is wrapped in a temporary framebuffer record with
// no texture, or framebuffer 0 is bound when none was recorded.
void IGraphicsNanoVG::BindTarget(NVGLUframebuffer* fb)
{
  if (fb)
  {
    nvgluBindFramebuffer(fb);
    return;
  }
  if (mDefaultFB)
  {
    NVGLUframebuffer window{mVG, static_cast<unsigned>(mDefaultFB), 0, 0, 0};
    nvgluBindFramebuffer(&window);
  }
  else
    nvgluBindFramebuffer(nullptr);
}

// Scales the logical rectangle to pixels, widens it by one pixel on each side and clamps it. At
// total scale 2, L = 10.3 gives floor(20.6) − 1 = 19 and R = 20.2 gives ceil(40.4) + 1 = 42. Every
// early return leaves mPresentPart false, so the whole framebuffer is presented.
void IGraphicsNanoVG::SetPresentArea(const IRect& logical)
{
  mPresentPart = false;
  if (logical.Empty() || mFBWidth <= 0 || mFBHeight <= 0) return;
  const float total = GetTotalScale();
  const float screen = GetScreenScale();
  const int x0 = std::max(0, static_cast<int>(std::floor(logical.L * total)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(logical.T * total)) - 1);
  const int x1 = std::min(mFBWidth, static_cast<int>(std::ceil(logical.R * total)) + 1);
  const int y1 = std::min(mFBHeight, static_cast<int>(std::ceil(logical.B * total)) + 1);
  if (x1 <= x0 || y1 <= y0) return;
  // The present's clip holds only while its view (the window in logical
  // units at the screen scale) is the framebuffer pixel for pixel.
  if (std::fabs(static_cast<float>(WindowWidth()) * screen - static_cast<float>(mFBWidth)) > 1e-3f ||
      std::fabs(static_cast<float>(WindowHeight()) * screen - static_cast<float>(mFBHeight)) > 1e-3f)
    return;
  mPresentPart = true;
  mPresentX = x0;
  mPresentY = y0;
  mPresentW = x1 - x0;
  mPresentH = y1 - y0;
}

void IGraphicsNanoVG::GetPresentArea(int& x, int& y, int& w, int& h) const
{
  if (mPresentPart)
  {
    x = mPresentX;
    y = mPresentY;
    w = mPresentW;
    h = mPresentH;
    return;
  }
  x = y = 0;
  w = mFBWidth;
  h = mFBHeight;
}

void IGraphicsNanoVG::BeginFrame()
{
  // Without the context or framebuffer the drawing flag stays false, so later draw calls and
  // EndFrame do nothing.
  if (!mVG || !mMainFB)
  {
    CanDraw(); // traces the cause
    return;
  }
  {
    // The flag is set under the shared lock because pictures released during the frame read it to
    // decide whether to queue their GPU objects.
    std::lock_guard<std::mutex> lock(mLife->mutex);
    mLife->drawing = true;
  }
  // Without copying between framebuffers, the window's framebuffer is
  // cleared where it is presented (painted from the editor framebuffer at
  // the end); the editor framebuffer keeps what earlier frames drew.
  if (!nvgluCanBlit(mVG))
  {
    BindTarget(nullptr);
    glViewport(0, 0, mFBWidth, mFBHeight);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    // The scissor's y is flipped: with height 600, top 100 and height 50, the scissor starts at
    // row 600 − 100 − 50 = 450.
    if (mPresentPart)
    {
      glEnable(GL_SCISSOR_TEST);
      // OpenGL counts rows from the bottom.
      glScissor(mPresentX, mFBHeight - mPresentY - mPresentH, mPresentW, mPresentH);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Disabled again so that later GL work in the frame is not clipped.
    glDisable(GL_SCISSOR_TEST);
  }
  glViewport(0, 0, mFBWidth, mFBHeight);
  BindTarget(mMainFB);
  // Leftover layers are dropped, so each frame starts drawing into the main framebuffer.
  mLayers.clear();
  BeginTargetFrame();
}

// A vector frame over the current target (the top layer or the main
// framebuffer), with logical units mapped to its pixels.
void IGraphicsNanoVG::BeginTargetFrame()
{
  const float screen = GetScreenScale();
  // The top-level frame uses logical window units. A layer's frame uses its bitmap's pixels
  // divided by the screen scale, so a 200-pixel-wide layer at scale 2 is 100 units wide, and its
  // viewport matches the bitmap.
  if (mLayers.empty())
    nvgBeginFrame(mVG, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()), screen);
  else
  {
    const APIBitmap* b = mLayers.back()->mBitmap.get();
    glViewport(0, 0, b->GetWidth(), b->GetHeight());
    nvgBeginFrame(mVG, static_cast<float>(b->GetWidth()) / screen,
                  static_cast<float>(b->GetHeight()) / screen, screen);
  }
  // Transform and clip are per-frame state of the vector layer, so they must be set again on every
  // new target frame, for example after a layer is pushed.
  ApplyTransform();
  if (!mClip.Empty()) SetClipRegion(mClip);
}

void IGraphicsNanoVG::EndFrame()
{
  // Skipped when BeginFrame did not start drawing, so no frame is ended that was never begun.
  if (!mVG || !mMainFB || !mLife->drawing) return;
  nvgEndFrame(mVG);
  BindTarget(nullptr);
  glViewport(0, 0, mFBWidth, mFBHeight);
  int px = 0, py = 0, pw = 0, ph = 0;
  GetPresentArea(px, py, pw, ph);
  // The present: the editor framebuffer's pixels copied as they are, or
  // where the context cannot copy, drawn over the cleared window (the same
  // pixels: premultiplied over transparent black).
  if (nvgluCanBlit(mVG))
  {
    nvgluBlitFramebuffer(mMainFB, px, py, pw, ph);
    FinishFrame();
    return;
  }
  const float w = static_cast<float>(WindowWidth());
  const float h = static_cast<float>(WindowHeight());
  nvgBeginFrame(mVG, w, h, GetScreenScale());
  nvgResetTransform(mVG);
  nvgResetScissor(mVG);
  if (mPresentPart) nvglSetPixelClipGL2(mVG, px, py, pw, ph);
  // Source-over for premultiplied pixels, since the framebuffer already holds colour times alpha.
  nvgGlobalCompositeBlendFunc(mVG, NVG_ONE, NVG_ONE_MINUS_SRC_ALPHA);
  nvgBeginPath(mVG);
  nvgRect(mVG, 0.f, 0.f, w, h);
  nvgFillPaint(mVG, nvgImagePattern(mVG, 0.f, 0.f, w, h, 0.f, mMainFB->image, 1.f));
  nvgFill(mVG);
  nvgEndFrame(mVG);
  // The pixel clip is cleared so that the next frame's drawing is not confined to this present
  // area.
  nvglResetPixelClipGL2(mVG);
  FinishFrame();
}

// Layers and clip are reset for the next frame. Queued deletions run last, once the frame no
// longer draws with those objects.
void IGraphicsNanoVG::FinishFrame()
{
  mLayers.clear();
  mClip = IRect();
  {
    std::lock_guard<std::mutex> lock(mLife->mutex);
    mLife->drawing = false;
  }
  DeleteQueued();
}

// Deletes the framebuffers and images queued during a frame, using the context recorded in the
// shared record. It is called at frame end and on view destruction.
void IGraphicsNanoVG::DeleteQueued()
{
  std::lock_guard<std::mutex> lock(mLife->mutex);
  for (NVGLUframebuffer* fb : mLife->framebuffers) nvgluDeleteFramebuffer(fb);
  for (int image : mLife->images) nvgDeleteImage(mLife->vg, image);
  mLife->framebuffers.clear();
  mLife->images.clear();
}

// ----- Blends and paints

void IGraphicsNanoVG::BlendFactors(const IBlendMode* blend, int& src, int& dst)
{
  struct Factors
  {
    int src, dst;
  };
  static const Factors kTable[] = {
      {NVG_ONE, NVG_ONE_MINUS_SRC_ALPHA},                 // 0 source over
      {NVG_DST_ALPHA, NVG_ZERO},                          // 1 source in
      {NVG_ONE_MINUS_DST_ALPHA, NVG_ZERO},                // 2 source out
      {NVG_DST_ALPHA, NVG_ONE_MINUS_SRC_ALPHA},           // 3 source atop
      {NVG_ONE_MINUS_DST_ALPHA, NVG_ONE},                 // 4 destination over
      {NVG_ZERO, NVG_SRC_ALPHA},                          // 5 destination in
      {NVG_ZERO, NVG_ONE_MINUS_SRC_ALPHA},                // 6 destination out
      {NVG_ONE_MINUS_DST_ALPHA, NVG_SRC_ALPHA},           // 7 destination atop
      {NVG_SRC_ALPHA, NVG_DST_ALPHA},                     // 8 add
      {NVG_ONE_MINUS_DST_ALPHA, NVG_ONE_MINUS_SRC_ALPHA}, // 9 exclusive or
  };
  // A null blend, or a method outside 0–9, falls back to row 0 (source over).
  int method = blend ? blend->mMethod : 0;
  if (method < 0 || method > 9) method = 0;
  src = kTable[method].src;
  dst = kTable[method].dst;
}

void IGraphicsNanoVG::ApplyBlend(const IBlendMode* blend)
{
  int src = 0;
  int dst = 0;
  BlendFactors(blend, src, dst);
  nvgGlobalCompositeBlendFunc(mVG, src, dst);
}

void IGraphicsNanoVG::ResetBlend()
{
  nvgGlobalCompositeBlendFunc(mVG, NVG_ONE, NVG_ONE_MINUS_SRC_ALPHA);
}

NVGpaint IGraphicsNanoVG::MakePaint(const IPattern& pattern, const IBlendMode* blend)
{
  // Solid patterns, and patterns with fewer than two stops, become a gradient with the same colour
  // at both ends, which paints uniformly. Otherwise only the first and last stop colours reach the
  // paint.
  const float weight = BlendWeight(blend);
  const int n = static_cast<int>(pattern.mStops.size());
  const IColour first = pattern.GetStopColour(0);
  const IColour last = pattern.GetStopColour(n - 1);
  if (pattern.mType == kPatternSolid || n < 2)
  {
    NVGpaint paint =
        nvgLinearGradient(mVG, 0.f, 0.f, 1.f, 0.f, ToColour(first, weight), ToColour(first, weight));
    return paint;
  }
  // The pattern's transform maps user space to pattern space, where a linear
  // gradient runs from x = 0 to 1 and a radial one grows from radius 0 to 1.
  IMatrix inv;
  const IMatrix& m = pattern.mTransform;
  // Inverts the 2 x 2 part through its determinant; when |det| ≤ 1e-12, inv stays the default
  // IMatrix. For a scale of 2 with TX = 10, det is 4, inv XX = YY = 0.5 and inv TX = −(0.5 · 10) =
  // −5.
  const double det = m.mXX * m.mYY - m.mXY * m.mYX;
  if (std::fabs(det) > 1e-12)
  {
    inv = IMatrix(m.mYY / det, -m.mYX / det, -m.mXY / det, m.mXX / det, 0, 0);
    inv.mTX = -(inv.mXX * m.mTX + inv.mXY * m.mTY);
    inv.mTY = -(inv.mYX * m.mTX + inv.mYY * m.mTY);
  }
  const float o0 = pattern.mStops.front().mOffset;
  const float o1 = pattern.mStops.back().mOffset;
  auto at = [&](double px, double py, float& x, float& y)
  {
    inv.TransformPoint(px, py);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
  };
  // The gradient runs between the pattern-space points at the first and last stop offsets, mapped
  // to user space. With the identity transform and offsets 0.2 and 0.8, it runs from (0.2, 0) to
  // (0.8, 0).
  if (pattern.mType == kPatternLinear)
  {
    float sx = 0.f, sy = 0.f, ex = 0.f, ey = 0.f;
    at(o0, 0.0, sx, sy);
    at(o1, 0.0, ex, ey);
    return nvgLinearGradient(mVG, sx, sy, ex, ey, ToColour(first, weight), ToColour(last, weight));
  }
  // The centre is the pattern origin, and r is the user-space distance to pattern point (1, 0).
  // The inner and outer radii scale r by the stop offsets: r = 50 with offsets 0 and 1 gives 0 to
  // 50.
  float cx = 0.f, cy = 0.f, rx = 0.f, ry = 0.f;
  at(0.0, 0.0, cx, cy);
  at(1.0, 0.0, rx, ry);
  const float r = std::hypot(rx - cx, ry - cy);
  return nvgRadialGradient(mVG, cx, cy, r * o0, r * o1, ToColour(first, weight), ToColour(last, weight));
}

// ----- Paths

void IGraphicsNanoVG::PathClear()
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  // Current and subpath points are tracked because PathQuadraticBezierTo needs its start point,
  // and PathClose returns to the subpath start.
  mPathX = mPathY = mSubpathX = mSubpathY = 0.f;
}

void IGraphicsNanoVG::PathClose()
{
  if (!mVG) return;
  nvgClosePath(mVG);
  mPathX = mSubpathX;
  mPathY = mSubpathY;
}

void IGraphicsNanoVG::PathArc(float cx, float cy, float r, float a1, float a2, bool clockwise)
{
  if (!mVG) return;
  // Degrees from 12 o'clock to radians from 3 o'clock.
  const float r1 = (a1 - 90.f) / 180.f * kPi;
  const float r2 = (a2 - 90.f) / 180.f * kPi;
  nvgArc(mVG, cx, cy, r, r1, r2, clockwise ? NVG_CW : NVG_CCW);
  // The arc's end becomes the current point, for a following quadratic curve.
  mPathX = cx + r * std::cos(r2);
  mPathY = cy + r * std::sin(r2);
}

void IGraphicsNanoVG::PathMoveTo(float x, float y)
{
  if (!mVG) return;
  nvgMoveTo(mVG, x, y);
  mPathX = mSubpathX = x;
  mPathY = mSubpathY = y;
}

void IGraphicsNanoVG::PathLineTo(float x, float y)
{
  if (!mVG) return;
  nvgLineTo(mVG, x, y);
  mPathX = x;
  mPathY = y;
}

void IGraphicsNanoVG::PathSetWinding(bool clockwise)
{
  if (!mVG) return;
  nvgPathWinding(mVG, clockwise ? NVG_CW : NVG_CCW);
}

void IGraphicsNanoVG::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2)
{
  if (!mVG) return;
  nvgBezierTo(mVG, c1x, c1y, c2x, c2y, x2, y2);
  mPathX = x2;
  mPathY = y2;
}

void IGraphicsNanoVG::PathQuadraticBezierTo(float cx, float cy, float x2, float y2)
{
  // The cubic with the same curve: control points two thirds of the way
  // from each end to the quadratic's control point.
  const float x0 = mPathX;
  const float y0 = mPathY;
  // From (0,0) with control (3,3) to (6,0), the cubic's controls are (2,2) and (4,2).
  PathCubicBezierTo(x0 + 2.f / 3.f * (cx - x0), y0 + 2.f / 3.f * (cy - y0), x2 + 2.f / 3.f * (cx - x2),
                    y2 + 2.f / 3.f * (cy - y2), x2, y2);
}

void IGraphicsNanoVG::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                                 const IBlendMode* blend)
{
  if (!CanDraw()) return;
  // Cap and join options are clamped to 0–2 before indexing, so out-of-range values take the
  // nearest end of each table.
  static const int kCaps[] = {NVG_BUTT, NVG_ROUND, NVG_SQUARE};
  static const int kJoins[] = {NVG_MITER, NVG_ROUND, NVG_BEVEL};
  // The blend is set before stroking and reset after it, so later draws use source over. The path
  // is cleared unless mPreserve asks to keep it.
  ApplyBlend(blend);
  nvgStrokeWidth(mVG, thickness);
  nvgMiterLimit(mVG, options.mMiterLimit);
  nvgLineCap(mVG, kCaps[std::clamp(options.mCapOption, 0, 2)]);
  nvgLineJoin(mVG, kJoins[std::clamp(options.mJoinOption, 0, 2)]);
  nvgStrokePaint(mVG, MakePaint(pattern, blend));
  nvgStroke(mVG);
  ResetBlend();
  if (!options.mPreserve) PathClear();
}

void IGraphicsNanoVG::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlendMode* blend)
{
  if (!CanDraw()) return;
  ApplyBlend(blend);
  nvgFillRule(mVG, options.mFillRule == kFillEvenOdd ? NVG_EVENODD : NVG_NONZERO);
  nvgFillPaint(mVG, MakePaint(pattern, blend));
  nvgFill(mVG);
  // The fill rule goes back to nonzero so it does not carry into the next fill.
  nvgFillRule(mVG, NVG_NONZERO);
  ResetBlend();
  if (!options.mPreserve) PathClear();
}

void IGraphicsNanoVG::ApplyTransform()
{
  // Logical units to the target's units: the draw scale, and a layer's
  // origin at its rectangle's top-left.
  nvgResetTransform(mVG);
  // Each call multiplies onto the transform, so a point goes through mMatrix first, then the layer
  // offset, then the draw scale. At draw scale 2 with a layer at L = 100, x = 110 becomes 10, then
  // 20 target units.
  nvgScale(mVG, GetDrawScale(), GetDrawScale());
  if (!mLayers.empty()) nvgTranslate(mVG, -mLayers.back()->mRect.L, -mLayers.back()->mRect.T);
  nvgTransform(mVG, static_cast<float>(mMatrix.mXX), static_cast<float>(mMatrix.mYX),
               static_cast<float>(mMatrix.mXY), static_cast<float>(mMatrix.mYY),
               static_cast<float>(mMatrix.mTX), static_cast<float>(mMatrix.mTY));
}

void IGraphicsNanoVG::PathTransformSetMatrix(const IMatrix& m)
{
  mMatrix = m;
  if (mVG) ApplyTransform();
}

void IGraphicsNanoVG::SetClipRegion(const IRect& r)
{
  // Stored even without a context, so BeginTargetFrame can reapply it later.
  mClip = r;
  if (!mVG) return;
  // The clip is in logical units, not under the path transform.
  const IMatrix keep = mMatrix;
  mMatrix = IMatrix();
  // The scissor is transformed by the current transform when it is set, so the path matrix is set
  // to identity first and restored afterwards. An empty rectangle only removes the scissor.
  ApplyTransform();
  nvgResetScissor(mVG);
  if (!r.Empty()) nvgScissor(mVG, r.L, r.T, r.W(), r.H());
  mMatrix = keep;
  ApplyTransform();
}

// ----- Text

void IGraphicsNanoVG::TextPosition(const ITextStyle& style, const IRect& r, float& x, float& y,
                                   int& align) const
{
  // Near and far alignment anchor to the left and right edges, and any other value centres; the
  // same holds vertically. For r = (10,20,110,60), centred text anchors at (60,40).
  switch (style.mAlign)
  {
  case kAlignNear:
    align = NVG_ALIGN_LEFT;
    x = r.L;
    break;
  case kAlignFar:
    align = NVG_ALIGN_RIGHT;
    x = r.R;
    break;
  default:
    align = NVG_ALIGN_CENTER;
    x = r.MW();
    break;
  }
  switch (style.mVAlign)
  {
  case kVAlignTop:
    align |= NVG_ALIGN_TOP;
    y = r.T;
    break;
  case kVAlignBottom:
    align |= NVG_ALIGN_BOTTOM;
    y = r.B;
    break;
  default:
    align |= NVG_ALIGN_MIDDLE;
    y = r.MH();
    break;
  }
}

// On entry, bounds is the rectangle to align within; on return it holds the text's measured box.
// The result is that box's width, and 0 without a context, string or registered font.
float IGraphicsNanoVG::DoMeasureText(const ITextStyle& style, const char* str, IRect& bounds) const
{
  if (!mVG || !str) return 0.f;
  const int font = nvgFindFont(mVG, style.mFont);
  if (font < 0)
  {
    TraceOnce(kTraceUnknownFont, "text with a font id that was not registered is neither measured nor drawn");
    return 0.f;
  }
  // Save and Restore keep the font face, size and alignment from reaching later drawing.
  nvgSave(mVG);
  nvgFontFaceId(mVG, font);
  nvgFontSize(mVG, style.mSize);
  float x = 0.f;
  float y = 0.f;
  int align = 0;
  TextPosition(style, bounds, x, y, align);
  nvgTextAlign(mVG, align);
  float b[4] = {};
  nvgTextBounds(mVG, x, y, str, nullptr, b);
  nvgRestore(mVG);
  bounds = IRect(b[0], b[1], b[2], b[3]);
  return b[2] - b[0];
}

void IGraphicsNanoVG::DoDrawText(const ITextStyle& style, const char* str, const IRect& bounds,
                                 const IBlendMode* blend)
{
  if (!str || !CanDraw()) return;
  const int font = nvgFindFont(mVG, style.mFont);
  if (font < 0)
  {
    TraceOnce(kTraceUnknownFont, "text with a font id that was not registered is neither measured nor drawn");
    return;
  }
  nvgSave(mVG);
  nvgFontFaceId(mVG, font);
  nvgFontSize(mVG, style.mSize);
  nvgFillColor(mVG, ToColour(style.mColour, BlendWeight(blend)));
  ApplyBlend(blend);
  float x = 0.f;
  float y = 0.f;
  int align = 0;
  // Text 100 x 20 at 90° gives c ≈ 0 and s = 1, so its rotated box is 20 wide and 100 tall. Left
  // alignment then places the centre at x + 10.
  if (style.mAngle != 0.f)
  {
    // Rotated: the rotated box of the text placed inside the rectangle as
    // the alignment says, the text turned about that box's centre.
    nvgTextAlign(mVG, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    float b[4] = {};
    nvgTextBounds(mVG, 0.f, 0.f, str, nullptr, b);
    const float rad = style.mAngle / 180.f * kPi;
    const float c = std::fabs(std::cos(rad));
    const float s = std::fabs(std::sin(rad));
    const float tw = b[2] - b[0];
    const float th = b[3] - b[1];
    const float rw = tw * c + th * s;
    const float rh = tw * s + th * c;
    TextPosition(style, bounds, x, y, align);
    const float cx = (align & NVG_ALIGN_LEFT) ? x + rw / 2.f : (align & NVG_ALIGN_RIGHT) ? x - rw / 2.f : x;
    const float cy = (align & NVG_ALIGN_TOP) ? y + rh / 2.f : (align & NVG_ALIGN_BOTTOM) ? y - rh / 2.f : y;
    nvgTranslate(mVG, cx, cy);
    nvgRotate(mVG, rad);
    // Shifts the text so the centre of its measured box sits on the rotated origin.
    nvgText(mVG, -(b[0] + b[2]) / 2.f, -(b[1] + b[3]) / 2.f, str, nullptr);
  }
  else
  {
    TextPosition(style, bounds, x, y, align);
    nvgTextAlign(mVG, align);
    nvgText(mVG, x, y, str, nullptr);
  }
  nvgRestore(mVG);
  ResetBlend();
}

// ----- Queries

void IGraphicsNanoVG::ReadFramebuffer(std::vector<unsigned char>& rgba)
{
  ContextScope scope(*this);
  rgba.clear();
  if (!mVG || !mMainFB) return;
  rgba.resize(static_cast<size_t>(mFBWidth) * static_cast<size_t>(mFBHeight) * 4);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  nvgluBindFramebuffer(mMainFB);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows are read one at a time from the bottom up, so the output holds the top row first.
  const size_t row = static_cast<size_t>(mFBWidth) * 4;
  // OpenGL's first row is the bottom one.
  for (int y = 0; y < mFBHeight; ++y)
    glReadPixels(0, mFBHeight - 1 - y, mFBWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data() + row * static_cast<size_t>(y));
  // Restores the caller's binding: the previous id wrapped in a temporary record, or 0.
  NVGLUframebuffer back{mVG, static_cast<unsigned>(previous), 0, 0, 0};
  nvgluBindFramebuffer(previous ? &back : nullptr);
}

IColour IGraphicsNanoVG::GetPoint(int x, int y)
{
  ContextScope scope(*this);
  if (!mVG || !mMainFB) return IColour();
  const float scale = GetTotalScale();
  // The logical point is scaled and truncated, so (10,5) at total scale 2 reads pixel (20,10).
  // Points outside the framebuffer return a default IColour.
  const int px = static_cast<int>(static_cast<float>(x) * scale);
  const int py = static_cast<int>(static_cast<float>(y) * scale);
  if (px < 0 || py < 0 || px >= mFBWidth || py >= mFBHeight) return IColour();
  unsigned char p[4] = {};
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  nvgluBindFramebuffer(mMainFB);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(px, mFBHeight - 1 - py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  NVGLUframebuffer back{mVG, static_cast<unsigned>(previous), 0, 0, 0};
  nvgluBindFramebuffer(previous ? &back : nullptr);
  // The bytes are returned as read, premultiplied as drawn, with alpha passed first to IColour.
  return IColour(p[3], p[0], p[1], p[2]);
}

} // namespace igraphics
} // namespace iplug
