// Both channels of a BiquadSection in two lanes of one vector (lane 0 left,
// lane 1 right), for the frame loops of the block-staged path: one
// instruction does what the per-sample code does for left and then right,
// with the same operations in the same order per lane, and the memories stay
// in registers for the whole loop. PackedCascade puts two sections in series
// into the four lanes of one vector.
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

  // Lanes 0 and 1 of low and of high side by side: low's section in lanes 0
  // and 1, high's in lanes 2 and 3.
  static PackedBiquad Side(const PackedBiquad& low, const PackedBiquad& high)
  {
    return Map(low, high, [](V a, V b) { return T::LowHalves(a, b); });
  }

  // The section of lanes 2 and 3, in lanes 0 and 1.
  PackedBiquad Upper() const
  {
    return Map(*this, *this, [](V a, V) { return T::HighHalf(a); });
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

  // Writes the memories of lanes 0 and 1 back after at least one Step: both
  // channels, or only the left one (the mono form leaves the right channel
  // alone). The last outputs become the last Step's results.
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
  // Every coefficient and memory of the result is f of those of a and b.
  template <class F> static PackedBiquad Map(const PackedBiquad& a, const PackedBiquad& b, F f)
  {
    PackedBiquad r = a;
    r.mB0 = f(a.mB0, b.mB0);
    r.mB1 = f(a.mB1, b.mB1);
    r.mB2 = f(a.mB2, b.mB2);
    r.mA1 = f(a.mA1, b.mA1);
    r.mA2 = f(a.mA2, b.mA2);
    r.mX1 = f(a.mX1, b.mX1);
    r.mX2 = f(a.mX2, b.mX2);
    r.mY1 = f(a.mY1, b.mY1);
    r.mY2 = f(a.mY2, b.mY2);
    return r;
  }

  V mB0, mB1, mB2, mA1, mA2;
  V mX1, mX2, mY1, mY2;
};

// Two sections in series, first then second, both channels, in one vector:
// a wavefront two frames deep. At frame s, lanes 0 and 1 run the first
// section on frame s and lanes 2 and 3 the second on frame s - 2, whose input
// (the first section's output two steps back) was ready a whole step earlier,
// so the second section's input never waits on the current step. Each section
// keeps its own arithmetic in its own lanes; one step does the work of two.
// Frames 0 and 1 run the first section alone, and Finish runs the second
// alone on the last two frames, so a run of any length leaves both sections
// exactly as the per-sample code does.
class PackedCascade
{
public:
  using T = SSE2;
  using V = T::V;

  PackedCascade(const BiquadSection& first, const BiquadSection& second)
      : mFirst(first), mSecond(second), mBoth(first)
  {
  }

  // Frame s (0, 1, 2, ... in turn) with the first section's input x in lanes
  // 0 and 1. From s = 2 on, lanes 2 and 3 of the result hold the second
  // section's output for frame s - 2.
  V Step(int s, V x)
  {
    V y;
    if (s >= 2)
      y = mBoth.Step(T::LowHalves(x, mPrevious2));
    else
    {
      y = mFirst.Step(x);
      if (s == 1) mBoth = PackedBiquad::Side(mFirst, mSecond);
    }
    mPrevious2 = mPrevious1;
    mPrevious1 = y;
    return y;
  }

  // After frames 0 .. n - 1 (n >= 1): the second section's output for the
  // last min(n, 2) frames goes to sink(frame, v) (in lanes 0 and 1 of v), and
  // both sections' memories back into first and second.
  template <class Sink>
  void Finish(int n, BiquadSection& first, BiquadSection& second, bool stereo, Sink&& sink)
  {
    if (n >= 2)
    {
      mBoth.Store(first, stereo);
      mSecond = mBoth.Upper();
      sink(n - 2, mSecond.Step(mPrevious2));
    }
    else
      mFirst.Store(first, stereo);
    sink(n - 1, mSecond.Step(mPrevious1));
    mSecond.Store(second, stereo);
  }

private:
  PackedBiquad mFirst;  // frames 0 and 1
  PackedBiquad mSecond; // before the wavefront, and its last two frames
  PackedBiquad mBoth;   // the wavefront
  V mPrevious1 = T::Zero(), mPrevious2 = T::Zero();
};

} // namespace
