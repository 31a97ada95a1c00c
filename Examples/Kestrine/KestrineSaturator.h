// The oversampled soft clipper of the Kestrine effect and its exciter path:
// the clipping curve, the half-band resampler that takes a signal to twice its
// rate and back, the 4x arrangement of two resamplers around the clipper with
// its gain-reduction measure, and the exciter's residue path.
//
// All arithmetic is 32-bit float in the order written here. Rings are doubled
// (each sample stored at p and p + length) so that every tap loop reads
// contiguous memory without a modulo.
#pragma once

#include "KestrineClipCurve.h"
#include "KestrineFilters.h"

#include <cmath>
#include <vector>

// Memoryless odd soft clipper: x / (kSoftClipScale sqrt(1 + kSoftClipCurve x^2)). Approaches
// +-1.964 for large inputs, also where x^2 overflows; infinite and NaN inputs
// give NaN. Any thread; no state.
inline float SoftClip(float x)
{
  const float square = x * x;
  if (std::isinf(square) && std::isfinite(x)) return std::copysign(kSoftClipLimit, x);
  return x / (kSoftClipScale * sqrtf(1.0f + kSoftClipCurve * square));
}

// Factor by which the clipper reduced one sample: p / (clipped * kSoftClipScale),
// which is sqrt(1 + kSoftClipCurve p^2), 1 for small signals. Returns 0 (no measure)
// when the clipped sample is exactly 0, so that a meter that keeps the larger
// of its value and the measure simply decays on such a sample.
inline float GainReduction(float sample, float clipped)
{
  return clipped == 0.0f ? 0.0f : sample / (clipped * kSoftClipScale);
}

// Half-band FIR interpolator and decimator between a rate and twice that rate,
// stereo, with 4a + 1 taps (a = half the kernel order in low-rate samples).
// The up-sampler delays by a low-rate samples and the down-sampler by a more
// (2a in total at the low rate). The up kernel sums to 2, the down kernel to 1.
//
// Threads: Design allocates; it runs at construction or reset while no block
// runs. Up*, Down*, Clear and IsFinite run on the audio thread and never
// allocate.
class HalfBandResampler
{
public:
  // Designs with a = 20 (81 taps) until the first reset.
  HalfBandResampler();

  // Sets up the kernels for parameter a and zeroes all rings. Returns false
  // and changes nothing when a is outside 0..kMaxHalfOrder.
  bool Design(int a);

  // One low-rate frame of kChannels channels in (1: the left rings only),
  // two high-rate frames out in time order.
  template <int kChannels> void UpFrame(const float* in, float* first, float* second)
  {
    StepUp();
    for (int c = 0; c < kChannels; ++c) WriteUp(UpRingVector(c), in[c]);
    for (int c = 0; c < kChannels; ++c) first[c] = UpFirst(UpRingVector(c));
    StepUp();
    for (int c = 0; c < kChannels; ++c) second[c] = UpSecond(UpRingVector(c));
  }

  // Two high-rate frames in (first = the earlier), one low-rate frame out,
  // aligned to the first.
  template <int kChannels> void DownFrame(const float* first, const float* second, float* out)
  {
    StepDown();
    for (int c = 0; c < kChannels; ++c) WriteDown(DownRingVector(c), first[c]);
    StepDown();
    for (int c = 0; c < kChannels; ++c) WriteDown(DownRingVector(c), second[c]);
    for (int c = 0; c < kChannels; ++c) out[c] = DownOut(DownRingVector(c));
  }

  void UpStereo(float inL, float inR, float& firstL, float& secondL, float& firstR, float& secondR)
  {
    const float in[2] = {inL, inR};
    float first[2], second[2];
    UpFrame<2>(in, first, second);
    firstL = first[0];
    secondL = second[0];
    firstR = first[1];
    secondR = second[1];
  }

  void UpMono(float in, float& first, float& second) { UpFrame<1>(&in, &first, &second); }

  void DownStereo(float firstL, float firstR, float secondL, float secondR, float& outL, float& outR)
  {
    const float first[2] = {firstL, firstR}, second[2] = {secondL, secondR};
    float out[2];
    DownFrame<2>(first, second, out);
    outL = out[0];
    outR = out[1];
  }

  float DownMono(float first, float second)
  {
    float out;
    DownFrame<1>(&first, &second, &out);
    return out;
  }

  // Zeroes all four rings (the kernels stay).
  void Clear();

