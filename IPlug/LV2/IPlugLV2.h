// Base class of an LV2 plug-in instance. Joins the framework's host-neutral
// services (IPlugAPIBase) and the processing frame (IPlugProcessor) and
// translates the host's LV2 calls into framework calls: control ports become
// parameter values, the host's bypass port the frame's latency-compensated
// pass-through, the state interface the framework's own state chunk.
//
// Threads:
// - Create, Activate, Deactivate and the destructor run on the host's
//   instantiation thread while no block runs ([init]).
// - ConnectPort and Run run on the host's real-time thread ([audio]). Run
//   reads the control ports, applies changed values (OnParamChange), runs the
//   block in pieces no longer than the block size reserved at creation, and
//   writes the latency and meter ports. It never allocates, locks or logs:
//   refusals there (an unconnected audio port) are silent output.
// - SaveChunk and RestoreChunk run on a host non-real-time thread, never
//   while Run runs (the host's promise for the state interface).
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugLV2_Description.h"
#include "IPlugProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace iplug
{

// What the module's instantiate hands a new instance: the channel count of
// the plug-in the host chose.
struct InstanceInfo
{
  int nChannels = 2;
};

class IPlugLV2 : public IPlugAPIBase, public IPlugProcessor
{
public:
  // Block size reserved when the host does not state its longest block.
  static constexpr int kDefaultMaxBlock = 4096;
  // Longest block reserved whatever the host states; longer runs are cut.
  static constexpr int kLargestMaxBlock = 65536;

  // [init]
  IPlugLV2(const InstanceInfo& info, const PluginConfig& config);
  // [init] Stops the timer first (waits for a running tick).
  ~IPlugLV2() override;

  // --- The host's side
  // [init] The host's instantiate: checks the features and the rate, makes
  // the effect and resets it. Null (with the reason through the host's log,
  // or on standard error when it offers none) for a null feature list, a
  // rate the effect refuses, an unknown variant or a failed construction.
  // Without a URID map the instance runs but refuses every state call.
  static IPlugLV2* Create(const LV2PlugInDescription& description, int variant, double sampleRate,
                          const LV2_Feature* const* features);
  // [audio] Ports outside the layout are ignored.
  void ConnectPort(uint32_t port, void* data);
  // [init] A second activate without a deactivate between is refused (logged).
  void Activate();
  void Deactivate();
  // [audio] One run call of nFrames (0 does nothing but the reports).
  void Run(uint32_t nFrames);
  // [host] The framework's state chunk (SaveState) under the bundle's key, as
  // an atom:Chunk. Refused (logged) when the host offered no URID map.
  LV2_State_Status SaveChunk(LV2_State_Store_Function store, LV2_State_Handle handle);
  // [host] Loads a chunk of that key, type and exactly the length SaveState
  // writes; anything else is refused with a log line and changes nothing. A
  // state without the key (port values only) restores nothing, successfully.
  LV2_State_Status RestoreChunk(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // [any]
  const LV2PortLayout& Layout() const { return mLayout; }
  bool IsActive() const { return mActive; }

  // --- The framework's side
  // [audio] No MIDI output here: dropped.
  bool SendMidiMessage(const MidiMessage& msg) override;

  // [host, init] One line through the host's log (or standard error).
  void Log(bool error, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

private:
  // [audio] Applies every connected control port whose value changed.
  void ReadControls();
  // [audio] One piece of at most the block size.
  void RunPiece(int offset, int nFrames, bool bypassed);

  LV2PortLayout mLayout{};
  int mNChannels = 2;
  bool mActive = false;
  const LV2_Log_Log* mLog = nullptr;
  LV2_URID mURIDError = 0;
  LV2_URID mURIDWarning = 0;
  LV2_URID mURIDStateKey = 0;
  LV2_URID mURIDChunk = 0;

  // Ports as the host connected them (null: not connected).
  std::vector<const float*> mParamPorts;
  std::vector<float> mLastPortValue; // NaN until the first value is seen
  std::vector<float*> mMeterPorts;
  const float* mEnabledPort = nullptr;
  float* mLatencyPort = nullptr;
  const float* mAudioIn[2] = {nullptr, nullptr};
  float* mAudioOut[2] = {nullptr, nullptr};
};

} // namespace iplug
