/*
 * Implements the Kestrine effect's host-facing side: it defines the parameters and factory
 * presets, copies each parameter change into atomic mirrors that the audio thread reads, and sizes
 * and designs the filters and delays on reset and activation. Each ProcessBlock redesigns the
 * shelves from the mirrors and takes any newly published high-pass coefficients. It then packs the
 * objects and mirrors into a Chain and runs it through ProcessPlain or the vector BlockPath chosen
 * by mPath. The reported latency depends on the mode: a mode change sets mLatencyUpdate, and the
 * new latency is applied after the next block. The bypass delay is sized once for the longest
 * latency, so a mode change only moves its read point.
 */
#include "Kestrine.h"

#include <algorithm>
#include <cmath>

using namespace iplug;

// OnParamChange stores kModeExciter into the mode mirror, while the chain compares that mirror
// with kChainExciterMode, so the two values must be equal.
static_assert(kModeExciter == kChainExciterMode, "the chain reads the mode mirror's values");

namespace
{

constexpr float kDeEmphasis = -0.86f;
constexpr float kShelfSlope = 0.5f;
constexpr float kHighPassQ = 0.616f;

// Converts decibels to a linear amplitude factor: 6 dB gives about 1.995 and -20 dB gives 0.1.
float DbToGain(double db)
{
  return powf(10.f, static_cast<float>(db) / 20.f);
}

} // namespace

PluginConfig Kestrine::MakeConfig()
{
  PluginConfig c;
  c.nParams = kNumParams;
  c.nPresets = kNumPresets;
  // Accepts mono in to mono out, or stereo in to stereo out.
  c.channelIOStr = "1-1 2-2";
  c.pluginName = "Kestrine";
  c.productName = "Kestrine";
  c.mfrName = "Marlowfen";
  c.vendorVersion = 0x10001;
  c.uniqueID = FourCharCode("Kzqe");
  c.mfrID = FourCharCode("Mwfn");
  // Reported as zero here; ApplyLatency reports the real, mode-dependent value after reset or
  // activation.
  c.latency = 0;
  c.plugDoesMidiIn = false;
  c.plugDoesMidiOut = false;
  c.plugDoesMPE = false;
  c.plugDoesChunks = false;
  c.plugType = kPlugTypeEffect;
  c.plugHasUI = true;
  c.plugWidth = 580;
  c.plugHeight = 250;
  c.plugMinWidth = 290;
  c.plugMaxWidth = 1160;
  c.plugMinHeight = 125;
  c.plugMaxHeight = 500;
  c.plugHostResize = false;
  c.bundleID = "";
  return c;
}

