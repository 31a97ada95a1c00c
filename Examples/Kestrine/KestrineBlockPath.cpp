#include "KestrineBlockPath.h"

#include "KestrineLanesSSE2.h"
#include "KestrinePackedBiquad.h"

#include <cmath>
#include <limits>

namespace
{
// The frame loops' lanes: left in lane 0, right in lane 1.
using T = SSE2;
using V = T::V;

// Stores lane 0 of v to left[s] and, in stereo, lane 1 to right[s].
template <int kChannels> void StoreFrame(V v, float* left, float* right, int s)
{
  T::StoreFirst(left + s, v);
  if (kChannels == 2) T::StoreSecond(right + s, v);
}
} // namespace

// One resampler's state as the vector routines take it.
ResamplerRings RingsOf(HalfBandResampler& r)
{
  return {{r.UpRing(0), r.UpRing(1)},
          {r.DownRing(0), r.DownRing(1)},
          r.GetUpCoefficients().data(),
          r.GetDownCoefficients().data(),
          &r.UpIndex(),
          &r.DownIndex(),
          r.GetLength(),
          r.GetCentre()};
}

// The per-sub-block signals, one entry per frame: input conversion to the
// clipper and back, then to the output.
struct BlockPath::Signals
{
  float input[2][kVectorChunkFrames];
  float emphasised[2][kVectorChunkFrames]; // drive-scaled, pre-emphasised
  float saturated[2][kVectorChunkFrames];
  float reduction[2][kVectorChunkFrames];
  float dry[2][kVectorChunkFrames];
  float bypass[2][kVectorChunkFrames];
  float clean[2][kVectorChunkFrames];
  float compensation[kVectorChunkFrames];
  float exciter[2][kVectorChunkFrames]; // output FIR input
  float result[2][kVectorChunkFrames];  // before the output gain
};

BlockPath::BlockPath() : mSignals(std::make_unique<Signals>()) {}

BlockPath::~BlockPath() = default;

void BlockPath::SizeScratch(int stage1Length, int stage2Length, int firLength)
{
  size_t floats = kVectorKernelsSSE2.scratchFloats(stage1Length, stage2Length, firLength);
  if (CpuHasAVX2())
  {
    const size_t avx2 = kVectorKernelsAVX2.scratchFloats(stage1Length, stage2Length, firLength);
    if (avx2 > floats) floats = avx2;
  }
  mScratch.assign(floats, 0.f);
}

void BlockPath::Process(Chain& chain, int channels, const double* const* in, double* const* out, int nFrames,
                        const VectorKernels& kernels)
{
  if (channels == 2)
    ProcessFrames<2>(chain, in, out, nFrames, kernels);
  else
    ProcessFrames<1>(chain, in, out, nFrames, kernels);
}

// Sub-blocks end where the frame count since the reset reaches a multiple of
// kVectorChunkFrames, so their boundaries fall at the same frames whatever the
// host's block sizes: the non-finite recovery after a sub-block that ends on
// one acts on the same frames for any blocking, and on the frames where the
// plain path recovers.
template <int kChannels>
void BlockPath::ProcessFrames(Chain& k, const double* const* in, double* const* out, int nFrames,
                              const VectorKernels& kernels)
{
  bool nonFinite = k.nonFinite;
  int phase = k.subBlockPhase;
  for (int start = 0; start < nFrames;)
  {
    const int left = nFrames - start;
    const int room = kChainRecoveryFrames - phase;
    const int n = left < room ? left : room;
    const double* subIn[2] = {in[0] + start, in[kChannels - 1] + start};
    double* subOut[2] = {out[0] + start, out[kChannels - 1] + start};
    nonFinite |= ProcessSubBlock<kChannels>(k, subIn, subOut, n, kernels);
    start += n;
    phase += n;
    if (phase == kChainRecoveryFrames)
    {
      phase = 0;
      if (nonFinite)
      {
        nonFinite = false;
        RecoverNonFiniteState(k);
        for (int c = 0; c < 2; ++c)
          k.meter[c].store(FiniteMeter(k.meter[c].load(std::memory_order_relaxed)),
                           std::memory_order_relaxed);
      }
    }
  }
  k.nonFinite = nonFinite;
}

