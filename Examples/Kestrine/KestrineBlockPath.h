// The block-staged implementation of the effect's chain (KestrineChain.h):
// the same chain in sub-blocks of at most kVectorChunkFrames frames, each run
// stage by stage. The delays run as block copies; the recursive parts (drive
// glide, shelves, meters, exciter high-pass) run frame by frame with left and
// right in two lanes of one vector; the FIR stages run over the whole
// sub-block in the vector routines of one instruction set (KestrineVector.h).
// Every value is computed by the same operations in the same order as in
// ProcessPlain, and the plain path's non-finite recovery runs at the
// sub-block boundaries.
//
// Threads: the constructor and SizeScratch allocate (construction and reset
// only); Process runs on the audio thread and never allocates, locks or does
// I/O.
#pragma once

#include "KestrineChain.h"
#include "KestrineVector.h"

#include <memory>
#include <vector>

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
  struct Signals;

  template <int kChannels>
  void ProcessFrames(Chain& chain, const double* const* in, double* const* out, int nFrames,
                     const VectorKernels& kernels);
  template <int kChannels>
  bool ProcessSubBlock(Chain& chain, const double* const* in, double* const* out, int nFrames,
                       const VectorKernels& kernels);

  std::unique_ptr<Signals> mSignals;
  // Scratch of the vector routines.
  std::vector<float> mScratch;
};
