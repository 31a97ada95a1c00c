// The LV2 module's one export, lv2_descriptor, and the descriptor callbacks
// that hand each host call to its instance. Built into the module itself (not
// the binding's library), like the AAX entry points.
#include "IPlugLV2.h"

#include <lv2/state/state.h>

#include <cstring>
#include <vector>

namespace
{
using iplug::IPlugLV2;

// Upper bound on the plug-ins one module exports; variants past the eighth in the description are
// left out of the table, so lv2_descriptor offers at most eight.
constexpr int kMaxVariants = 8;

// The handle a host passes back is the IPlugLV2 pointer that Instantiate returned, so a plain cast
// recovers the instance.
IPlugLV2* Instance(LV2_Handle handle)
{
  return static_cast<IPlugLV2*>(handle);
}

// A fixed array keeps each descriptor at one address for the module's life, which VariantOf relies
// on to tell variants apart.
struct Table
{
  LV2_Descriptor descriptors[kMaxVariants];
  int count = 0;
};
const Table& Descriptors();

// Recovers the variant index by comparing the host's descriptor pointer with the table's entries;
// gives -1 for a pointer that is none of them.
int VariantOf(const LV2_Descriptor* descriptor)
{
  const Table& t = Descriptors();
  for (int i = 0; i < t.count; ++i)
    if (descriptor == &t.descriptors[i]) return i;
  return -1;
}

// [init]
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
  // The variant index picks the plug-in's entry in the description's variants; a nullptr from
  // Create becomes the host's failed instance, which the callbacks below check for.
  return IPlugLV2::Create(iplug::GetLV2PlugInDescription(), VariantOf(descriptor), sampleRate, features);
}

// [audio]
void ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
  // Every per-instance callback tests the handle first, so a host that still calls one after a
  // failed Instantiate reaches no object.
  if (handle) Instance(handle)->ConnectPort(port, data);
}

// [init]
void Activate(LV2_Handle handle)
{
  if (handle) Instance(handle)->Activate();
}

// [audio]
void Run(LV2_Handle handle, uint32_t nFrames)
{
  if (handle) Instance(handle)->Run(nFrames);
}

// [init]
void Deactivate(LV2_Handle handle)
{
  if (handle) Instance(handle)->Deactivate();
}

// [init]
void Cleanup(LV2_Handle handle)
{
  // Deleting a null pointer does nothing, so Cleanup needs no handle test.
  delete Instance(handle);
}

// [host]
LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*)
{
  // Without an instance there is no state to give, so the host is told the save failed.
  if (!handle) return LV2_STATE_ERR_UNKNOWN;
  return Instance(handle)->SaveChunk(store, state);
}

// [host]
LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const*)
{
  if (!handle) return LV2_STATE_ERR_UNKNOWN;
  return Instance(handle)->RestoreChunk(retrieve, state);
}

// Save and Restore as the state interface; ExtensionData hands out its address, so it lives as
// long as the module.
const LV2_State_Interface kStateInterface = {&Save, &Restore};

// [any]
const void* ExtensionData(const char* uri)
{
  if (uri && !std::strcmp(uri, LV2_STATE__interface)) return &kStateInterface;
  return nullptr;
}

// The function-local static is built once, on the first call, so the description is read a single
// time and the descriptor addresses stay fixed for every later lookup.
const Table& Descriptors()
{
  static const Table table = []
  {
    Table t{};
    const iplug::LV2PlugInDescription& d = iplug::GetLV2PlugInDescription();
    for (int i = 0; i < d.nVariants && i < kMaxVariants; ++i)
    {
      // Every variant shares the same callbacks and differs only in its URI; Instantiate tells
      // them apart by the descriptor's address.
      t.descriptors[i] = LV2_Descriptor{d.variants[i].uri, &Instantiate, &ConnectPort,  &Activate, &Run,
                                        &Deactivate,       &Cleanup,     &ExtensionData};
      ++t.count;
    }
    return t;
  }();
  return table;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  const Table& t = Descriptors();
  // With two variants, index 0 and 1 return entries and index 2 returns nullptr, which ends the
  // host's enumeration.
  return index < static_cast<uint32_t>(t.count) ? &t.descriptors[index] : nullptr;
}
