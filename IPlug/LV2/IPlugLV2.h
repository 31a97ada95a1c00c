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
// - An instance made by CreateEditorSide is the host's separate user
//   interface: it never processes; everything it does (AttachUIHost,
//   PortEventFromHost, the editor's gestures, resizing) runs on the host's
//   [ui] thread, the one its idle callback pumps the framework timers on.
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugLV2_Description.h"
#include "IPlugProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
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

// What a host's user-interface instantiate hands the editor side: where the
// editor's edits go (the write function, as plain port values), the
// gesture's begin and end (ui:touch) and the host's resize feature.
struct LV2UIHost
{
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;
  const LV2UI_Resize* resize = nullptr;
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
  // [ui] The editor side of a host's user interface: the effect made, never
  // reset or run (its control ports are the plug-in's, whatever its channel
  // count). Null, logged, when it cannot be made.
  static IPlugLV2* CreateEditorSide(const LV2PlugInDescription& description, const LV2_Log_Log* log,
                                    LV2_URID_Map* map);
  // [ui] Where the editor's gestures and size requests go from now on.
  void AttachUIHost(const LV2UIHost& host) { mUIHost = host; }
  // [ui] A port's value as the host reports it to the editor side (format 0,
  // one float): a control's value, or a meter's. Anything else is ignored.
  void PortEventFromHost(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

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
  // [ui] The editor's gestures on the editor side: ui:touch begin and end,
  // and the plain value through the host's write function.
  void BeginHostGesture(int paramIdx) override;
  void EndHostGesture(int paramIdx) override;
  void SendValueToHost(int paramIdx, double normalizedValue) override;
  // [ui] Asks the host's ui:resize for the size (when it offered it).
  bool ResizeEditorView(int width, int height) override;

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
  LV2UIHost mUIHost;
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
