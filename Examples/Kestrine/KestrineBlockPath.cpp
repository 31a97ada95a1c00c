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
constexpr int kLanes = T::kLanes;
constexpr int kFrames = kBlockStageFrames;

// Stores lane 0 of v to left[s] and, in stereo, lane 1 to right[s].
template <int kChannels> void StoreFrame(V v, float* left, float* right, int s)
{
  T::StoreFirst(left + s, v);
  if (kChannels == 2) T::StoreSecond(right + s, v);
}

// True when every x[0..n) is finite: |x| < infinity, a vector of frames at a
// time (false for NaN).
bool AllFinite(const float* x, int n)
{
  const V magnitude = T::SetBits(0x7fffffffu);
  const V infinity = T::Set(std::numeric_limits<float>::infinity());
  V finiteLanes = T::SetBits(0xffffffffu);
  int s = 0;
  for (; s + kLanes <= n; s += kLanes)
    finiteLanes = T::And(finiteLanes, T::Less(T::And(T::Load(x + s), magnitude), infinity));
  bool finite = T::AllSet(finiteLanes);
  for (; s < n; ++s) finite = finite && std::isfinite(x[s]);
  return finite;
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

// One sub-block's front signals, one entry per frame: the input, what the
// delays give for it, and the drive-scaled, pre-emphasised clipper input.
// Two of them let the front of the next sub-block run while the back of the
// current one still reads its own.
struct BlockPath::Front
{
  float input[2][kFrames];
  float emphasised[2][kFrames];
  float dry[2][kFrames];
  float bypass[2][kFrames];
  float clean[2][kFrames];
  float compensation[kFrames];
  // Every input sample, every emphasised sample was finite.
  bool inputFinite;
  bool emphasisedFinite;
  bool Finite() const { return inputFinite && emphasisedFinite; }
};

// The per-sub-block signals from the clipper on.
struct BlockPath::Signals
{
  Front front[2];
  float saturated[2][kVectorChunkFrames];
  float reduction[2][kVectorChunkFrames];
  float exciter[2][kVectorChunkFrames]; // output FIR input
  float result[2][kVectorChunkFrames];  // before the output gain
};

namespace
{

// The front's input conversion and the dry and bypass delays (mono: both
// channels of a delay take the same sample). Returns true when every input
// sample is finite.
template <int kChannels>
bool FrontInput(Chain& k, const double* const* in, int n, float (*input)[kFrames], float (*dry)[kFrames],
                float (*bypass)[kFrames])
{
  constexpr bool kStereo = kChannels == 2;
  float* x[2] = {input[0], kStereo ? input[1] : input[0]};
  const V magnitude = T::SetBits(0x7fffffffu);
  const V infinity = T::Set(std::numeric_limits<float>::infinity());
  V finiteLanes = T::SetBits(0xffffffffu);
  bool finite = true;
  for (int c = 0; c < kChannels; ++c)
  {
    int s = 0;
    for (; s + kLanes <= n; s += kLanes)
    {
      const V v = T::LoadDoubles(in[c] + s);
      finiteLanes = T::And(finiteLanes, T::Less(T::And(v, magnitude), infinity));
      T::Store(x[c] + s, v);
    }
    for (; s < n; ++s)
    {
      x[c][s] = static_cast<float>(in[c][s]);
      finite = finite && std::isfinite(x[c][s]);
    }
  }
  k.dryDelay.ProcessBlock(x[0], x[1], dry[0], dry[1], n);
  k.bypassDelay.ProcessBlock(x[0], x[1], bypass[0], bypass[1], n);
  return finite && T::AllSet(finiteLanes);
}

// The front's recursion, frame by frame: drive glide and gain, low and high
// pre-emphasis (ProcessPlain's order), the two shelves as one wavefront. The
// parameter mirror is read once.
template <int kChannels> class FrontRecursion
{
public:
  FrontRecursion(Chain& k, float (*input)[kFrames], float (*emphasised)[kFrames], float* compensation)
      : mChain(k), mTarget(k.driveTarget.load(std::memory_order_relaxed)), mGain(k.driveGain),
        mPre(k.lowPre, k.highPre), mLeft(input[0]),
        mRight(kChannels == 2 ? input[1] : input[0]), mEmphasised{emphasised[0], emphasised[1]},
        mCompensation(compensation)
  {
  }

  void Step(int s)
  {
    mGain = mGain * kChainGlide + mTarget * kChainGlideIn;
    mCompensation[s] = kChainCompensation / mGain;
    const V x = T::Mul(T::Pair(mLeft + s, mRight + s), T::Set(mGain));
    // Lanes 2 and 3: the pre-emphasis of frame s - 2 (from s = 2 on).
    const V y = mPre.Step(s, x);
    if (s >= 2) StoreFrame<kChannels>(T::HighHalf(y), mEmphasised[0], mEmphasised[1], s - 2);
  }

  // After Step for frames 0 .. n - 1 (n >= 1): the last frames' output, and
  // the state back into the chain.
  void Finish(int n)
  {
    mChain.driveGain = mGain;
    mPre.Finish(n, mChain.lowPre, mChain.highPre, kChannels == 2,
                [this](int s, V y) { StoreFrame<kChannels>(y, mEmphasised[0], mEmphasised[1], s); });
  }

private:
  Chain& mChain;
  const float mTarget;
  float mGain;
  PackedCascade mPre;
  const float* mLeft;
  const float* mRight;
  float* mEmphasised[2];
  float* mCompensation;
};

// The clean delay after the front's recursion; returns true when every
// emphasised sample is finite.
template <int kChannels>
bool FrontOutput(Chain& k, int n, float (*emphasised)[kFrames], float (*clean)[kFrames])
{
  constexpr bool kStereo = kChannels == 2;
  float* e[2] = {emphasised[0], kStereo ? emphasised[1] : emphasised[0]};
  k.cleanDelay.ProcessBlock(e[0], e[1], clean[0], clean[1], n);
  bool finite = true;
  for (int c = 0; c < kChannels; ++c) finite = AllFinite(e[c], n) && finite;
  return finite;
}

// The back's recursion, frame by frame: meters, low and high de-emphasis (one
// wavefront) and compensation, or in exciter mode the residue, the high-pass
// and the mix with the dry signal (ProcessPlain's order). The parameter
// mirrors are read once.
template <int kChannels, bool kExciter> class BackRecursion
{
public:
  BackRecursion(Chain& k, const float* const* saturated, const float* const* reduction,
                const float* const* clean, const float* const* dry, const float* compensation,
                float* const* result)
      : mChain(k), mMixGain(T::Set(k.mixGain.load(std::memory_order_relaxed))),
        mSolo(k.solo.load(std::memory_order_relaxed) != 0), mDecay(T::Set(k.meterDecay)), mOne(T::Set(1.f)),
        mResidueScale(T::Set(kSoftClipScale)), mResidueLevel(T::Set(kExciterResidueLevel)),
        mDe(k.lowDe, k.highDe), mHighPass(k.highPass), mSaturated{saturated[0], saturated[1]},
        mReduction{reduction[0], reduction[1]}, mClean{clean[0], clean[1]}, mDry{dry[0], dry[1]},
        mCompensation(compensation), mResult{result[0], result[1]}
  {
    const float meters[2] = {k.meter[0].load(std::memory_order_relaxed),
                             k.meter[1].load(std::memory_order_relaxed)};
    mMeter = T::Pair(&meters[0], &meters[1]);
  }

  void Step(int s)
  {
    const V sat = T::Pair(mSaturated[0] + s, mSaturated[1] + s);
    // UpdateMeter: the reduction if it is larger, else the decayed meter;
    // then at least 1 (a NaN meter stays NaN, as the comparison leaves it).
    const V r = T::Pair(mReduction[0] + s, mReduction[1] + s);
    mMeter = T::AtLeast(T::Select(T::Greater(r, mMeter), r, T::Mul(mMeter, mDecay)), mOne);
    // Lanes 2 and 3: the de-emphasis of frame s - 2 (from s = 2 on).
    const V deemphasised = mDe.Step(s, sat);
    if (kExciter)
    {
      // ExciterResidue, the high-pass, then the mix with the dry signal.
      const V clean = T::Pair(mClean[0] + s, mClean[1] + s);
      const V h = mHighPass.Step(T::Mul(T::Sub(clean, T::Mul(sat, mResidueScale)), mResidueLevel));
      const V o = mSolo ? h : T::Add(T::Mul(h, mMixGain), T::Pair(mDry[0] + s, mDry[1] + s));
      StoreFrame<kChannels>(o, mResult[0], mResult[1], s);
    }
    else if (s >= 2)
      Compensate(s - 2, T::HighHalf(deemphasised));
  }

  // After Step for frames 0 .. n - 1 (n >= 1): the last frames' output, and
  // the state and meters back into the chain.
  void Finish(int n)
  {
    constexpr bool kStereo = kChannels == 2;
    mDe.Finish(n, mChain.lowDe, mChain.highDe, kStereo,
               [this](int s, V deemphasised)
               {
                 if (!kExciter) Compensate(s, deemphasised);
               });
    if (kExciter) mHighPass.Store(mChain.highPass, kStereo);
    mChain.meter[0].store(T::Lane(mMeter, 0), std::memory_order_relaxed);
    mChain.meter[1].store(kStereo ? T::Lane(mMeter, 1) : 0.f, std::memory_order_relaxed);
  }

private:
  // The saturator's output of frame s from its de-emphasis (lanes 0 and 1).
  void Compensate(int s, V deemphasised)
  {
    StoreFrame<kChannels>(T::Mul(deemphasised, T::Set(mCompensation[s])), mResult[0], mResult[1], s);
  }

  Chain& mChain;
  const V mMixGain;
  const bool mSolo;
  const V mDecay, mOne, mResidueScale, mResidueLevel;
  V mMeter;
  PackedCascade mDe;
  PackedBiquad mHighPass;
  const float* mSaturated[2];
  const float* mReduction[2];
  const float* mClean[2];
  const float* mDry[2];
  const float* mCompensation;
  float* mResult[2];
};

// back.Step over [0, backFrames) and front.Step over [0, frontFrames) in one
// loop: the two chains do not depend on each other, so their latencies
// overlap.
template <class Back, class Front> void RunTogether(Back& back, int backFrames, Front& front, int frontFrames)
{
  const int both = backFrames < frontFrames ? backFrames : frontFrames;
  int s = 0;
  for (; s < both; ++s)
  {
    back.Step(s);
    front.Step(s);
  }
  for (int b = s; b < backFrames; ++b) back.Step(b);
  for (int f = s; f < frontFrames; ++f) front.Step(f);
}

// A recursion alone.
template <class Recursion> void Run(Recursion& r, int frames)
{
  for (int s = 0; s < frames; ++s) r.Step(s);
}

} // namespace

BlockPath::BlockPath() : mSignals(std::make_unique<Signals>()) {}

BlockPath::~BlockPath() = default;

void BlockPath::SizeScratch(int stage1Length, int stage2Length, int firLength)
{
  size_t floats = kVectorKernelsSSE2.scratchFloats(stage1Length, stage2Length, firLength);
  for (const VectorKernels* kernels :
       {CpuHasAVX2() ? &kVectorKernelsAVX2 : nullptr, CpuHasAVX512() ? &kVectorKernelsAVX512 : nullptr})
  {
    if (kernels == nullptr) continue;
    const size_t more = kernels->scratchFloats(stage1Length, stage2Length, firLength);
    if (more > floats) floats = more;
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
// kBlockStageFrames, so their boundaries fall at the same frames whatever the
// host's block sizes, and every recovery point (a multiple of
// kChainRecoveryFrames) is one: the recovery after a sub-block that ends on
// one acts on the same frames for any blocking, and on the frames where the
// plain path recovers.
//
// Per sub-block: the front (input, dry and bypass delays, glide and
// pre-emphasis, clean delay), the 4x arrangement, the back (meters,
// de-emphasis or the exciter's residue path), the exciter's output filter,
// then the output gain, bypass and the non-finite watch. The front of the
// next sub-block runs together with the back of this one when no recovery
// point lies between them, or when the front's state is finite, so the
// recovery there would leave it alone: then only the back is recovered.
template <int kChannels>
void BlockPath::ProcessFrames(Chain& k, const double* const* in, double* const* out, int nFrames,
                              const VectorKernels& kernels)
{
  const auto relaxed = std::memory_order_relaxed;
  Signals& z = *mSignals;
  bool nonFinite = k.nonFinite;
  int phase = k.subBlockPhase;
  // What is known of the front's state: finite (1), not (0), not looked at
  // yet (-1). Looked at when first needed, then followed from the samples.
  int frontFinite = -1;
  auto framesFrom = [nFrames](int start, int at)
  {
    const int room = kBlockStageFrames - at % kBlockStageFrames;
    return nFrames - start < room ? nFrames - start : room;
  };

  // The front of a sub-block alone.
  auto runFront = [&](const double* const* subIn, int n, Front& f)
  {
    f.inputFinite = FrontInput<kChannels>(k, subIn, n, f.input, f.dry, f.bypass);
    FrontRecursion<kChannels> front(k, f.input, f.emphasised, f.compensation);
    Run(front, n);
    front.Finish(n);
    f.emphasisedFinite = FrontOutput<kChannels>(k, n, f.emphasised, f.clean);
  };

  int start = 0;
  int n = nFrames > 0 ? framesFrom(0, phase) : 0;
  int current = 0;
  if (n > 0)
  {
    const double* subIn[2] = {in[0], in[kChannels - 1]};
    runFront(subIn, n, z.front[current]);
  }
  while (n > 0)
  {
    Front& f = z.front[current];
    Front& nextFront = z.front[current ^ 1];

    // The 4x arrangement.
    ResamplerRings stage1 = RingsOf(k.stage1);
    ResamplerRings stage2 = RingsOf(k.stage2);
    const float* saturatorIn[] = {f.emphasised[0], f.emphasised[1]};
    float* saturated[] = {z.saturated[0], z.saturated[1]};
    float* reduction[] = {z.reduction[0], z.reduction[1]};
    kernels.saturate4x(stage1, stage2, kChannels, n, saturatorIn, saturated, reduction, mScratch.data());

    // The next sub-block, and whether its front may run now.
    const int nextStart = start + n;
    const int nextPhase = phase + n == kChainRecoveryFrames ? 0 : phase + n;
    const bool recoveryPoint = nextPhase == 0;
    const int nextN = nextStart < nFrames ? framesFrom(nextStart, nextPhase) : 0;
    bool together = false;
    if (nextN > 0)
    {
      if (recoveryPoint && frontFinite < 0) frontFinite = FrontIsFinite(k) ? 1 : 0;
      together = !recoveryPoint || frontFinite == 1;
    }

    // The back, with the next front beside it.
    const bool exciter = k.mode.load(relaxed) == kChainExciterMode;
    const float* satIn[] = {z.saturated[0], z.saturated[1]};
    const float* redIn[] = {z.reduction[0], z.reduction[1]};
    const float* clean[] = {f.clean[0], f.clean[1]};
    const float* dry[] = {f.dry[0], f.dry[1]};
    float* result[2] = {exciter ? z.exciter[0] : z.result[0], exciter ? z.exciter[1] : z.result[1]};
    const double* nextIn[2] = {in[0] + nextStart, in[kChannels - 1] + nextStart};
    if (together)
      nextFront.inputFinite =
          FrontInput<kChannels>(k, nextIn, nextN, nextFront.input, nextFront.dry, nextFront.bypass);
    FrontRecursion<kChannels> front(k, nextFront.input, nextFront.emphasised, nextFront.compensation);
    auto runBack = [&](auto& back)
    {
      if (together)
      {
        RunTogether(back, n, front, nextN);
        front.Finish(nextN);
      }
      else
        Run(back, n);
      back.Finish(n);
    };
    if (exciter)
    {
      BackRecursion<kChannels, true> back(k, satIn, redIn, clean, dry, f.compensation, result);
      runBack(back);
    }
    else
    {
      BackRecursion<kChannels, false> back(k, satIn, redIn, clean, dry, f.compensation, result);
      runBack(back);
    }
    if (together)
    {
      nextFront.emphasisedFinite = FrontOutput<kChannels>(k, nextN, nextFront.emphasised, nextFront.clean);
      if (!nextFront.Finite()) frontFinite = frontFinite == 1 ? 0 : frontFinite;
    }

    // The exciter's output filter.
    if (exciter)
    {
      FirRings fir{{k.outputFIR.Ring(0), k.outputFIR.Ring(1)},
                   k.outputFIR.GetCoefficients().data(),
                   &k.outputFIR.Index(),
                   k.outputFIR.GetLength(),
                   k.outputFIR.GetHalf()};
      const float* firIn[] = {z.exciter[0], z.exciter[1]};
      float* firOut[] = {z.result[0], z.result[1]};
      kernels.lowPassFir(fir, kChannels, n, firIn, firOut, mScratch.data());
    }

    // Output gain, bypass, and the non-finite watch of ProcessPlain (the
    // emphasised input, seen by the front, and the written output), a vector
    // of frames at a time: finite means |x| < infinity (false for NaN).
    {
      const float outputGain = k.outputGain.load(relaxed);
      const bool bypass = k.bypass.load(relaxed) != 0;
      const V gain = T::Set(outputGain);
      const V magnitude = T::SetBits(0x7fffffffu);
      const V infinity = T::Set(std::numeric_limits<float>::infinity());
      V finiteLanes = T::SetBits(0xffffffffu);
      bool finite = f.emphasisedFinite;
      for (int c = 0; c < kChannels; ++c)
      {
        const float* r = bypass ? f.bypass[c] : z.result[c];
        double* sink = out[c] + start;
        int s = 0;
        for (; s + kLanes <= n; s += kLanes)
        {
          const V o = bypass ? T::Load(r + s) : T::Mul(T::Load(r + s), gain);
          finiteLanes = T::And(finiteLanes, T::Less(T::And(o, magnitude), infinity));
          T::StoreDoubles(sink + s, o);
        }
        for (; s < n; ++s)
        {
          const float o = bypass ? r[s] : r[s] * outputGain;
          finite = finite && std::isfinite(o);
          sink[s] = static_cast<double>(o);
        }
      }
      nonFinite |= !finite || !T::AllSet(finiteLanes);
    }

    // The recovery point.
    if (recoveryPoint && nonFinite)
    {
      nonFinite = false;
      if (together)
        RecoverNonFiniteBack(k);
      else
      {
        RecoverNonFiniteState(k);
        frontFinite = 1;
      }
      for (int c = 0; c < 2; ++c) k.meter[c].store(FiniteMeter(k.meter[c].load(relaxed)), relaxed);
    }

    start = nextStart;
    phase = nextPhase;
    n = nextN;
    current ^= 1;
    if (n > 0 && !together)
    {
      runFront(nextIn, n, nextFront);
      if (!nextFront.Finite()) frontFinite = frontFinite == 1 ? 0 : frontFinite;
    }
  }
  k.nonFinite = nonFinite;
}
