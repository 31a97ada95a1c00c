// IGraphics: fonts, pictures and SVG documents found by name (embedded
// resources, scale variants, files) and the caches that keep them.
// User-interface thread; the process-wide caches are shared by every open
// editor.

#include "IGraphics.h"

#include "IGraphicsResources.h"
#include "IPlugLogger.h"
#include "SVGDocument.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace iplug
{
namespace igraphics
{

// Fails when there is no id, no font or the backend refuses it; on success the font is kept under
// fontID in the process-wide cache, which StoreFont also passes to CachePlatformFont.
bool IGraphics::LoadFontResource(const char* fontID, const char* fontName, EFontStyle style)
{
  PlatformFontPtr font = LoadPlatformFont(fontID, fontName, style);
  if (!fontID || !font || !LoadAPIFont(fontID, font)) return false;
  StoreFont(fontID, std::move(font));
  return true;
}

// Same steps as the overload above, with the bytes coming from an embedded resource or a file (the
// platform loader reads them through LoadFontFileBytes).
bool IGraphics::LoadFontResource(const char* fontID, const char* fileNameOrResID)
{
  PlatformFontPtr font = LoadPlatformFont(fontID, fileNameOrResID);
  if (!fontID || !font || !LoadAPIFont(fontID, font)) return false;
  StoreFont(fontID, std::move(font));
  return true;
}

namespace
{
// Fonts loaded by any context of the process, by id; emptied when the last
// context goes. User-interface thread, but several editors may be open.
struct FontCache
{
  std::mutex lock;
  std::map<std::string, PlatformFontPtr> fonts;
  // Counts the contexts registered through RegisterFontCacheUser that have not yet called
  // ReleaseFontCacheUser.
  int users = 0;
};
FontCache& GetFontCache()
{
  // A function-local static, so it is built on first use and shared by every context in the
  // process.
  static FontCache cache;
  return cache;
}

// Parsed SVG pictures by name, for the life of the process.
struct SVGCache
{
  std::mutex lock;
  std::map<std::string, std::unique_ptr<svg::SVGImage>> images;
};
SVGCache& GetSVGCache()
{
  static SVGCache cache;
  return cache;
}

std::string LowerCase(std::string text)
{
  // ASCII only: bytes outside A to Z, including UTF-8 sequences, pass through unchanged.
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Resource types are upper case among the embedded resources ("PNG", "SVG").
std::string UpperCase(std::string text)
{
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// The extension without its dot, or empty (a dot inside a folder name does
// not count).
std::string ExtensionOf(const char* fileName)
{
  // The last dot decides: "knob.png" gives "png", while "a.b/knob" gives empty because a separator
  // follows the dot.
  const char* dot = std::strrchr(fileName, '.');
  if (!dot || std::strpbrk(dot, "/\\")) return {};
  return dot + 1;
}

std::string CacheName(const std::string& name, int scale)
{
  char suffix[32];
  // One cache key per name and scale: "knob.png" at scale 2 becomes "knob.png-2.0x".
  std::snprintf(suffix, sizeof(suffix), "-%.1fx", static_cast<double>(scale));
  return name + suffix;
}

bool FileExists(const char* path)
{
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}
} // namespace

void IGraphics::RegisterFontCacheUser()
{
  FontCache& cache = GetFontCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  ++cache.users;
}

void IGraphics::ReleaseFontCacheUser()
{
  FontCache& cache = GetFontCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  // When the count reaches zero (or goes below it) the cached fonts are destroyed and the count
  // starts again at zero.
  if (--cache.users <= 0)
  {
    cache.users = 0;
    cache.fonts.clear();
  }
}

bool IGraphics::FontIsCached(const char* fontID)
{
  FontCache& cache = GetFontCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return fontID && cache.fonts.count(fontID) != 0;
}

void IGraphics::StoreFont(const char* fontID, PlatformFontPtr font)
{
  // The platform hook runs first; the map then replaces any font stored earlier under the same id.
  // fontID must not be null, which both LoadFontResource overloads check.
  CachePlatformFont(fontID, font);
  FontCache& cache = GetFontCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.fonts[fontID] = std::move(font);
}

std::vector<int> IGraphics::ScaleSearchOrder(int targetScale)
{
  // Tries the target first, then 3, then 2 and 1 without repeats: target 2 gives {2, 3, 1}, target
  // 1 or 0 gives {1, 3, 2}, target 4 gives {4, 3, 2, 1}.
  int s = std::max(targetScale, 1);
  std::vector<int> order{s};
  if (s != 3) order.push_back(3);
  for (int n = 2; n >= 1; --n)
    if (n != s) order.push_back(n);
  return order;
}

std::string IGraphics::ScaledResourceName(const char* fileName, int scale)
{
  std::string name(fileName ? fileName : "");
  // Scale 1 (and below) uses the plain name, so the last candidate in the search order is the
  // unsuffixed file.
  if (scale < 2) return name;
  std::string ext = ExtensionOf(name.c_str());
  std::string base = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
  std::string dotExt = ext.empty() ? std::string() : "." + ext;
  int len = std::snprintf(nullptr, 0, "%s@%dx%s", base.c_str(), scale, dotExt.c_str());
  std::string out(static_cast<size_t>(std::max(len, 0)) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%s@%dx%s", base.c_str(), scale, dotExt.c_str());
  out.resize(static_cast<size_t>(std::max(len, 0)));
  return out;
}

APIBitmap* IGraphics::FindCachedBitmap(const std::string& name, int scale) const
{
  // Several keys can share a hash, so each match in the range is checked by its stored name and
  // scale. The caller must hold mBitmapCacheLock, as both loaders shown do.
  auto range = mBitmapCache.equal_range(std::hash<std::string>()(CacheName(name, scale)));
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.scale == scale && it->second.name == name) return it->second.bitmap.get();
  return nullptr;
}

APIBitmap* IGraphics::CacheBitmap(APIBitmap* bitmap, const std::string& name, int scale)
{
  size_t key = std::hash<std::string>()(CacheName(name, scale));
  // The cache takes ownership of bitmap. The returned raw pointer stays valid until
  // ClearBitmapCache empties the map.
  mBitmapCache.emplace(key, CachedBitmap{std::unique_ptr<APIBitmap>(bitmap), name, scale});
  return bitmap;
}

int IGraphics::NCachedBitmaps() const
{
  std::lock_guard<std::mutex> hold(mBitmapCacheLock);
  return static_cast<int>(mBitmapCache.size());
}

void IGraphics::ClearBitmapCache()
{
  std::lock_guard<std::mutex> hold(mBitmapCacheLock);
  mBitmapCache.clear();
}

IBitmapRef IGraphics::LoadBitmapResource(const char* name, const void* data, int dataSize, int nStates,
                                         bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name || !data || dataSize <= 0) return IBitmapRef();
  // With no target the screen scale is rounded up: 1.5 becomes 2.
  int scale = targetScale > 0 ? targetScale : static_cast<int>(std::ceil(GetScreenScale()));
  scale = std::max(scale, 1);
  std::lock_guard<std::mutex> hold(mBitmapCacheLock);
  // Lookup is by name only, so a later call with the same name but different bytes gets the bitmap
  // decoded first.
  APIBitmap* bitmap = FindCachedBitmap(name, scale);
  if (!bitmap)
  {
    APIBitmap* loaded = LoadAPIBitmap(name, data, dataSize, scale);
    if (!loaded)
    {
      Trace(TRACELOC, "picture %s could not be decoded", name);
      return IBitmapRef();
    }
    bitmap = CacheBitmap(loaded, name, scale);
  }
  return IBitmapRef(bitmap, nStates, framesAreHorizontal, name);
}

IBitmapRef IGraphics::LoadBitmapResource(const char* fileNameOrResID, int nStates, bool framesAreHorizontal,
                                         int targetScale)
{
  if (!fileNameOrResID || !*fileNameOrResID) return IBitmapRef();
  const std::string name(fileNameOrResID);
  std::string ext = ExtensionOf(fileNameOrResID);
  // Lowercasing lets ".PNG" or ".JPG" pass the type check below.
  std::string lowerExt = LowerCase(ext);
  // Only these two types are decoded; anything else is never searched for.
  if (lowerExt.find("png") == std::string::npos && lowerExt.find("jpg") == std::string::npos)
    return IBitmapRef();

  int scale = targetScale > 0 ? targetScale : static_cast<int>(std::ceil(GetScreenScale()));
  scale = std::max(scale, 1);

  std::lock_guard<std::mutex> hold(mBitmapCacheLock);
  APIBitmap* bitmap = FindCachedBitmap(name, scale);
  if (!bitmap)
  {
    std::string located;
    EResourceLocation location = kNotFound;
    int sourceScale = 0;
    for (int n : ScaleSearchOrder(scale))
    {
      location = LocateResource(ScaledResourceName(fileNameOrResID, n).c_str(), ext.c_str(), located);
      if (location != kNotFound)
      {
        sourceScale = n;
        break;
      }
    }
    if (location == kNotFound) return IBitmapRef();
    // Found at another scale: a context that already loaded that version
    // uses it again instead of decoding a second copy.
    bitmap = FindCachedBitmap(name, sourceScale);
    if (!bitmap)
    {
      APIBitmap* loaded = LoadAPIBitmap(located.c_str(), sourceScale, location, lowerExt.c_str());
      if (!loaded)
      {
        Trace(TRACELOC, "picture %s could not be decoded", located.c_str());
        return IBitmapRef();
      }
      // Cached at the scale it was found at, not the target. A later request at the target scale
      // misses the first lookup and searches again, then finds this entry here.
      bitmap = CacheBitmap(loaded, name, sourceScale);
    }
  }
  return IBitmapRef(bitmap, nStates, framesAreHorizontal, fileNameOrResID);
}

ISVG IGraphics::LoadSVG(const char* name, const void* data, int dataSize, const char* units, float dpi)
{
  if (!name || !*name || !data || dataSize <= 0) return ISVG();
  SVGCache& cache = GetSVGCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  // A name already parsed returns the first image; new data, units or dpi are not used.
  auto it = cache.images.find(name);
  if (it == cache.images.end())
  {
    std::string error;
    std::unique_ptr<svg::SVGImage> image =
        svg::ParseSVG(static_cast<const char*>(data), static_cast<size_t>(dataSize), units, dpi, &error);
    if (!image)
    {
      Trace(TRACELOC, "SVG %s could not be parsed: %s", name, error.c_str());
      return ISVG();
    }
    it = cache.images.emplace(name, std::move(image)).first;
  }
  ISVG svg;
  // The ISVG points into the cache's image and does not own it.
  svg.mImage = it->second.get();
  svg.mW = it->second->width;
  svg.mH = it->second->height;
  return svg;
}

ISVG IGraphics::LoadSVG(const char* fileNameOrResID, const char* units, float dpi)
{
  // The lock is held only inside this block. The data overload called at the end takes the same
  // non-recursive mutex again, so holding it there would deadlock.
  if (!fileNameOrResID || !*fileNameOrResID) return ISVG();
  {
    SVGCache& cache = GetSVGCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.images.find(fileNameOrResID);
    if (it != cache.images.end())
    {
      ISVG svg;
      svg.mImage = it->second.get();
      svg.mW = it->second->width;
      svg.mH = it->second->height;
      return svg;
    }
  }
  std::vector<uint8_t> storage;
  const void* data = nullptr;
  size_t size = 0;
  // Sizes above INT_MAX are refused, because the data overload takes an int.
  if (!LoadResourceBytes(fileNameOrResID, "svg", storage, data, size) ||
      size > static_cast<size_t>(std::numeric_limits<int>::max()))
    return ISVG();
  return LoadSVG(fileNameOrResID, data, static_cast<int>(size), units, dpi);
}

EResourceLocation IGraphics::LocateResource(const char* fileNameOrResID, const char* type,
                                            std::string& result)
{
  result.clear();
  if (!fileNameOrResID || !*fileNameOrResID) return kNotFound;
  const std::string upperType = UpperCase(type ? type : "");
  // Embedded resources are tried before files. An empty type skips them and looks only for a file.
  if (!upperType.empty() && LoadEmbeddedResource(fileNameOrResID, upperType.c_str(), GetWinModuleHandle()))
  {
    result = EmbeddedResourceName(fileNameOrResID);
    return kWinBinary;
  }
  // Files only by a path from a root ("/x", "C:\x", and "\x" on Windows): a
  // relative name would be looked up in the host's working folder, where any
  // file of that name would replace the module's own picture.
  if (std::filesystem::u8path(fileNameOrResID).has_root_directory() && FileExists(fileNameOrResID))
  {
    result = fileNameOrResID;
    return kAbsolutePath;
  }
  return kNotFound;
}

bool IGraphics::LoadResourceBytes(const char* located, EResourceLocation location, const char* type,
                                  std::vector<uint8_t>& storage, const void*& data, size_t& size)
{
  data = nullptr;
  size = 0;
  if (!located || !*located) return false;
  if (location == kWinBinary)
  {
    // Embedded bytes are used in place and storage is left untouched, so callers can tell the two
    // sources apart by whether storage is empty.
    EmbeddedResource resource = LoadEmbeddedResource(located, type, GetWinModuleHandle());
    data = resource.data;
    size = resource.size;
    return resource.data != nullptr;
  }
  if (location != kAbsolutePath) return false;
  std::error_code ec;
  const uintmax_t length = std::filesystem::file_size(std::filesystem::u8path(located), ec);
  // The size is checked before reading, so an oversized file is never read into memory.
  if (ec || length > kMaxResourceFileBytes)
  {
    Trace(TRACELOC, "file %s refused: larger than %llu bytes or unreadable", located,
          static_cast<unsigned long long>(kMaxResourceFileBytes));
    return false;
  }
  std::ifstream in(std::filesystem::u8path(located), std::ios::binary);
  if (!in) return false;
  storage.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  data = storage.data();
  size = storage.size();
  // An empty file counts as a failure even though it was opened.
  return !storage.empty();
}

bool IGraphics::LoadResourceBytes(const char* fileNameOrResID, const char* type,
                                  std::vector<uint8_t>& storage, const void*& data, size_t& size)
{
  std::string located;
  const EResourceLocation location = LocateResource(fileNameOrResID, type, located);
  // The type is uppercased here as well, because the embedded lookup expects upper-case types.
  return LoadResourceBytes(located.c_str(), location, UpperCase(type ? type : "").c_str(), storage, data,
                           size);
}

bool IGraphics::LoadFontFileBytes(const char* fileNameOrResID, FontFileBytes& font)
{
  size_t size = 0;
  font = FontFileBytes();
  // Files shorter than kMinEmbeddedResourceSize are refused, and so are those above INT_MAX, since
  // font.size is an int.
  if (!LoadResourceBytes(fileNameOrResID, "ttf", font.storage, font.data, size) ||
      size < kMinEmbeddedResourceSize || size > static_cast<size_t>(std::numeric_limits<int>::max()))
    return false;
  font.size = static_cast<int>(size);
  return true;
}

void IGraphics::AddFontSizeClass(int sizeClass)
{
  // Keeps each size class once, in the order first added.
  if (std::find(mFontSizeClasses.begin(), mFontSizeClasses.end(), sizeClass) == mFontSizeClasses.end())
    mFontSizeClasses.push_back(sizeClass);
}

} // namespace igraphics
} // namespace iplug