Kestrine::Kestrine(const InstanceInfo& info) : Plugin(info, MakeConfig())
{
  // Parameters, defined from the mirrors' defaults in this order (indices fixed).
  GetParam(kBypass)->DefineBool("Bypass", mBypass.load() != 0, "", 0, "", "Process", "Bypass");
  // Each parameter's default is read from its mirror's initial value, so the mirrors and the
  // parameters agree before any OnParamChange call.
  GetParam(kSolo)->DefineBool("Solo", mSolo.load() != 0, "", 0, "", "Normal", "Solo");
  GetParam(kDrive)->DefineDouble("Drive", mDriveDb.load(), -10., 30., 0.1, "dB", 0, "", ShapeLinear());
  GetParam(kIOTrim)->DefineDouble("IOTrim", mIOTrimDb.load(), -10., 10., 0.1, "dB", 0, "", ShapeLinear());
  GetParam(kLowTrim)->DefineDouble("LowTrim", mLowTrimDb.load(), -10., 10., 0.1, "dB", 0, "", ShapeLinear());
  GetParam(kHighTrim)->DefineDouble("HighTrim", mHighTrimDb.load(), -10., 10., 0.1, "dB", 0, "",
                                    ShapeLinear());
  GetParam(kLowEQ)->DefineDouble("LowEQ", mLowEQHz.load(), 100., 500., 1., "Hz", 0, "", ShapeLinear());
  GetParam(kHighEQ)->DefineDouble("HighEQ", mHighEQHz.load(), 500., 3000., 10., "Hz", 0, "", ShapeLinear());
  GetParam(kMode)->DefineEnum("Mode", mMode.load(), 2, "", 0, "", "Saturator", "Exciter");
  GetParam(kMix)->DefineDouble("Mix", mMixDb.load(), -20., 10., 0.1, "dB", 0, "", ShapeLinear());
  GetParam(kHPF)->DefineDouble("HPF", mHPFHz.load(), 100., 5000., 10., "Hz", 0, "", ShapePowCurve(2.));
  InstallEditor();

  mBypassDelay = std::make_unique<DelayLine>();
  mStage1 = std::make_unique<HalfBandResampler>();
  mStage2 = std::make_unique<HalfBandResampler>();
  mLowPre = std::make_unique<ShelfFilter>();
  mLowDe = std::make_unique<ShelfFilter>();
  mHighPre = std::make_unique<ShelfFilter>();
  mHighDe = std::make_unique<ShelfFilter>();
  mHighPass = std::make_unique<HighPassFilter>();
  mDryDelay = std::make_unique<DelayLine>();
  mOutputFIR = std::make_unique<LowPassFIR>();
  mCleanDelay = std::make_unique<DelayLine>();
  mBlockPath = std::make_unique<BlockPath>();
  // Reads the lengths of both resampler stages and the output FIR, and writes into mBlockPath, so
  // it must come after all of those objects are created.
  SizeVectorScratch();
  // The default is the widest vector path this CPU supports; the plain per-sample path is only
  // used if SetProcessingPath selects it.
  mPath.store(CpuHasAVX512() ? kPathAVX512 : CpuHasAVX2() ? kPathAVX2 : kPathSSE2, std::memory_order_relaxed);

  // Factory presets. Unnamed parameters keep their defaults; the five odd
  // IOTrim values are single-precision constants widened to double.
  MakeDefaultPreset("Default", 1);
  // The count (6 or 9) is the number of parameter/value pairs that follow; the exciter presets add
  // Mode, Mix and HPF to the six shared ones.
  MakePresetFromNamedParams("JustaTouch", 6, kDrive, -10., kLowTrim, -1., kHighTrim, 1., kLowEQ, 500.,
                            kHighEQ, 500., kIOTrim, 0.);
  MakePresetFromNamedParams("SummingBus", 6, kDrive, 0., kLowTrim, -1., kHighTrim, 1., kLowEQ, 500., kHighEQ,
                            500., kIOTrim, 1.);
  MakePresetFromNamedParams("TransientSupp", 6, kDrive, 4., kLowTrim, -10., kHighTrim, 10., kLowEQ, 500.,
                            kHighEQ, 500., kIOTrim, 1.);
  MakePresetFromNamedParams("HotMastr1", 6, kDrive, 5.5, kLowTrim, -4., kHighTrim, 1., kLowEQ, 200., kHighEQ,
                            2000., kIOTrim, double(1.8f));
  MakePresetFromNamedParams("HotMastr2", 6, kDrive, 7., kLowTrim, -3., kHighTrim, 1., kLowEQ, 200., kHighEQ,
                            2000., kIOTrim, 3.);
  MakePresetFromNamedParams("HotMastr3", 6, kDrive, 8.5, kLowTrim, -5., kHighTrim, 2., kLowEQ, 300., kHighEQ,
                            1500., kIOTrim, double(2.6f));
  MakePresetFromNamedParams("HotVox", 6, kDrive, 11., kLowTrim, -3., kHighTrim, 4., kLowEQ, 300., kHighEQ,
                            1500., kIOTrim, double(4.6f));
  MakePresetFromNamedParams("HotSnare", 6, kDrive, 15., kLowTrim, 4., kHighTrim, 0., kLowEQ, 300., kHighEQ,
                            1000., kIOTrim, 4.);
  MakePresetFromNamedParams("HotKick", 6, kDrive, 12., kLowTrim, -4., kHighTrim, -4., kLowEQ, 200., kHighEQ,
                            1000., kIOTrim, 3.5);
  MakePresetFromNamedParams("HotBass", 6, kDrive, 12., kLowTrim, -5., kHighTrim, 4., kLowEQ, 300., kHighEQ,
                            1200., kIOTrim, double(4.6f));
  MakePresetFromNamedParams("MixExciter", 9, kDrive, 10., kLowTrim, -6., kHighTrim, 6., kLowEQ, 300., kHighEQ,
                            1000., kMode, 1, kMix, 0., kHPF, 3000., kIOTrim, double(-1.2f));
  MakePresetFromNamedParams("MVoxExciter", 9, kDrive, 11., kLowTrim, -6., kHighTrim, 4., kLowEQ, 300.,
                            kHighEQ, 2500., kMode, 1, kMix, 2., kHPF, 1200., kIOTrim, -0.5);
  MakePresetFromNamedParams("FVoxExciter", 9, kDrive, 14., kLowTrim, -6., kHighTrim, 6., kLowEQ, 300.,
                            kHighEQ, 2000., kMode, 1, kMix, 3., kHPF, 2000., kIOTrim, -1.);
  MakePresetFromNamedParams("KickExciter", 9, kDrive, 9., kLowTrim, -6., kHighTrim, 6., kLowEQ, 300., kHighEQ,
                            1000., kMode, 1, kMix, 4., kHPF, 1000., kIOTrim, double(-0.2f));
}

