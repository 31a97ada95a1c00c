// The host's leak check under the address sanitizer (built only into a
// sanitizer build of the Linux host). The editor's OpenGL context comes from
// the system's library and its software driver, which the module loads and
// which go again when the module is unloaded and the editor's display
// connection closes. The driver keeps some allocations until the process
// ends; once it is unloaded the leak check finds them unreachable and cannot
// name their module, so no suppression can tell them from ours. Keeping both
// loaded until the end leaves them reachable from the driver's own data, and
// names them where they are not (suppressed by module name, as the tests
// that make OpenGL contexts do). Everything else is still checked.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
  return "leak:swrast_dri.so\n";
}

namespace
{
// [init] Before main: a library that is missing (another driver, no OpenGL
// at all) is simply not kept.
struct KeepOpenGLLoaded
{
  KeepOpenGLLoaded()
  {
    for (const char* name : {"libGL.so.1", AAXHOST_SOFTWARE_GL_DRIVER})
      dlopen(name, RTLD_LAZY | RTLD_NODELETE);
  }
} sKeepOpenGLLoaded;
} // namespace
