/*
 * Exercises the plugin-API base through a test plug-in that records the hooks it receives in
 * mCalls and its counters. The cases cover host-name lookup, version and build texts, the copied
 * configuration and state comparison. They also cover the editor's edits reaching the host, the
 * queues one timer tick drains toward the editor, and MIDI and SysEx from the editor being
 * deferred. The last case covers operations over parameter ranges and groups.
 */
#include "TestPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace iplug;
using namespace iplug_test;

TEST(APIBase, HostCodes)
{
  struct
  {
    const char* name;
    int code;
  } cases[] = {{"Pro Tools", 0},
               {"ProTools", 2},
               {"Ableton Live 11", 9},
               {"WaveLab Elements 12", 32},
               {"WaveLab 11", 31},
               {"Mixbus32C", 45},
               {"Mixbus", 46},
               {"REAPER", 1},
               {"Bitwig Studio", 34},
               {"Blue Cat's VST Host", 44},
               {"", 0},
               {"Standalone", 24},
               {"Logic Pro", 21},
               {"Digital Performer", 23}};
  // More specific names get codes of their own: "WaveLab Elements 12" is expected not to match as
  // "WaveLab 11", "Mixbus32C" is kept apart from "Mixbus", and "Pro Tools" with a space gets 0
  // while "ProTools" gets 2.
  for (auto& c : cases) EXPECT_EQ(IPlugAPIBase::FindHostCode(c.name), c.code) << c.name;
  EXPECT_EQ(IPlugAPIBase::FindHostCode(nullptr), 0);
  std::string longName(1000, 'x');
  longName += "reaper"; // beyond the 255 characters that are looked at
  EXPECT_EQ(IPlugAPIBase::FindHostCode(longName.c_str()), 0);

  TestPlugin p(MakeConfig(1, 0));
  // The code stays -1 until a host is set; the version is given packed, and 0x00020304 comes back
  // as the text v2.3.4.
  EXPECT_EQ(p.GetHostCode(), -1);
  p.SetHost("ProTools", 0x00020304);
  EXPECT_EQ(p.GetHostCode(), 2);
  EXPECT_EQ(p.GetHostVersionText(), "v2.3.4");
  EXPECT_EQ(p.mHostIdentified, 1);
}

TEST(APIBase, VersionAndBuildTexts)
{
  TestPlugin p(MakeConfig(1, 0));
  EXPECT_EQ(p.GetPluginVersionText(), "v1.0.1");
  EXPECT_EQ(p.GetPluginVersionDecimal(), 1010);
  EXPECT_STREQ(p.GetAPIName(), "AAX");
  // The build text keeps the hours and minutes of the time and drops the seconds.
  EXPECT_EQ(p.BuildInfoText("Jan  1 2024", "12:34:56"),
            "v1.0.1 AAX (x86-64), built on Jan  1 2024 at 12:34 ");
  const char* names[] = {"VST2", "VST3", "AU", "AUv3", "AAX", "APP", "WAM", "WEB", "LV2", "", ""};
  // Slot 10 of names stands for the index -1, so both 9 and -1 are checked to answer an empty
  // name.
  for (int i = 0; i < 11; ++i) EXPECT_STREQ(ApiName(i == 10 ? -1 : i), names[i]);
}

TEST(APIBase, ConfigIsCopied)
{
  TestPlugin p(MakeConfig(2, 0));
  // The configuration gives an editor of 580 by 250, with limits at half and at twice each side.
  EXPECT_EQ(p.GetEditorWidth(), 580);
  EXPECT_EQ(p.GetEditorHeight(), 250);
  EXPECT_EQ(p.GetMinWidth(), 290);
  EXPECT_EQ(p.GetMaxWidth(), 1160);
  EXPECT_EQ(p.GetMinHeight(), 125);
  EXPECT_EQ(p.GetMaxHeight(), 500);
  EXPECT_EQ(p.GetUniqueID(), FourCharCode("Tst1"));
  EXPECT_STREQ(p.GetMfrName(), "Maker");
}