Kestrine::~Kestrine() = default;

int Kestrine::OversamplerLatency() const
{
  return ::OversamplerLatency(*mStage1, *mStage2);
}

int Kestrine::FullLatency() const
{
  // In saturator mode only the 4x arrangement delays the signal; exciter mode adds the output
  // FIR's half length.
  return OversamplerLatency() +
         (mMode.load(std::memory_order_relaxed) == kModeExciter ? mOutputFIR->GetHalf() : 0);
}

bool Kestrine::SupportsSampleRate(double sampleRate) const
{
  // Both ends are inclusive, so 22050 and 384000 Hz are accepted.
  return sampleRate >= 22050.0 && sampleRate <= 384000.0;
}

float Kestrine::LevelMeterValue(int idx) const
{
  if (idx != 0 && idx != 1) return 0.f;
  const float ratio = GetMeter(idx);
  // At least 1 (the mono right meter holds 0), at most 60 dB.
  return ratio > 1.f ? std::min(20.f * log10f(ratio), 60.f) : 0.f;
}

void Kestrine::LevelMeterFromHost(int idx, float value)
{
  if (idx != 0 && idx != 1) return;
  // Back to the ratio the meters hold (1 = none).
  const float ratio = value > 0.f ? powf(10.f, std::min(value, 60.f) / 20.f) : 1.f;
  mMeter[idx].store(ratio, std::memory_order_relaxed);
  // Flags the new value so the editor's idle update moves it into the meter controls.
  mMeterDirty.store(true, std::memory_order_relaxed);
}

bool Kestrine::IsProcessingPathAvailable(EProcessingPath path)
{
  // Plain and SSE2 always run; AVX2 and AVX512 are checked at run time. Any value outside the enum
  // falls through to false.
  switch (path)
  {
  case kPathPlain:
  case kPathSSE2:
    return true;
  case kPathAVX2:
    return CpuHasAVX2();
  case kPathAVX512:
    return CpuHasAVX512();
  }
  return false;
}

bool Kestrine::SetProcessingPath(EProcessingPath path)
{
  if (!IsProcessingPathAvailable(path)) return false;
  mPath.store(path, std::memory_order_relaxed);
  return true;
}

void Kestrine::SizeVectorScratch()
{
  mBlockPath->SizeScratch(mStage1->GetLength(), mStage2->GetLength(), mOutputFIR->GetLength());
}

Chain Kestrine::MakeChain()
{
  // Built fresh for each block; it holds references to the processing objects and to the per-block
  // state, so the block routines update that state in place.
  return Chain{*mBypassDelay, *mDryDelay,  *mCleanDelay, *mStage1,      *mStage2,    *mLowPre,
               *mHighPre,     *mLowDe,     *mHighDe,     *mHighPass,    *mOutputFIR, mDriveTarget,
               mOutputGain,   mMixGain,    mMode,        mSolo,         mBypass,     mDriveGain,
               mMeter,        mMeterDecay, mNonFinite,   mSubBlockPhase};
}

