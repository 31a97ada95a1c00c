// Both channels of a BiquadSection in two lanes of one vector (lane 0 left,
// lane 1 right), for the frame loops of the block-staged path: one
// instruction does what the per-sample code does for left and then right,
// with the same operations in the same order per lane, and the memories stay
// in registers for the whole loop.
//
// Threads: audio thread. Load and Store copy the section's coefficients and
// memories; nothing allocates. Internal linkage, as the lanes it is built on.
#pragma once

#include "KestrineFilters.h"
#include "KestrineLanesSSE2.h"

namespace
{

class PackedBiquad
{
public:
  using T = SSE2;
  using V = T::V;

  explicit PackedBiquad(const BiquadSection& s)
  {
    const BiquadCoefficients& c = s.GetCoefficients();
    mB0 = T::Set(c.b0);
    mB1 = T::Set(c.b1);
    mB2 = T::Set(c.b2);
    mA1 = T::Set(c.a1);
    mA2 = T::Set(c.a2);
    const BiquadSection::ChannelState& l = s.State(0);
    const BiquadSection::ChannelState& r = s.State(1);
    mX1 = T::Pair(&l.x1, &r.x1);
    mX2 = T::Pair(&l.x2, &r.x2);
    mY1 = T::Pair(&l.y1, &r.y1);
    mY2 = T::Pair(&l.y2, &r.y2);
  }

  // y = b1 x1 + b0 x + b2 x2 - a1 y1 - a2 y2, left to right, in every lane.
  V Step(V x)
  {
    const V y =
        T::Sub(T::Sub(T::Add(T::Add(T::Mul(mB1, mX1), T::Mul(mB0, x)), T::Mul(mB2, mX2)), T::Mul(mA1, mY1)),
               T::Mul(mA2, mY2));
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    return y;
  }

  // Writes the memories back after at least one Step: both channels, or only
  // the left one (the mono form leaves the right channel alone). The last
  // outputs become the last Step's results.
  void Store(BiquadSection& s, bool stereo) const
  {
    for (int c = 0; c < (stereo ? 2 : 1); ++c)
    {
      BiquadSection::ChannelState& state = s.State(c);
      state.x1 = T::Lane(mX1, c);
      state.x2 = T::Lane(mX2, c);
      state.y1 = T::Lane(mY1, c);
      state.y2 = T::Lane(mY2, c);
      s.SetLastOutput(c, state.y1);
    }
  }

private:
  V mB0, mB1, mB2, mA1, mA2;
  V mX1, mX2, mY1, mY2;
};

} // namespace
