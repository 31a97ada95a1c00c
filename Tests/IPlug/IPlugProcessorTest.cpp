/*
 * Checks the plugin processor frame through a test subclass, with no host involved: its
 * channel-I/O string parser, its per-channel slots, and the float-to-double buffers that RunBlock
 * and PassThrough work through. Tests connect channels and attach host buffers in the order a
 * binding would, then run a block and read the float outputs. Some tests read the slots' scratch
 * vectors and the latency ring directly to check sizes, zeroing and positions. TestProcessor
 * collects outgoing MIDI so the forwarding and batch-send rules can be checked.
 */
#include "IPlugProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace iplug;

namespace
{

// Subclass that builds its configuration from constructor arguments and records every outgoing
// MIDI message instead of sending it.
class TestProcessor : public IPlugProcessor
{
public:
  explicit TestProcessor(const char* io, int latency = 0, int type = kPlugTypeEffect, bool midiIn = false)
      : IPlugProcessor(MakeConfig(io, latency, type, midiIn))
  {
  }

  // Static because it runs in the base-class initializer, before any member of this object exists.
  static PluginConfig MakeConfig(const char* io, int latency, int type, bool midiIn)
  {
    PluginConfig c;
    c.channelIOStr = io;
    c.latency = latency;
    c.plugType = type;
    c.plugDoesMidiIn = midiIn;
    return c;
  }

  // Keeps every message, even when sendResult is false, so a test can count sends and pretend that
  // some of them failed.
  bool SendMidiMessage(const MidiMessage& msg) override
  {
    sent.push_back(msg);
    return sendResult;
  }

  std::vector<MidiMessage> sent;
  bool sendResult = true;
};

// A processor that doubles its input, to tell RunBlock from PassThrough.
class Doubler : public TestProcessor
{
public:
  using TestProcessor::TestProcessor;
  // Writes exactly two channels, so it is only used with layouts that have at most two channels
  // per side.
  void ProcessBlock(double** in, double** out, int n) override
  {
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < n; ++s) out[c][s] = 2.0 * in[c][s];
  }
};

// inChans and outChans are maxima over all layouts, summed over buses; for example "2.2-2" gives 4
// input channels on 2 buses.
struct ParseCase
{
  const char* text;
  int layouts;
  int inChans, outChans, inBuses, outBuses;
};

// Lets gtest label a failing case with its source string.
void PrintTo(const ParseCase& c, std::ostream* os)
{
  *os << '"' << c.text << '"';
}

class ChannelIOGrammar : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ChannelIOGrammar, LayoutsAndTotals)
{
  const ParseCase& c = GetParam();
  std::vector<std::unique_ptr<IOLayout>> layouts;
  // Starts at -1 so that a parser which never writes the totals fails, including for the empty
  // string, where 0 is expected.
  int inCh = -1, outCh = -1, inBus = -1, outBus = -1;
  EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(c.text, layouts, inCh, outCh, inBus, outBus), c.layouts);
  EXPECT_EQ(static_cast<int>(layouts.size()), c.layouts);
  EXPECT_EQ(inCh, c.inChans);
  EXPECT_EQ(outCh, c.outChans);
  EXPECT_EQ(inBus, c.inBuses);
  EXPECT_EQ(outBus, c.outBuses);
}

INSTANTIATE_TEST_SUITE_P(Frame, ChannelIOGrammar,
                         ::testing::Values(ParseCase{"1-1 2-2", 2, 2, 2, 1, 1},
                                           ParseCase{"2-2 *-*", 2, 2, 2, 1, 1},
                                           ParseCase{"0-2", 1, 0, 2, 0, 1}, ParseCase{"2.2-2", 1, 4, 2, 2, 1},
                                           ParseCase{"x.2-y", 1, 2, 0, 1, 0},
                                           ParseCase{"1-1  2-2", 2, 2, 2, 1, 1}, ParseCase{"", 0, 0, 0, 0, 0},
                                           ParseCase{"2", 1, 2, 0, 1, 0}));

// The star layout does not raise MaxNChannels, which stays at the 2 of the "2-2" layout; an index
// past the last layout gives nullptr.
TEST(Frame, StarBusesAreAnyChannels)
{
  TestProcessor p("2-2 *-*");
  const IOLayout* star = p.GetIOConfig(1);
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->NumBuses(kInput), 1);
  ASSERT_EQ(star->NumBuses(kOutput), 1);
  EXPECT_EQ(star->BusChannels(kInput, 0), kAnyChannels);
  EXPECT_EQ(star->TotalChannels(kInput), -64);
  EXPECT_EQ(p.MaxNChannels(kInput), 2);
  EXPECT_EQ(p.GetIOConfig(2), nullptr);
}