void Kestrine::OnParamChange(int paramIdx)
{
  // Out-of-range indices are ignored. The gain parameters also store a linear target, so the audio
  // thread never calls powf for them.
  if (paramIdx < 0 || paramIdx >= kNumParams) return;
  const double v = GetParam(paramIdx)->Value();
  const auto relaxed = std::memory_order_relaxed;
  switch (paramIdx)
  {
  case kBypass:
    mBypass.store(v != 0., relaxed);
    break;
  case kDrive:
    mDriveDb.store(static_cast<float>(v), relaxed);
    mDriveTarget.store(DbToGain(v), relaxed);
    break;
  case kLowTrim:
    mLowTrimDb.store(static_cast<float>(v), relaxed);
    break;
  case kHighTrim:
    mHighTrimDb.store(static_cast<float>(v), relaxed);
    break;
  case kIOTrim:
    mIOTrimDb.store(static_cast<float>(v), relaxed);
    mOutputGain.store(DbToGain(v), relaxed);
    break;
  case kLowEQ:
    mLowEQHz.store(static_cast<float>(v), relaxed);
    break;
  case kHighEQ:
    mHighEQHz.store(static_cast<float>(v), relaxed);
    break;
  case kMode:
    // Any nonzero value selects exciter mode. The flag tells ProcessBlock to re-report latency
    // after its next block.
    mMode.store(v != 0. ? kModeExciter : kModeSaturator, relaxed);
    mLatencyUpdate.store(true, relaxed);
    break;
  case kHPF:
  {
    mHPFHz.store(static_cast<float>(v), relaxed);
    BiquadCoefficients c;
    // Designed on the calling thread at the current sample rate. If Compute fails, nothing is
    // published and the audio thread keeps its previous coefficients.
    if (HighPassFilter::Compute(SampleRate(), kHighPassQ, static_cast<float>(v), c))
      mHighPassMailbox.Publish(c);
    break;
  }
  case kMix:
    mMixDb.store(static_cast<float>(v), relaxed);
    mMixGain.store(DbToGain(v), relaxed);
    break;
  case kSolo:
    mSolo.store(v != 0., relaxed);
    break;
  default:
    break;
  }
}

void Kestrine::DesignShelves()
{
  const float sr = SampleRate();
  const float lowTrim = mLowTrimDb.load(std::memory_order_relaxed);
  const float highTrim = mHighTrimDb.load(std::memory_order_relaxed);
  const float lowEQ = mLowEQHz.load(std::memory_order_relaxed);
  const float highEQ = mHighEQHz.load(std::memory_order_relaxed);
  mLowPre->Design(sr, kShelfSlope, lowEQ, lowTrim, ShelfFilter::kLowShelf);
  // The de-emphasis gain is the trim scaled by kDeEmphasis: a +5 dB low trim gives a +5 dB
  // pre-emphasis shelf and a -4.3 dB de-emphasis shelf.
  mLowDe->Design(sr, kShelfSlope, lowEQ, lowTrim * kDeEmphasis, ShelfFilter::kLowShelf);
  mHighPre->Design(sr, kShelfSlope, highEQ, highTrim, ShelfFilter::kHighShelf);
  mHighDe->Design(sr, kShelfSlope, highEQ, highTrim * kDeEmphasis, ShelfFilter::kHighShelf);
}

void Kestrine::DesignHighPassNow()
{
  // Anything published for the old rate is stale now.
  mHighPassMailbox.Discard();
  // The filter is designed directly here because this runs while no block is processing.
  mHighPass->Design(SampleRate(), kHighPassQ, mHPFHz.load(std::memory_order_relaxed));
}

void Kestrine::SizeForSampleRate()
{
  const float sr = static_cast<float>(GetSampleRate());
  if (sr != SampleRate()) mSampleRate.store(sr, std::memory_order_relaxed);
  // Scales the per-sample meter decay so the decay per second is the same at any rate: at 88200 Hz
  // the factor is 0.99997 to the power 0.5.
  mMeterDecay = powf(0.99997f, 44100.f / sr);
}

void Kestrine::ReserveLongestLatency()
{
  // The longest latency of this rate (exciter mode). The bypass delay keeps
  // that much history, zeroed here, so that a Mode change moves its read
  // point without a gap and without allocating on the audio thread; the
  // frame's pass-through delay is reserved likewise.
  const int longest = OversamplerLatency() + mOutputFIR->GetHalf();
  // The length must be set before ApplyLatency calls SetDelay, whose read point has to lie within
  // that length.
  mBypassDelay->SetLength(longest);
  ReserveLatency(longest);
}