  // True when every sample held in the four rings is finite.
  bool IsFinite() const;

  int GetLength() const { return mLength; }
  int GetCentre() const { return mCentre; }
  const std::vector<float>& GetUpCoefficients() const { return mUpCoef; }
  const std::vector<float>& GetDownCoefficients() const { return mDownCoef; }

  static constexpr int kMaxHalfOrder = 1024;

  // Raw state for the block-staged path (audio thread, no allocation): the
  // doubled rings of channel 0 (left) or 1 (right) and the write positions.
  // A block routine leaves them exactly as the per-sample calls would.
  float* UpRing(int channel) { return channel == 0 ? mUpL.data() : mUpR.data(); }
  float* DownRing(int channel) { return channel == 0 ? mDownL.data() : mDownR.data(); }
  int& UpIndex() { return mUpIndex; }
  int& DownIndex() { return mDownIndex; }

private:
  std::vector<float>& UpRingVector(int channel) { return channel == 0 ? mUpL : mUpR; }
  std::vector<float>& DownRingVector(int channel) { return channel == 0 ? mDownL : mDownR; }
  void StepUp()
  {
    if (--mUpIndex < 0) mUpIndex = mWrap;
  }
  void StepDown()
  {
    if (--mDownIndex < 0) mDownIndex = mWrap;
  }
  void WriteUp(std::vector<float>& ring, float x)
  {
    ring[mUpIndex] = x;
    ring[mUpIndex + mLength] = x;
  }
  void WriteDown(std::vector<float>& ring, float x)
  {
    ring[mDownIndex] = x;
    ring[mDownIndex + mLength] = x;
  }

  // Centre tap times the input of a samples ago.
  float UpFirst(const std::vector<float>& ring) const { return mUpCoef[mCentre] * ring[mUpIndex + mCentre]; }

  // Odd taps over the last 2a inputs (the up index has already stepped past
  // the newest input, whose slot is index + 1).
  float UpSecond(const std::vector<float>& ring) const
  {
    const float* r = ring.data() + mUpIndex;
    const float* h = mUpCoef.data();
    const int a = mCentre / 2;
    float sum = 0.0f;
    for (int k = 0; k < a; ++k) sum += h[2 * k + 1] * (r[1 + 2 * k] + r[mWrap - 1 - 2 * k]);
    return sum;
  }

  float DownOut(const std::vector<float>& ring) const
  {
    const float* r = ring.data() + mDownIndex;
    const float* h = mDownCoef.data();
    const int a = mCentre / 2;
    float sum = 0.0f;
    for (int k = 0; k < a; ++k) sum += h[2 * k + 1] * (r[2 + 2 * k] + r[mWrap - 2 * k]);
    return h[mCentre] * r[mCentre + 1] + sum;
  }

  std::vector<float> mUpL;
  std::vector<float> mUpR;
  std::vector<float> mDownL;
  std::vector<float> mDownR;
  std::vector<float> mUpCoef;
  std::vector<float> mDownCoef;
  int mUpIndex = 0;
  int mDownIndex = 0;
  int mLength = 0;
  int mWrap = 0;
  int mCentre = 0;
};

// --- The 4x arrangement: stage 1 between 1x and 2x, stage 2 between 2x and 4x.

// Stage parameters for a host rate: stage 1 a = 24 (97 taps) up to 48000 Hz,
// 12 (49 taps) above; stage 2 half of that.
inline int OversamplerStage1Order(float sampleRate)
{
  return sampleRate > 48000.0f ? 12 : 24;
}
inline int OversamplerStage2Order(float sampleRate)
{
  return OversamplerStage1Order(sampleRate) / 2;
}

// Designs both stages for a host rate (allocates; reset only).
bool DesignOversampler(HalfBandResampler& stage1, HalfBandResampler& stage2, float sampleRate);

// Delay of the 4x arrangement in host samples: stage 2 centre / 2 + stage 1
// centre (60 up to 48000 Hz, 30 above).
inline int OversamplerLatency(const HalfBandResampler& stage1, const HalfBandResampler& stage2)
{
  return stage2.GetCentre() / 2 + stage1.GetCentre();
}

