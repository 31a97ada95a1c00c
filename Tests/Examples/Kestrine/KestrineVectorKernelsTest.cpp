// The block routines against the per-sample calls they replace: the same
// outputs to the last bit, and the rings and write positions left exactly as
// the per-sample calls leave them (every slot, including those no later tap
// reads: the non-finite recovery inspects all of them).
#include "KestrineBlockPath.h"
#include "KestrineSaturator.h"
#include "KestrineVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Returns the SSE2 table unconditionally and adds the AVX2 and AVX-512 tables only when the CPU
// reports those sets, so each test covers every kernel set this machine can execute.
std::vector<const VectorKernels*> KernelSets()
{
  std::vector<const VectorKernels*> sets{&kVectorKernelsSSE2};
  if (CpuHasAVX2()) sets.push_back(&kVectorKernelsAVX2);
  if (CpuHasAVX512()) sets.push_back(&kVectorKernelsAVX512);
  return sets;
}

// Compares the raw 32-bit patterns instead of using ==, so +0 and -0 count as different and a NaN
// matches only a NaN with the same bits; this is the last-bit equality the tests require.
bool SameBits(float a, float b)
{
  uint32_t ua, ub;
  std::memcpy(&ua, &a, 4);
  std::memcpy(&ub, &b, 4);
  return ua == ub;
}

// Walks 2 * length floats of each ring, so every stored slot must match and not only the ones a
// later tap reads; an ASSERT failure here returns from this helper only, and gtest still records
// it against the test.
void ExpectSameRing(float* expected, float* actual, int length, const std::string& what)
{
  for (int i = 0; i < 2 * length; ++i) ASSERT_TRUE(SameBits(expected[i], actual[i])) << what << " slot " << i;
}

// Sub-block sizes in turn: single frames, sizes around the lane counts (4, 8
// and 16), whole and half sub-blocks, and sizes that are not multiples of
// anything.
constexpr int kChunkSizes[] = {
    1, 3, 8, 9, 64, 5, 31, 33, 2, kVectorChunkFrames, 17, kVectorChunkFrames - 1, 15, 16, 47, 128};

// Up to +-amplitude, and exact zeros now and then.
float NextSample(unsigned& seed, float amplitude = 6.f)
{
  // Linear congruential step, wrapping modulo 2^32. When the top four bits are zero (about one
  // draw in sixteen) the sample is an exact 0. Otherwise the 24 bits of seed >> 8 divided by 2^23
  // span [0, 2), and subtracting 1 gives [-1, 1) before scaling. Example: seed >> 8 = 12582912
  // gives 1.5 - 1 = 0.5, which times 6 gives 3.
  seed = seed * 1664525u + 1013904223u;
  return (seed >> 28) == 0 ? 0.f : amplitude * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
}