// Expects one slot per channel up to the largest layout, each with its own entry, nothing
// connected, and defaults of 48000 Hz and block size 0.
TEST(Frame, OwnsOneSlotPerChannelPointingAtItsEntry)
{
  TestProcessor p("1-1 2-2");
  EXPECT_EQ(p.NIOConfigs(), 2);
  EXPECT_EQ(p.MaxNChannels(kInput), 2);
  EXPECT_EQ(p.MaxNChannels(kOutput), 2);
  for (int d : {kInput, kOutput})
  {
    EXPECT_EQ(p.NChannelsConnected(d), 0);
    EXPECT_NE(p.GetChannelSlot(d, 0)->mEntry, p.GetChannelSlot(d, 1)->mEntry);
    EXPECT_EQ(p.GetChannelSlot(d, 2), nullptr);
  }
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetBlockSize(), 0);
}

// Drives the frame the way the binding does for one block.
struct Block
{
  // Channel c, frame s holds 0.25(c+1) + 0.001s, for example 0.503 at channel 1, frame 3, so every
  // sample is distinct. Outputs start at -99 to show frames that were never written.
  explicit Block(int frames, int chans = 2)
      : in(chans, std::vector<float>(frames)), out(chans, std::vector<float>(frames, -99.f))
  {
    for (int c = 0; c < chans; ++c)
    {
      for (int s = 0; s < frames; ++s) in[c][s] = 0.25f * (c + 1) + 0.001f * s;
      inPtrs.push_back(in[c].data());
      outPtrs.push_back(out[c].data());
    }
  }
  // The connection state must be set before AttachHostBuffers, because attaching skips unconnected
  // slots. Outputs are first all connected and then trimmed to nOut.
  void Attach(IPlugProcessor& p, int nIn, int nOut, int frames)
  {
    p.SetChannelsConnected(kInput, 0, nIn, true);
    p.SetChannelsConnected(kInput, nIn, p.MaxNChannels(kInput) - nIn, false);
    p.AttachHostBuffers(kInput, 0, nIn, inPtrs.data(), frames);
    p.SetChannelsConnected(kOutput, 0, p.MaxNChannels(kOutput), true);
    p.SetChannelsConnected(kOutput, nOut, p.MaxNChannels(kOutput) - nOut, false);
    p.AttachHostBuffers(kOutput, 0, nOut, outPtrs.data(), frames);
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtrs, outPtrs;
};

// Re-applying the same size keeps the scratch contents; a new size resizes every slot's scratch to
// that size and zeroes it.
TEST(Frame, SetBlockSizeSizesAndZeroesPrivateBuffers)
{
  TestProcessor p("1-1 2-2");
  p.SetBlockSize(64);
  Block b(64);
  b.Attach(p, 2, 2, 64);
  p.RunBlock(64);
  EXPECT_NE(p.GetChannelSlot(kInput, 1)->mScratch[10], 0.0);
  p.SetBlockSize(64); // unchanged: keeps contents
  EXPECT_NE(p.GetChannelSlot(kInput, 1)->mScratch[10], 0.0);
  p.SetBlockSize(32);
  EXPECT_EQ(p.GetBlockSize(), 32);
  for (int d : {kInput, kOutput})
    for (int c = 0; c < 2; ++c)
    {
      ASSERT_EQ(p.GetChannelSlot(d, c)->mScratch.size(), 32u);
      for (double v : p.GetChannelSlot(d, c)->mScratch) ASSERT_EQ(v, 0.0);
    }
}

// An unconnected input's entry points at its own scratch, so processing reads zeros from it.
TEST(Frame, UnconnectedInputReadsItsZeroedPrivateBuffer)
{
  TestProcessor p("1-1 2-2");
  p.SetBlockSize(16);
  Block b(16, 1);
  b.Attach(p, 1, 1, 16);
  const ChannelSlot* slot1 = p.GetChannelSlot(kInput, 1);
  EXPECT_FALSE(slot1->mConnected);
  EXPECT_EQ(*slot1->mEntry, slot1->mScratch.data());
  for (double v : slot1->mScratch) EXPECT_EQ(v, 0.0);
}

// With no block size set, scratch is empty, so a disconnected slot's entry is null.
TEST(Frame, DisconnectingBeforeAnyBlockSizeGivesNullEntry)
{
  TestProcessor p("1-1 2-2");
  p.SetChannelsConnected(kInput, 0, 2, false);
  EXPECT_EQ(*p.GetChannelSlot(kInput, 0)->mEntry, nullptr);
  // Asks for 100 channels from slot 1 but only slot 1 exists there, so exactly one input is
  // connected.
  p.SetChannelsConnected(kInput, 1, 100, true); // bounded by the slot count
  EXPECT_EQ(p.NChannelsConnected(kInput), 1);
}

// One host pointer for two channels: slot 0 is disconnected and skipped, so slot 1 takes
// buffers[0], copied into its scratch as double.
TEST(Frame, AttachSkipsUnconnectedSlotsWithoutConsumingABuffer)
{
  TestProcessor p("1-1 2-2");
  p.SetBlockSize(8);
  std::vector<float> host(8, 0.5f);
  float* buffers[] = {host.data()};
  p.SetChannelsConnected(kInput, 0, 1, false);
  p.SetChannelsConnected(kInput, 1, 1, true);
  p.AttachHostBuffers(kInput, 0, 2, buffers, 8);
  const ChannelSlot* s0 = p.GetChannelSlot(kInput, 0);
  const ChannelSlot* s1 = p.GetChannelSlot(kInput, 1);
  EXPECT_EQ(s1->mScratch[7], 0.5);
  EXPECT_EQ(s0->mScratch[7], 0.0);
  EXPECT_EQ(*s1->mEntry, s1->mScratch.data());
}

// Doubling is exact in both float and double, so the output must equal the float product bit for
// bit.
TEST(Frame, RunBlockConvertsToDoubleAndBack)
{
  Doubler p("1-1 2-2");
  p.SetBlockSize(32);
  Block b(32);
  b.in[0][3] = 0.1f; // not exactly representable: must round-trip through double unchanged
  b.Attach(p, 2, 2, 32);
  EXPECT_EQ(p.GetChannelSlot(kInput, 0)->mScratch[3], static_cast<double>(0.1f));
  p.RunBlock(32);
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 32; ++s)
      ASSERT_EQ(b.out[c][s], static_cast<float>(2.0 * static_cast<double>(b.in[c][s])));
}

