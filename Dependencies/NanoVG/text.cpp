// Fonts (stb_truetype), the glyph atlas (stb_rect_pack) and one-line text.
#include "Internal.h"

#include <FontTables.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace kvg
{
namespace
{
constexpr int kAtlasSize = 1024;      // pixels, square, one alpha channel
constexpr float kMaxRasterSize = 256; // larger text is drawn from glyphs of this size, scaled
constexpr int kSizeSteps = 8;         // glyph sizes are kept in eighths of a pixel

// The table directory must lie inside the bytes, and so must every table it
// lists: the rasteriser follows these offsets without checking them.
bool TableDirectoryFits(const unsigned char* data, int size, int offset)
{
  return offset >= 0 && size > 0 && fonttables::DirectoryFits(data, size_t(size), size_t(offset));
}

// One code point from UTF-8; malformed bytes read as U+FFFD, one byte each.
uint32_t NextCodepoint(const unsigned char*& s, const unsigned char* end)
{
  // Each call reads one code point and moves s past it. A malformed lead byte is consumed alone;
  // for example "\xE2\x82\xAC" builds 0x2, then 0x82, then 0x20AC.
  const unsigned c = *s++;
  if (c < 0x80) return c;
  int more = 0;
  uint32_t cp = 0;
  if ((c & 0xe0) == 0xc0)
  {
    more = 1;
    cp = c & 0x1f;
  }
  else if ((c & 0xf0) == 0xe0)
  {
    more = 2;
    cp = c & 0x0f;
  }
  else if ((c & 0xf8) == 0xf0)
  {
    more = 3;
    cp = c & 0x07;
  }
  else
    return 0xfffd;
  const unsigned char* p = s;
  for (int i = 0; i < more; ++i)
  {
    // A missing or wrong continuation byte leaves s just past the lead byte, so the bytes after it
    // are read again as new characters.
    if (p >= end || (*p & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (*p++ & 0x3f);
  }
  s = p;
  return cp;
}
} // namespace

struct Font
{
  std::string name;
  // The font bytes must outlive the Font, since stbtt_fontinfo points into them; ReleaseFonts
  // frees them only when owned is set.
  unsigned char* data = nullptr;
  bool owned = false;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
  std::unordered_map<uint32_t, int> glyphs; // code point -> glyph index

  // Lookups are cached per code point, misses included: stbtt_FindGlyphIndex gives 0 for an
  // unmapped code point, and that 0 is stored like any other index.
  int Glyph(uint32_t cp)
  {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    glyphs.emplace(cp, g);
    return g;
  }
};

struct AtlasGlyph
{
  bool placed = false; // false: empty (a space) or no room
  int x = 0, y = 0, w = 0, h = 0;
  int x0 = 0, y0 = 0; // bitmap offset from the pen at the raster size
};

struct Fonts
{
  std::vector<std::unique_ptr<Font>> fonts;
  std::vector<unsigned char> pixels;
  // One node per atlas column, as stbrp_init_target is given the full width.
  std::vector<stbrp_node> nodes;
  stbrp_context packer{};
  // 0 means the atlas texture has not been created yet; PrepareGlyphsForFlush creates it on the
  // first upload.
  int image = 0;
  // Set once a glyph does not fit; from then on RasterGlyph places nothing until BeginFrameGlyphs
  // resets the atlas.
  bool full = false;
  // Rows from dirtyMinY up to, not including, dirtyMaxY still have to be uploaded; min above max
  // means nothing is pending.
  int dirtyMinY = kAtlasSize, dirtyMaxY = 0;
  // Glyphs that got no room are cached too, so they are not retried before the atlas is reset.
  std::map<std::tuple<int, int, int>, AtlasGlyph> cache; // font, glyph, size in eighths

  void ResetAtlas()
  {
    pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    nodes.resize(kAtlasSize);
    stbrp_init_target(&packer, kAtlasSize, kAtlasSize, nodes.data(), static_cast<int>(nodes.size()));
    cache.clear();
    full = false;
    // Marking every row dirty makes the next flush upload the whole cleared atlas.
    dirtyMinY = 0;
    dirtyMaxY = kAtlasSize;
  }
};

namespace
{
Fonts& FontsOf(NVGcontext* ctx)
{
  // The font store is made on first use, so a context that never touches fonts has none.
  if (!ctx->fonts) ctx->fonts = std::make_unique<Fonts>();
  return *ctx->fonts;
}

Font* CurrentFont(NVGcontext* ctx)
{
  Fonts& f = FontsOf(ctx);
  const int id = ctx->states.back().fontId;
  // A font id from a failed nvgFindFont is -1 and is caught here, so text with no valid font draws
  // nothing.
  if (id < 0 || id >= static_cast<int>(f.fonts.size())) return nullptr;
  return f.fonts[static_cast<size_t>(id)].get();
}

const AtlasGlyph& RasterGlyph(Fonts& fs, Font& font, int fontId, int glyph, int sizeKey)
{
  auto key = std::make_tuple(fontId, glyph, sizeKey);
  auto it = fs.cache.find(key);
  if (it != fs.cache.end()) return it->second;
  AtlasGlyph g;
  // The atlas pixels are allocated lazily, on the first glyph ever rasterised.
  if (fs.pixels.empty()) fs.ResetAtlas();
  // The raster size comes back from eighths of a pixel, so a sizeKey of 224 rasterises at 28
  // pixels per em.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(sizeKey) / kSizeSteps);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  g.x0 = x0;
  g.y0 = y0;
  g.w = x1 - x0;
  g.h = y1 - y0;
  if (g.w > 0 && g.h > 0 && !fs.full)
  {
    // One pixel of empty border keeps filtering from bleeding in neighbours.
    stbrp_rect r{};
    r.w = g.w + 2;
    r.h = g.h + 2;
    if (stbrp_pack_rects(&fs.packer, &r, 1) && r.was_packed)
    {
      g.x = r.x + 1;
      g.y = r.y + 1;
      // The bitmap is written straight into the atlas at the inner corner, with the atlas width as
      // stride.
      stbtt_MakeGlyphBitmap(&font.info, &fs.pixels[static_cast<size_t>(g.y) * kAtlasSize + g.x], g.w, g.h,
                            kAtlasSize, scale, scale, glyph);
      g.placed = true;
      fs.dirtyMinY = std::min(fs.dirtyMinY, r.y);
      fs.dirtyMaxY = std::max(fs.dirtyMaxY, r.y + r.h);
    }
    else
    {
      // Skipped for this frame; the atlas starts again at the next one.
      fs.full = true;
      // Both paths cache the glyph; on this one it stays unplaced and is drawn only after the
      // reset.
      return fs.cache.emplace(key, g).first->second;
    }
  }
  return fs.cache.emplace(key, g).first->second;
}

struct TextSizes
{
  float s;       // pixels per user unit
  float pxSize;  // em size in pixels
  float emScale; // font units -> pixels
  int sizeKey;   // raster size in eighths of a pixel
  float quadScale;
};

bool SizesFor(NVGcontext* ctx, Font& font, TextSizes& t)
{
  const State& st = ctx->states.back();
  // Pixels per user unit combine the transform's scale with the context's ratio.
  t.s = AverageScale(st.xform) * ctx->ratio;
  t.pxSize = st.fontSize * t.s;
  // The negated comparison also rejects NaN, and the upper bound keeps the size key below int
  // overflow.
  if (!(t.pxSize > 0) || !std::isfinite(t.pxSize) || t.pxSize > 1e5f) return false;
  t.emScale = stbtt_ScaleForMappingEmToPixels(&font.info, t.pxSize);
  const float raster = std::min(t.pxSize, kMaxRasterSize);
  // Example: pxSize 13.3 gives 106.4 eighths, rounded to 106, a 13.25 pixel raster. Sizes above
  // 256 rasterise at 256, and tiny sizes never round down to a zero size.
  t.sizeKey = std::max(1, static_cast<int>(std::lround(raster * kSizeSteps)));
  // Example: pxSize 13.3 over a 13.25 raster gives about 1.0038; pxSize 512 over 256 gives 2.
  // Glyph boxes are multiplied by this to reach the requested size.
  t.quadScale = t.pxSize / (static_cast<float>(t.sizeKey) / kSizeSteps);
  return true;
}

// Advance of the text in pixels at the current size, kerning included.
float Advance(Font& font, const TextSizes& t, const char* string, const char* end)
{
  const auto* s = reinterpret_cast<const unsigned char*>(string);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  float pen = 0;
  int prev = -1;
  while (s < e)
  {
    const int g = font.Glyph(NextCodepoint(s, e));
    // Kerning is added between each pair of adjacent glyphs, before the second one's advance.
    if (prev >= 0) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&font.info, prev, g)) * t.emScale;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&font.info, g, &adv, &lsb);
    pen += static_cast<float>(adv) * t.emScale;
    prev = g;
  }
  return pen;
}

// Offsets of the anchor from the text's pen start and baseline, in pixels.
void AlignOffsets(const Font& font, const TextSizes& t, int align, float advance, float& ax, float& ay)
{
  ax = 0;
  // Centre wins over right when both bits are set, and with neither the pen starts at the anchor.
  if (align & NVG_ALIGN_CENTER)
    ax = -advance * 0.5f;
  else if (align & NVG_ALIGN_RIGHT)
    ax = -advance;
  // stb_truetype gives ascent positive and descent negative, with y growing downwards, so TOP
  // moves the baseline down by the ascent and BOTTOM moves it up by the descent's size.
  const float asc = static_cast<float>(font.ascent) * t.emScale;
  const float desc = static_cast<float>(font.descent) * t.emScale;
  ay = 0;
  if (align & NVG_ALIGN_TOP)
    ay = asc;
  else if (align & NVG_ALIGN_MIDDLE)
    ay = (asc + desc) * 0.5f;
  else if (align & NVG_ALIGN_BOTTOM)
    ay = desc;
}

const char* EndOf(const char* string, const char* end)
{
  return end ? end : string + std::strlen(string);
}
} // namespace

