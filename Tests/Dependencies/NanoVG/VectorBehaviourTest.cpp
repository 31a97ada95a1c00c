// What the vector layer's operations mean, checked at chosen pixels.
#include <cmath>
#include <cstring>
#include <vector>

#include "AllocationCounter.h"
#include "VectorTestSupport.h"

namespace kvg_test
{
namespace
{
const float kPi = 3.14159265f;

// The fourth byte of an RGBA pixel, 0 to 255.
int Alpha(const Picture& p, int x, int y)
{
  return p.At(x, y)[3];
}

// The minimums start far above any pixel index and the maximums at -1, so the first inked pixel
// replaces them all. maxx stays -1 when nothing is inked.
struct Ink
{
  int minx = 1 << 30, miny = 1 << 30, maxx = -1, maxy = -1;
};

// The bounding box of the pixels whose alpha is above 96 of 255, so faint antialiasing fringe does
// not widen the box.
Ink InkBox(const Picture& p)
{
  Ink ink;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (Alpha(p, x, y) > 96)
      {
        ink.minx = std::min(ink.minx, x);
        ink.maxx = std::max(ink.maxx, x);
        ink.miny = std::min(ink.miny, y);
        ink.maxy = std::max(ink.maxy, y);
      }
  return ink;
}

// Five points on a circle of radius r, each 4π/5 (144°) after the last, starting at -π/2, which is
// the top point because y points down. Each step skips one vertex of the pentagon, so the edges
// cross and the central pentagon is wound twice.
void Star(NVGcontext* vg, float cx, float cy, float r)
{
  for (int i = 0; i < 5; ++i)
  {
    // For example, i = 1 gives -π/2 + 4π/5 = 3π/10, which is 54°, down and to the right.
    const float a = -kPi / 2 + static_cast<float>(i) * 4 * kPi / 5;
    if (i == 0)
      nvgMoveTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      nvgLineTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  nvgClosePath(vg);
}

using VectorBehaviourTest = VectorTest;

// At the star's centre the winding number is 2: non-zero fills it and even-odd leaves it empty.
// Two nested circles drawn the same way also give a winding of 2 at the centre. Marking the inner
// circle as a hole reverses it, so the centre's winding becomes 0 and even non-zero leaves it
// empty.
TEST_F(VectorBehaviourTest, FillRulesDecideWhetherTheCentreIsInside)
{
  enum Shape
  {
    kStar,
    kNestedCircles,
    kNestedCirclesInnerHole,
  };
  struct Case
  {
    const char* name;
    Shape shape;
    int rule;
    bool centreFilled;
  } cases[] = {
      {"star non-zero", kStar, NVG_NONZERO, true},
      {"star even-odd", kStar, NVG_EVENODD, false},
      {"nested solid circles non-zero", kNestedCircles, NVG_NONZERO, true},
      {"nested circles even-odd", kNestedCircles, NVG_EVENODD, false},
      {"inner circle marked as hole", kNestedCirclesInnerHole, NVG_NONZERO, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Picture p = Render(mVg, 64, 64, 1,
                             [&](NVGcontext* vg)
                             {
                               nvgBeginPath(vg);
                               if (c.shape == kStar)
                                 Star(vg, 32, 34, 30);
                               else
                               {
                                 nvgCircle(vg, 32, 32, 28);
                                 nvgCircle(vg, 32, 32, 10);
                                 // nvgPathWinding applies to the last subpath, the inner circle.
                                 if (c.shape == kNestedCirclesInnerHole) nvgPathWinding(vg, NVG_HOLE);
                               }
                               nvgFillRule(vg, c.rule);
                               nvgFillColor(vg, nvgRGB(255, 255, 255));
                               nvgFill(vg);
                             });
    EXPECT_EQ(Alpha(p, 32, 32), c.centreFilled ? 255 : 0);
    // Always inside: a star's arm, or the ring between the circles.
    EXPECT_EQ(c.shape == kStar ? Alpha(p, 32, 10) : Alpha(p, 32, 12), 255);
    // The corner lies outside every shape.
    EXPECT_EQ(Alpha(p, 1, 1), 0);
  }
}

TEST_F(VectorBehaviourTest, EdgesAreAntialiasedOutsideTheShapeOnly)
{
  // The fringe lies only outside the shape: a pixel whose centre is inside is fully covered. Only
  // a pixel whose centre is outside gets a partial alpha. For example, an edge at 10.25 covers a
  // quarter of column 10, so its alpha is about 255 × 0.25 ≈ 64.
  struct Case
  {
    float edge;  // right edge of a rectangle starting at x = 0
    bool aa;     // antialiasing on
    int inside;  // alpha of pixel column 9 (centre 9.5)
    int fringe;  // alpha of column 10 (centre 10.5)
    int outside; // alpha of column 11
  } cases[] = {
      {10.0f, true, 255, 0, 0},    // on a pixel boundary: crisp
      {10.25f, true, 255, 64, 0},  // a quarter of column 10 covered
      {10.25f, false, 255, 0, 0},  // no fringe
      {10.75f, true, 255, 255, 0}, // centre of column 10 inside: fully covered
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << (c.aa ? " antialiased" : " aliased"));
    const Picture p = Render(mVg, 16, 8, 1,
                             [&](NVGcontext* vg)
                             {
                               // The flag is set inside the callback, so each case sets it again
                               // for its own frame.
                               nvgShapeAntiAlias(vg, c.aa);
                               nvgBeginPath(vg);
                               nvgRect(vg, 0, 0, c.edge, 8);
                               nvgFillColor(vg, nvgRGB(255, 255, 255));
                               nvgFill(vg);
                             });
    EXPECT_EQ(Alpha(p, 9, 4), c.inside);
    // A tolerance of 2 allows for rounding in the coverage.
    EXPECT_NEAR(Alpha(p, 10, 4), c.fringe, 2);
    EXPECT_EQ(Alpha(p, 11, 4), c.outside);
  }
}

// A white image at paint alpha 0.25 gives about 64 (255 × 0.25 = 63.75) in the colour channels as
// well as in alpha, so colour is scaled along with alpha.
TEST_F(VectorBehaviourTest, ImagePatternAlphaScalesThePicture)
{
  const std::vector<unsigned char> white(8 * 8 * 4, 255);
  const int image = nvgCreateImageRGBA(mVg, 8, 8, 0, white.data());
  ASSERT_GT(image, 0);
  const Picture p = Render(mVg, 8, 8, 1,
                           [&](NVGcontext* vg)
                           {
                             nvgBeginPath(vg);
                             nvgRect(vg, 0, 0, 8, 8);
                             nvgFillPaint(vg, nvgImagePattern(vg, 0, 0, 8, 8, 0, image, 0.25f));
                             nvgFill(vg);
                           });
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.At(4, 4)[c], 64, 1) << "channel " << c;
  nvgDeleteImage(mVg, image);
}

TEST_F(VectorBehaviourTest, ImageFlagsChooseRowOrderAndAlphaTreatment)
{
  // Two rows: red on top, green below, both at half alpha.
  const unsigned char straight[] = {255, 0, 0, 128, 0, 255, 0, 128};
  // The same pixels with the colour already halved. Both forms must come out identical, at 128 in
  // the lit channel.
  const unsigned char premultiplied[] = {128, 0, 0, 128, 0, 128, 0, 128};
  struct Case
  {
    const char* name;
    int flags;
    const unsigned char* data;
    int topChannel; // the channel lit in the top row as drawn
  } cases[] = {
      {"straight", 0, straight, 0},
      {"premultiplied", NVG_IMAGE_PREMULTIPLIED, premultiplied, 0},
      {"bottom-up", NVG_IMAGE_FLIPY, straight, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // NEAREST keeps the 1×2 image from blending its two rows. Each image row covers two pixel rows
    // of the 4×4 picture, so pixel row 0 shows only the top image row.
    const int image = nvgCreateImageRGBA(mVg, 1, 2, c.flags | NVG_IMAGE_NEAREST, c.data);
    ASSERT_GT(image, 0);
    const Picture p = Render(mVg, 4, 4, 1,
                             [&](NVGcontext* vg)
                             {
                               nvgBeginPath(vg);
                               nvgRect(vg, 0, 0, 4, 4);
                               nvgFillPaint(vg, nvgImagePattern(vg, 0, 0, 4, 4, 0, image, 1));
                               nvgFill(vg);
                             });
    // Channel 0 is red and channel 1 is green, so 1 - topChannel picks the one that must stay
    // dark. With FLIPY, the first row in memory is drawn at the bottom, so green shows on top.
    EXPECT_NEAR(p.At(1, 0)[c.topChannel], 128, 1);
    EXPECT_NEAR(p.At(1, 0)[1 - c.topChannel], 0, 1);
    EXPECT_NEAR(p.At(1, 0)[3], 128, 1);
    nvgDeleteImage(mVg, image);
  }
}

TEST_F(VectorBehaviourTest, TextIsAnchoredByItsAlignment)
{
  // "HH" has no ascender above the capitals and nothing below the baseline.
  const float ax = 60, ay = 40;
  struct Case
  {
    int align;
    const char* name;
  } cases[] = {
      {NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE, "left baseline"},
      {NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE, "centre"},
      {NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE, "right"},
      {NVG_ALIGN_LEFT | NVG_ALIGN_TOP, "top"},
      {NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE, "middle"},
      {NVG_ALIGN_LEFT | NVG_ALIGN_BOTTOM, "bottom"},
  };
  // Each alignment is checked at one whole and one fractional font size.
  for (float size : {17.0f, 21.25f})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.name << " at " << size);
      const Picture p = Render(mVg, 120, 80, 1,
                               [&](NVGcontext* vg)
                               {
                                 nvgFontFaceId(vg, mFont);
                                 nvgFontSize(vg, size);
                                 nvgTextAlign(vg, c.align);
                                 nvgFillColor(vg, nvgRGB(255, 255, 255));
                                 nvgText(vg, ax, ay, "HH", nullptr);
                               });
      const Ink ink = InkBox(p);
      ASSERT_GE(ink.maxx, 0) << "no text drawn";
      // Left alignment puts the ink from one pixel before the anchor up to three after it, to
      // allow for the glyph's side bearing.
      if (c.align & NVG_ALIGN_LEFT)
      {
        EXPECT_GE(ink.minx, ax - 1);
        EXPECT_LE(ink.minx, ax + 3); // the side bearing
      }
      if (c.align & NVG_ALIGN_RIGHT)
      {
        EXPECT_LE(ink.maxx, ax);
        EXPECT_GE(ink.maxx, ax - 4);
      }
      if (c.align & NVG_ALIGN_CENTER)
      {
        // maxx is an inclusive pixel index, so minx + maxx + 1 is twice the centre of the ink.
        EXPECT_NEAR((ink.minx + ink.maxx + 1) * 0.5f, ax, 1.5f);
      }
      if (c.align & NVG_ALIGN_BASELINE)
      {
        // maxy + 1 is the bottom edge of the lowest inked row. Because "HH" has nothing below the
        // baseline, that edge sits on the anchor's y.
        EXPECT_NEAR(ink.maxy + 1, ay, 1);
      }
      if (c.align & NVG_ALIGN_TOP)
      {
        // Top alignment hangs the text below the anchor; bottom alignment (further down) puts it
        // all above; middle alignment straddles it.
        EXPECT_GT(ink.miny, ay);
      }
      if (c.align & NVG_ALIGN_BOTTOM)
      {
        EXPECT_LT(ink.maxy, ay);
      }
      if (c.align & NVG_ALIGN_MIDDLE)
      {
        EXPECT_LT(ink.miny, ay);
        EXPECT_GT(ink.maxy, ay);
      }
    }
}

TEST_F(VectorBehaviourTest, TextBoundsMeasureWhatTextDraws)
{
  nvgFontFaceId(mVg, mFont);
  float advance17 = 0;
  for (float size : {17.0f, 21.25f})
  {
    SCOPED_TRACE(size);
    nvgFontSize(mVg, size);
    nvgTextAlign(mVg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    float b[4] = {};
    // The bounds are centred on x = 100 by CENTER alignment. Their width equals the returned
    // advance, and their height spans ascender to descender, which is asc - desc because desc is
    // negative.
    const float advance = nvgTextBounds(mVg, 100, 50, "Saturation", nullptr, b);
    // A loose lower bound: ten glyphs average more than 0.3 of the font size each.
    EXPECT_GT(advance, size * 3);
    EXPECT_NEAR(b[2] - b[0], advance, 1e-3f);
    EXPECT_NEAR((b[0] + b[2]) * 0.5f, 100, 1e-3f);
    EXPECT_LT(b[1], 50);
    EXPECT_GT(b[3], 50);
    float asc = 0, desc = 0, lineh = 0;
    nvgTextMetrics(mVg, &asc, &desc, &lineh);
    EXPECT_NEAR(b[3] - b[1], asc - desc, 1e-3f);
    EXPECT_GE(lineh, asc - desc);
    if (size == 17.0f)
    {
      advance17 = advance;
    }
    else
    {
      // Advances are compared to the first size's, with a 3% tolerance for rounding at each size.
      EXPECT_NEAR(advance / advance17, 21.25f / 17.0f, 0.03f); // glyph advances scale with the size
    }
    // Drawing returns where the next text would start.
    Render(mVg, 200, 100, 1,
           [&](NVGcontext* vg)
           {
             nvgFontFaceId(vg, mFont);
             nvgFontSize(vg, size);
             // The callback sets no alignment, and the expected value 10 + advance holds only for
             // left-aligned text.
             EXPECT_NEAR(nvgText(vg, 10, 50, "Saturation", nullptr), 10 + advance, 1e-3f);
           });
  }
}

TEST_F(VectorBehaviourTest, PixelRatioScalesUnitsToPixels)
{
  // 580 x 250 units at 1.5 pixels each: an 870 x 375 framebuffer.
  NVGLUframebuffer* fb = nvgluCreateFramebuffer(mVg, 870, 375, 0);
  ASSERT_NE(fb, nullptr);
  int w = 0, h = 0;
  // The framebuffer's image has exactly the pixel size asked for, with no rounding.
  nvgImageSize(mVg, fb->image, &w, &h);
  EXPECT_EQ(w, 870);
  EXPECT_EQ(h, 375);
  nvgluDeleteFramebuffer(fb);

  const Picture p = Render(mVg, 40, 40, 1.5f,
                           [](NVGcontext* vg)
                           {
                             nvgBeginPath(vg);
                             nvgRect(vg, 10, 10, 20, 20);
                             nvgFillColor(vg, nvgRGB(255, 255, 255));
                             nvgFill(vg);
                           });
  // 40 units at 1.5 pixels per unit gives 60 pixels. The rectangle spans units 10 to 30, which is
  // pixels 15 to 45, so columns 14 and 45 are empty and columns 15 and 44 are filled.
  ASSERT_EQ(p.w, 60);
  EXPECT_EQ(Alpha(p, 14, 30), 0);
  EXPECT_EQ(Alpha(p, 15, 30), 255);
  EXPECT_EQ(Alpha(p, 44, 30), 255);
  EXPECT_EQ(Alpha(p, 45, 30), 0);
}

// The editor redraws on the user-interface thread many times a second: once
// the first frames have sized the layer's memory, recording a frame allocates
// nothing (what OpenGL does when the frame ends is the driver's business).
TEST_F(VectorBehaviourTest, RecordingAWarmFrameAllocatesNothing)
{
  const std::vector<unsigned char> white(4 * 4 * 4, 255);
  const int image = nvgCreateImageRGBA(mVg, 4, 4, 0, white.data());
  ASSERT_GT(image, 0);
  auto draw = [&](NVGcontext* vg)
  {
    nvgBeginPath(vg);
    nvgCircle(vg, 30, 30, 20);
    nvgCircle(vg, 30, 30, 8);
    nvgPathWinding(vg, NVG_HOLE);
    nvgFillPaint(vg, nvgRadialGradient(vg, 30, 30, 8, 20, nvgRGB(255, 0, 0), nvgRGB(0, 0, 255)));
    nvgFill(vg);
    nvgBeginPath(vg);
    Star(vg, 90, 30, 25);
    nvgFillRule(vg, NVG_EVENODD);
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, 10, 70);
    nvgQuadTo(vg, 60, 40, 110, 70);
    nvgLineJoin(vg, NVG_ROUND);
    nvgLineCap(vg, NVG_ROUND);
    nvgStrokeWidth(vg, 4);
    nvgStroke(vg);
    nvgScissor(vg, 0, 0, 60, 80);
    nvgBeginPath(vg);
    nvgRect(vg, 40, 50, 40, 20);
    nvgFillPaint(vg, nvgImagePattern(vg, 40, 50, 40, 20, 0, image, 0.25f));
    nvgFill(vg);
    nvgFontFaceId(vg, mFont);
    nvgFontSize(vg, 17);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, 60, 40, "Drive 6.0 dB", nullptr);
  };
  // Two frames first, so the layer's buffers have grown to what this scene needs.
  for (int frame = 0; frame < 2; ++frame) Render(mVg, 120, 80, 1, draw);
  // A framebuffer is bound so that the counted frame has a target to draw into.
  NVGLUframebuffer* fb = nvgluCreateFramebuffer(mVg, 120, 80, 0);
  ASSERT_NE(fb, nullptr);
  nvgluBindFramebuffer(fb);
  uint64_t allocations = 0;
  {
    // Counting covers only starting the frame and recording the calls. nvgEndFrame, which hands
    // the work to OpenGL, runs after the counter's scope ends.
    kestrine_test::AllocationCounter counter;
    nvgBeginFrame(mVg, 120, 80, 1);
    draw(mVg);
    allocations = counter.Count();
  }
  nvgEndFrame(mVg);
  nvgluBindFramebuffer(nullptr);
  nvgluDeleteFramebuffer(fb);
  nvgDeleteImage(mVg, image);
  EXPECT_EQ(allocations, 0u);
}