// Output 1 is not connected: the result stays in its scratch and the host buffer keeps the -99
// marker.
TEST(Frame, UnconnectedOutputStaysInPrivateBuffer)
{
  Doubler p("1-1 2-2");
  p.SetBlockSize(8);
  Block b(8, 2);
  b.Attach(p, 2, 1, 8);
  p.RunBlock(8);
  EXPECT_EQ(b.out[1][0], -99.f);
  EXPECT_EQ(p.GetChannelSlot(kOutput, 1)->mScratch[0], 2.0 * static_cast<double>(b.in[1][0]));
}

// With layout "1-2" and no override, output 0 copies input 0 and output 1, which has no input, is
// zero-filled.
TEST(Frame, DefaultProcessBlockCopiesAndZeroFills)
{
  TestProcessor p("1-2");
  p.SetBlockSize(8);
  Block b(8, 2);
  b.Attach(p, 1, 2, 8);
  p.RunBlock(8);
  for (int s = 0; s < 8; ++s)
  {
    EXPECT_EQ(b.out[0][s], b.in[0][s]);
    EXPECT_EQ(b.out[1][s], 0.f);
  }
}

// The host offers 16 frames but the block size is 8, so frame 7 is processed and frame 8 keeps
// -99.
TEST(Frame, FramesBeyondTheBlockSizeAreNeverTouched)
{
  Doubler p("1-1 2-2");
  p.SetBlockSize(8);
  Block b(16);
  b.Attach(p, 2, 2, 16);
  p.RunBlock(16);
  EXPECT_EQ(b.out[0][7], static_cast<float>(2.0 * static_cast<double>(b.in[0][7])));
  EXPECT_EQ(b.out[0][8], -99.f);
}

// PassThrough bypasses Doubler's ProcessBlock, so the output equals the input.
TEST(Frame, PassThroughWithoutLatencyIsSampleExact)
{
  Doubler p("1-1 2-2");
  p.SetBlockSize(16);
  Block b(16);
  b.Attach(p, 2, 2, 16);
  p.PassThrough(16);
  EXPECT_EQ(b.out, b.in);
}

