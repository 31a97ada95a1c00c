// Base class of an AAX plug-in instance. Joins the framework's host-neutral
// services (IPlugAPIBase), the processing frame (IPlugProcessor) and the
// effect-parameters object the host talks to (AAX_CIPlugParameters), and
// translates between them: host calls become framework calls, framework
// notifications become host calls.
//
// Threads:
// - RenderBlock runs on the host's real-time thread. It reads the bypass
//   value, the atomic parameter values and the single-producer queues and
//   takes no lock; it allocates only when the block size grows (SetBlockSize
//   and OnReset) and when SendMidiMessage outgrows its queue.
// - EffectInit, UpdateParameterNormalizedValue, the chunk operations and
//   NotificationReceived run on host non-real-time threads.
// - The gesture operations (BeginHostGesture, SendValueToHost,
//   EndHostGesture) and ResizeEditorView run on the editor's thread.
// - SetLatency runs on the initialisation thread (from OnReset) or at the
//   end of a block on the real-time thread.
// - SetChunk refreshes an open editor (ParamsReset, StateRestored), whose
//   controls assert the user-interface thread: with the editor open the
//   host must call it there.
#pragma once

#include "AAX_CParameter.h"
#include "IPlugAAX_Parameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug
{

// What the host's factory hands a new instance; nothing so far.
struct InstanceInfo
{
};

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  static constexpr int kInitialMidiOutCapacity = 512;
  static constexpr uint32_t kNotificationOffline = AAX_FourCharCode("AXof");
  static constexpr uint32_t kNotificationOnline = AAX_FourCharCode("AXox");
  static constexpr uint32_t kNotificationTrackName = AAX_FourCharCode("AXtn");
  // Ticks of the host's transport per quarter note.
  static constexpr double kTicksPerQuarter = 960000.0;

  // [init] From the host's factory callback, on the host's [ui] thread: it
  // starts the framework timer (on Windows the timer ticks on the
  // constructing thread).
  IPlugAAX(const InstanceInfo& info, const PluginConfig& config);
  // [ui, host] Stops the timer first (waits for a running tick).
  ~IPlugAAX() override;

  // [host] The live instance of this module behind an effect-parameters
  // object the host hands back, or nullptr for any object this module did not
  // make (or has destroyed). Compares addresses only: a foreign object is
  // never read.
  static IPlugAAX* FromHostObject(const AAX_IACFEffectParameters* object);

  // --- The host's side (AAX_CIPlugParameters / AAX_CEffectParameters)
  // [init] The host's Initialize: registers the parameters, reads the sample
  // rate and runs OnReset; no block runs yet.
  AAX_Result EffectInit() override;
  // [audio] One render call: the bypass, MIDI in, channels, the block (or
  // the pass-through), MIDI out. Allocates only when the block grows or
  // SendMidiMessage outgrows its buffer.
  void RenderBlock(AAX_SIPlugRenderInfo* renderInfo, const ParamValuePair* const values[],
                   int32_t count) override;
  // [host] Sets the value, queues it for the editor and runs OnParamChange.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                            AAX_EUpdateSource source) override;
  // [host]
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  // [host] Saves the state to measure it (allocates).
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  // [host] Allocates.
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  // [host] Loads the state, tells the host every value, then StateRestored.
  // With an editor open that refreshes it, whose controls assert [ui]: the
  // host must then call this on the [ui] thread.
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  // [host]
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
  // [host] Offline/online and the track name; then the base's handling.
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

  // --- The framework's side
  // [ui] The editor's gestures become the host's touch, value and release.
  void BeginHostGesture(int paramIdx) override;
  void EndHostGesture(int paramIdx) override;
  void SendValueToHost(int paramIdx, double normalizedValue) override;
  // Copies the name the [host] notification stored (not locked).
  void GetTrackName(char* buf, int bufSize) override;
  // [ui] Asks the host's view container for the size.
  bool ResizeEditorView(int width, int height) override;
  // [init, audio] Tells the host, then resizes the pass-through delay.
  void SetLatency(int samples) override;
  // [audio] Queued, sorted by offset, for the end of the render call.
  bool SendMidiMessage(const MidiMessage& msg) override;

  // [any] AAX identifier of framework parameter paramIdx ("" outside the
  // list); fixed once EffectInit ran.
  const char* ParamIdentifier(int paramIdx) const;
  // [any] The master bypass (null before EffectInit).
  const AAX_CParameter<bool>* BypassParameter() const { return mBypassParameter; }

private:
  void RegisterFrameworkParameter(int paramIdx);
  void BuildTransportInfo();
  void PostMidiOutput(AAX_SIPlugRenderInfo* renderInfo);

  AAX_CParameter<bool>* mBypassParameter = nullptr; // owned by the parameter manager
  AAX_ITransport* mTransport = nullptr;             // render thread only, valid during the call
  std::vector<std::unique_ptr<std::string>> mParamIDs;
  // Outgoing MIDI, sorted by offset: entries [mMidiOutFront, mMidiOutBack).
  std::vector<MidiMessage> mMidiOut;
  size_t mMidiOutFront = 0;
  size_t mMidiOutBack = 0;
  SysExRecord mSysExBuffer;
  int mMainInputBusWidth = 0;
  std::string mTrackName;
};

} // namespace iplug