TEST(APIBase, StateMatches)
{
  TestPlugin p(MakeConfig(2, 0));
  DefineDoubles(p, 2);
  p.GetParam(0)->SetValue(1.5);
  p.GetParam(1)->SetValue(2.0);
  double data[4] = {9, 1.5 + 1e-12, 2.0, 9};
  // The last argument is where the compared doubles start: from index 1, 1.5 + 1e-12 and 2.0 match
  // within a tolerance; from 0 the leading 9 differs; from 3 a single double is left for two
  // parameters.
  EXPECT_TRUE(p.StateMatches(data, sizeof(data), 1));
  EXPECT_FALSE(p.StateMatches(data, sizeof(data), 0));
  EXPECT_FALSE(p.StateMatches(data, sizeof(data), 3)) << "too few doubles";
  // 16 bytes read from index 1 leave only one double for two parameters.
  EXPECT_FALSE(p.StateMatches(data, 16, 1));
  EXPECT_FALSE(p.StateMatches(nullptr, 0, 0));
}

TEST(APIBase, ImportantParams)
{
  TestPlugin p(MakeConfig(3, 0));
  std::vector<int> out;
  p.ImportantParams(3, out);
  EXPECT_TRUE(out.empty());
  p.ImportantParams(2, out);
  EXPECT_EQ(out, (std::vector<int>{0, 1}));
  EXPECT_TRUE(p.AcceptsViewSize(0, 0));
  EXPECT_FALSE(p.AcceptsViewSize(10, 10));
}

TEST(APIBase, EditorEditReachesHostAndHooks)
{
  TestPlugin p(MakeConfig(2, 0));
  DefineDoubles(p, 2);
  p.BeginParamGesture(1);
  p.ParamValueFromEditor(1, 0.25);
  p.EndParamGesture(1);
  EXPECT_EQ(p.GetParam(1)->Value(), 2.5);
  // One edit inside a gesture gives this order of hooks: begin, the normalised 0.25 sent to the
  // host, the change from kUI, plugchange, the editor update, end; 0.25 becomes the value 2.5.
  std::vector<Call> expected = {{"begin", 1, -1, 0},      {"send", 1, -1, 0.25}, {"change", 1, kUI, -1},
                                {"plugchange", 1, -1, 0}, {"ui", 1, kUI, 0},     {"end", 1, -1, 0}};
  EXPECT_EQ(p.mCalls, expected);
  p.mCalls.clear();
  p.ParamValueFromEditor(7, 0.5); // no such parameter: nothing
  EXPECT_TRUE(p.mCalls.empty());

  p.InformHostOfAllParams();
  EXPECT_EQ(p.Count("send"), 2);
  EXPECT_FALSE(p.ResizeFromEditor(10, 10, true));
  EXPECT_TRUE(p.ResizeFromEditor(10, 10, false));
}

TEST(APIBase, ParamsToEditorQueueKeepsFirst512)
{
  TestPlugin p(MakeConfig(1, 0));
  p.GetParam(0)->DefineDouble("d", 0, 0, 1000, 1);
  // 513 pushes into a queue that keeps the first 512; the 513th and the normalised one after it
  // are dropped.
  for (int i = 0; i < 513; ++i) p.QueueParamForEditor(0, i, false);
  EXPECT_EQ(p.ParamsToEditorQueue().ElementsAvailable(), 512);
  p.QueueParamForEditor(0, 0.5, true); // dropped too
  p.mCalls.clear();
  p.TimerTick();
  // One tick hands all 512 queued changes to the editor, idles once and leaves the queue empty.
  ASSERT_EQ(p.Count("ui"), 512);
  EXPECT_EQ(p.mIdles, 1);
  EXPECT_EQ(p.ParamsToEditorQueue().ElementsAvailable(), 0);
  // normalised values are converted on the way in
  p.QueueParamForEditor(0, 0.5, true);
  ParamChange c;
  ASSERT_TRUE(p.ParamsToEditorQueue().Pop(c));
  // On the 0..1000 range, normal 0.5 becomes 500.
  EXPECT_EQ(c.mValue, 500.0);
}

TEST(APIBase, TimerTickMovesMidiAndSysEx)
{
  TestPlugin p(MakeConfig(1, 0));
  MidiMessage m;
  m.mStatus = 0x90;
  for (int i = 0; i < 40; ++i) p.MidiToEditorQueue().Push(m);
  SysExRecord r;
  r.mSize = 3;
  for (int i = 0; i < 6; ++i) p.SysExToEditorQueue().Push(r);
  p.TimerTick();
  // A single tick passes at most 32 of the 40 MIDI messages and 4 of the 6 SysEx records; the rest
  // wait for later ticks.
  EXPECT_EQ(p.mMidi.size(), 32u);
  EXPECT_EQ(p.mSysExSizes, (std::vector<int>{3, 3, 3, 3}));
}