TEST(KestrineVectorKernels, Saturate4xMatchesPerSampleCallsAndLeavesTheSameRings)
{
  // Each pair gives the order passed to Design for the first resampler pair (ref1, vec1) and for
  // the second pair (ref2, vec2).
  struct Orders
  {
    int a1, a2;
  } orders[] = {{24, 12}, {12, 6}, {20, 20}, {1, 1}};
  // Input amplitudes: the clipper's whole range (+-6); around sqrt(FLT_MAX),
  // where some 4x samples' squares overflow and some do not; and far beyond,
  // where the clipper holds its limit.
  const float amplitudes[] = {6.f, 2e19f, 1e30f};
  for (const VectorKernels* kernels : KernelSets())
    for (const Orders& o : orders)
      for (int channels : {1, 2})
        for (float amplitude : amplitudes)
        {
          SCOPED_TRACE(std::string(kernels->name) + " a1 " + std::to_string(o.a1) + " a2 " +
                       std::to_string(o.a2) + " channels " + std::to_string(channels) + " amplitude " +
                       std::to_string(amplitude));
          // The ref pair is driven by the per-sample calls and the vec pair by the kernel; because
          // they are designed identically, their rings and indices start equal and must still be
          // equal after every chunk.
          HalfBandResampler ref1, ref2, vec1, vec2;
          for (HalfBandResampler* r : {&ref1, &vec1}) ASSERT_TRUE(r->Design(o.a1));
          for (HalfBandResampler* r : {&ref2, &vec2}) ASSERT_TRUE(r->Design(o.a2));
          // Scratch is sized for the two resampler lengths; 1 fills the third size argument, which
          // the FIR test below uses for the filter length.
          std::vector<float> scratch(kernels->scratchFloats(ref1.GetLength(), ref2.GetLength(), 1));
          // The seed and the resampler state both carry across the three rounds and all chunk
          // sizes, so later chunks start with the rings part-filled and the write positions
          // anywhere.
          unsigned seed = 5;
          for (int round = 0; round < 3; ++round)
            for (int frames : kChunkSizes)
            {
              // Both channels are filled even for mono, so the stereo call and the mono call
              // consume the seed in the same way.
              float in[2][kVectorChunkFrames], out[2][kVectorChunkFrames], red[2][kVectorChunkFrames];
              for (int s = 0; s < frames; ++s)
                for (int c = 0; c < 2; ++c) in[c][s] = NextSample(seed, amplitude);
              const float* ins[] = {in[0], in[1]};
              float* outs[] = {out[0], out[1]};
              float* reds[] = {red[0], red[1]};
              // The kernel works on vec1 and vec2 through these views; the index and ring checks
              // below read vec1 and vec2 directly, so the kernel's writes must reach them.
              ResamplerRings s1 = RingsOf(vec1), s2 = RingsOf(vec2);
              kernels->saturate4x(s1, s2, channels, frames, ins, outs, reds, scratch.data());

              for (int s = 0; s < frames; ++s)
              {
                // r starts at zero because the mono branch sets only r[0]; only the first channels
                // entries are compared.
                float y[2], r[2] = {0.f, 0.f};
                if (channels == 2)
                  Saturate4xStereo(ref1, ref2, in[0][s], in[1][s], y[0], y[1], r[0], r[1]);
                else
                  y[0] = Saturate4xMono(ref1, ref2, in[0][s], r[0]);
                for (int c = 0; c < channels; ++c)
                {
                  ASSERT_TRUE(SameBits(y[c], out[c][s])) << "output, frame " << s << " of " << frames;
                  ASSERT_TRUE(SameBits(r[c], red[c][s])) << "reduction, frame " << s << " of " << frames;
                }
              }
              // After each chunk, both stages must agree on their up and down write positions and
              // on every slot of both channels' rings, including the untouched second channel in
              // mono.
              for (auto [ref, vec] : {std::pair{&ref1, &vec1}, std::pair{&ref2, &vec2}})
              {
                ASSERT_EQ(ref->UpIndex(), vec->UpIndex());
                ASSERT_EQ(ref->DownIndex(), vec->DownIndex());
                for (int c = 0; c < 2; ++c)
                {
                  ExpectSameRing(ref->UpRing(c), vec->UpRing(c), ref->GetLength(), "up ring");
                  ExpectSameRing(ref->DownRing(c), vec->DownRing(c), ref->GetLength(), "down ring");
                }
              }
            }
        }
}

// Each half value, including 0, must be accepted by Configure; the reference filter and the kernel
// filter get identical settings.
TEST(KestrineVectorKernels, LowPassFirMatchesPerSampleCallsAndLeavesTheSameRings)
{
  for (const VectorKernels* kernels : KernelSets())
    for (int half : {28, 14, 10, 0})
      for (int channels : {1, 2})
      {
        SCOPED_TRACE(std::string(kernels->name) + " half " + std::to_string(half) + " channels " +
                     std::to_string(channels));
        LowPassFIR ref, vec;
        for (LowPassFIR* f : {&ref, &vec}) ASSERT_TRUE(f->Configure(half, 20000.f, 44100.f));
        std::vector<float> scratch(kernels->scratchFloats(1, 1, ref.GetLength()));
        unsigned seed = 9;
        for (int round = 0; round < 3; ++round)
          for (int frames : kChunkSizes)
          {
            float in[2][kVectorChunkFrames], out[2][kVectorChunkFrames];
            for (int s = 0; s < frames; ++s)
              for (int c = 0; c < 2; ++c) in[c][s] = NextSample(seed);
            const float* ins[] = {in[0], in[1]};
            float* outs[] = {out[0], out[1]};
            // The view points at vec's own rings, coefficients and index, so the kernel advances
            // vec's write position in place; the ASSERT_EQ on Index below depends on that.
            FirRings rings{{vec.Ring(0), vec.Ring(1)},
                           vec.GetCoefficients().data(),
                           &vec.Index(),
                           vec.GetLength(),
                           vec.GetHalf()};
            kernels->lowPassFir(rings, channels, frames, ins, outs, scratch.data());
            for (int s = 0; s < frames; ++s)
            {
              float y[2];
              if (channels == 2)
                ref.ProcessStereo(in[0][s], in[1][s], y[0], y[1]);
              else
                y[0] = ref.ProcessMono(in[0][s]);
              for (int c = 0; c < channels; ++c)
                ASSERT_TRUE(SameBits(y[c], out[c][s])) << "frame " << s << " of " << frames;
            }
            ASSERT_EQ(ref.Index(), vec.Index());
            for (int c = 0; c < 2; ++c) ExpectSameRing(ref.Ring(c), vec.Ring(c), ref.GetLength(), "ring");
          }
      }
}

} // namespace
