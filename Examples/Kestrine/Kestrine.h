// The Kestrine effect: a saturator with pre-/de-emphasis shelves around a 4x
// oversampled soft clipper, and an exciter mode that adds high-passed
// distortion to the dry signal.
//
// Threads:
// - ProcessBlock runs on the host's audio thread; it never allocates, locks or
//   does I/O.
// - OnParamChange runs on whichever thread changed the parameter (host or
//   editor). It writes the mirrors (relaxed atomics) and publishes redesigned
//   exciter high-pass coefficients through a mailbox the audio thread takes at
//   block start.
// - OnReset / OnActivate run while no block runs (initialisation) or on the
//   audio thread when the binding grows the block size; they allocate.
#pragma once

#include "IPlugPlugin.h"

#include "KestrineBlockPath.h"
#include "KestrineChain.h"
#include "KestrineDelayLine.h"
#include "KestrineFilters.h"
#include "KestrineMailbox.h"
#include "KestrineSaturator.h"
#include "KestrineVector.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kNumPresets = 15;

enum EParams
{
  kBypass = 0,
  kDrive,
  kLowTrim,
  kHighTrim,
  kIOTrim,
  kLowEQ,
  kHighEQ,
  kMode,
  kHPF,
  kMix,
  kSolo,
  kNumParams
};

enum EModes
{
  kModeSaturator = 0,
  kModeExciter = 1
};

// The implementations of ProcessBlock. They give the same samples to the last
// bit; the plain one is the per-sample reference, the others run the FIR
// stages block by block on vectors (KestrineVector.h).
enum EProcessingPath
{
  kPathPlain = 0,
  kPathSSE2,
  kPathAVX2,
  kPathAVX512
};

class Kestrine : public iplug::Plugin
{
public:
  explicit Kestrine(const iplug::InstanceInfo& info);
  ~Kestrine() override;

  static iplug::PluginConfig MakeConfig();

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void OnReset() override;
  void OnActivate(bool active) override;
  void OnParamChange(int paramIdx) override;

  // --- The editor (KestrineEditor.cpp; user-interface thread)
  // The platform's graphics context for the editor: 580 x 250 at 60 frames
  // per second and scale 1, with the module's instance handle.
  iplug::igraphics::IGraphics* MakeEditorGraphics();
  // Fills a new context: background, font, corner handle, the thirteen
  // controls, scale limits and hover.
  void LayoutEditor(iplug::igraphics::IGraphics* g);
  // Dims the exciter's controls (Mix, HPF, Solo) in saturator mode.
  void OnParamChangeUI(int paramIdx, int source) override;
  // Moves new meter levels into the two meter controls.
  void OnIdle() override;
  bool EditorBuilt() const { return mEditorBuilt; }

  // [init] 22050 to 384000 Hz: below that the Nyquist frequency falls under
  // the exciter's highest high-pass corner (5 kHz) with no margin.
  bool SupportsSampleRate(double sampleRate) const override;
  // [any] The two gain-reduction meters in dB (0 = none; the right one is 0
  // in mono), from GetMeter's ratio.
  int NLevelMeters() const override { return 2; }
  float LevelMeterValue(int idx) const override;
  // [ui] A meter's dB as the processing side reported it, shown by the
  // editor's next idle update.
  void LevelMeterFromHost(int idx, float value) override;

  // Gain-reduction meters (1 = no reduction; the right one is 0 in mono).
  // Written per sample by the audio thread, read by the editor's idle update.
  float GetMeter(int channel) const { return mMeter[channel & 1].load(std::memory_order_relaxed); }
  // True once per block processed since the last call (idle update thread).
  bool TakeMeterDirty() { return mMeterDirty.exchange(false, std::memory_order_relaxed); }

  // Latency in samples of the 4x arrangement alone, and of the whole effect in
  // the current mode (adds the exciter output filter's half length).
  int OversamplerLatency() const;
  int FullLatency() const;