// A pixel clip limits a frame to its pixels and leaves them exactly as the
// frame draws them unclipped; the pixels outside keep what was there. The
// scene has scissors (turned too) and a blend whose destination factor is
// zero, both of which take part in how the renderer clips the rasteriser.
TEST_F(VectorBehaviourTest, PixelClipChangesOnlyItsPixelsAndThemExactly)
{
  const float w = 120, h = 80;
  auto background = [&](NVGcontext* vg)
  {
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, w, h);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, w, h, nvgRGBA(20, 200, 90, 255), nvgRGBA(200, 30, 60, 128)));
    nvgFill(vg);
  };
  auto scene = [&](NVGcontext* vg)
  {
    nvgBeginPath(vg);
    nvgCircle(vg, 40, 36, 30);
    nvgFillPaint(vg, nvgRadialGradient(vg, 40, 36, 4, 30, nvgRGB(250, 240, 20), nvgRGBA(0, 40, 250, 200)));
    nvgFill(vg);
    nvgSave(vg);
    nvgTranslate(vg, 80, 40);
    nvgRotate(vg, kPi / 7);
    nvgScissor(vg, -25, -12, 50, 24);
    nvgBeginPath(vg);
    nvgRect(vg, -40, -40, 80, 80);
    nvgFillColor(vg, nvgRGBA(80, 200, 240, 220));
    nvgFill(vg);
    nvgResetScissor(vg);
    nvgScissor(vg, -30, -30, 20, 60);
    nvgGlobalCompositeBlendFunc(vg, NVG_DST_ALPHA, NVG_ZERO);
    nvgBeginPath(vg);
    nvgRect(vg, -35, -35, 40, 70);
    nvgFillColor(vg, nvgRGBA(255, 0, 128, 255));
    nvgFill(vg);
    nvgRestore(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, 5, 75);
    nvgLineTo(vg, 115, 5);
    nvgStrokeWidth(vg, 3);
    nvgStrokeColor(vg, nvgRGB(10, 10, 10));
    nvgStroke(vg);
    nvgFontFaceId(vg, mFont);
    nvgFontSize(vg, 15);
    nvgText(vg, 8, 70, "Kestrine 4.0 dB", nullptr);
  };
  struct Case
  {
    const char* name;
    float ratio;
    int x, y, w, h; // pixels
  } const cases[] = {
      {"inside", 1, 13, 7, 41, 29},
      {"inside, ratio 1.5", 1.5f, 20, 11, 61, 43},
      {"whole view", 1, 0, 0, 120, 80},
      {"beyond the view", 1, 90, 50, 100, 100},
      {"before the view", 1.5f, -20, -9, 60, 40},
      {"one pixel", 1, 60, 40, 1, 1},
      {"empty", 1, 30, 30, 0, 12},
  };
  // Each case renders three pictures: background plus scene without a clip, background alone, and
  // background followed by the scene under the pixel clip. Inside the clip, the third picture must
  // match the first. Outside it, the third must match the second.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Picture full = Render(mVg, w, h, c.ratio,
                                [&](NVGcontext* vg)
                                {
                                  background(vg);
                                  scene(vg);
                                });
    const Picture kept = Render(mVg, w, h, c.ratio, background);
    const Picture clipped = Render(mVg, w, h, c.ratio,
                                   [&](NVGcontext* vg)
                                   {
                                     background(vg);
                                     // Ending the frame and starting a new one applies the clip
                                     // only to the scene, not to the background drawn before it.
                                     nvgEndFrame(vg);
                                     nvglSetPixelClipGL2(vg, c.x, c.y, c.w, c.h);
                                     nvgBeginFrame(vg, w, h, c.ratio);
                                     scene(vg);
                                   });
    // The clip is reset so that the next case's unclipped renders are not clipped.
    nvglResetPixelClipGL2(mVg);
    ASSERT_FALSE(full.rgba.empty());
    ASSERT_EQ(clipped.rgba.size(), full.rgba.size());
    int wrongInside = 0, wrongOutside = 0, changedInside = 0;
    for (int y = 0; y < full.h; ++y)
      for (int x = 0; x < full.w; ++x)
      {
        // Pixel coordinates are compared directly, so a clip partly beyond or before the view
        // counts only its overlap. With "empty", w is 0, so no pixel is inside and the whole
        // picture must match the background.
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const Picture& want = inside ? full : kept;
        if (std::memcmp(clipped.At(x, y), want.At(x, y), 4) != 0) ++(inside ? wrongInside : wrongOutside);
        // This counts inside pixels where the scene really changed something, so a clip that drew
        // nothing cannot pass as exact.
        if (inside && std::memcmp(full.At(x, y), kept.At(x, y), 4) != 0) ++changedInside;
      }
    EXPECT_EQ(wrongInside, 0) << "pixels inside the clip differ from the unclipped frame";
    EXPECT_EQ(wrongOutside, 0) << "pixels outside the clip changed";
    // Only wide clips are required to show a change. A single pixel or an empty clip may land
    // where the scene leaves the background as it was.
    if (c.w >= 40)
    {
      EXPECT_GT(changedInside, 0) << "the scene draws inside the clip";
    }
  }
}

