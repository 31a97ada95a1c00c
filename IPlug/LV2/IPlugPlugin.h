// The binding the effect's sources build on, in the LV2 module (see the AAX
// folder's header of the same name: the build chooses one per module).
#pragma once

#include "IPlugLV2.h"

namespace iplug
{

using Plugin = IPlugLV2;

// [any] No module handle is needed here: the editor's pictures and font are
// a table linked into the module itself.
inline void* PluginModuleHandle()
{
  return nullptr;
}

} // namespace iplug
