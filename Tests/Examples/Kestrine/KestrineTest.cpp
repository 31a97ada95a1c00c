/*
 * Tests the effect through KestrineHarness, which plays the host's part: Set changes a parameter
 * and Process or ProcessBlock runs audio. It checks the parameters, the presets and the exact
 * values they store, and the latency reported per mode and sample rate against the delay of an
 * impulse. The audio checks cover bypass as the input delayed by the latency, including across
 * mode changes, and silence and metering. They also cover level compensation, saturation of huge
 * inputs, and independence from block size. Finally they cover restoring the SSE denormal bits and
 * recovery from NaN or infinite input.
 */
#include "KestrineEffectHarness.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstring>
#include <limits>
#include <string>

using namespace iplug;

namespace
{

// Eleven parameters and fifteen presets; the three switch parameters display names rather than
// numbers, and HPF's normal-to-value mapping is pinned at its midpoint, 1325.
TEST(KestrineEffect, ConstructionDefinesParametersAndPresets)
{
  Kestrine k(InstanceInfo{});
  EXPECT_EQ(k.NParams(), 11);
  EXPECT_EQ(k.NPresets(), 15);
  struct
  {
    int param;
    double value;
    const char* text;
  } texts[] = {{kBypass, 0., "Process"}, {kBypass, 1., "Bypass"},  {kSolo, 0., "Normal"},
               {kSolo, 1., "Solo"},      {kMode, 0., "Saturator"}, {kMode, 1., "Exciter"}};
  for (auto& t : texts)
  {
    std::string display;
    k.GetParam(t.param)->FormatValue(t.value, false, display);
    EXPECT_EQ(display, t.text);
  }
  EXPECT_DOUBLE_EQ(k.GetParam(kHPF)->ValueFromNormal(0.5), 1325.);
  EXPECT_EQ(VersionText(k.GetPluginVersion()), "v1.0.1");
  const char* names[] = {"Default",   "JustaTouch", "SummingBus",  "TransientSupp", "HotMastr1",
                         "HotMastr2", "HotMastr3",  "HotVox",      "HotSnare",      "HotKick",
                         "HotBass",   "MixExciter", "MVoxExciter", "FVoxExciter",   "KickExciter"};
  for (int i = 0; i < 15; ++i) EXPECT_STREQ(k.PresetName(i), names[i]);
  // Defaults in parameter index order, one for each of the kNumParams parameters.
  const double defaults[] = {0., 0., 0., 0., 0., 150., 1500., 0., 3000., 0., 0.};
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(k.GetParam(i)->Value(), defaults[i]) << i;
}

// EXPECT_EQ needs the exact double, so each preset must store its trim as a float widened to
// double. For example, 1.8f widens to 1.7999999523162842, not to 1.8. HotKick's 3.5 is exact in
// both types.
TEST(KestrineEffect, PresetsStoreWidenedFloatTrimsExactly)
{
  Kestrine k(InstanceInfo{});
  const struct
  {
    const char* name;
    double ioTrim;
  } trims[] = {{"HotMastr1", 1.7999999523162842},
               {"HotMastr3", 2.5999999046325684},
               {"HotVox", 4.599999904632568},
               {"HotBass", 4.599999904632568},
               {"MixExciter", -1.2000000476837158},
               {"KickExciter", -0.20000000298023224},
               {"HotKick", 3.5}};
  for (auto& t : trims)
  {
    ASSERT_TRUE(k.RecallPreset(t.name)) << t.name;
    EXPECT_EQ(k.GetParam(kIOTrim)->Value(), t.ioTrim) << t.name;
  }
}

// The saturator preset recalled after an exciter one must set Mode back to 0, so Mode is not
// carried over from the earlier preset.
TEST(KestrineEffect, RecallingExciterThenSaturatorPreset)
{
  KestrineHarness h;
  Kestrine& k = *h.effect;
  ASSERT_TRUE(k.RecallPreset("MixExciter"));
  EXPECT_EQ(k.GetParam(kMode)->Value(), 1.);
  EXPECT_EQ(k.GetParam(kIOTrim)->Value(), -1.2000000476837158);
  EXPECT_EQ(k.GetParam(kBypass)->Value(), 0.);
  EXPECT_EQ(k.GetParam(kSolo)->Value(), 0.);
  EXPECT_EQ(k.GetParam(kHPF)->Value(), 3000.);
  EXPECT_EQ(k.GetParam(kMix)->Value(), 0.);
  ASSERT_TRUE(k.RecallPreset("HotKick"));
  EXPECT_EQ(k.GetParam(kMode)->Value(), 0.);
  EXPECT_EQ(k.GetParam(kDrive)->Value(), 12.);
  EXPECT_EQ(k.GetParam(kLowTrim)->Value(), -4.);
}

// The latency in frames for each mode at a sample rate; the test cases give 60 and 88 up to 48 kHz
// and 30 and 44 from 88.2 kHz up.
struct LatencyCase
{
  double sampleRate;
  int saturator, exciter;
};

class KestrineLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(KestrineLatency, ReportedLatencyMatchesImpulseDelay)
{
  const LatencyCase& c = GetParam();
  for (int mode : {kModeSaturator, kModeExciter})
  {
    KestrineHarness h(c.sampleRate);
    h.Set(kMode, mode);
    // Set alone does not change the latency; a silent block must run first so the mode change is
    // served before the latency is read.
    h.Process(Impulse(2, 64, 0.f)); // serves the mode change
    const int expected = mode == kModeExciter ? c.exciter : c.saturator;
    EXPECT_EQ(h.effect->GetLatency(), expected) << c.sampleRate << " mode " << mode;
    auto out = h.Process(Impulse(2, 1024, 0.01f));
    // The impulse is at frame 0, so the peak's index is the audio's real delay, and it must equal
    // the reported latency in both channels.
    EXPECT_EQ(PeakIndex(out[0]), expected) << c.sampleRate << " mode " << mode;
    EXPECT_EQ(PeakIndex(out[1]), expected) << c.sampleRate << " mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, KestrineLatency,
                         ::testing::Values(LatencyCase{44100., 60, 88}, LatencyCase{48000., 60, 88},
                                           LatencyCase{88200., 30, 44}, LatencyCase{96000., 30, 44},
                                           LatencyCase{192000., 30, 44}));

// At 44.1 kHz the saturator reports 60 and the exciter 88, and each new figure appears only after
// a block has run, even a 32-frame one.
TEST(KestrineEffect, ModeSwitchReportsLatencyAtTheEndOfTheBlock)
{
  KestrineHarness h(44100.);
  EXPECT_EQ(h.effect->GetLatency(), 60);
  h.Set(kMode, 1);
  EXPECT_EQ(h.effect->GetLatency(), 60); // not before a block has run
  h.Process(Impulse(2, 32, 0.f), 32);
  EXPECT_EQ(h.effect->GetLatency(), 88);
  h.Set(kMode, 0);
  h.Process(Impulse(2, 32, 0.f), 32);
  EXPECT_EQ(h.effect->GetLatency(), 60);
}

TEST(KestrineEffect, BypassIsTheInputDelayedByTheLatencyFromTheFirstSample)
{
  // Bypass set before the first block, or between blocks after some audio has
  // run; the delay never restarts from silence when the latency is reported.
  struct
  {
    int mode, block, channels;
    bool fromStart;
  } cases[] = {{kModeSaturator, 512, 2, true}, {kModeSaturator, 64, 1, true}, {kModeExciter, 512, 2, true},
               {kModeExciter, 64, 1, true},    {kModeExciter, 1, 2, true},    {kModeSaturator, 300, 2, false},
               {kModeExciter, 100, 2, false},  {kModeExciter, 4096, 1, false}};
  for (const auto& c : cases)
  {
    KestrineHarness h(44100., c.channels);
    h.Set(kMode, c.mode);
    h.Set(kDrive, 20.);
    if (c.fromStart) h.Set(kBypass, 1);
    const auto in = Noise(c.channels, 5000, 0.9f);
    std::vector<std::vector<float>> out(static_cast<size_t>(c.channels), std::vector<float>(5000));
    int start = 0;
    for (; start < 5000; start += c.block)
    {
      if (!c.fromStart && start >= 1000) h.Set(kBypass, 1);
      h.ProcessBlock(in, out, start, std::min(c.block, 5000 - start));
    }
    const int latency = h.effect->GetLatency();
    EXPECT_EQ(latency, c.mode == kModeExciter ? 88 : 60);
    const int from = c.fromStart ? 0 : (1000 + c.block - 1) / c.block * c.block;
    // In the mid-run cases bypass is set before the first block that starts at or after frame
    // 1000. That is 1000 rounded up to a multiple of the block size: for example, 300 gives 1200
    // and 100 gives 1000. 4096 gives 4096, so only the last 904 frames are checked. Every checked
    // frame is silence before the latency and the delayed input after it.
    for (int ch = 0; ch < c.channels; ++ch)
      for (int s = from; s < 5000; ++s)
        ASSERT_EQ(out[ch][s], s < latency ? 0.f : in[ch][s - latency])
            << "mode " << c.mode << " block " << c.block << " channels " << c.channels << " ch " << ch << " @"
            << s;
  }
}

// Bypassed throughout, with the mode changed between blocks. From frame 100 on, the output is the
// input delayed by 60, then by 88 for frames 1000 to 1999, then by 60 again. Each switch reads
// from the kept history, so no silence is inserted at either change.
TEST(KestrineEffect, BypassFollowsAModeChangeWithoutAGap)
{
  KestrineHarness h(44100.);
  h.Set(kBypass, 1);
  const auto in = Noise(2, 3000, 0.5f);
  std::vector<std::vector<float>> out(2, std::vector<float>(3000));
  h.ProcessBlock(in, out, 0, 1000);
  h.Set(kMode, kModeExciter);
  h.ProcessBlock(in, out, 1000, 1000);
  h.Set(kMode, kModeSaturator);
  h.ProcessBlock(in, out, 2000, 1000);
  for (int s = 100; s < 3000; ++s)
  {
    const int latency = s >= 1000 && s < 2000 ? 88 : 60;
    ASSERT_EQ(out[0][s], in[0][s - latency]) << s;
  }
}

// In both modes silence must give exact zeros and meters of exactly 1. TakeMeterDirty returns true
// once after the run and then false, so reading it clears the flag.
TEST(KestrineEffect, SilenceGivesSilenceAndUnityMeters)
{
  for (int mode : {kModeSaturator, kModeExciter})
  {
    KestrineHarness h;
    h.Set(kMode, mode);
    auto out = h.Process(Impulse(2, 3000, 0.f));
    for (auto& ch : out)
      for (float v : ch) ASSERT_EQ(v, 0.f);
    EXPECT_EQ(h.effect->GetMeter(0), 1.f);
    EXPECT_EQ(h.effect->GetMeter(1), 1.f);
    EXPECT_TRUE(h.effect->TakeMeterDirty());
    EXPECT_FALSE(h.effect->TakeMeterDirty());
  }
}

// The mono effect gets only the left input, and its output must match the stereo left channel bit
// for bit. Its right meter stays 0, and its left meter equals the stereo one and is above 1 for a
// 0.8 sine.
TEST(KestrineEffect, MonoWritesItsSingleOutputAndHoldsTheRightMeterAtZero)
{
  KestrineHarness mono(48000., 1);
  KestrineHarness stereo(48000., 2);
  auto in = Sine(2, 4000, 0.8f, 440.f, 48000.f);
  in[1] = in[0];
  auto outMono = mono.Process({in[0]});
  auto outStereo = stereo.Process(in);
  EXPECT_EQ(outMono[0], outStereo[0]); // the mono forms compute the left channel exactly
  EXPECT_EQ(mono.effect->GetMeter(1), 0.f);
  EXPECT_GT(mono.effect->GetMeter(0), 1.f);
  EXPECT_EQ(mono.effect->GetMeter(0), stereo.effect->GetMeter(0));
}

// The target 20 log10(0.86 / 0.860663) is about -0.0067 dB. The RMS of the output over frames
// 10000 to 40000 is compared with the RMS of the input over the same span moved back by the
// latency.
TEST(KestrineEffect, QuietSineComesOutAboutSevenThousandthsOfADecibelLower)
{
  KestrineHarness h(48000.);
  // -40 dBFS at 100 Hz, low enough that the resamplers' pass-band ripple
  // (a few thousandths of a dB further up) does not mask the figure.
  const float amplitude = 0.01f;
  auto in = Sine(2, 48000, amplitude, 100.f, 48000.f);
  auto out = h.Process(in);
  const int latency = h.effect->GetLatency();
  const double inRms = Rms(in[0], 10000 - latency, 40000 - latency);
  const double outRms = Rms(out[0], 10000, 40000);
  const double db = 20. * std::log10(outRms / inRms);
  EXPECT_NEAR(db, 20. * std::log10(0.86 / 0.860663), 0.002);
}

TEST(KestrineEffect, DriveGlideKeepsSmallSignalLevelCompensated)
{
  KestrineHarness h(48000.);
  auto in = Sine(2, 24000, 0.001f, 1000.f, 48000.f);
  auto before = h.Process(in);
  h.Set(kDrive, 30.);
  auto during = h.Process(in);
  // The reference level is taken from the second half of the run before the change, after the
  // start-up of the filters.
  const double ref = Rms(before[0], 12000, 24000);
  // 30 dB more drive into the clipper, divided out again once the glide has
  // settled (0.993 per sample: within 0.1 % after about 1000 samples).
  EXPECT_NEAR(20. * std::log10(Rms(during[0], 12000, 24000) / ref), 0., 0.01);
  // While it glides the compensation follows the gain of the current sample,
  // not of the sample now leaving the clipper, so the level dips briefly.
  EXPECT_LT(Rms(during[0], 0, 600), ref);
}

// The peak is taken after the first 480 frames. At 1e6 the output is already saturated, above 1.5.
// Inputs up to 1e30 must stay within 0.1 % of that peak instead of overflowing into silence.
TEST(KestrineEffect, HugeFiniteInputSaturatesInsteadOfFallingSilent)
{
  auto peakFor = [](float amplitude)
  {
    KestrineHarness h(48000.);
    auto out = h.Process(Sine(2, 4800, amplitude, 100.f, 48000.f));
    float peak = 0.f;
    for (int s = 480; s < 4800; ++s) peak = std::max(peak, std::fabs(out[0][s]));
    return peak;
  };
  const float reference = peakFor(1e6f);
  EXPECT_GT(reference, 1.5f);
  for (float amplitude : {1e19f, 1e20f, 1e25f, 1e30f})
    EXPECT_NEAR(peakFor(amplitude), reference, 1e-3f * reference) << amplitude;
}

// The first size, 4096, gives the reference, and 1, 17 and 512 must give identical output, in both
// modes and with non-default drive and trims.
TEST(KestrineEffect, OutputDoesNotDependOnBlockSize)
{
  for (int mode : {kModeSaturator, kModeExciter})
  {
    std::vector<std::vector<float>> reference;
    for (int block : {4096, 1, 17, 512})
    {
      KestrineHarness h(44100.);
      h.Set(kMode, mode);
      h.Set(kDrive, 12.);
      h.Set(kLowTrim, -4.);
      h.Set(kHighTrim, 6.);
      auto out = h.Process(Noise(2, 9000, 0.7f), block);
      if (reference.empty())
        reference = out;
      else
        EXPECT_EQ(out, reference) << "block " << block << " mode " << mode;
    }
  }
}

// 0x8040 are the flush-to-zero and denormals-are-zero bits of the SSE control register. With both
// cleared and with both set on entry, the effect must leave them as it found them after a block.
// The last line restores the test's own setting.
TEST(KestrineEffect, DenormalModesAreRestoredAfterEachBlock)
{
  const unsigned before = _mm_getcsr();
  _mm_setcsr(before & ~0x8040u);
  KestrineHarness h;
  h.Process(Noise(2, 100, 0.5f));
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
  _mm_setcsr(before | 0x8040u);
  h.Process(Noise(2, 100, 0.5f));
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  _mm_setcsr(before);
}

// A 100-frame burst of NaN or infinity inside the first block; every sample of the next block,
// from new noise (seed 7), must be finite in every mode and bypass state.
TEST(KestrineEffect, RecoversFromNonFiniteInputWithinOneBlock)
{
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    for (int mode : {kModeSaturator, kModeExciter})
      for (int bypass : {0, 1})
      {
        KestrineHarness h;
        h.Set(kMode, mode);
        h.Set(kBypass, bypass);
        auto burst = Noise(2, 512, 0.5f);
        for (int s = 100; s < 200; ++s) burst[0][s] = burst[1][s] = bad;
        h.Process(burst);
        auto out = h.Process(Noise(2, 512, 0.5f, 7));
        for (auto& ch : out)
          for (float v : ch) ASSERT_TRUE(std::isfinite(v)) << "mode " << mode << " bypass " << bypass;
      }
}

// Frame 1025 is the NaN; non-finite output is allowed only from there up to frame 1280 (5 x 256),
// fewer than 256 frames. For each path and mode, the first block size gives the reference and the
// others must match it byte for byte.
TEST(KestrineEffect, NonFiniteRecoveryDoesNotDependOnBlockSize)
{
  // One NaN just past a check point (frame 1024 = 4 x 256 since the reset):
  // the longest the output can stay non-finite is until the next one.
  constexpr int kBadFrame = 4 * kVectorChunkFrames + 1;
  for (EProcessingPath path : {kPathPlain, kPathSSE2, kPathAVX2, kPathAVX512})
    for (int mode : {kModeSaturator, kModeExciter})
    {
      if (!Kestrine::IsProcessingPathAvailable(path)) continue;
      std::vector<std::vector<float>> reference;
      for (int block : {512, 65536, 1, 100, 4096})
      {
        // The block size limit of 65536 lets the 65536-frame case run as a single block.
        KestrineHarness h(44100., 2, 65536);
        ASSERT_TRUE(h.effect->SetProcessingPath(path));
        h.Set(kMode, mode);
        auto in = Noise(2, 20000, 0.5f);
        in[0][kBadFrame] = std::numeric_limits<float>::quiet_NaN();
        auto out = h.Process(in, block);
        int nonFinite = 0;
        for (float v : out[0]) nonFinite += !std::isfinite(v);
        EXPECT_GT(nonFinite, 0) << "path " << path << " mode " << mode << " block " << block;
        EXPECT_LT(nonFinite, kVectorChunkFrames) << "path " << path << " mode " << mode << " block " << block;
        for (int s = 0; s < 20000; ++s)
        {
          if (s >= kBadFrame && s < 5 * kVectorChunkFrames) continue;
          ASSERT_TRUE(std::isfinite(out[0][s]) && std::isfinite(out[1][s]))
              << "path " << path << " mode " << mode << " block " << block << " @" << s;
        }
        // Bit for bit, NaNs included (memcmp: NaN never compares equal).
        if (reference.empty())
          reference = out;
        else
          for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(out[c].data(), reference[c].data(), out[c].size() * sizeof(float)), 0)
                << "path " << path << " mode " << mode << " block " << block << " ch " << c;
      }
    }
}

} // namespace

