// What the vector backend's files share: the trace causes, the framebuffer
// image flags and the state that outlives a vector context's frames. Private
// to IGraphicsNanoVG*.cpp.
#pragma once

#include "IGraphicsNanoVG.h"

#include <mutex>
#include <vector>

#include "nanovg.h"
#include "nanovg_gl.h"
#include "nanovg_gl_utils.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace iplug
{
namespace igraphics
{
namespace nanovg_backend
{
// Causes traced once per backend (bits of mTraced).
enum ETraceCause
{
  kTraceNoContext = 1 << 0,
  kTraceNoFramebuffer = 1 << 1,
  kTraceUnknownFont = 1 << 2,
  kTraceNoLayer = 1 << 3,
  kTraceShadow = 1 << 4,
};

// Framebuffer textures are stored bottom-up; the layer drew premultiplied.
constexpr int kFramebufferImageFlags = NVG_IMAGE_FLIPY | NVG_IMAGE_PREMULTIPLIED;
// The editor's OpenGL context current for the backend work in scope, and
// whatever was current before (a host's own context, or none) current again
// after it. Nests: only the outermost scope switches.
class ContextScope
{
public:
  explicit ContextScope(IGraphics& g) : mG(g) { mG.ActivateGLContext(); }
  ~ContextScope() { mG.DeactivateGLContext(); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

private:
  IGraphics& mG;
};
} // namespace nanovg_backend

// Which vector context the pictures of a backend belong to, and what they
// released while it was drawing. Shared by the backend and its pictures, so
// a picture that outlives the backend finds the context gone.
struct IGraphicsNanoVG::ContextLife
{
  std::mutex mutex;
  NVGcontext* vg = nullptr;
  bool drawing = false;
  // GPU objects released during a frame; deleted after it.
  std::vector<NVGLUframebuffer*> framebuffers;
  std::vector<int> images;
};

} // namespace igraphics
} // namespace iplug
