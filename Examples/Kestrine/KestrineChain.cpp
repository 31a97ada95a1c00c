/*
 * Runs the reference chain one frame at a time: ProcessPlain picks the channel count at compile
 * time, and the frame loop keeps the drive gain, meters and non-finite flag in locals, writing
 * them back to the chain after the last frame. Every kChainRecoveryFrames frames, if a non-finite
 * value was seen, the stages whose state is no longer finite are cleared, front then back, and
 * non-finite meters restart. The front/back split and FrontIsFinite serve the block path.
 * ScopedDenormalFlush sets the flush bits for its lifetime.
 */
#include "KestrineChain.h"

#include "KestrineLanesSSE2.h"

namespace
{

// The chain for one frame count of channels, written once: channel c of
// every stage runs channel c's state (mono: the left one only; the delays
// always take both channels, the second a copy of the first).
template <int kChannels>
void ProcessPlainFrames(Chain& k, const double* const* in, double* const* out, int nFrames)
{
  const auto relaxed = std::memory_order_relaxed;
  float g = k.driveGain;
  float meter[2] = {k.meter[0].load(relaxed), k.meter[1].load(relaxed)};
  const float decay = k.meterDecay;
  bool nonFinite = k.nonFinite;
  int phase = k.subBlockPhase;

  for (int s = 0; s < nFrames; ++s)
  {
    float x[2];
    x[0] = static_cast<float>(in[0][s]);
    // In mono x[1] copies the left input so the two-channel delays still get both channels.
    x[1] = kChannels == 2 ? static_cast<float>(in[1][s]) : x[0];

    // One-pole glide: from g = 1 towards a target of 2, the first frame gives 0.993 + 0.014 =
    // 1.007, so compensation is about 0.86 / 1.007 = 0.854.
    g = g * kChainGlide + k.driveTarget.load(relaxed) * kChainGlideIn;
    const float compensation = kChainCompensation / g;

    float dry[2], bypass[2], clean[2], saturated[2], reduction[2], o[2];
    k.dryDelay.Process(x[0], x[1], dry[0], dry[1]);
    k.bypassDelay.Process(x[0], x[1], bypass[0], bypass[1]);
    for (int c = 0; c < kChannels; ++c) x[c] = x[c] * g;
    k.lowPre.ProcessFrame<kChannels>(x, x);
    k.highPre.ProcessFrame<kChannels>(x, x);
    // In mono x[kChannels - 1] is the left sample, passed to both inputs of the clean delay.
    k.cleanDelay.Process(x[0], x[kChannels - 1], clean[0], clean[1]);
    Saturate4xFrame<kChannels>(k.stage1, k.stage2, x, saturated, reduction);
    for (int c = 0; c < kChannels; ++c) meter[c] = UpdateMeter(meter[c], reduction[c], decay);
    // The mono right meter is set to 0 after the update, since UpdateMeter alone would hold it at
    // 1.
    if (kChannels == 1) meter[1] = 0.f;
    k.lowDe.ProcessFrame<kChannels>(saturated, o);
    k.highDe.ProcessFrame<kChannels>(o, o);
    for (int c = 0; c < kChannels; ++c) o[c] = o[c] * compensation;
    if (k.mode.load(relaxed) == kChainExciterMode)
      ExciterFrame<kChannels>(k.highPass, k.outputFIR, clean, saturated, dry, k.mixGain.load(relaxed),
                              k.solo.load(relaxed) != 0, o);
    const float outputGain = k.outputGain.load(relaxed);
    for (int c = 0; c < kChannels; ++c) o[c] = o[c] * outputGain;

    // Bypass only replaces the output: every stage has already run this frame, so their state
    // keeps advancing.
    if (k.bypass.load(relaxed))
      for (int c = 0; c < kChannels; ++c) o[c] = bypass[c];
    // A non-finite input or result taints the filter memories; they are
    // cleared at the next check point. Finite input never takes this path.
    for (int c = 0; c < kChannels; ++c) nonFinite |= !std::isfinite(x[c]) || !std::isfinite(o[c]);

    for (int c = 0; c < kChannels; ++c) out[c][s] = static_cast<double>(o[c]);

    if (++phase == kChainRecoveryFrames)
    {
      phase = 0;
      if (nonFinite)
      {
        nonFinite = false;
        RecoverNonFiniteState(k);
        // Only non-finite meters are reset; finite ones keep their value.
        meter[0] = FiniteMeter(meter[0]);
        meter[1] = FiniteMeter(meter[1]);
      }
    }
  }

  k.driveGain = g;
  k.nonFinite = nonFinite;
  k.meter[0].store(meter[0], relaxed);
  k.meter[1].store(meter[1], relaxed);
}

} // namespace

void ProcessPlain(Chain& chain, int channels, const double* const* in, double* const* out, int nFrames)
{
  if (channels == 2)
    ProcessPlainFrames<2>(chain, in, out, nFrames);
  else
    ProcessPlainFrames<1>(chain, in, out, nFrames);
}

void RecoverNonFiniteState(Chain& k)
{
  RecoverNonFiniteFront(k);
  RecoverNonFiniteBack(k);
}

void RecoverNonFiniteFront(Chain& k)
{
  for (DelayLine* d : {&k.bypassDelay, &k.dryDelay, &k.cleanDelay})
    if (!d->IsFinite()) d->Clear();
  // The casts let both shelf filters share one initializer list of BiquadSection pointers.
  for (BiquadSection* f : {static_cast<BiquadSection*>(&k.lowPre), static_cast<BiquadSection*>(&k.highPre)})
    if (!f->IsFinite()) f->Clear();
}

void RecoverNonFiniteBack(Chain& k)
{
  for (HalfBandResampler* r : {&k.stage1, &k.stage2})
    if (!r->IsFinite()) r->Clear();
  for (BiquadSection* f : {static_cast<BiquadSection*>(&k.lowDe), static_cast<BiquadSection*>(&k.highDe),
                           static_cast<BiquadSection*>(&k.highPass)})
    if (!f->IsFinite()) f->Clear();
  if (!k.outputFIR.IsFinite()) k.outputFIR.Clear();
}

bool FrontIsFinite(Chain& k)
{
  return k.bypassDelay.IsFinite() && k.dryDelay.IsFinite() && k.cleanDelay.IsFinite() &&
         k.lowPre.IsFinite() && k.highPre.IsFinite();
}

ScopedDenormalFlush::ScopedDenormalFlush() : mSaved(SSE2::GetControl())
{
  SSE2::SetControl(mSaved | SSE2::kFlushDenormals);
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
  constexpr unsigned kBits = SSE2::kFlushDenormals;
  // Only the flush bits go back to their saved state; any other control bits changed during the
  // block are kept.
  SSE2::SetControl((SSE2::GetControl() & ~kBits) | (mSaved & kBits));
}