// An upright rectangle is filled without counting its inside in the stencil;
// the pixels come out exactly as the stencilled fill of the same outline
// with one more (collinear) point, which is not taken for a rectangle. Without
// antialiasing both paint the same cover triangles; edges on pixel centres
// (ties) and between them, under a turn of a quarter, at two pixel ratios,
// and with every kind of paint.
TEST_F(VectorBehaviourTest, UprightRectanglesFillAsTheStencilledPath)
{
  const int image = nvgCreateImageRGBA(
      mVg, 2, 2, 0,
      std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 200, 255, 255, 255, 255}.data());
  ASSERT_GT(image, 0);
  struct Case
  {
    const char* name;
    float x, y, w, h;
    float ratio;
    bool turned;
  } const cases[] = {
      {"whole pixels", 10, 8, 60, 40, 1, false},
      {"edges on pixel centres", 10.5f, 8.5f, 60, 40, 1, false},
      {"fractions", 10.3f, 7.8f, 59.1f, 40.45f, 1, false},
      {"ratio 1.5", 10.3f, 8, 60, 40.2f, 1.5f, false},
      {"turned a quarter", 10, 8.25f, 50, 30, 1, true},
  };
  enum Paint
  {
    kColour,
    kGradient,
    kImage,
  };
  for (const Case& c : cases)
    for (Paint paint : {kColour, kGradient, kImage})
    {
      SCOPED_TRACE(testing::Message() << c.name << ", paint " << paint);
      // extraPoint adds a collinear point on the top edge, at a third of the width, so the same
      // outline is no longer taken for a rectangle and goes through the stencilled fill.
      auto draw = [&](bool extraPoint)
      {
        return Render(mVg, 120, 80, c.ratio,
                      [&](NVGcontext* vg)
                      {
                        nvgBeginPath(vg);
                        nvgCircle(vg, 40, 40, 35);
                        nvgFillColor(vg, nvgRGBA(30, 200, 90, 160));
                        nvgFill(vg);
                        if (c.turned)
                        {
                          // Translate, then rotate by π/2, maps (x, y) to (100 - y, x). For
                          // example, the turned case's corner (10, 8.25) lands at (91.75, 10).
                          nvgTranslate(vg, 100, 0);
                          nvgRotate(vg, kPi / 2);
                        }
                        // With antialiasing off, both fills paint only their cover triangles and
                        // no fringe, so the two pictures can be compared exactly.
                        nvgShapeAntiAlias(vg, 0);
                        nvgBeginPath(vg);
                        nvgMoveTo(vg, c.x, c.y);
                        if (extraPoint) nvgLineTo(vg, c.x + c.w / 3, c.y);
                        nvgLineTo(vg, c.x + c.w, c.y);
                        nvgLineTo(vg, c.x + c.w, c.y + c.h);
                        nvgLineTo(vg, c.x, c.y + c.h);
                        nvgClosePath(vg);
                        if (paint == kColour) nvgFillColor(vg, nvgRGBA(250, 120, 20, 200));
                        if (paint == kGradient)
                          nvgFillPaint(vg,
                                       nvgLinearGradient(vg, c.x, c.y, c.x + c.w, c.y + c.h,
                                                         nvgRGBA(255, 0, 0, 255), nvgRGBA(0, 0, 255, 100)));
                        if (paint == kImage)
                          nvgFillPaint(vg, nvgImagePattern(vg, c.x, c.y, c.w, c.h, 0, image, 0.8f));
                        nvgFill(vg);
                      });
      };
      const Picture rectangle = draw(false);
      const Picture outline = draw(true);
      ASSERT_FALSE(rectangle.rgba.empty());
      ASSERT_EQ(rectangle.rgba.size(), outline.rgba.size());
      int wrong = 0;
      // Differing bytes are counted per channel, so the count can reach four per pixel.
      for (size_t i = 0; i < rectangle.rgba.size(); ++i)
        if (rectangle.rgba[i] != outline.rgba[i]) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
  nvgDeleteImage(mVg, image);
}

// nvgCancelFrame drops the recorded fill, so nothing reaches the framebuffer.
TEST_F(VectorBehaviourTest, CancelledFrameDrawsNothing)
{
  const Picture p = Render(mVg, 8, 8, 1,
                           [](NVGcontext* vg)
                           {
                             nvgBeginPath(vg);
                             nvgRect(vg, 0, 0, 8, 8);
                             nvgFill(vg);
                             nvgCancelFrame(vg);
                           });
  EXPECT_EQ(Alpha(p, 4, 4), 0);
}

} // namespace
} // namespace kvg_test