// The stages of ProcessPlain's frame, each over the whole sub-block. The
// parameter mirrors are read once per sub-block. Returns true when the
// emphasised input or the written output holds a non-finite value.
template <int kChannels>
bool BlockPath::ProcessSubBlock(Chain& k, const double* const* in, double* const* out, int nFrames,
                                const VectorKernels& kernels)
{
  const auto relaxed = std::memory_order_relaxed;
  constexpr bool kStereo = kChannels == 2;
  constexpr int L = T::kLanes;
  Signals& z = *mSignals;

  // Input, dry and bypass delays (mono: both channels of a delay take the
  // same sample).
  float* input[2] = {z.input[0], kStereo ? z.input[1] : z.input[0]};
  for (int c = 0; c < kChannels; ++c)
  {
    int s = 0;
    for (; s + L <= nFrames; s += L) T::Store(input[c] + s, T::LoadDoubles(in[c] + s));
    for (; s < nFrames; ++s) input[c][s] = static_cast<float>(in[c][s]);
  }
  k.dryDelay.ProcessBlock(input[0], input[1], z.dry[0], z.dry[1], nFrames);
  k.bypassDelay.ProcessBlock(input[0], input[1], z.bypass[0], z.bypass[1], nFrames);

  // Drive glide and gain, pre-emphasis.
  {
    const float target = k.driveTarget.load(relaxed);
    float g = k.driveGain;
    PackedBiquad lowPre(k.lowPre);
    PackedBiquad highPre(k.highPre);
    for (int s = 0; s < nFrames; ++s)
    {
      g = g * kChainGlide + target * kChainGlideIn;
      z.compensation[s] = kChainCompensation / g;
      const V x = T::Mul(T::Pair(input[0] + s, input[1] + s), T::Set(g));
      StoreFrame<kChannels>(highPre.Step(lowPre.Step(x)), z.emphasised[0], z.emphasised[1], s);
    }
    k.driveGain = g;
    lowPre.Store(k.lowPre, kStereo);
    highPre.Store(k.highPre, kStereo);
  }
  float* emphasised[2] = {z.emphasised[0], kStereo ? z.emphasised[1] : z.emphasised[0]};
  k.cleanDelay.ProcessBlock(emphasised[0], emphasised[1], z.clean[0], z.clean[1], nFrames);

  // The 4x arrangement over the sub-block.
  ResamplerRings stage1 = RingsOf(k.stage1);
  ResamplerRings stage2 = RingsOf(k.stage2);
  const float* saturatorIn[] = {z.emphasised[0], z.emphasised[1]};
  float* saturated[] = {z.saturated[0], z.saturated[1]};
  float* reduction[] = {z.reduction[0], z.reduction[1]};
  kernels.saturate4x(stage1, stage2, kChannels, nFrames, saturatorIn, saturated, reduction, mScratch.data());

  // Meters, de-emphasis and compensation, or the exciter's residue, high-pass
  // and mix.
  const bool exciter = k.mode.load(relaxed) == kChainExciterMode;
  {
    const V mixGain = T::Set(k.mixGain.load(relaxed));
    const bool solo = k.solo.load(relaxed) != 0;
    const V decay = T::Set(k.meterDecay);
    const V one = T::Set(1.f);
    const V residueScale = T::Set(kSoftClipScale);
    const V residueLevel = T::Set(kExciterResidueLevel);
    const float meters[2] = {k.meter[0].load(relaxed), k.meter[1].load(relaxed)};
    V meter = T::Pair(&meters[0], &meters[1]);
    PackedBiquad lowDe(k.lowDe);
    PackedBiquad highDe(k.highDe);
    PackedBiquad highPass(k.highPass);
    float* result[2] = {exciter ? z.exciter[0] : z.result[0], exciter ? z.exciter[1] : z.result[1]};
    for (int s = 0; s < nFrames; ++s)
    {
      const V sat = T::Pair(z.saturated[0] + s, z.saturated[1] + s);
      // UpdateMeter: the reduction if it is larger, else the decayed meter;
      // then at least 1 (a NaN meter stays NaN, as the comparison leaves it).
      const V r = T::Pair(z.reduction[0] + s, z.reduction[1] + s);
      meter = T::AtLeast(T::Select(T::Greater(r, meter), r, T::Mul(meter, decay)), one);
      const V deemphasised = highDe.Step(lowDe.Step(sat));
      V o;
      if (exciter)
      {
        // ExciterResidue, the high-pass, then the mix with the dry signal.
        const V clean = T::Pair(z.clean[0] + s, z.clean[1] + s);
        const V h = highPass.Step(T::Mul(T::Sub(clean, T::Mul(sat, residueScale)), residueLevel));
        o = solo ? h : T::Add(T::Mul(h, mixGain), T::Pair(z.dry[0] + s, z.dry[1] + s));
      }
      else
        o = T::Mul(deemphasised, T::Set(z.compensation[s]));
      StoreFrame<kChannels>(o, result[0], result[1], s);
    }
    lowDe.Store(k.lowDe, kStereo);
    highDe.Store(k.highDe, kStereo);
    if (exciter) highPass.Store(k.highPass, kStereo);
    k.meter[0].store(T::Lane(meter, 0), relaxed);
    k.meter[1].store(kStereo ? T::Lane(meter, 1) : 0.f, relaxed);
  }

  // The exciter's output filter over the sub-block.
  if (exciter)
  {
    FirRings fir{{k.outputFIR.Ring(0), k.outputFIR.Ring(1)},
                 k.outputFIR.GetCoefficients().data(),
                 &k.outputFIR.Index(),
                 k.outputFIR.GetLength(),
                 k.outputFIR.GetHalf()};
    const float* firIn[] = {z.exciter[0], z.exciter[1]};
    float* firOut[] = {z.result[0], z.result[1]};
    kernels.lowPassFir(fir, kChannels, nFrames, firIn, firOut, mScratch.data());
  }

  // Output gain, bypass, and the non-finite watch of ProcessPlain (the
  // emphasised input and the written output), a vector of frames at a time:
  // finite means |x| < infinity (false for NaN).
  const float outputGain = k.outputGain.load(relaxed);
  const bool bypass = k.bypass.load(relaxed) != 0;
  const V gain = T::Set(outputGain);
  const V magnitude = T::SetBits(0x7fffffffu);
  const V infinity = T::Set(std::numeric_limits<float>::infinity());
  V finiteLanes = T::SetBits(0xffffffffu);
  bool finite = true;
  for (int c = 0; c < kChannels; ++c)
  {
    const float* e = z.emphasised[c];
    const float* result = bypass ? z.bypass[c] : z.result[c];
    int s = 0;
    for (; s + L <= nFrames; s += L)
    {
      const V o = bypass ? T::Load(result + s) : T::Mul(T::Load(result + s), gain);
      finiteLanes = T::And(finiteLanes, T::Less(T::And(T::Load(e + s), magnitude), infinity));
      finiteLanes = T::And(finiteLanes, T::Less(T::And(o, magnitude), infinity));
      T::StoreDoubles(out[c] + s, o);
    }
    for (; s < nFrames; ++s)
    {
      const float o = bypass ? result[s] : result[s] * outputGain;
      finite = finite && std::isfinite(e[s]) && std::isfinite(o);
      out[c][s] = static_cast<double>(o);
    }
  }
  return !finite || !T::AllSet(finiteLanes);
}
