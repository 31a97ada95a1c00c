// The audio-side base of every plug-in: accepted channel layouts, channel
// slots with private double buffers, block processing entry points, latency,
// sample rate and transport.
//
// Threads: the binding calls the per-block operations (SetChannelsConnected,
// AttachHostBuffers, RunBlock, PassThrough) on the host's audio thread; it
// sets the sample rate, block size and calls OnReset from initialisation on a
// non-real-time thread while no block runs. The frame takes no locks and,
// outside SetBlockSize and SetLatency, allocates nothing.
#pragma once

#include "IPlugMidi.h"
#include "IPlugPluginConfig.h"
#include "IPlugStructs.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug
{

class IPlugProcessor
{
public:
  explicit IPlugProcessor(const PluginConfig& config);
  virtual ~IPlugProcessor();

  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Hooks a plug-in overrides.
  // [audio] One block of nFrames on the private double buffers (RunBlock).
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // [audio] Each incoming MIDI message of the block, and each the editor
  // queued, before ProcessBlock. The default sends it on.
  virtual void ProcessMidiMessage(const MidiMessage& msg);
  virtual void ProcessSysExMessage(const SysExRecord& msg);
  // [init, audio] After the sample rate or block size changed: from the
  // binding's initialisation, and on the audio thread before a block longer
  // than any before (SetBlockSize has just allocated). May allocate.
  virtual void OnReset() {}
  virtual void OnActivate(bool active);
  // [audio] Queues an outgoing message for the end of the block.
  virtual bool SendMidiMessage(const MidiMessage& msg) = 0;
  // [audio] SendMidiMessage for each.
  virtual bool SendMidiMessages(const MidiMessage* msgs, int n);
  // [audio] No system-exclusive output by default (false).
  virtual bool SendSysExMessage(const SysExRecord& msg);
  virtual void BusName(int direction, int busIdx, int nBuses, std::string& name) const;
  // [init, audio] Resizes the latency delay, if one exists: allocates
  // beyond what ReserveLatency reserved.
  virtual void SetLatency(int samples);
  // [init] Whether the effect runs at this host rate; a binding refuses an
  // instance at any other. The default takes every finite positive rate.
  virtual bool SupportsSampleRate(double sampleRate) const;
  // [any] The effect's level meters a host may show beside its controls
  // (gain reduction and the like, in dB): how many, and each one's current
  // value (0 outside the list). Read after a block; the effect writes them
  // on the audio thread, so they are atomics or plain words.
  virtual int NLevelMeters() const { return 0; }
  virtual float LevelMeterValue(int idx) const
  {
    (void)idx;
    return 0.f;
  }
  // [ui] In an editor that runs apart from the processing (a host's
  // separate user interface), a level meter's value (as LevelMeterValue
  // gives it) reported by the host: the effect shows it as if its own
  // processing had measured it. The default ignores it.
  virtual void LevelMeterFromHost(int idx, float value)
  {
    (void)idx;
    (void)value;
  }

  // --- Queries. Plain fields: written by the binding as noted below, read
  // on the thread that runs the blocks.
  int GetLatency() const { return mLatency; }
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  bool GetRenderingOffline() const { return mRenderingOffline; }
  int GetPlugType() const { return mPlugType; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  bool DoesMPE() const { return mDoesMPE; }
  bool IsInstrument() const { return mPlugType == kPlugTypeInstrument; }
  bool IsMidiEffect() const { return mPlugType == kPlugTypeMIDIEffect; }
  const TransportInfo& GetTransportInfo() const { return mTransportInfo; }
  double GetTempo() const { return mTransportInfo.mTempo; }
  // sample rate * 60 / tempo, or 0 when the tempo is not positive
  double GetSamplesPerBeat() const;

  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOLayout* GetIOConfig(int idx) const;
  int MaxNChannels(int direction) const { return static_cast<int>(mChannelData[direction].size()); }
  int MaxNBuses(int direction, int* pLayoutIdx = nullptr) const;
  int MaxNChannelsForBus(int direction, int busIdx) const;
  int NChannelsConnected(int direction) const;
  bool IsChannelConnected(int direction, int chIdx) const;
  const ChannelSlot* GetChannelSlot(int direction, int chIdx) const;
  bool LegalIO(int nIn, int nOut) const;
  // Index of the first layout with exactly these bus channel counts, or -1.
  int FindIOLayout(const std::vector<int>& inBusChans, const std::vector<int>& outBusChans) const;
  bool HasMultipleOutputBuses() const { return MaxNBuses(kOutput) > 1; }
  // "aumu", "aumi", "aufx" or "aumf" as a four-character code.
  int32_t ComponentTypeCode() const;

  // --- Calls the binding makes
  // [init]
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  // [host] From the host's offline/online notification; a plain field the
  // audio thread reads.
  void SetRenderingOffline(bool offline) { mRenderingOffline = offline; }
  // [audio] At block start.
  void SetTransportInfo(const TransportInfo& info) { mTransportInfo = info; }
  // [init, audio] Allocates when nFrames is above the current size: on the
  // audio thread only for a block longer than any before.
  void SetBlockSize(int nFrames);
  // [init, audio] Per block, before AttachHostBuffers.
  void SetChannelsConnected(int direction, int idx, int n, bool connected);
  // [audio] The host's buffers for this block only.
  void AttachHostBuffers(int direction, int idx, int n, float** buffers, int nFrames);
  // [audio] Copies in, runs ProcessBlock, copies out.
  void RunBlock(int nFrames);
  // [audio] The bypassed block, delayed by the latency.
  void PassThrough(int nFrames);
  void ClearScratch();
  void LimitToStereo();
  void SetChannelLabel(int direction, int idx, const char* format, bool zeroBased = false);
  // [init] Creates (or replaces) the delay PassThrough uses while the
  // latency is non-zero.
  void CreateLatencyDelay(int nInChans, int nOutChans);
  const LatencyDelay* GetLatencyDelay() const { return mLatencyDelay.get(); }
  // [init] Reserves latency delay storage for latencies up to maxSamples, so
  // that a later SetLatency within it (for example on the audio thread) does
  // not allocate. Initialisation or reset (OnReset) only; allocates.
  void ReserveLatency(int maxSamples);

  // [init] Parses a channel I/O text ("1-1 2-2") into layouts and the four
  // totals. Returns the number of layouts.
  static int ParseChannelIOStr(const char* str, std::vector<std::unique_ptr<IOLayout>>& layouts,
                               int& totalNInChans, int& totalNOutChans, int& totalNInBuses,
                               int& totalNOutBuses);

private:
  // Frames clamped to what the private buffers hold, so a caller that skipped
  // SetBlockSize can never make the frame read or write past them.
  int ClampFrames(int nFrames) const;
  void WriteOutputsToHost(int nFrames);
  // [audio] Writes the block's inputs into the latency delay's ring.
  void FeedLatencyDelay(int nFrames);

  int mPlugType;
  bool mDoesMIDIIn;
  bool mDoesMIDIOut;
  bool mDoesMPE;
  int mLatency;
  double mSampleRate = 48000.0;
  int mBlockSize = 0;
  bool mRenderingOffline = false;
  std::vector<std::unique_ptr<IOLayout>> mIOConfigs;
  std::vector<double*> mChannelPointers[2];
  std::vector<std::unique_ptr<ChannelSlot>> mChannelData[2];
  std::unique_ptr<LatencyDelay> mLatencyDelay;
  TransportInfo mTransportInfo;
};

} // namespace iplug
