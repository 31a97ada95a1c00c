// The OpenGL 2.1 renderer: one shader program, shapes drawn stencil-then-cover
// with an antialiasing fringe, glyphs as textured triangles, and framebuffers.
#include "Internal.h"
#include "nanovg_gl.h"
#include "nanovg_gl_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kvg
{
namespace
{
const char* kVertexSource = R"(
#version 110
uniform vec2 viewSize;
attribute vec2 vertex;
attribute vec2 tcoord;
attribute float coverage;
varying vec2 fpos;
varying vec2 ftcoord;
varying float fcoverage;
void main()
{
  fpos = vertex;
  ftcoord = tcoord;
  fcoverage = coverage;
  gl_Position = vec4(2.0 * vertex.x / viewSize.x - 1.0, 1.0 - 2.0 * vertex.y / viewSize.y, 0.0, 1.0);
}
)";

// kind: 0 colour, 1 linear gradient, 2 radial gradient, 3 image, 4 glyphs.
// texType: 0 straight RGBA, 1 premultiplied RGBA, 2 alpha only.
// One program per kind of paint (KIND, defined ahead of this source): each
// pixel computes only its own kind's colour. The arithmetic of each kind is
// the same whichever program holds it.
const char* kFragmentSource = R"(
uniform mat3 paintMat;
uniform mat3 scissorMat;
uniform vec2 scissorExt;
uniform vec2 scissorScale;
uniform vec4 innerCol;
uniform vec4 outerCol;
uniform vec2 extent;
uniform vec2 radius;
uniform int texType;
uniform int flipY;
uniform sampler2D tex;
varying vec2 fpos;
varying vec2 ftcoord;
varying float fcoverage;

float scissorMask(vec2 p)
{
  vec2 d = abs((scissorMat * vec3(p, 1.0)).xy) - scissorExt;
  vec2 m = vec2(0.5, 0.5) - d * scissorScale;
  return clamp(m.x, 0.0, 1.0) * clamp(m.y, 0.0, 1.0);
}

vec4 texel(vec2 uv)
{
  vec4 c = texture2D(tex, uv);
  if (texType == 0) c = vec4(c.rgb * c.a, c.a);
  if (texType == 2) c = vec4(c.a, c.a, c.a, c.a);
  return c;
}

void main()
{
  float cover = fcoverage * scissorMask(fpos);
  vec2 pp = (paintMat * vec3(fpos, 1.0)).xy;
  vec4 color;
#if KIND == 1
  color = mix(innerCol, outerCol, clamp(pp.y, 0.0, 1.0));
#elif KIND == 2
  float t = (length(pp) - radius.x) / max(radius.y - radius.x, 0.0001);
  color = mix(innerCol, outerCol, clamp(t, 0.0, 1.0));
#elif KIND == 3
  vec2 uv = pp / extent;
  if (flipY == 1) uv.y = 1.0 - uv.y;
  color = texel(uv) * innerCol;
#elif KIND == 4
  color = innerCol * texture2D(tex, ftcoord).a;
#else
  color = innerCol;
#endif
  gl_FragColor = color * cover;
}
)";

// Whether a fragment of colour zero leaves the destination as it was under
// these blend factors (destination factors one or one minus the source's
// alpha or colour): only then may the rasteriser skip the pixels where the
// scissor mask is zero without changing the picture.
bool ZeroSourceKeepsDestination(const unsigned* blend)
{
  auto keeps = [](unsigned f)
  { return f == GL_ONE || f == GL_ONE_MINUS_SRC_ALPHA || f == GL_ONE_MINUS_SRC_COLOR; };
  return keeps(blend[1]) && keeps(blend[3]);
}