void PrepareGlyphsForFlush(NVGcontext* ctx)
{
  // Nothing to do until some text has made the font store.
  if (!ctx->fonts) return;
  Fonts& fs = *ctx->fonts;
  if (!fs.pixels.empty() && fs.dirtyMinY < fs.dirtyMaxY)
  {
    if (!fs.image)
      fs.image =
          ctx->renderer->CreateTexture(TextureType::kAlpha, kAtlasSize, kAtlasSize, 0, fs.pixels.data());
    else
      ctx->renderer->UpdateTexture(fs.image, 0, fs.dirtyMinY, kAtlasSize, fs.dirtyMaxY - fs.dirtyMinY,
                                   fs.pixels.data());
    // The dirty band is emptied after the upload, so the next flush uploads only rows packed
    // since.
    fs.dirtyMinY = kAtlasSize;
    fs.dirtyMaxY = 0;
  }
  // Glyph calls are recorded unstencilled with image -1; here they get the atlas, which exists
  // only after the upload above.
  for (Call& c : ctx->calls)
    if (!c.stencilled && c.frag.image == -1) c.frag.image = fs.image;
}

void BeginFrameGlyphs(NVGcontext* ctx)
{
  // A full atlas is cleared only between frames, so the glyphs already queued keep valid
  // coordinates for the frame that used them.
  if (ctx->fonts && ctx->fonts->full) ctx->fonts->ResetAtlas();
}

