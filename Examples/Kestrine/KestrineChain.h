// The effect's signal chain as both of its implementations see it: the
// processing objects, the parameter mirrors they read and the state they
// carry from block to block, plus the per-sample reference implementation.
// The block-staged one is in KestrineBlockPath.h; both give the same samples
// to the last bit.
//
// Per frame: input -> dry and bypass delays; drive glide and gain -> low and
// high pre-emphasis -> clean delay -> 4x soft clipper (meters from its gain
// reduction) -> low and high de-emphasis -> drive compensation; in exciter
// mode the output is instead the clipper's residue, high-passed, mixed with
// the dry signal and low-passed; then the output gain, or the bypass delay's
// sample when bypassed.
//
// Threads: everything here runs on the audio thread (ProcessPlain, the
// recovery and the denormal guard); nothing allocates, locks or does I/O.
#pragma once

#include "KestrineDelayLine.h"
#include "KestrineFilters.h"
#include "KestrineSaturator.h"
#include "KestrineVector.h"

#include <atomic>
#include <cmath>
#include <cstdint>

// The mode mirror's value for exciter mode (any other value: saturator).
constexpr uint8_t kChainExciterMode = 1;

// Drive glide per host sample: g = g kChainGlide + target kChainGlideIn.
constexpr float kChainGlide = 0.993f;
constexpr float kChainGlideIn = 0.007f;
// Output level after the clipper: kChainCompensation / g.
constexpr float kChainCompensation = 0.86f;

// Non-finite state is looked for and cleared every this many frames, counted
// across blocks from the last reset or activation, so that recovery does not
// depend on how the host cuts the stream into blocks. The vector path ends a
// sub-block at each of them (it cannot stop inside a sub-block); the plain
// path checks at the same frames, so both give the same samples.
constexpr int kChainRecoveryFrames = kVectorChunkFrames;

// What one block of either implementation works on. The references point
// into the effect, which outlives the block.
struct Chain
{
  // Processing objects.
  DelayLine& bypassDelay;
  DelayLine& dryDelay;
  DelayLine& cleanDelay;
  HalfBandResampler& stage1;
  HalfBandResampler& stage2;
  ShelfFilter& lowPre;
  ShelfFilter& highPre;
  ShelfFilter& lowDe;
  ShelfFilter& highDe;
  HighPassFilter& highPass;
  LowPassFIR& outputFIR;

  // Parameter mirrors, written by other threads (relaxed), read as the chain
  // runs: linear gains, and the mode, solo and bypass switches.
  const std::atomic<float>& driveTarget;
  const std::atomic<float>& outputGain;
  const std::atomic<float>& mixGain;
  const std::atomic<uint8_t>& mode;
  const std::atomic<uint8_t>& solo;
  const std::atomic<uint8_t>& bypass;

  // State carried from block to block: the smoothed drive gain, the two
  // gain-reduction meters (read by the editor), their decay per sample, and
  // whether a non-finite value was seen since the last check point.
  float& driveGain;
  std::atomic<float>* meter; // [2]; the right one is 0 in mono
  float meterDecay;
  bool& nonFinite;
  // Frames since the last reset or activation, modulo kChainRecoveryFrames.
  int subBlockPhase;
};

// Meter ballistics: follow a larger reduction at once, else decay; never below 1.
inline float UpdateMeter(float meter, float reduction, float decay)
{
  meter = reduction > meter ? reduction : meter * decay;
  return meter < 1.f ? 1.f : meter;
}

// A meter left non-finite by a NaN burst starts again from no reduction.
inline float FiniteMeter(float meter)
{
  return std::isfinite(meter) ? meter : 1.f;
}

// Clears every filter, resampler and delay whose state is no longer finite
// (at the fixed check points of both implementations).
void RecoverNonFiniteState(Chain& chain);

// The same split in two: the stages before the clipper that carry state from
// frame to frame without depending on the clipper (the dry, bypass and clean
// delays and the two pre-emphasis shelves: the front), and all the others
// (the back). RecoverNonFiniteState is both.
void RecoverNonFiniteFront(Chain& chain);
void RecoverNonFiniteBack(Chain& chain);

// True when every value the front holds is finite (a recovery would leave it
// alone).
bool FrontIsFinite(Chain& chain);

// The per-sample reference: nFrames frames of channels (1 or 2) channels.
// In mono in[1] and out[1] are not used.
void ProcessPlain(Chain& chain, int channels, const double* const* in, double* const* out, int nFrames);

// Flush-to-zero and denormals-are-zero for the processed block, so filter
// tails and resampler rings never slow down on denormal arithmetic. The
// previous state of both bits is put back on every exit path, exceptions
// included, so the host's own setting survives the call.
class ScopedDenormalFlush
{
public:
  ScopedDenormalFlush();
  ~ScopedDenormalFlush();
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
  unsigned mSaved;
};