TEST(Frame, PassThroughWithLatencyDelayDelaysByTheLatency)
{
  constexpr int kLatency = 5;
  // Blocks of 4 frames are shorter than this delay of 5.
  Doubler p("1-1 2-2", kLatency);
  p.CreateLatencyDelay(2, 2);
  p.SetBlockSize(4);
  // Several blocks shorter than the delay: the ring must carry across blocks.
  std::vector<float> all[2];
  std::vector<float> got[2];
  // Inputs are 100c + 4·block + s + 1; for example channel 1, block 2, frame 3 holds 112. Output
  // frame i must hold input frame i − 5, with zeros for frames 0 to 4.
  for (int block = 0; block < 4; ++block)
  {
    Block b(4);
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < 4; ++s) b.in[c][s] = static_cast<float>(100 * c + 4 * block + s + 1);
    b.Attach(p, 2, 2, 4);
    p.PassThrough(4);
    for (int c = 0; c < 2; ++c)
    {
      all[c].insert(all[c].end(), b.in[c].begin(), b.in[c].end());
      got[c].insert(got[c].end(), b.out[c].begin(), b.out[c].end());
    }
  }
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < got[c].size(); ++i)
      ASSERT_EQ(got[c][i], i < kLatency ? 0.f : all[c][i - kLatency]) << "channel " << c << " frame " << i;
}

// Frames 0 to 11 go through RunBlock, yet the first bypassed frame, 12, plays input frame 12 − 5 =
// 7, so RunBlock must keep feeding the delay.
TEST(Frame, BypassSwitchedOnMidStreamGoesOnWithTheDelayedInput)
{
  constexpr int kLatency = 5;
  Doubler p("1-1 2-2", kLatency);
  p.CreateLatencyDelay(2, 2);
  p.SetBlockSize(4);
  std::vector<float> all;
  std::vector<float> bypassed;
  for (int block = 0; block < 5; ++block)
  {
    Block b(4);
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < 4; ++s) b.in[c][s] = static_cast<float>(100 * c + 4 * block + s + 1);
    b.Attach(p, 2, 2, 4);
    if (block < 3)
      p.RunBlock(4);
    else
    {
      p.PassThrough(4);
      bypassed.insert(bypassed.end(), b.out[0].begin(), b.out[0].end());
    }
    all.insert(all.end(), b.in[0].begin(), b.in[0].end());
  }
  // The first bypassed frame is frame 12: it plays the input of frame 7.
  for (size_t i = 0; i < bypassed.size(); ++i)
    ASSERT_EQ(bypassed[i], all[12 + i - kLatency]) << "frame " << 12 + i;
}

// Latency set before CreateLatencyDelay is only stored. After one 4-frame pass the write position
// is 4; SetLatency(11) gives a length of 11, a buffer of 22 (11 frames × 2 channels), position 0
// and all zeros.
TEST(Frame, SetLatencyResizesRewindsAndZeroesTheDelay)
{
  TestProcessor p("1-1 2-2", 3);
  EXPECT_EQ(p.GetLatencyDelay(), nullptr);
  p.SetLatency(7); // no delay yet: stores the latency only
  EXPECT_EQ(p.GetLatency(), 7);
  p.CreateLatencyDelay(2, 2);
  p.SetBlockSize(4);
  Block b(4);
  b.Attach(p, 2, 2, 4);
  p.PassThrough(4);
  const LatencyDelay* d = p.GetLatencyDelay();
  EXPECT_EQ(d->mWritePos, 4);
  p.SetLatency(11);
  EXPECT_EQ(d->mLength, 11);
  EXPECT_EQ(d->mBuffer.size(), 22u);
  EXPECT_EQ(d->mWritePos, 0);
  for (double v : d->mBuffer) EXPECT_EQ(v, 0.0);
}

struct BusNameCase
{
  int direction, bus, nBuses;
  const char* name;
};

// A single bus takes the plain direction name; two input buses are Main and Aux, two output buses
// are numbered; with three, both directions are numbered from 0.
TEST(Frame, BusNames)
{
  TestProcessor p("1-1");
  const BusNameCase cases[] = {
      {kInput, 0, 1, "Input"},     {kInput, 0, 2, "Main"},      {kInput, 1, 2, "Aux"},
      {kInput, 0, 3, "Input 0"},   {kInput, 2, 3, "Input 2"},   {kOutput, 0, 1, "Output"},
      {kOutput, 2, 3, "Output 2"}, {kOutput, 0, 2, "Output 0"},
  };
  for (const auto& c : cases)
  {
    std::string name;
    p.BusName(c.direction, c.bus, c.nBuses, name);
    EXPECT_EQ(name, c.name) << c.direction << "/" << c.bus << "/" << c.nBuses;
  }
}