// One 2x frame of kChannels channels through stage 2 up, SoftClip on both 4x
// frames and stage 2 down; first and clipped receive the first 4x frame
// before and after the clipper.
template <int kChannels>
inline void Clip2xFrame(HalfBandResampler& stage2, const float* in, float* out, float* first, float* clipped)
{
  float second[2], clippedSecond[2];
  stage2.UpFrame<kChannels>(in, first, second);
  for (int c = 0; c < kChannels; ++c)
  {
    clipped[c] = SoftClip(first[c]);
    clippedSecond[c] = SoftClip(second[c]);
  }
  stage2.DownFrame<kChannels>(clipped, clippedSecond, out);
}

// One host-rate frame of kChannels channels (1: the left rings only) through
// up-sampling to 4x, SoftClip on every 4x sample and down-sampling back.
// reduction receives the gain-reduction measure of the first 4x sample of the
// frame (0 when its clipped value is exactly 0). Audio thread; no allocation.
template <int kChannels>
inline void Saturate4xFrame(HalfBandResampler& stage1, HalfBandResampler& stage2, const float* in, float* out,
                            float* reduction)
{
  float p[2], q[2];
  stage1.UpFrame<kChannels>(in, p, q);
  float a[2], b[2], first[2], clipped[2], unused[2][2];
  Clip2xFrame<kChannels>(stage2, p, a, first, clipped);
  for (int c = 0; c < kChannels; ++c) reduction[c] = GainReduction(first[c], clipped[c]);
  Clip2xFrame<kChannels>(stage2, q, b, unused[0], unused[1]);
  stage1.DownFrame<kChannels>(a, b, out);
}

inline void Saturate4xStereo(HalfBandResampler& stage1, HalfBandResampler& stage2, float inL, float inR,
                             float& outL, float& outR, float& reductionL, float& reductionR)
{
  const float in[2] = {inL, inR};
  float out[2], reduction[2];
  Saturate4xFrame<2>(stage1, stage2, in, out, reduction);
  outL = out[0];
  outR = out[1];
  reductionL = reduction[0];
  reductionR = reduction[1];
}

inline float Saturate4xMono(HalfBandResampler& stage1, HalfBandResampler& stage2, float in, float& reduction)
{
  float out;
  Saturate4xFrame<1>(stage1, stage2, &in, &out, &reduction);
  return out;
}

// --- Exciter path.

// Distortion residue: what the clipper removed from the clean signal, scaled
// back to the clean level and by kExciterResidueLevel. clean is the drive-scaled, emphasised
// sample delayed by the oversampler latency, so it lines up with saturated.
inline float ExciterResidue(float clean, float saturated)
{
  return (clean - saturated * kSoftClipScale) * kExciterResidueLevel;
}

// Output filter set-up for a host rate: half length 28 and cut-off 0.485 x
// rate up to 48000 Hz, 14 and 0.475 x rate above. Allocates; reset only.
bool ConfigureExciterOutputFilter(LowPassFIR& fir, float sampleRate);

// Residue -> high-pass -> (times mixGain plus dry, or alone when solo) ->
// output FIR, for one frame of kChannels channels (1: the left states only).
// Audio thread; no allocation.
template <int kChannels>
inline void ExciterFrame(HighPassFilter& highPass, LowPassFIR& outputFilter, const float* clean,
                         const float* saturated, const float* dry, float mixGain, bool solo, float* out)
{
  float v[2];
  for (int c = 0; c < kChannels; ++c) v[c] = ExciterResidue(clean[c], saturated[c]);
  highPass.ProcessFrame<kChannels>(v, v);
  for (int c = 0; c < kChannels; ++c) v[c] = solo ? v[c] : v[c] * mixGain + dry[c];
  outputFilter.ProcessFrame<kChannels>(v, out);
}

inline void ExciterStereo(HighPassFilter& highPass, LowPassFIR& outputFilter, float cleanL, float cleanR,
                          float saturatedL, float saturatedR, float dryL, float dryR, float mixGain,
                          bool solo, float& outL, float& outR)
{
  const float clean[2] = {cleanL, cleanR}, saturated[2] = {saturatedL, saturatedR}, dry[2] = {dryL, dryR};
  float out[2];
  ExciterFrame<2>(highPass, outputFilter, clean, saturated, dry, mixGain, solo, out);
  outL = out[0];
  outR = out[1];
}

inline float ExciterMono(HighPassFilter& highPass, LowPassFIR& outputFilter, float clean, float saturated,
                         float dry, float mixGain, bool solo)
{
  float out;
  ExciterFrame<1>(highPass, outputFilter, &clean, &saturated, &dry, mixGain, solo, &out);
  return out;
}