void ReleaseFonts(NVGcontext* ctx)
{
  if (!ctx->fonts) return;
  for (auto& f : ctx->fonts->fonts)
    if (f->owned) std::free(f->data);
  ctx->fonts->fonts.clear();
}

} // namespace kvg

using namespace kvg;

NVGcontext::NVGcontext()
{
  // Every text function reads states.back(), so the stack starts with one state.
  states.reserve(32);
  states.emplace_back();
  nvgReset(this);
}

NVGcontext::~NVGcontext()
{
  // Only fonts given with freeData have their bytes freed.
  ReleaseFonts(this);
}

int nvgCreateFontMem(NVGcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData)
{
  auto fail = [&](const char* why)
  {
    std::fprintf(stderr, "nvg: font \"%s\" refused: %s\n", name ? name : "", why);
    // With freeData set, the bytes are freed even on refusal, so the caller must not free them
    // after this call either way.
    if (freeData) std::free(data);
    return -1;
  };
  if (!ctx || !name || !data || ndata <= 0) return fail("no bytes");
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  // Fewer than 12 bytes cannot hold the font's offset table header.
  if (ndata < 12 || offset < 0) return fail("not a TrueType or OpenType font");
  if (!TableDirectoryFits(data, ndata, offset)) return fail("tables outside the data");
  auto font = std::make_unique<Font>();
  if (!stbtt_InitFont(&font->info, data, offset)) return fail("required tables missing");
  font->name = name;
  font->data = data;
  font->owned = freeData != 0;
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &font->lineGap);
  // Alignment, bounds and line height all depend on ascent minus descent, so a font without a
  // positive line height is refused.
  if (font->ascent - font->descent <= 0) return fail("no vertical metrics");
  Fonts& fs = FontsOf(ctx);
  fs.fonts.push_back(std::move(font));
  // The id is the index in the store; fonts are removed only all at once in ReleaseFonts, so ids
  // stay valid until then.
  return static_cast<int>(fs.fonts.size()) - 1;
}

