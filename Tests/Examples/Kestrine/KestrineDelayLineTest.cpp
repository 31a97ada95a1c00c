/*
 * Tests a stereo delay line that returns each input frame a set number of frames later. It starts
 * at 10 frames and rejects out-of-range lengths and reserves, keeping its state. SetLength
 * restarts from silence, while SetDelay only moves the read point inside the history the line
 * keeps. IsFinite looks at every stored sample of both channels, and Clear empties the history but
 * keeps the length. ProcessBlock must give exactly what Process gives frame by frame, over block
 * sizes that make the read and write runs wrap.
 */
#include "KestrineDelayLine.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// Runs over lengths from 0, which passes the input straight through, up to 88, the largest latency
// the effect reports.
class DelayLineLength : public ::testing::TestWithParam<int>
{
};

TEST_P(DelayLineLength, DelaysByExactlyTheLength)
{
  const int length = GetParam();
  DelayLine d;
  ASSERT_TRUE(d.SetLength(length));
  // Three whole lengths plus 5 frames, so the read and write points wrap at least twice.
  for (int n = 0; n < 3 * length + 5; ++n)
  {
    float l, r;
    d.Process(float(n + 1), -float(n + 1), l, r);
    // The first `length` outputs are the line's initial silence; after that, output n is input n -
    // length. For example, length 10 at n = 10 gives input 1, and length 0 gives n + 1 at once.
    const float expected = n < length ? 0.0f : float(n + 1 - length);
    ASSERT_EQ(l, expected) << n;
    ASSERT_EQ(r, -expected) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DelayLineLength, ::testing::Values(0, 1, 10, 30, 44, 60, 88));

TEST(DelayLine, StartsAtTenSamplesAndSetLengthZeroes)
{
  DelayLine d;
  EXPECT_EQ(d.GetLength(), 10);
  float l, r;
  // Ten frames of 1 and then a 0: the eleventh output is the first 1, which shows that the default
  // delay is 10.
  for (int n = 0; n < 10; ++n) d.Process(1.0f, 1.0f, l, r);
  d.Process(0.0f, 0.0f, l, r);
  EXPECT_EQ(l, 1.0f);

  // The ones still in the history must not come out after SetLength(5): the five outputs after it
  // are zero.
  ASSERT_TRUE(d.Reserve(88));
  ASSERT_TRUE(d.SetLength(5));
  for (int n = 0; n < 5; ++n)
  {
    d.Process(0.0f, 0.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
  }
  // Each rejected call returns false and changes nothing, so the length is still the 5 set above.
  EXPECT_FALSE(d.SetLength(-1));
  EXPECT_FALSE(d.SetLength(DelayLine::kMaxLength + 1));
  EXPECT_FALSE(d.Reserve(-1));
  EXPECT_EQ(d.GetLength(), 5);
}

TEST(DelayLine, NonFiniteContentIsDetectedAndCleared)
{
  DelayLine d;
  ASSERT_TRUE(d.SetLength(3));
  float l, r;
  // A single infinity in the right channel is enough to make IsFinite false. Clear must then give
  // finite history and zero output at the same length.
  d.Process(1.0f, std::numeric_limits<float>::infinity(), l, r);
  EXPECT_FALSE(d.IsFinite());
  d.Clear();
  EXPECT_TRUE(d.IsFinite());
  EXPECT_EQ(d.GetLength(), 3);
  for (int n = 0; n < 3; ++n)
  {
    d.Process(0.0f, 0.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
  }
}

// Each value is placed in each of the five slots of a length-5 line, in either channel, among
// finite fillers, so IsFinite must scan all of the history of both channels. The largest float,
// denormals and both zeros count as finite; only the infinities and NaNs do not.
TEST(DelayLine, EveryKindOfValueIsJudgedFiniteOrNotInEitherChannelAndSlot)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float max = std::numeric_limits<float>::max();
  const float denormal = std::numeric_limits<float>::denorm_min();
  struct Case
  {
    float value;
    bool finite;
  };
  const Case cases[] = {{inf, false},     {-inf, false},     {nan, false}, {-nan, false},
                        {max, true},      {-max, true},      {0.f, true},  {-0.f, true},
                        {denormal, true}, {-denormal, true}, {1.f, true},  {-1e-30f, true}};
  for (const Case& c : cases)
    for (int channel = 0; channel < 2; ++channel)
      for (int slot = 0; slot < 5; ++slot)
      {
        DelayLine d;
        ASSERT_TRUE(d.SetLength(5));
        float l, r;
        // Five frames fill the length-5 line exactly, so frame `slot` is the one holding the value
        // under test.
        for (int n = 0; n < 5; ++n)
        {
          const float v = n == slot ? c.value : 0.5f;
          d.Process(channel == 0 ? v : 0.25f, channel == 1 ? v : 0.25f, l, r);
        }
        EXPECT_EQ(d.IsFinite(), c.finite) << c.value << " in channel " << channel << ", slot " << slot;
      }
}

// After 200 frames the line is full, so each SetDelay must read input n - delay from the very next
// frame with no silence. This includes going back up to 88 after a delay of 1, which works only
// because the older history is kept.
TEST(DelayLine, SetDelayMovesTheReadPointAndKeepsTheHistory)
{
  DelayLine d;
  ASSERT_TRUE(d.SetLength(88));
  float l, r;
  int n = 0;
  auto step = [&]
  {
    ++n;
    d.Process(float(n), -float(n), l, r);
  };
  for (int i = 0; i < 200; ++i) step();
  for (int delay : {60, 88, 1, 88, 30})
  {
    ASSERT_TRUE(d.SetDelay(delay));
    EXPECT_EQ(d.GetLength(), delay);
    for (int i = 0; i < 100; ++i)
    {
      step();
      ASSERT_EQ(l, float(n - delay)) << delay;
      ASSERT_EQ(r, -float(n - delay)) << delay;
    }
  }
  // 0, anything above the 88 set by SetLength, and negatives are all refused, and the last good
  // delay, 30, stays in force.
  for (int bad : {0, 89, -1}) EXPECT_FALSE(d.SetDelay(bad)) << bad;
  EXPECT_EQ(d.GetLength(), 30);
}

TEST(DelayLine, ProcessBlockGivesWhatProcessGivesFrameByFrame)
{
  // Block sizes shorter and longer than the delay and the storage, with the
  // read point moved between blocks (so the read and write runs wrap at
  // different places), and the pass-through length.
  struct
  {
    int length, block;
  } cases[] = {{88, 1}, {88, 7}, {88, 59}, {88, 60}, {88, 89}, {88, 300}, {3, 5}, {0, 16}};
  for (const auto& c : cases)
  {
    DelayLine frames, blocks;
    ASSERT_TRUE(frames.SetLength(c.length));
    ASSERT_TRUE(blocks.SetLength(c.length));
    std::vector<float> inL(static_cast<size_t>(c.block)), inR(inL.size()), outL(inL.size()), outR(inL.size());
    const int delays[] = {60, 88, 1, 30, 88, 2};
    int n = 0;
    for (int round = 0; round < 24; ++round)
    {
      const int delay = delays[round % 6];
      // SetDelay is only applied in the range 1 to length. For length 3 only the delays 1 and 2
      // apply, and the length-0 line never moves its read point.
      if (c.length > 0 && delay <= c.length)
      {
        ASSERT_TRUE(frames.SetDelay(delay));
        ASSERT_TRUE(blocks.SetDelay(delay));
      }
      for (int s = 0; s < c.block; ++s)
      {
        ++n;
        inL[static_cast<size_t>(s)] = float(n);
        inR[static_cast<size_t>(s)] = -float(n);
      }
      blocks.ProcessBlock(inL.data(), inR.data(), outL.data(), outR.data(), c.block);
      for (int s = 0; s < c.block; ++s)
      {
        float l, r;
        frames.Process(inL[static_cast<size_t>(s)], inR[static_cast<size_t>(s)], l, r);
        ASSERT_EQ(outL[static_cast<size_t>(s)], l)
            << "length " << c.length << " block " << c.block << " @" << n - c.block + s;
        ASSERT_EQ(outR[static_cast<size_t>(s)], r)
            << "length " << c.length << " block " << c.block << " @" << n - c.block + s;
      }
    }
    // Both lines hold the same history: the next frame agrees too.
    float l1, r1, l2, r2;
    frames.Process(0.f, 0.f, l1, r1);
    blocks.Process(0.f, 0.f, l2, r2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
  }
}
