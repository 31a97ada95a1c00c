// The block-staged implementation of the effect's chain (KestrineChain.h):
// the same chain in sub-blocks of at most kBlockStageFrames frames, each run
// stage by stage. The delays run as block copies; the recursive parts (drive
// glide, shelves, meters, exciter high-pass) run frame by frame with left and
// right in two lanes of one vector; the FIR stages run over the whole
// sub-block in the vector routines of one instruction set (KestrineVector.h).
// Every value is computed by the same operations in the same order as in
// ProcessPlain, and the plain path's non-finite recovery runs at the same
// frames (sub-blocks never cross them).
//
// The recursive parts before the clipper (the front: glide and
// pre-emphasis) do not depend on anything after it, so the front of one
// sub-block runs in the same frame loop as the recursive parts after the
// clipper (the back: meters, de-emphasis, exciter high-pass) of the sub-block
// before: each recursion keeps its own arithmetic and order, and the core
// overlaps the latencies of the two chains instead of waiting on each in turn.
// Where a recovery point lies between the two sub-blocks, this is done only
// when the recovery would leave the front alone (all of its state finite).
//
// Threads: the constructor and SizeScratch allocate (construction and reset
// only); Process runs on the audio thread and never allocates, locks or does
// I/O.
#pragma once

#include "KestrineChain.h"
#include "KestrineVector.h"

#include <memory>
#include <vector>

// Frames of one sub-block at most: the FIR routines' call size. Shorter
// sub-blocks let the front and the back overlap for more of a host block
// (the first front and the last back of a block have no partner) but make
// the routines gather and write back ring history more often.
constexpr int kBlockStageFrames = 128;
static_assert(kChainRecoveryFrames % kBlockStageFrames == 0 && kBlockStageFrames <= kVectorChunkFrames,
              "sub-blocks must end at every recovery point and fit the routines' buffers");

// One resampler's state as the vector routines take it; it points into r.
ResamplerRings RingsOf(HalfBandResampler& r);

class BlockPath
{
public:
  BlockPath();
  ~BlockPath();
  BlockPath(const BlockPath&) = delete;
  BlockPath& operator=(const BlockPath&) = delete;

  // Sizes the vector routines' scratch for these filter lengths, for every
  // instruction set this CPU runs (allocates).
  void SizeScratch(int stage1Length, int stage2Length, int firLength);

  // nFrames frames of channels (1 or 2) channels with the routines of
  // kernels. In mono in[1] and out[1] are not used.
  void Process(Chain& chain, int channels, const double* const* in, double* const* out, int nFrames,
               const VectorKernels& kernels);

private:
  struct Front;
  struct Signals;

  template <int kChannels>
  void ProcessFrames(Chain& chain, const double* const* in, double* const* out, int nFrames,
                     const VectorKernels& kernels);

  std::unique_ptr<Signals> mSignals;
  // Scratch of the vector routines.
  std::vector<float> mScratch;
};