TEST(Frame, BusAndChannelMaxima)
{
  // Input bus count peaks at 2 in layout 1 ("2.1"), output bus count at 2 in layout 2 ("1.1").
  TestProcessor p("1-1 2.1-2 1-1.1");
  int layout = -9;
  EXPECT_EQ(p.MaxNBuses(kInput, &layout), 2);
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(p.MaxNBuses(kOutput, &layout), 2);
  EXPECT_EQ(layout, 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 1), 1);
  EXPECT_EQ(p.MaxNChannelsForBus(kOutput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 5), 0); // no layout has it: no read outside

  TestProcessor star("*-2 2-2");
  // A star on input bus 0 gives -1 even though the other layout has 2 channels there.
  EXPECT_EQ(star.MaxNChannelsForBus(kInput, 0), -1);
  EXPECT_EQ(star.MaxNChannelsForBus(kOutput, 0), 2);
}

TEST(Frame, LegalIOAndFindIOLayout)
{
  TestProcessor p("1-1 2-2 1.1-2");
  struct
  {
    int in, out;
    bool legal;
  } cases[] = {{1, 1, true}, {2, 2, true}, {1, 2, false}, {-1, 2, true}, {2, -1, true}, {3, 3, false}};
  for (auto& c : cases) EXPECT_EQ(p.LegalIO(c.in, c.out), c.legal) << c.in << ":" << c.out;

  EXPECT_EQ(p.FindIOLayout({1}, {1}), 0);
  EXPECT_EQ(p.FindIOLayout({2}, {2}), 1);
  // Matching is per bus: {1, 1} is layout 2's "1.1", not layout 1's total of two input channels.
  EXPECT_EQ(p.FindIOLayout({1, 1}, {2}), 2);
  EXPECT_EQ(p.FindIOLayout({2}, {1}), -1);
  EXPECT_EQ(p.FindIOLayout({}, {2}), -1);

  TestProcessor any("*-*");
  EXPECT_TRUE(any.LegalIO(6, 6));
}

TEST(Frame, ComponentTypeCodes)
{
  struct
  {
    int type;
    bool midiIn;
    const char code[5];
  } cases[] = {
      {0, false, "aufx"}, {0, true, "aumf"}, {1, false, "aumu"}, {2, true, "aumi"}, {7, false, "aufx"}};
  for (auto& c : cases)
    EXPECT_EQ(TestProcessor("1-1", 0, c.type, c.midiIn).ComponentTypeCode(), FourCharCode(c.code)) << c.code;
}

TEST(Frame, OtherQueries)
{
  TestProcessor p("2-2 8-8");
  TransportInfo t;
  p.SetTransportInfo(t);
  p.SetSampleRate(48000.0);
  // Default transport at 48000 Hz gives 24000 samples per beat; a tempo of 0 must give 0 rather
  // than dividing by zero.
  EXPECT_DOUBLE_EQ(p.GetSamplesPerBeat(), 24000.0);
  t.mTempo = 0.0;
  p.SetTransportInfo(t);
  EXPECT_EQ(p.GetSamplesPerBeat(), 0.0);

  p.SetChannelLabel(kInput, 0, "In %i");
  p.SetChannelLabel(kInput, 1, "In %i", true);
  // Channel 8 is past the two slots of the largest input layout, so no label is set.
  p.SetChannelLabel(kInput, 8, "In %i"); // ignored
  EXPECT_EQ(p.GetChannelSlot(kInput, 0)->mLabel, "In 1");
  EXPECT_EQ(p.GetChannelSlot(kInput, 1)->mLabel, "In 1");

  p.SetBlockSize(4);
  p.SetChannelsConnected(kInput, 0, 8, true);
  p.SetChannelsConnected(kOutput, 0, 8, false);
  p.LimitToStereo();
  EXPECT_EQ(p.NChannelsConnected(kInput), 2);
  EXPECT_EQ(p.NChannelsConnected(kOutput), 6);
  EXPECT_TRUE(p.HasMultipleOutputBuses() == false);
}

TEST(Frame, MidiForwardingAndSending)
{
  TestProcessor p("1-1");
  MidiMessage m;
  m.mStatus = 0x90;
  // A message handed to the processor is forwarded to SendMidiMessage unchanged.
  p.ProcessMidiMessage(m);
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.sent[0].mStatus, 0x90);

  MidiMessage two[2];
  EXPECT_TRUE(p.SendMidiMessages(two, 2));
  p.sendResult = false;
  EXPECT_FALSE(p.SendMidiMessages(two, 2));
  // 1 forwarded message plus 2 batches of 2 gives 5: a failing batch still sends every message and
  // only its result turns false.
  EXPECT_EQ(p.sent.size(), 5u); // every message is still sent
  EXPECT_FALSE(p.SendSysExMessage(SysExRecord{}));
}

} // namespace