  // Chooses the implementation ProcessBlock runs (for tests and benchmarks;
  // the default is the fastest this CPU runs). Any thread; takes effect at the
  // next block. Returns false and changes nothing for a path this CPU cannot
  // run.
  bool SetProcessingPath(EProcessingPath path);
  EProcessingPath GetProcessingPath() const
  {
    return static_cast<EProcessingPath>(mPath.load(std::memory_order_relaxed));
  }
  static bool IsProcessingPathAvailable(EProcessingPath path);

private:
  // Installs MakeEditorGraphics and LayoutEditor with the editor delegate.
  void InstallEditor();

  float SampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  void DesignShelves();
  void DesignHighPassNow();
  void SizeForSampleRate(); // reset and activation steps shared by both
  void ReserveLongestLatency();
  // Sets the bypass delay to the current mode's latency and reports it.
  void ApplyLatency();
  // Reset and activation steps shared by both: delays, meters, shelves, high-pass.
  void ResetDelaysMetersAndFilters();
  // Sizes the vector path's scratch for the current filter lengths (allocates;
  // construction and reset only).
  void SizeVectorScratch();

  // The chain's objects, mirrors and state for one block (audio thread).
  Chain MakeChain();

  // --- Parameter mirrors (written by OnParamChange, read by the audio thread)
  std::atomic<uint8_t> mBypass{0};
  std::atomic<uint8_t> mMode{kModeSaturator};
  std::atomic<uint8_t> mSolo{0};
  std::atomic<float> mDriveDb{0.f};
  std::atomic<float> mIOTrimDb{0.f};
  std::atomic<float> mLowTrimDb{0.f};
  std::atomic<float> mHighTrimDb{0.f};
  std::atomic<float> mLowEQHz{150.f};
  std::atomic<float> mHighEQHz{1500.f};
  std::atomic<float> mMixDb{0.f};
  std::atomic<float> mHPFHz{3000.f};
  std::atomic<float> mDriveTarget{1.f};
  std::atomic<float> mOutputGain{1.f};
  std::atomic<float> mMixGain{1.f};

  // --- Processing state
  std::atomic<float> mSampleRate{44100.f};
  float mDriveGain = 1.f; // smoothed drive gain, audio thread
  float mMeterDecay = 1.f;
  std::atomic<float> mMeter[2] = {1.f, 1.f};
  std::atomic<bool> mMeterDirty{false};
  std::atomic<bool> mLatencyUpdate{true};
  // Set once the editor has been laid out; stays set after it closes.
  bool mEditorBuilt = false;

  // Implementation ProcessBlock runs (an EProcessingPath).
  std::atomic<int> mPath{kPathPlain};
  // Frames processed since the last reset or activation, modulo
  // kVectorChunkFrames: both paths look for non-finite state, and the vector
  // path ends a sub-block, where this count reaches a multiple of
  // kVectorChunkFrames, whatever the host's block sizes (audio thread).
  int mSubBlockPhase = 0;
  // A non-finite value was seen since the last check point (audio thread).
  bool mNonFinite = false;

  // The vector path, with its per-sub-block signals and scratch (audio
  // thread; sized at construction and reset).
  std::unique_ptr<BlockPath> mBlockPath;

  // Exciter high-pass coefficients designed on the parameter thread.
  KestrineMailbox<BiquadCoefficients> mHighPassMailbox;

  // --- Processing objects, created in this order by the constructor
  std::unique_ptr<DelayLine> mBypassDelay;
  std::unique_ptr<HalfBandResampler> mStage1;
  std::unique_ptr<HalfBandResampler> mStage2;
  std::unique_ptr<ShelfFilter> mLowPre;
  std::unique_ptr<ShelfFilter> mLowDe;
  std::unique_ptr<ShelfFilter> mHighPre;
  std::unique_ptr<ShelfFilter> mHighDe;
  std::unique_ptr<HighPassFilter> mHighPass;
  std::unique_ptr<DelayLine> mDryDelay;
  std::unique_ptr<LowPassFIR> mOutputFIR;
  std::unique_ptr<DelayLine> mCleanDelay;
};