namespace
{

// After exciter audio at 48 kHz, a reset at 96 kHz must clear that history: silence in must give
// exact zeros at once.
TEST(KestrineEffect, ResetAtANewRateLeavesNoStaleExciterHistory)
{
  KestrineHarness h(48000.);
  h.Set(kMode, kModeExciter);
  h.Process(Noise(2, 4096, 0.9f));
  h.effect->SetSampleRate(96000.);
  h.effect->OnReset();
  auto out = h.Process(Impulse(2, 512, 0.f));
  for (auto& ch : out)
    for (float v : ch) ASSERT_EQ(v, 0.f);
}

// Neither OnActivate(false) nor OnActivate(true) changes the 44-frame exciter latency at 96 kHz.
// After 4096 silent frames, an impulse still peaks at frame 44.
TEST(KestrineEffect, ActivationKeepsDesignsAndLatency)
{
  KestrineHarness h(96000.);
  h.Set(kMode, kModeExciter);
  h.Process(Noise(2, 1024, 0.5f));
  h.effect->OnActivate(false); // nothing
  EXPECT_EQ(h.effect->GetLatency(), 44);
  h.effect->OnActivate(true);
  EXPECT_EQ(h.effect->GetLatency(), 44);
  // Activation keeps the resampler and FIR designs: the exciter path still
  // has the 96000 Hz filter lengths once the old resampler history has played out.
  h.Process(Impulse(2, 4096, 0.f));
  auto out = h.Process(Impulse(2, 1024, 0.01f));
  EXPECT_EQ(PeakIndex(out[0]), 44);
}

} // namespace