TEST(APIBase, WithoutEditorTheTickOnlyIdles)
{
  // Without an editor, each tick only idles, and everything queued for the editor stays queued.
  TestPlugin p(MakeConfig(1, 0, false, false));
  p.QueueParamForEditor(0, 1, false);
  p.MidiToEditorQueue().Push(MidiMessage{});
  p.TimerTick();
  p.TimerTick();
  EXPECT_EQ(p.mIdles, 2);
  EXPECT_EQ(p.ParamsToEditorQueue().ElementsAvailable(), 1);
  EXPECT_EQ(p.MidiToEditorQueue().ElementsAvailable(), 1);
  EXPECT_EQ(p.Count("ui"), 0);
}

TEST(APIBase, EditorMidiAndSysExAreDeferred)
{
  TestPlugin p(MakeConfig(1, 0));
  MidiMessage m;
  m.mData1 = 60;
  p.MidiFromEditor(m);
  MidiMessage out;
  ASSERT_TRUE(p.MidiFromEditorQueue().Pop(out));
  EXPECT_EQ(out.mData1, 60);

  const uint8_t bytes[3] = {0xF0, 0x01, 0xF7};
  p.DeferSysExMessage(5, 3, bytes);
  p.DeferSysExMessage(6, 100000, nullptr); // clamped, zeros
  SysExRecord rec;
  rec.mSize = -7;
  // A negative size is stored as 0, as record c shows.
  p.SysExFromEditor(rec);
  SysExRecord a, b, c;
  ASSERT_TRUE(p.SysExFromEditorQueue().Pop(a));
  ASSERT_TRUE(p.SysExFromEditorQueue().Pop(b));
  ASSERT_TRUE(p.SysExFromEditorQueue().Pop(c));
  EXPECT_EQ(a.mOffset, 5);
  EXPECT_EQ(a.mSize, 3);
  EXPECT_EQ(a.mData[2], 0xF7);
  // The oversized request is clamped to SysExRecord::kMaxSize, and null data reads as zeros.
  EXPECT_EQ(b.mSize, SysExRecord::kMaxSize);
  EXPECT_EQ(b.mData[0], 0);
  EXPECT_EQ(c.mSize, 0);

  p.MessageFromEditor(3, 4, 0, nullptr);
  EXPECT_EQ(p.mCalls.back(), (Call{"msg", 4, 3, 0}));
}

TEST(APIBase, ParamListOperations)
{
  TestPlugin p(MakeConfig(6, 0));
  // Names are numbered from 1, so indices 0..2 become Osc1 Gain to Osc3 Gain in group A, each with
  // default 1 on 0..10.
  p.DefineParamRange(0, 2, 1, "Osc%d Gain", 1, 0, 10, 1, "dB", 0, "A");
  EXPECT_STREQ(p.GetParam(2)->GetName(), "Osc3 Gain");
  // Copies 0..2 onto 3..5, replacing Osc with Lfo in each name and putting the copies in group B.
  p.CloneParams(0, 2, 3, "Osc", "Lfo", "B");
  EXPECT_STREQ(p.GetParam(3)->GetName(), "Lfo1 Gain");
  EXPECT_STREQ(p.GetParam(5)->GetGroup(), "B");

  int n = 0;
  // Gives A the values 1, 2, 3, so after the copy index 5 shows 3.
  p.ForEachParamInGroup("A", [&](int, IParam& prm) { prm.SetValue(++n); });
  p.CopyParamValues("A", "B");
  EXPECT_EQ(p.GetParam(5)->Value(), 3.0);
  p.ResetParamsToDefault("B");
  EXPECT_EQ(p.GetParam(5)->Value(), 1.0);
  // Copying five from 0 onto 4 stops at the end of the list: only index 4 gets 1 from index 0 and
  // index 5 gets 2 from index 1.
  p.CopyParamValues(0, 4, 5); // stops at the end of the list
  EXPECT_EQ(p.GetParam(4)->Value(), 1.0);
  EXPECT_EQ(p.GetParam(5)->Value(), 2.0);
  int visited = 0;
  // Bounds of -3 and 100 are clamped, so the six existing parameters are visited once each.
  p.ForEachParamInRange(-3, 100, [&](int, IParam&) { ++visited; });
  EXPECT_EQ(visited, 6);

  // A fixed seed makes the randomisation repeatable; each value must stay inside 0..10.
  std::srand(1);
  p.RandomizeParams();
  for (int i = 0; i < 6; ++i)
  {
    double v = p.GetParam(i)->Value();
    EXPECT_TRUE(v >= 0 && v <= 10);
  }
  p.ResetParamsToDefault();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.GetParam(i)->Value(), 1.0);
}