void Kestrine::ApplyLatency()
{
  // Keeps the bypass delay's history; reports only a real change.
  const int latency = FullLatency();
  mBypassDelay->SetDelay(latency);
  // SetLatency is called only when the value differs, so the host is not notified for an unchanged
  // latency.
  if (latency != GetLatency()) SetLatency(latency);
}

void Kestrine::ResetDelaysMetersAndFilters()
{
  ReserveLongestLatency();
  ApplyLatency();
  const int overLatency = OversamplerLatency();
  // The dry and clean delays match only the 4x arrangement, because the signals they delay meet
  // the oversampler's output before the exciter's output FIR.
  mDryDelay->SetLength(overLatency);
  mCleanDelay->SetLength(overLatency);
  // A meter value of 1 means no reduction.
  mMeter[0].store(1.f, std::memory_order_relaxed);
  mMeter[1].store(1.f, std::memory_order_relaxed);
  // Restarting the phase makes sub-block and recovery boundaries count again from this reset.
  mSubBlockPhase = 0;
  mNonFinite = false;
  DesignShelves();
  for (ShelfFilter* f : {mLowPre.get(), mLowDe.get(), mHighPre.get(), mHighDe.get()}) f->Clear();
  DesignHighPassNow();
  mHighPass->Clear();
}

void Kestrine::OnReset()
{
  SizeForSampleRate();
  const float sr = SampleRate();
  // The designs depend on the sample rate, so SizeForSampleRate must run first to update
  // mSampleRate.
  DesignOversampler(*mStage1, *mStage2, sr);
  ConfigureExciterOutputFilter(*mOutputFIR, sr);
  // Reconfiguring keeps the old ring entries, which no longer line up when
  // the tap count changed: a reset drops them rather than play them back.
  mOutputFIR->Clear();
  // Filter lengths may have changed with the new designs, so the scratch is resized before
  // ResetDelaysMetersAndFilters reads the new latencies.
  SizeVectorScratch();
  ResetDelaysMetersAndFilters();
  // The drive glide restarts from unity gain after a reset.
  mDriveGain = 1.f;
}

void Kestrine::OnActivate(bool active)
{
  // Deactivation changes nothing.
  if (!active) return;
  // Keeps the resampler and FIR designs and the drive glide; only the FIR's
  // history is dropped.
  SizeForSampleRate();
  mOutputFIR->Clear();
  ResetDelaysMetersAndFilters();
}

void Kestrine::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  ScopedDenormalFlush flush;

  // In mono, both input pointers and both output pointers alias channel 0, so the stereo-shaped
  // code reads and writes the same buffer.
  const bool stereo = MaxNChannels(kOutput) >= 2 && IsChannelConnected(kOutput, 1);
  DesignShelves();
  BiquadCoefficients highPass;
  // Coefficients published by OnParamChange are adopted only here, at a block boundary.
  if (mHighPassMailbox.Take(highPass)) mHighPass->SetCoefficients(highPass);
  // The bypass path follows the mode from the block's first sample, so that
  // it is the input delayed by the latency reported at the block's end.
  mBypassDelay->SetDelay(FullLatency());

  const int channels = stereo ? 2 : 1;
  const double* in[2] = {inputs[0], stereo ? inputs[1] : inputs[0]};
  double* out[2] = {outputs[0], stereo ? outputs[1] : outputs[0]};
  Chain chain = MakeChain();
  const int path = mPath.load(std::memory_order_relaxed);
  if (path == kPathPlain)
    ProcessPlain(chain, channels, in, out, nFrames);
  else
    mBlockPath->Process(chain, channels, in, out, nFrames,
                        path == kPathAVX512 ? kVectorKernelsAVX512
                        : path == kPathAVX2 ? kVectorKernelsAVX2
                                            : kVectorKernelsSSE2);
  // Negative frame counts count as zero; the phase wraps modulo kVectorChunkFrames so the next
  // block continues the same sub-block grid.
  mSubBlockPhase = (mSubBlockPhase + (nFrames > 0 ? nFrames : 0)) % kVectorChunkFrames;

  mMeterDirty.store(true, std::memory_order_relaxed);
  // mLatencyUpdate starts true, so the first block processed reports the latency, and later only
  // mode changes set it again.
  if (mLatencyUpdate.exchange(false, std::memory_order_relaxed)) ApplyLatency();
}