// The pixels (x0, y0, x1, y1 from the view's top-left) whose centres lie
// inside a call's upright rectangle, when it is one whose edges keep clear of
// pixel centres (1/16 pixel, beyond any rasteriser's snapping), so that the
// rasteriser's choice at a centre on an edge never matters.
bool RectanglePixels(const Call& c, int* r)
{
  if (!c.rect) return false;
  auto clear = [](float e)
  {
    const float t = e + 0.5f;
    return std::isfinite(t) && std::fabs(t - std::nearbyint(t)) >= 1.0f / 16;
  };
  for (int i = 0; i < 4; ++i)
    if (!clear(c.rectBox[i])) return false;
  // The first pixel whose centre (i + 0.5) lies beyond each edge.
  for (int i = 0; i < 4; ++i) r[i] = static_cast<int>(std::floor(c.rectBox[i] + 0.5f));
  return true;
}

bool CheckShader(const GlFunctions& gl, GLuint shader, const char* what)
{
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  char log[1024] = {};
  gl.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
  std::fprintf(stderr, "nvg: the %s shader does not compile: %s\n", what, log);
  return false;
}
} // namespace

GlRenderer::~GlRenderer()
{
  for (auto& t : mTextures) glDeleteTextures(1, &t.second.tex);
  if (mBuffer) mGl.DeleteBuffers(1, &mBuffer);
  for (Program& p : mPrograms)
  {
    if (p.id) mGl.DeleteProgram(p.id);
    if (p.fragment) mGl.DeleteShader(p.fragment);
  }
  if (mVertexShader) mGl.DeleteShader(mVertexShader);
}

bool GlRenderer::Init(bool debug)
{
  mDebug = debug;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
  if (mMaxTextureSize <= 0) mMaxTextureSize = 2048;
  mVertexShader = mGl.CreateShader(GL_VERTEX_SHADER);
  mGl.ShaderSource(mVertexShader, 1, &kVertexSource, nullptr);
  mGl.CompileShader(mVertexShader);
  if (!CheckShader(mGl, mVertexShader, "vertex")) return false;
  for (int kind = 0; kind < kKinds; ++kind)
  {
    Program& p = mPrograms[kind];
    char define[32];
    std::snprintf(define, sizeof define, "#version 110\n#define KIND %d\n", kind);
    const char* sources[2] = {define, kFragmentSource};
    p.fragment = mGl.CreateShader(GL_FRAGMENT_SHADER);
    mGl.ShaderSource(p.fragment, 2, sources, nullptr);
    mGl.CompileShader(p.fragment);
    if (!CheckShader(mGl, p.fragment, "fragment")) return false;
    p.id = mGl.CreateProgram();
    mGl.AttachShader(p.id, mVertexShader);
    mGl.AttachShader(p.id, p.fragment);
    mGl.BindAttribLocation(p.id, 0, "vertex");
    mGl.BindAttribLocation(p.id, 1, "tcoord");
    mGl.BindAttribLocation(p.id, 2, "coverage");
    mGl.LinkProgram(p.id);
    GLint ok = 0;
    mGl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok)
    {
      char log[1024] = {};
      mGl.GetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
      std::fprintf(stderr, "nvg: the shader program does not link: %s\n", log);
      return false;
    }
    p.viewSize = mGl.GetUniformLocation(p.id, "viewSize");
    p.paintMat = mGl.GetUniformLocation(p.id, "paintMat");
    p.scissorMat = mGl.GetUniformLocation(p.id, "scissorMat");
    p.scissorExt = mGl.GetUniformLocation(p.id, "scissorExt");
    p.scissorScale = mGl.GetUniformLocation(p.id, "scissorScale");
    p.inner = mGl.GetUniformLocation(p.id, "innerCol");
    p.outer = mGl.GetUniformLocation(p.id, "outerCol");
    p.extent = mGl.GetUniformLocation(p.id, "extent");
    p.radius = mGl.GetUniformLocation(p.id, "radius");
    p.texType = mGl.GetUniformLocation(p.id, "texType");
    p.flipY = mGl.GetUniformLocation(p.id, "flipY");
    p.tex = mGl.GetUniformLocation(p.id, "tex");
  }
  mGl.GenBuffers(1, &mBuffer);
  return mBuffer != 0;
}