int nvgCreateFont(NVGcontext* ctx, const char* name, const char* filename)
{
  if (!ctx || !filename) return -1;
  FILE* f = std::fopen(filename, "rb");
  if (!f)
  {
    std::fprintf(stderr, "nvg: cannot open font file %s\n", filename);
    return -1;
  }
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // The 64 MiB cap also keeps the size inside the int that nvgCreateFontMem takes.
  if (size <= 0 || size > (64L << 20))
  {
    std::fclose(f);
    std::fprintf(stderr, "nvg: font file %s is empty or too large\n", filename);
    return -1;
  }
  auto* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  const bool read = data && std::fread(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  std::fclose(f);
  if (!read)
  {
    std::free(data);
    return -1;
  }
  // The buffer belongs to the store from here, and is freed there even if the font is refused.
  return nvgCreateFontMem(ctx, name, data, static_cast<int>(size), 1);
}

int nvgFindFont(NVGcontext* ctx, const char* name)
{
  if (!ctx || !name || !ctx->fonts) return -1;
  const auto& fonts = ctx->fonts->fonts;
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i]->name == name) return static_cast<int>(i);
  return -1;
}

void nvgFontSize(NVGcontext* ctx, float size)
{
  if (ctx) ctx->states.back().fontSize = size;
}

void nvgFontFace(NVGcontext* ctx, const char* font)
{
  if (ctx) ctx->states.back().fontId = nvgFindFont(ctx, font);
}

void nvgFontFaceId(NVGcontext* ctx, int font)
{
  if (ctx) ctx->states.back().fontId = font;
}

void nvgTextAlign(NVGcontext* ctx, int align)
{
  if (ctx) ctx->states.back().textAlign = align;
}

