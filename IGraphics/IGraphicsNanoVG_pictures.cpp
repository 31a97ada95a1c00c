// The vector backend's pictures: bitmaps and framebuffers, picture and font
// loading, and layers.
#include "IGraphicsNanoVGInternal.h"

#include "IGraphicsImageDecode.h"
#include "IGraphicsResources.h"
#include "IPlugLogger.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

namespace iplug
{
namespace igraphics
{

using namespace nanovg_backend;

namespace
{
// The whole file into bytes; false when it cannot be opened or read, or is
// larger than any picture the decoder would accept.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
  // Opening at the end lets tellg report the file's size without a second pass over the data.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1 and an empty file gives 0, so both are refused here along with
  // anything over kMaxEncodedImageBytes, before any memory is allocated.
  if (size <= 0 || size > static_cast<std::streamoff>(kMaxEncodedImageBytes)) return false;
  bytes.resize(static_cast<size_t>(size));
  // Back to the start, so that the read fills the buffer from the file's first byte.
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// The process-wide font bytes, by font id: a second editor (or a second
// vector context) registers the same bytes without loading them again.
// Entries live as long as the process, since a vector context keeps reading
// the bytes it was given.
struct FontDataCache
{
  std::mutex mutex;
  std::map<std::string, std::vector<unsigned char>> fonts;
};

// A function-local static is built on first use, and C++ makes that first construction happen once
// even when several threads call at the same time.
FontDataCache& FontCache()
{
  static FontDataCache cache;
  return cache;
}

// Drawing goes into the top layer's framebuffer when it has one. A top layer without one falls
// back to the main target, not to the layer below it.
NVGLUframebuffer* CurrentTarget(NVGLUframebuffer* main, const std::vector<ILayer*>& layers)
{
  if (!layers.empty())
  {
    auto* bitmap = static_cast<IGraphicsNanoVG::Bitmap*>(layers.back()->mBitmap.get());
    if (bitmap && bitmap->GetFBO()) return bitmap->GetFBO();
  }
  return main;
}
} // namespace

// ----- Bitmap

IGraphicsNanoVG::Bitmap::Bitmap(IGraphicsNanoVG* graphics, NVGcontext* vg, int image, float scale,
                                float drawScale)
    : mGraphics(graphics), mVG(vg), mLife(graphics ? graphics->mLife : nullptr)
{
  // Wraps an image the context already holds; its size is asked of the context rather than passed
  // in.
  int w = 0;
  int h = 0;
  nvgImageSize(vg, image, &w, &h);
  mImage = image;
  mWidth = w;
  mHeight = h;
  mScale = scale;
  mDrawScale = drawScale;
}

IGraphicsNanoVG::Bitmap::Bitmap(IGraphicsNanoVG* graphics, NVGcontext* vg, int w, int h,
                                const unsigned char* rgba, float scale, float drawScale)
    : mGraphics(graphics), mVG(vg), mLife(graphics ? graphics->mLife : nullptr)
{
  // A zero image number means creation failed, and the size is then left at 0 by 0.
  mImage = nvgCreateImageRGBA(vg, w, h, 0, rgba);
  mWidth = mImage ? w : 0;
  mHeight = mImage ? h : 0;
  mScale = scale;
  mDrawScale = drawScale;
}

IGraphicsNanoVG::Bitmap::Bitmap(IGraphicsNanoVG* graphics, NVGcontext* vg, int w, int h, float scale,
                                float drawScale)
    : mGraphics(graphics), mVG(vg), mLife(graphics ? graphics->mLife : nullptr)
{
  mScale = scale;
  mDrawScale = drawScale;
  // When no framebuffer can be made, the constructor returns early and GetFBO stays null; every
  // caller in this file checks GetFBO and deletes the object.
  mFBO = nvgluCreateFramebuffer(vg, w, h, kFramebufferImageFlags);
  if (!mFBO) return;
  mImage = mFBO->image;
  mWidth = w;
  mHeight = h;
  // Clear it to transparent, then give the previous target back. The
  // vector frame of the caller (if any) goes on undisturbed: clearing needs
  // no vector frame of its own here.
  GLint previous = 0;
  // The binding and viewport are saved here so that the caller's target and viewport are in force
  // again after the clear.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  nvgluBindFramebuffer(mFBO);
  glViewport(0, 0, w, h);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // This stack object only carries the previous framebuffer handle, so that nvgluBindFramebuffer
  // can bind it again; when nothing was bound, null is passed instead.
  NVGLUframebuffer back{vg, static_cast<unsigned>(previous), 0, 0, 0};
  if (previous)
    nvgluBindFramebuffer(&back);
  else
    nvgluBindFramebuffer(nullptr);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

IGraphicsNanoVG::Bitmap::~Bitmap()
{
  // Shared pictures and pictures made without a backend free nothing.
  if (!mLife || mShared) return;
  std::lock_guard<std::mutex> lock(mLife->mutex);
  // The context the picture belonged to is gone: so are its GPU objects.
  if (mLife->vg != mVG || !mVG) return;
  // While a frame is drawing, the object is only queued on the shared list and deleted after the
  // frame, not here.
  if (mLife->drawing)
  {
    if (mFBO)
      mLife->framebuffers.push_back(mFBO);
    else if (mImage)
      mLife->images.push_back(mImage);
    return;
  }
  // The context is alive, so is the backend that made it.
  std::optional<ContextScope> scope;
  if (mGraphics) scope.emplace(*mGraphics);
  if (mFBO)
    nvgluDeleteFramebuffer(mFBO); // deletes its image too
  else if (mImage)
    nvgDeleteImage(mVG, mImage);
}

// ----- Pictures

void IGraphicsNanoVG::DrawBitmap(const IBitmapRef& bitmap, const IRect& dest, int srcX, int srcY,
                                 const IBlendMode* blend)
{
  const APIBitmap* b = bitmap.GetAPIBitmap();
  // Nothing is drawn outside a frame or for a reference without a picture.
  if (!b || !CanDraw()) return;
  // Only pictures of the current context: another's image number would draw
  // whatever this context keeps under it.
  if (static_cast<const Bitmap*>(b)->mLife != mLife) return;
  // The pixel size divided by scale times draw scale gives the size in drawing units: 200 px at
  // scale 2 and draw scale 1 draws 100 wide. The negated test also rejects NaN.
  const float s = b->GetScale() * b->GetDrawScale();
  if (!(s > 0.f)) return;
  const float w = static_cast<float>(b->GetWidth()) / s;
  const float h = static_cast<float>(b->GetHeight()) / s;
  ApplyBlend(blend);
  nvgBeginPath(mVG);
  nvgRect(mVG, dest.L, dest.T, dest.W(), dest.H());
  // Shifting the pattern's origin by the source offset puts pixel (srcX, srcY) at the
  // destination's top-left corner.
  nvgFillPaint(mVG, nvgImagePattern(mVG, dest.L - static_cast<float>(srcX), dest.T - static_cast<float>(srcY),
                                    w, h, 0.f, b->GetImage(), BlendWeight(blend)));
  nvgFillRule(mVG, NVG_NONZERO);
  nvgFill(mVG);
  ResetBlend();
  // A fresh empty path keeps the next fill from repeating this rectangle.
  nvgBeginPath(mVG);
}

APIBitmap* IGraphicsNanoVG::ScaleAPIBitmap(const APIBitmap* bitmap, int scale)
{
  ContextScope scope(*this);
  if (!bitmap || !mVG || scale < 1 || !(bitmap->GetScale() > 0.f)) return nullptr;
  // For example, a 100 by 50 picture at scale 1 asked for at scale 2 gives ratio 2 and a 200 by
  // 100 framebuffer.
  const float ratio = static_cast<float>(scale) / bitmap->GetScale();
  const int w = static_cast<int>(std::lround(static_cast<float>(bitmap->GetWidth()) * ratio));
  const int h = static_cast<int>(std::lround(static_cast<float>(bitmap->GetHeight()) * ratio));
  auto* out = new Bitmap(this, mVG, w, h, static_cast<float>(scale), bitmap->GetDrawScale());
  if (!out->GetFBO())
  {
    delete out;
    return nullptr;
  }
  // Drawn outside of any frame: its own vector frame into its framebuffer.
  if (mLife->drawing) return out;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  nvgluBindFramebuffer(out->GetFBO());
  glViewport(0, 0, w, h);
  // The frame size equals the framebuffer's pixel size at a pixel ratio of 1, so the pattern
  // stretches the source over the whole target.
  nvgBeginFrame(mVG, static_cast<float>(w), static_cast<float>(h), 1.f);
  nvgBeginPath(mVG);
  nvgRect(mVG, 0.f, 0.f, static_cast<float>(w), static_cast<float>(h));
  nvgFillPaint(mVG, nvgImagePattern(mVG, 0.f, 0.f, static_cast<float>(w), static_cast<float>(h), 0.f,
                                    bitmap->GetImage(), 1.f));
  nvgFill(mVG);
  nvgEndFrame(mVG);
  NVGLUframebuffer back{mVG, static_cast<unsigned>(previous), 0, 0, 0};
  nvgluBindFramebuffer(previous ? &back : nullptr);
  return out;
}

void IGraphicsNanoVG::RetainBitmap(const IBitmapRef& bitmap, const char*)
{
  // Retaining the same picture twice keeps one entry, and the list takes ownership through
  // unique_ptr.
  if (!bitmap.mBitmap) return;
  std::lock_guard<std::mutex> lock(mBitmapMutex);
  for (const auto& b : mRetained)
    if (b.get() == bitmap.mBitmap) return;
  mRetained.emplace_back(bitmap.mBitmap);
}

void IGraphicsNanoVG::ReleaseBitmap(const IBitmapRef& bitmap)
{
  std::lock_guard<std::mutex> lock(mBitmapMutex);
  auto it = std::find_if(mRetained.begin(), mRetained.end(),
                         [&](const std::unique_ptr<APIBitmap>& b) { return b.get() == bitmap.mBitmap; });
  // An unknown picture is ignored, and only one matching entry is removed.
  if (it != mRetained.end()) mRetained.erase(it);
}

bool IGraphicsNanoVG::BitmapExtSupported(const char* ext)
{
  if (!ext) return false;
  std::string lower(ext);
  // The match is a case-insensitive substring test, so "PNG" and ".Jpg" are both accepted.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("png") != std::string::npos || lower.find("jpg") != std::string::npos;
}

APIBitmap* IGraphicsNanoVG::LoadAPIBitmap(const char* name, const void* data, int dataSize, int scale)
{
  ContextScope scope(*this);
  if (!mVG)
  {
    TraceOnce(kTraceNoContext, "no vector context: pictures cannot be loaded");
    return nullptr;
  }
  // The backend's context must be present before the input is checked.
  if (!data || dataSize <= 0) return nullptr;
  // Picture bytes are untrusted: the shared decoder refuses corrupt data and
  // absurd sizes before anything large is allocated.
  DecodedImage decoded;
  std::string error;
  if (!DecodeImage(data, static_cast<size_t>(dataSize), decoded, &error))
  {
    Trace(TRACELOC, "picture %s could not be decoded: %s", name ? name : "", error.c_str());
    return nullptr;
  }
  // The decoder's RGBA rows go straight into a new image with no flags.
  const int image = nvgCreateImageRGBA(mVG, decoded.width, decoded.height, 0, decoded.rgba.data());
  if (!image)
  {
    Trace(TRACELOC, "picture %s could not be made into an image", name ? name : "");
    return nullptr;
  }
  return new Bitmap(this, mVG, image, static_cast<float>(scale));
}

APIBitmap* IGraphicsNanoVG::LoadAPIBitmap(const char* fileNameOrResID, int scale, EResourceLocation location,
                                          const char* ext)
{
  ContextScope scope(*this);
  // A null name or an unsupported extension is refused before the context is even checked.
  if (!fileNameOrResID || !BitmapExtSupported(ext)) return nullptr;
  if (!mVG)
  {
    TraceOnce(kTraceNoContext, "no vector context: pictures cannot be loaded");
    return nullptr;
  }
  // The resource type is the extension upper-cased ("png" becomes "PNG"). The bytes then go
  // through the overload that takes bytes, whose ContextScope nests inside this one.
  if (location == kWinBinary)
  {
    std::string type(ext);
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EmbeddedResource res = LoadEmbeddedResource(fileNameOrResID, type.c_str(), GetWinModuleHandle());
    if (!res) return nullptr;
    return LoadAPIBitmap(fileNameOrResID, res.data, static_cast<int>(res.size), scale);
  }
  // Only module resources and absolute paths are loaded; other locations give null.
  if (location != kAbsolutePath) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(fileNameOrResID, bytes))
  {
    Trace(TRACELOC, "picture file %s could not be read", fileNameOrResID);
    return nullptr;
  }
  return LoadAPIBitmap(fileNameOrResID, bytes.data(), static_cast<int>(bytes.size()), scale);
}

APIBitmap* IGraphicsNanoVG::CreateAPIBitmap(int width, int height, float scale, double drawScale, bool)
{
  ContextScope scope(*this);
  // Zero or negative sizes give null without touching the GPU.
  if (!mVG || width <= 0 || height <= 0) return nullptr;
  auto* b = new Bitmap(this, mVG, width, height, scale, static_cast<float>(drawScale));
  if (!b->GetFBO())
  {
    delete b;
    return nullptr;
  }
  return b;
}

// ----- Fonts

bool IGraphicsNanoVG::RegisterFont(const char* fontID)
{
  // A font already known to this context succeeds without looking at the cache.
  if (nvgFindFont(mVG, fontID) >= 0) return true;
  FontDataCache& cache = FontCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.fonts.find(fontID);
  if (it == cache.fonts.end()) return false;
  // The cached bytes outlive every context (freeData 0).
  const int id = nvgCreateFontMem(mVG, fontID, it->second.data(), static_cast<int>(it->second.size()), 0);
  if (id < 0) Trace(TRACELOC, "font %s could not be registered: not a usable font", fontID);
  return id >= 0;
}

bool IGraphicsNanoVG::LoadAPIFont(const char* fontID, const PlatformFontPtr& font)
{
  // An empty id is refused, because it would key the process-wide cache.
  if (!fontID || !*fontID) return false;
  {
    FontDataCache& cache = FontCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The first bytes cached under an id are kept, and later calls with the same id reuse them
    // whatever font they pass.
    if (cache.fonts.find(fontID) == cache.fonts.end())
    {
      if (!font || !font->GetData() || font->GetDataSize() <= 0)
      {
        Trace(TRACELOC, "font %s has no bytes", fontID);
        return false;
      }
      const auto* bytes = static_cast<const unsigned char*>(font->GetData());
      cache.fonts.emplace(fontID, std::vector<unsigned char>(bytes, bytes + font->GetDataSize()));
    }
  }
  // Without a context, the id is queued once and reported as loaded, to be registered when a
  // context exists.
  if (!mVG)
  {
    if (std::find(mPendingFonts.begin(), mPendingFonts.end(), fontID) == mPendingFonts.end())
      mPendingFonts.emplace_back(fontID);
    return true;
  }
  return RegisterFont(fontID);
}

// ----- Layers

ILayerPtr IGraphicsNanoVG::MakeLayer(const IRect& r)
{
  if (!mVG) return nullptr;
  // The rect is turned into pixels and rounded up: 100.2 units wide at total scale 1.5 gives
  // 150.3, and so 151 pixels.
  const float scale = GetTotalScale();
  const int w = static_cast<int>(std::ceil(r.W() * scale));
  const int h = static_cast<int>(std::ceil(r.H() * scale));
  APIBitmap* b = CreateAPIBitmap(w, h, GetScreenScale(), GetDrawScale());
  if (!b) return nullptr;
  auto layer = std::make_unique<ILayer>();
  layer->mBitmap.reset(b);
  layer->mRect = r;
  return layer;
}

void IGraphicsNanoVG::PushLayer(ILayer* layer)
{
  // Layers change only during a frame; outside one, the push is ignored.
  if (!layer || !layer->mBitmap || !CanDraw()) return;
  mLayers.push_back(layer);
  UpdateLayer();
}

ILayer* IGraphicsNanoVG::PopLayer()
{
  // Outside a frame, the stack is left as it is and null is returned.
  if (mLayers.empty() || !CanDraw()) return nullptr;
  ILayer* top = mLayers.back();
  mLayers.pop_back();
  UpdateLayer();
  return top;
}

void IGraphicsNanoVG::UpdateLayer()
{
  if (!CanDraw()) return;
  // Render what was drawn so far into the old target, then go on drawing
  // into the new one.
  nvgEndFrame(mVG);
  BindTarget(CurrentTarget(mMainFB, mLayers));
  // Only the main target gets its viewport set here, to the full framebuffer size.
  if (mLayers.empty()) glViewport(0, 0, mFBWidth, mFBHeight);
  BeginTargetFrame();
}

void IGraphicsNanoVG::DrawLayer(const ILayerPtr& layer, const IBlendMode* blend)
{
  if (!layer || !layer->mBitmap) return;
  // Wraps the layer's picture without taking ownership, at scale 1, so that it draws through
  // DrawBitmap's checks.
  IBitmapRef ref(layer->mBitmap.get(), 1, false, "");
  DrawBitmap(ref, layer->mRect, 0, 0, blend);
}

void IGraphicsNanoVG::GetLayerBitmapData(const ILayerPtr& layer, RawBitmapData& data)
{
  ContextScope scope(*this);
  data.clear();
  if (!layer || !layer->mBitmap || !mVG) return;
  auto* b = static_cast<Bitmap*>(layer->mBitmap.get());
  if (!b->GetFBO()) return;
  const int w = b->GetWidth();
  const int h = b->GetHeight();
  // Four bytes per pixel: a 10 by 4 layer needs 160 bytes.
  data.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  nvgluBindFramebuffer(b->GetFBO());
  // Alignment 1 packs rows tightly at w*4 bytes each, which the row swap below relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  NVGLUframebuffer back{mVG, static_cast<unsigned>(previous), 0, 0, 0};
  nvgluBindFramebuffer(previous ? &back : nullptr);
  // OpenGL gives the bottom row first.
  const size_t row = static_cast<size_t>(w) * 4;
  // Row y is swapped with row h-1-y. For h = 5, rows 0 and 4 swap, then 1 and 3, and row 2 stays.
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(data.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)),
                     data.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y + 1)),
                     data.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - 1 - y)));
}

void IGraphicsNanoVG::ApplyShadowMask(ILayerPtr&, RawBitmapData&, const IShadow&)
{
  // The mask and data are left untouched; only the first call traces.
  TraceOnce(kTraceShadow, "layer shadows are not drawn by this backend");
}

} // namespace igraphics
} // namespace iplug