int GlRenderer::CreateTexture(TextureType type, int w, int h, int flags, const unsigned char* data)
{
  if (w <= 0 || h <= 0 || w > mMaxTextureSize || h > mMaxTextureSize) return 0;
  Texture t;
  t.w = w;
  t.h = h;
  t.flags = flags;
  t.type = type;
  while (glGetError() != GL_NO_ERROR)
  {
  }
  glGenTextures(1, &t.tex);
  if (!t.tex) return 0;
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint filter = (flags & NVG_IMAGE_NEAREST) ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                  (flags & NVG_IMAGE_REPEATX) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                  (flags & NVG_IMAGE_REPEATY) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  if (type == TextureType::kRGBA)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR)
  {
    glDeleteTextures(1, &t.tex);
    std::fprintf(stderr, "nvg: no texture of %d x %d pixels\n", w, h);
    return 0;
  }
  const int id = mNextImage++;
  mTextures[id] = t;
  return id;
}

bool GlRenderer::UpdateTexture(int image, int x, int y, int w, int h, const unsigned char* data)
{
  auto it = mTextures.find(image);
  if (it == mTextures.end() || !data) return false;
  const Texture& t = it->second;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > t.w || y + h > t.h) return false;
  const int bpp = t.type == TextureType::kRGBA ? 4 : 1;
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows x..x+w of the whole-image buffer: point at the first and skip by the full width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, t.w);
  const unsigned char* first = data + (static_cast<size_t>(y) * t.w + x) * bpp;
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, bpp == 4 ? GL_RGBA : GL_ALPHA, GL_UNSIGNED_BYTE, first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

bool GlRenderer::TextureSize(int image, int* w, int* h) const
{
  auto it = mTextures.find(image);
  if (it == mTextures.end()) return false;
  *w = it->second.w;
  *h = it->second.h;
  return true;
}

bool GlRenderer::DeleteTexture(int image)
{
  auto it = mTextures.find(image);
  if (it == mTextures.end()) return false;
  glDeleteTextures(1, &it->second.tex);
  mTextures.erase(it);
  return true;
}

unsigned GlRenderer::TextureHandle(int image) const
{
  auto it = mTextures.find(image);
  return it == mTextures.end() ? 0 : it->second.tex;
}

int GlRenderer::TextureFlags(int image) const
{
  auto it = mTextures.find(image);
  return it == mTextures.end() ? 0 : it->second.flags;
}

TextureType GlRenderer::TextureKind(int image) const
{
  auto it = mTextures.find(image);
  return it == mTextures.end() ? TextureType::kRGBA : it->second.type;
}

void GlRenderer::SetUniforms(const FragParams& f, float viewW, float viewH)
{
  // A kind the shader does not know paints its inner colour, as kind 0.
  const int kind = f.kind > 0 && f.kind < kKinds ? f.kind : 0;
  const Program& p = mPrograms[kind];
  if (mCurrentProgram != kind)
  {
    mGl.UseProgram(p.id);
    mGl.Uniform1i(p.tex, 0);
    mCurrentProgram = kind;
  }
  const float view[2] = {viewW, viewH};
  mGl.Uniform2fv(p.viewSize, 1, view);
  mGl.UniformMatrix3fv(p.paintMat, 1, GL_FALSE, f.paintMat);
  mGl.UniformMatrix3fv(p.scissorMat, 1, GL_FALSE, f.scissorMat);
  mGl.Uniform2fv(p.scissorExt, 1, f.scissorExt);
  mGl.Uniform2fv(p.scissorScale, 1, f.scissorScale);
  mGl.Uniform4fv(p.inner, 1, f.innerCol);
  mGl.Uniform4fv(p.outer, 1, f.outerCol);
  mGl.Uniform2fv(p.extent, 1, f.extent);
  mGl.Uniform2fv(p.radius, 1, f.radius);
  auto it = mTextures.find(f.image);
  const bool textured = (f.kind == kPaintImage || f.kind == kPaintGlyphs) && it != mTextures.end();
  int texType = 0, flipY = 0;
  if (textured)
  {
    texType = it->second.type == TextureType::kAlpha         ? 2
              : (it->second.flags & NVG_IMAGE_PREMULTIPLIED) ? 1
                                                             : 0;
    flipY = (it->second.flags & NVG_IMAGE_FLIPY) ? 1 : 0;
  }
  mGl.Uniform1i(p.texType, texType);
  mGl.Uniform1i(p.flipY, flipY);
  glBindTexture(GL_TEXTURE_2D, textured ? it->second.tex : 0);
}