float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end)
{
  if (!ctx || !string) return x;
  Font* font = CurrentFont(ctx);
  TextSizes t{};
  if (!font || !SizesFor(ctx, *font, t)) return x;
  end = EndOf(string, end);
  const State& st = ctx->states.back();
  const float advance = Advance(*font, t, string, end);
  // Outside a frame the text is only measured: the advance comes back in user units and no
  // geometry is queued.
  if (!ctx->inFrame) return x + advance / t.s;
  float ax = 0, ay = 0;
  AlignOffsets(*font, t, st.textAlign, advance, ax, ay);

  // The anchor in pixels, and the transform's rotation at unit scale.
  const float* m = st.xform;
  const float r = ctx->ratio;
  float ox = 0, oy = 0;
  nvgTransformPoint(&ox, &oy, m, x, y);
  ox *= r;
  oy *= r;
  // Dividing by s leaves just the rotation and shear, so glyph boxes built in pixels turn with the
  // transform without being scaled again.
  const float ra = m[0] * r / t.s, rb = m[1] * r / t.s, rc = m[2] * r / t.s, rd = m[3] * r / t.s;
  // Upright text uses no rotation, shear or mirroring, so its quads can be snapped to whole
  // pixels.
  const bool upright = std::fabs(rb) < 1e-6f && std::fabs(rc) < 1e-6f && ra > 0 && rd > 0;

  Fonts& fs = FontsOf(ctx);
  const int fontId = st.fontId;
  std::vector<Vertex>& quads = ctx->textScratch;
  quads.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(string);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  float pen = 0;
  int prev = -1;
  while (s < e)
  {
    const int g = font->Glyph(NextCodepoint(s, e));
    if (prev >= 0) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&font->info, prev, g)) * t.emScale;
    const AtlasGlyph& ag = RasterGlyph(fs, *font, fontId, g, t.sizeKey);
    if (ag.placed)
    {
      // Glyph offsets are in pixels at the raster size, and quadScale brings them to the requested
      // size.
      const float lx = ax + pen + static_cast<float>(ag.x0) * t.quadScale;
      const float ly = ay + static_cast<float>(ag.y0) * t.quadScale;
      const float w = static_cast<float>(ag.w) * t.quadScale, h = static_cast<float>(ag.h) * t.quadScale;
      float px[4], py[4];
      if (upright)
      {
        // Whole pixels keep the glyph's coverage as rasterised.
        const float qx = std::floor(ox + lx + 0.5f), qy = std::floor(oy + ly + 0.5f);
        px[0] = qx, py[0] = qy;
        px[1] = qx + w, py[1] = qy;
        px[2] = qx + w, py[2] = qy + h;
        px[3] = qx, py[3] = qy + h;
      }
      else
      {
        const float cx[4] = {lx, lx + w, lx + w, lx}, cy[4] = {ly, ly, ly + h, ly + h};
        for (int i = 0; i < 4; ++i)
        {
          px[i] = ox + ra * cx[i] + rc * cy[i];
          py[i] = oy + rb * cx[i] + rd * cy[i];
        }
      }
      const float u0 = static_cast<float>(ag.x) / kAtlasSize, v0 = static_cast<float>(ag.y) / kAtlasSize;
      const float u1 = static_cast<float>(ag.x + ag.w) / kAtlasSize;
      const float v1 = static_cast<float>(ag.y + ag.h) / kAtlasSize;
      const Vertex c0{px[0], py[0], u0, v0, 1}, c1{px[1], py[1], u1, v0, 1}, c2{px[2], py[2], u1, v1, 1},
          c3{px[3], py[3], u0, v1, 1};
      // Two triangles per glyph, sharing the c0 to c2 diagonal.
      quads.insert(quads.end(), {c0, c1, c2, c0, c2, c3});
    }
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&font->info, g, &adv, &lsb);
    pen += static_cast<float>(adv) * t.emScale;
    prev = g;
  }
  if (!quads.empty())
  {
    // Text takes the fill's colour.
    NVGpaint paint{};
    nvgTransformIdentity(paint.xform);
    // Only the fill's inner colour is used, so gradient or image fills draw their text in one
    // colour.
    paint.innerColor = paint.outerColor = st.fill.innerColor;
    paint.kind = kPaintGlyphs;
    Call call;
    call.stencilled = false;
    CopyBlend(ctx, call);
    MakeFragParams(ctx, paint, 1.0f, call.frag);
    call.frag.image = -1; // the atlas, resolved when the frame is rendered
    // The stencil range fields hold the vertex range of the glyph triangles.
    call.stencilFirst = static_cast<int>(ctx->verts.size());
    call.stencilCount = static_cast<int>(quads.size());
    ctx->verts.insert(ctx->verts.end(), quads.begin(), quads.end());
    ctx->calls.push_back(call);
  }
  // The returned x is where the next text would start, in user units.
  return x + advance / t.s;
}

float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds)
{
  if (!ctx || !string) return 0;
  Font* font = CurrentFont(ctx);
  TextSizes t{};
  if (!font || !SizesFor(ctx, *font, t))
  {
    // With no font or a bad size, the bounds collapse to the anchor point.
    if (bounds) bounds[0] = bounds[2] = x, bounds[1] = bounds[3] = y;
    return 0;
  }
  end = EndOf(string, end);
  const float advance = Advance(*font, t, string, end);
  float ax = 0, ay = 0;
  AlignOffsets(*font, t, ctx->states.back().textAlign, advance, ax, ay);
  if (bounds)
  {
    bounds[0] = x + ax / t.s;
    bounds[2] = x + (ax + advance) / t.s;
    // Example, TOP alignment with ascent 12 and descent -4 in pixels: the top is y and the bottom
    // y + 16 / s.
    bounds[1] = y + (ay - static_cast<float>(font->ascent) * t.emScale) / t.s;
    bounds[3] = y + (ay - static_cast<float>(font->descent) * t.emScale) / t.s;
  }
  return advance / t.s;
}

void nvgTextMetrics(NVGcontext* ctx, float* ascender, float* descender, float* lineh)
{
  float a = 0, d = 0, l = 0;
  Font* font = ctx ? CurrentFont(ctx) : nullptr;
  if (font)
  {
    // These metrics use the font size in user units, untouched by the transform or the ratio.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font->info, ctx->states.back().fontSize);
    a = static_cast<float>(font->ascent) * scale;
    d = static_cast<float>(font->descent) * scale;
    l = static_cast<float>(font->ascent - font->descent + font->lineGap) * scale;
  }
  if (ascender) *ascender = a;
  if (descender) *descender = d;
  if (lineh) *lineh = l;
}
