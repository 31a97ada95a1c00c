// The binding the effect's sources build on, in the AAX module. Every binding
// folder has a header of this name; the build puts exactly one of them on an
// effect's include path, so the same effect sources make one module per
// binding.
#pragma once

#include "AAX_Exports.h"
#include "IPlugAAX.h"

namespace iplug
{

using Plugin = IPlugAAX;

// [any] The module's handle: where the editor's pictures, font and window
// class live (null until the module is loaded on Windows).
inline void* PluginModuleHandle()
{
  return AAX::ModuleHandle();
}

} // namespace iplug