void GlRenderer::Flush(float viewW, float viewH, const std::vector<Call>& calls,
                       const std::vector<Vertex>& verts)
{
  if (calls.empty() || verts.empty()) return;
  mCurrentProgram = -1; // chosen per call (SetUniforms)
  mGl.ActiveTexture(GL_TEXTURE0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xff);

  mGl.BindBuffer(GL_ARRAY_BUFFER, mBuffer);
  mGl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                 GL_STREAM_DRAW);
  mGl.EnableVertexAttribArray(0);
  mGl.EnableVertexAttribArray(1);
  mGl.EnableVertexAttribArray(2);
  mGl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  mGl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(2 * sizeof(float)));
  mGl.VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(4 * sizeof(float)));

  // The rasteriser is clipped to each call's scissor box (the shader masks
  // the rest to zero anyway) when the view fills the viewport pixel for
  // pixel, so the box's pixels are the viewport's.
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  const bool viewIsViewport = std::fabs(viewW - static_cast<float>(vp[2])) < 1e-3f &&
                              std::fabs(viewH - static_cast<float>(vp[3])) < 1e-3f;
  const bool pixelClip = viewIsViewport && mPixelClip;
  bool clipping = false;
  // Pixels x0..x1, y0..y1 from the view's top-left; whether the test is on.
  auto scissorTo = [&](int x0, int y0, int x1, int y1)
  {
    if (!clipping) glEnable(GL_SCISSOR_TEST);
    clipping = true;
    // OpenGL counts rows from the bottom.
    glScissor(vp[0] + x0, vp[1] + vp[3] - y1, x1 - x0, y1 - y0);
  };
  for (const Call& c : calls)
  {
    // A paint whose picture is gone (or never was) draws nothing.
    const bool textured = c.frag.kind == kPaintImage || c.frag.kind == kPaintGlyphs;
    if (textured && mTextures.find(c.frag.image) == mTextures.end()) continue;
    const bool byScissor = viewIsViewport && c.frag.scissored && ZeroSourceKeepsDestination(c.blend);
    // The pixels the call may change: the view, or less.
    int x0 = 0, y0 = 0, x1 = vp[2], y1 = vp[3];
    if (byScissor)
    {
      const float* b = c.frag.scissorBox;
      x0 = static_cast<int>(std::max(0.f, std::floor(b[0])));
      y0 = static_cast<int>(std::max(0.f, std::floor(b[1])));
      x1 = static_cast<int>(std::min(static_cast<float>(vp[2]), std::ceil(b[2])));
      y1 = static_cast<int>(std::min(static_cast<float>(vp[3]), std::ceil(b[3])));
    }
    if (pixelClip)
    {
      x0 = std::max(x0, mClipX0);
      y0 = std::max(y0, mClipY0);
      x1 = std::min(x1, mClipX1);
      y1 = std::min(y1, mClipY1);
    }
    // Nothing of it shows: neither colour nor stencil changes.
    if (x1 <= x0 || y1 <= y0) continue;
    if (byScissor || pixelClip)
      scissorTo(x0, y0, x1, y1);
    else if (clipping)
    {
      glDisable(GL_SCISSOR_TEST);
      clipping = false;
    }
    mGl.BlendFuncSeparate(c.blend[0], c.blend[1], c.blend[2], c.blend[3]);
    SetUniforms(c.frag, viewW, viewH);
    if (!c.stencilled)
    {
      glDisable(GL_STENCIL_TEST);
      glDrawArrays(GL_TRIANGLES, c.stencilFirst, c.stencilCount);
      continue;
    }
    int r[4] = {};
    if (viewIsViewport && RectanglePixels(c, r))
    {
      // An upright rectangle: the stencil would hold exactly its pixels, so
      // the cover is clipped to them instead, and the fringe to the four
      // bands around them (its outer parts meet nowhere, so no pixel is
      // painted twice). The same triangles paint the same pixels as the
      // stencilled passes, without the two passes over the whole shape that
      // count and clear the stencil.
      glDisable(GL_STENCIL_TEST);
      const int ix0 = std::max(x0, r[0]), iy0 = std::max(y0, r[1]);
      const int ix1 = std::min(x1, r[2]), iy1 = std::min(y1, r[3]);
      if (ix1 > ix0 && iy1 > iy0)
      {
        scissorTo(ix0, iy0, ix1, iy1);
        glDrawArrays(GL_TRIANGLES, c.coverFirst, 6);
      }
      if (c.fringeCount > 0)
      {
        const int bands[4][4] = {
            {x0, y0, x1, std::min(y1, r[1])},                                 // above
            {x0, std::max(y0, r[3]), x1, y1},                                 // below
            {x0, std::max(y0, r[1]), std::min(x1, r[0]), std::min(y1, r[3])}, // left
            {std::max(x0, r[2]), std::max(y0, r[1]), x1, std::min(y1, r[3])}, // right
        };
        for (const auto& band : bands)
        {
          if (band[2] <= band[0] || band[3] <= band[1]) continue;
          scissorTo(band[0], band[1], band[2], band[3]);
          glDrawArrays(GL_TRIANGLES, c.fringeFirst, c.fringeCount);
        }
      }
      if (!byScissor && !pixelClip)
      {
        glDisable(GL_SCISSOR_TEST);
        clipping = false;
      }
      continue;
    }
    // 1. Count coverage into the stencil buffer, colour writes off.
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    switch (c.mode)
    {
    case StencilMode::kNonZero:
      glStencilFunc(GL_ALWAYS, 0, 0xff);
      mGl.StencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
      mGl.StencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
      break;
    case StencilMode::kEvenOdd:
      glStencilFunc(GL_ALWAYS, 0, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
      break;
    case StencilMode::kUnion:
      glStencilFunc(GL_ALWAYS, 1, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      break;
    }
    glDrawArrays(GL_TRIANGLES, c.stencilFirst, c.stencilCount);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // 2. Cover the inside once.
    glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDrawArrays(GL_TRIANGLES, c.coverFirst, 6);
    // 3. The fringe outside the shape; each pixel at most once.
    if (c.fringeCount > 0)
    {
      glStencilFunc(GL_EQUAL, 0, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glDrawArrays(GL_TRIANGLES, c.fringeFirst, c.fringeCount);
    }
    // 4. Clear the stencil under the bounding quad (which includes the fringe).
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    glDrawArrays(GL_TRIANGLES, c.coverFirst, 6);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
  }

  if (clipping) glDisable(GL_SCISSOR_TEST);
  mGl.DisableVertexAttribArray(0);
  mGl.DisableVertexAttribArray(1);
  mGl.DisableVertexAttribArray(2);
  mGl.BindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  mGl.UseProgram(0);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (mDebug)
  {
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
      std::fprintf(stderr, "nvg: OpenGL error 0x%04x after a frame\n", e);
  }
}

void GlRenderer::SetPixelClip(bool on, int x, int y, int w, int h)
{
  mPixelClip = on;
  mClipX0 = x;
  mClipY0 = y;
  mClipX1 = x + std::max(w, 0);
  mClipY1 = y + std::max(h, 0);
}

} // namespace kvg

using kvg::GlRenderer;

void nvglSetPixelClipGL2(NVGcontext* ctx, int x, int y, int w, int h)
{
  if (ctx) ctx->renderer->SetPixelClip(true, x, y, w, h);
}

void nvglResetPixelClipGL2(NVGcontext* ctx)
{
  if (ctx) ctx->renderer->SetPixelClip(false, 0, 0, 0, 0);
}

NVGcontext* nvgCreateGL2(int flags)
{
  if (!kvg::HasCurrentGlContext())
  {
    std::fprintf(stderr, "nvg: no OpenGL context is current\n");
    return nullptr;
  }
  kvg::GlFunctions gl{};
  const char* missing = nullptr;
  if (!kvg::LoadGlFunctions(gl, &missing))
  {
    std::fprintf(stderr, "nvg: the OpenGL context lacks %s\n", missing ? missing : "an entry point");
    return nullptr;
  }
  auto renderer = std::make_unique<GlRenderer>(gl);
  if (!renderer->Init((flags & NVG_DEBUG) != 0)) return nullptr;
  auto* ctx = new NVGcontext();
  ctx->renderer = std::move(renderer);
  ctx->antiAlias = (flags & NVG_ANTIALIAS) != 0;
  return ctx;
}

void nvgDeleteGL2(NVGcontext* ctx)
{
  delete ctx;
}

unsigned int nvglImageHandleGL2(NVGcontext* ctx, int image)
{
  return ctx ? ctx->renderer->TextureHandle(image) : 0;
}

NVGLUframebuffer* nvgluCreateFramebuffer(NVGcontext* ctx, int w, int h, int imageFlags)
{
  if (!ctx) return nullptr;
  if (w <= 0 || h <= 0 || w > ctx->renderer->MaxTextureSize() || h > ctx->renderer->MaxTextureSize())
  {
    std::fprintf(stderr, "nvg: no framebuffer of %d x %d pixels\n", w, h);
    return nullptr;
  }
  const kvg::GlFunctions& gl = ctx->renderer->Gl();
  const int image = nvgCreateImageRGBA(ctx, w, h, imageFlags, nullptr);
  if (!image) return nullptr;
  auto* fb = new NVGLUframebuffer{ctx, 0, 0, ctx->renderer->TextureHandle(image), image};
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLint previousRb = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRb);
  gl.GenFramebuffers(1, &fb->fbo);
  gl.GenRenderbuffers(1, &fb->rbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  gl.BindRenderbuffer(GL_RENDERBUFFER, fb->rbo);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb->texture, 0);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fb->rbo);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb->rbo);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRb));
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE)
  {
    std::fprintf(stderr, "nvg: framebuffer of %d x %d pixels incomplete (0x%04x)\n", w, h, status);
    nvgluDeleteFramebuffer(fb);
    return nullptr;
  }
  return fb;
}

