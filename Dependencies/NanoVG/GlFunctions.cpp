/*
 * Fills a GlFunctions table by looking up each entry point through GetGlProcAddress, treating a
 * few small sentinel addresses as absent. A missing required function makes the load fail and
 * records the first name not found. Framebuffer functions fall back to their EXT names. The blit
 * function is optional and is picked from the context's version and extension strings, so a
 * context must be current when glGetString runs.
 */
#include "GlFunctions.h"

#include <cstring>

#include <cstdint>

namespace kvg
{
namespace
{
// Some drivers answer small integers instead of null for unknown names.
void* Lookup(const char* name)
{
  void* p = GetGlProcAddress(name);
  const auto v = reinterpret_cast<std::intptr_t>(p);
  // Addresses from -1 through 3, such as 1 or all bits set, count as absent.
  if (v >= -1 && v <= 3) return nullptr;
  return p;
}

template <typename T> bool Get(T& fn, const char* name, const char** missing)
{
  fn = reinterpret_cast<T>(Lookup(name));
  // Only the first failing name is kept, because later failures find *missing already set; a null
  // missing skips reporting.
  if (!fn && missing && !*missing) *missing = name;
  return fn != nullptr;
}

// Core name, else the extension's.
template <typename T> bool GetEither(T& fn, const char* core, const char* ext, const char** missing)
{
  fn = reinterpret_cast<T>(Lookup(core));
  if (!fn) fn = reinterpret_cast<T>(Lookup(ext));
  // When neither name is found, the core name is the one reported.
  if (!fn && missing && !*missing) *missing = core;
  return fn != nullptr;
}
} // namespace

bool LoadGlFunctions(GlFunctions& gl, const char** missing)
{
  // This is cleared first so that a name left from an earlier call does not block recording this
  // call's first failure.
  if (missing) *missing = nullptr;
  // The &= form keeps evaluating after a failure, so every field is assigned, null where its
  // lookup failed. The reported name is the first failure in this order.
  bool ok = true;
  ok &= Get(gl.ActiveTexture, "glActiveTexture", missing);
  ok &= Get(gl.BlendFuncSeparate, "glBlendFuncSeparate", missing);
  ok &= Get(gl.StencilOpSeparate, "glStencilOpSeparate", missing);
  ok &= Get(gl.CreateShader, "glCreateShader", missing);
  ok &= Get(gl.ShaderSource, "glShaderSource", missing);
  ok &= Get(gl.CompileShader, "glCompileShader", missing);
  ok &= Get(gl.GetShaderiv, "glGetShaderiv", missing);
  ok &= Get(gl.GetShaderInfoLog, "glGetShaderInfoLog", missing);
  ok &= Get(gl.DeleteShader, "glDeleteShader", missing);
  ok &= Get(gl.CreateProgram, "glCreateProgram", missing);
  ok &= Get(gl.AttachShader, "glAttachShader", missing);
  ok &= Get(gl.BindAttribLocation, "glBindAttribLocation", missing);
  ok &= Get(gl.LinkProgram, "glLinkProgram", missing);
  ok &= Get(gl.GetProgramiv, "glGetProgramiv", missing);
  ok &= Get(gl.GetProgramInfoLog, "glGetProgramInfoLog", missing);
  ok &= Get(gl.DeleteProgram, "glDeleteProgram", missing);
  ok &= Get(gl.UseProgram, "glUseProgram", missing);
  ok &= Get(gl.GetUniformLocation, "glGetUniformLocation", missing);
  ok &= Get(gl.Uniform1i, "glUniform1i", missing);
  ok &= Get(gl.Uniform1f, "glUniform1f", missing);
  ok &= Get(gl.Uniform2fv, "glUniform2fv", missing);
  ok &= Get(gl.Uniform4fv, "glUniform4fv", missing);
  ok &= Get(gl.UniformMatrix3fv, "glUniformMatrix3fv", missing);
  ok &= Get(gl.GenBuffers, "glGenBuffers", missing);
  ok &= Get(gl.BindBuffer, "glBindBuffer", missing);
  ok &= Get(gl.BufferData, "glBufferData", missing);
  ok &= Get(gl.DeleteBuffers, "glDeleteBuffers", missing);
  ok &= Get(gl.EnableVertexAttribArray, "glEnableVertexAttribArray", missing);
  ok &= Get(gl.DisableVertexAttribArray, "glDisableVertexAttribArray", missing);
  ok &= Get(gl.VertexAttribPointer, "glVertexAttribPointer", missing);
  // Each framebuffer-object entry point uses its EXT name only when the core name is not found.
  ok &= GetEither(gl.GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT", missing);
  ok &= GetEither(gl.BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT", missing);
  ok &= GetEither(gl.FramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT", missing);
  ok &= GetEither(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT",
                  missing);
  ok &= GetEither(gl.CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT",
                  missing);
  ok &= GetEither(gl.DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT", missing);
  ok &= GetEither(gl.GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT", missing);
  ok &= GetEither(gl.BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT", missing);
  ok &= GetEither(gl.RenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT", missing);
  ok &= GetEither(gl.DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT", missing);
  // A lookup may answer for names the context does not implement: the
  // version or the extension string decides.
  gl.BlitFramebuffer = nullptr;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The string must begin with a single-digit major and a dot: "3.3" or "4.6" pass and "2.1"
  // fails. A two-digit major such as "10.0" also fails, because its second character is not a dot.
  const bool three = version && version[0] >= '3' && version[0] <= '9' && version[1] == '.';
  // Because Get's result is ignored and missing is null here, the optional blit never changes ok
  // or the reported name.
  if (three || (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object")))
    Get(gl.BlitFramebuffer, "glBlitFramebuffer", nullptr);
  else if (extensions && std::strstr(extensions, "GL_EXT_framebuffer_blit"))
    Get(gl.BlitFramebuffer, "glBlitFramebufferEXT", nullptr);
  // ok reflects only the required entry points; BlitFramebuffer may still be null.
  return ok;
}

} // namespace kvg