void nvgluBindFramebuffer(NVGLUframebuffer* fb)
{
  // Without a framebuffer there is no context to take the entry point from:
  // look it up directly.
  if (fb)
  {
    fb->ctx->renderer->Gl().BindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
    return;
  }
  kvg::GlFunctions gl{};
  gl.BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(kvg::GetGlProcAddress("glBindFramebuffer"));
  if (!gl.BindFramebuffer)
    gl.BindFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(kvg::GetGlProcAddress("glBindFramebufferEXT"));
  if (gl.BindFramebuffer && kvg::HasCurrentGlContext()) gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

int nvgluCanBlit(NVGcontext* ctx)
{
  return ctx && ctx->renderer->Gl().BlitFramebuffer ? 1 : 0;
}

int nvgluBlitFramebuffer(NVGLUframebuffer* fb, int x, int y, int w, int h)
{
  if (!fb || !nvgluCanBlit(fb->ctx)) return 0;
  int fw = 0, fh = 0;
  if (!fb->ctx->renderer->TextureSize(fb->image, &fw, &fh)) return 0;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, fw), y1 = std::min(y + h, fh);
  if (x1 <= x0 || y1 <= y0) return 0;
  const kvg::GlFunctions& gl = fb->ctx->renderer->Gl();
  GLint previousRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  // The scissor test limits a blit too: off for the copy, as it was after.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fb->fbo);
  // OpenGL counts rows from the bottom; the target has fb's height.
  gl.BlitFramebuffer(x0, fh - y1, x1, fh - y0, x0, fh - y1, x1, fh - y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return 1;
}

void nvgluDeleteFramebuffer(NVGLUframebuffer* fb)
{
  if (!fb) return;
  const kvg::GlFunctions& gl = fb->ctx->renderer->Gl();
  if (fb->fbo) gl.DeleteFramebuffers(1, &fb->fbo);
  if (fb->rbo) gl.DeleteRenderbuffers(1, &fb->rbo);
  if (fb->image > 0) nvgDeleteImage(fb->ctx, fb->image);
  delete fb;
}
