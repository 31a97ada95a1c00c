/*
 * Checks the single parameter type. It covers how each Define call sets type, range, step and
 * shape, and how values snap and clamp. It covers how a value becomes display text, through
 * precision from the step, sign and negation, texts and labels. It also covers how text becomes a
 * value: loosely through ParseValue or strictly through ReadValue. Format wraps FormatValue so
 * that each case compares one string.
 */
#include "IPlugParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace iplug;

namespace
{
// normalised says v is 0..1; texts false shows the number even where a display text exists.
std::string Format(const IParam& p, double v, bool normalised = false, bool texts = true)
{
  std::string s;
  p.FormatValue(v, normalised, s, texts);
  return s;
}
} // namespace

TEST(IParam, FreshParameter)
{
  IParam p;
  EXPECT_EQ(p.Type(), kTypeNone);
  EXPECT_EQ(p.Unit(), kUnitGeneric);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetShape().DisplayKind(), 0);
  EXPECT_STREQ(p.GetName(), "");
}

TEST(IParam, SnapAndClamp)
{
  struct
  {
    double in, out;
  } cases[] = {{5, 6}, {11, 10}, {-2, 1}, {4.5, 6}, {4.4, 3}, {NAN, 1}, {1e300, 10}};
  IParam p;
  p.DefineDouble("s", 1, 1, 10, 3, "", kFlagStepped);
  for (auto& c : cases)
  {
    p.SetValue(c.in);
    EXPECT_EQ(p.Value(), c.out) << c.in;
  }
  // Without the Stepped flag there is no snapping, only clamping.
  IParam q;
  q.DefineDouble("c", 0, 0, 10, 3);
  q.SetValue(5);
  EXPECT_EQ(q.Value(), 5);
}

TEST(IParam, MaxRaisedToMinPlusStepAndDefaultStoredUnsnapped)
{
  IParam p;
  // A maximum equal to the minimum is raised to the minimum plus one step, here 0 + 0.5.
  p.DefineDouble("z", 0, 0, 0, 0.5);
  EXPECT_EQ(p.GetMax(), 0.5);
  IParam q;
  q.DefineDouble("d", 4.4, 0, 10, 1, "", kFlagStepped);
  // The default is kept as given, 4.4, while the current value is snapped to 4; ResetToDefault
  // restores the unsnapped 4.4.
  EXPECT_EQ(q.GetDefault(), 4.4);
  EXPECT_EQ(q.Value(), 4.0);
  q.SetValue(7);
  q.ResetToDefault();
  EXPECT_EQ(q.Value(), 4.4);
}

TEST(IParam, Precision)
{
  struct
  {
    double step;
    int precision;
  } cases[] = {{1, 0}, {0.1, 1}, {0.25, 2}, {0.001, 3}, {0.0000001, 6}, {10, 0}};
  for (auto& c : cases)
  {
    IParam p;
    p.DefineDouble("p", 0, 0, 100, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision) << c.step;
  }
  IParam p;
  p.DefineDouble("p", 0, 0, 10, 0.1);
  EXPECT_EQ(Format(p, 2.26), "2.3");
}

TEST(IParam, NegatedAndSignedDisplay)
{
  struct
  {
    int flags;
    double step, value;
    const char* text;
  } cases[] = {
      {kFlagNegatedDisplay, 1, 0, "0"},
      {kFlagNegatedDisplay, 1, 3, "-3"},
      {kFlagNegatedDisplay, 0.1, 0, "0.0"},
      {kFlagSignedDisplay, 0.1, 2.5, "+2.5"},
      {kFlagSignedDisplay, 0.1, -2.5, "-2.5"},
      {kFlagSignedDisplay, 0.1, 0, "0.0"},
      {kFlagSignedDisplay, 1, 2, "2"},
      {kFlagSignedDisplay, 0.01, 1.5, "+1.50"},
      {0, 1, 2.5, "3"},
      {0, 1, -2.5, "-3"},
      // Values that round to zero at the precision show no sign.
      {0, 0.1, -0.03, "0.0"},
      {0, 0.1, -0.05000001, "-0.1"},
      {kFlagSignedDisplay, 0.1, -0.04, "0.0"},
      {kFlagSignedDisplay, 0.1, 0.04, "0.0"},
      {kFlagNegatedDisplay, 0.1, 0.02, "0.0"},
      {0, 0.01, -0.004, "0.00"},
      {0, 1, -0.4, "0"},
  };
  for (auto& c : cases)
  {
    IParam p;
    p.DefineDouble("n", 0, -10, 10, c.step, "", c.flags);
    // Negated shows the value's negative, and Signed adds "+" to positive values only when there
    // are decimals (2 with step 1 stays "2"). Halves round away from zero, 2.5 to 3 and -2.5 to
    // -3, and anything that rounds to zero shows no sign.
    EXPECT_EQ(Format(p, c.value), c.text) << c.flags << " " << c.value;
  }
}

TEST(IParam, ParseValue)
{
  IParam neg;
  neg.DefineDouble("n", 0, -10, 10, 1, "", kFlagNegatedDisplay);
  IParam gain;
  gain.DefineGain("g", 0, -10, 10, 0.5);
  IParam sw;
  sw.DefineBool("b", false, "", 0, "", "off", "on");
  IParam mode;
  mode.DefineEnum("m", 0, {"Saturator", "Exciter"});
  struct
  {
    const IParam* p;
    const char* text;
    double value;
  } cases[] = {
      {&neg, "3", -3},        {&neg, "  -4.2xyz", 4.2}, {&neg, "abc", 0},     {&neg, "99", -10},
      {&gain, "1.3 dB", 1.3}, {&gain, "", 0},           {&gain, "-1e9", -10}, {&sw, "on", 1},
      {&sw, "off", 0},        {&sw, "On", 0},           {&sw, "1", 0},        {&mode, "Exciter", 1},
      {&mode, "exciter", 0},
  };
  // ParseValue reads a leading number and ignores what follows ("  -4.2xyz" gives 4.2 after
  // negation), answers 0 where no number starts, clamps to the range ("99" negated gives -10), and
  // matches display texts exactly, so "On" or "exciter" give 0.
  for (auto& c : cases)
    EXPECT_EQ(c.p->ParseValue(c.text), c.value) << c.p->GetName() << " '" << c.text << "'";
  EXPECT_EQ(gain.ParseValue(nullptr), 0.0);
}

// What a person types, read strictly: a value, or nothing (never a part of
// the text, never 0 for text that is no number).
TEST(IParam, ReadValue)
{
  IParam neg;
  neg.DefineDouble("n", 0, -10, 10, 1, "", kFlagNegatedDisplay);
  IParam gain;
  gain.DefineGain("g", 0, -10, 30, 0.5);
  IParam sw;
  sw.DefineBool("b", false, "", 0, "", "off", "on");
  IParam mode;
  mode.DefineEnum("m", 0, {"Saturator", "Exciter"});
  struct
  {
    const IParam* p;
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {&gain, "12", true, 12},      {&gain, "3,5", true, 3.5},
      {&gain, "3.5", true, 3.5},    {&gain, " -2.5 dB ", true, -2.5},
      {&gain, "+4db", true, 4},     {&gain, ".5", true, 0.5},
      {&gain, "5.", true, 5},       {&gain, "99", true, 30}, // clamped, as a value it is
      {&gain, "1e9", false, 0},     {&gain, "19", true, 19},
      {&gain, "3,5,1", false, 0},   {&gain, "1.2.3", false, 0},
      {&gain, "0x10", false, 0},    {&gain, "nan", false, 0},
      {&gain, "inf", false, 0},     {&gain, "", false, 0},
      {&gain, "-", false, 0},       {&gain, ",", false, 0},
      {&gain, "4 dBx", false, 0},   {&gain, "4 Hz", false, 0},
      {&gain, "dB", false, 0},      {&gain, "1 2", false, 0},
      {&neg, "3", true, -3},        {&neg, "-4,2", true, 4.2},
      {&neg, "4.2xyz", false, 0},   {&sw, "on", true, 1},
      {&sw, "off", true, 0},        {&sw, "On", false, 0},
      {&sw, "1", false, 0},         {&mode, "Exciter", true, 1},
      {&mode, "exciter", false, 0},
  };
  // ReadValue takes a comma as decimal point, surrounding spaces, a leading "+" and the unit label
  // in either case ("+4db"). It refuses exponents, hex, nan, inf, several numbers, other units and
  // trailing text, and leaves value at -123 when it refuses. An accepted number outside the range
  // is clamped, "99" to 30.
  for (auto& c : cases)
  {
    double value = -123.;
    EXPECT_EQ(c.p->ReadValue(c.text, value), c.read) << c.p->GetName() << " '" << c.text << "'";
    EXPECT_EQ(value, c.read ? c.value : -123.) << c.p->GetName() << " '" << c.text << "'";
  }
  double value = -123.;
  EXPECT_FALSE(gain.ReadValue(nullptr, value));
  // Hundreds of digits: beyond any double, refused rather than read as
  // infinity.
  EXPECT_FALSE(gain.ReadValue(std::string(400, '9').c_str(), value));
}

TEST(IParam, BoolTextsAndUnitLabel)
{
  IParam p;
  p.DefineBool("Bypass", false, "lbl", 0, "", "Process", "Bypass");
  EXPECT_EQ(p.Type(), kTypeBool);
  EXPECT_TRUE(p.GetStepped());
  EXPECT_EQ(Format(p, 1.0), "Bypass");
  EXPECT_EQ(Format(p, 1.0, false, false), "1");
  EXPECT_EQ(Format(p, 0.0, true), "Process");
  // Both values of the bool carry a display text, so the label "lbl" never shows.
  EXPECT_STREQ(p.UnitLabel(), "");
  p.SetValue(1);
  EXPECT_STREQ(p.UnitLabel(), "");
  double v = -1;
  EXPECT_STREQ(p.DisplayTextAt(1, &v), "Bypass");
  EXPECT_EQ(v, 1.0);
  // 0.5 has no display text of its own: the answer is empty, not the nearest text.
  EXPECT_STREQ(p.DisplayTextFor(0.5), "");

  // A label shows when the value has no text; an empty text falls through to the number.
  IParam q;
  q.DefineInt("i", 0, 0, 5, "st");
  q.AddDisplayText(2, "");
  q.AddDisplayText(3, "three");
  q.SetValue(2);
  EXPECT_STREQ(q.UnitLabel(), "st");
  EXPECT_EQ(Format(q, 2), "2");
  q.SetValue(3);
  EXPECT_STREQ(q.UnitLabel(), "");
}

TEST(IParam, OutermostDefineDecidesType)
{
  IParam b, e, i, d, pitch;
  b.DefineBool("b", true);
  // Three texts make the enum span 0..2.
  e.DefineEnum("e", 1, 3, "", 0, "", "a", "b", "c");
  i.DefineInt("i", 2, 0, 4);
  d.DefineFrequency("f", 1000, 20, 20000, 1);
  pitch.DefinePitch("p", 0, 60, 72);
  EXPECT_EQ(b.Type(), kTypeBool);
  EXPECT_EQ(b.Value(), 1.0);
  EXPECT_EQ(e.Type(), kTypeEnum);
  EXPECT_EQ(e.DisplayTextCount(), 3);
  EXPECT_EQ(e.GetMax(), 2.0);
  EXPECT_EQ(i.Type(), kTypeInt);
  EXPECT_EQ(d.Type(), kTypeDouble);
  EXPECT_EQ(d.Unit(), kUnitFrequency);
  EXPECT_STREQ(d.GetLabel(), "Hz");
  // DefinePitch makes an enum of note names over its range.
  EXPECT_EQ(pitch.Type(), kTypeEnum);
  IParam noTexts;
  // An enum defined by a count alone has no texts.
  noTexts.DefineEnum("e", 0, 4);
  EXPECT_EQ(noTexts.DisplayTextCount(), 0);
}

TEST(IParam, Shapes)
{
  IParam f;
  f.DefineFrequency("f", 1000, 20, 20000, 0.001);
  // The frequency shape is exponential: normal 0.5 lands on the geometric mean, sqrt(20 * 20000),
  // about 632.456.
  EXPECT_NEAR(f.GetShape().MapToValue(0.5, f), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(f.GetShape().MapToValue(0.5, f), 632.456, 1e-3);
  EXPECT_NEAR(f.GetShape().MapToNormal(632.45553, f), 0.5, 1e-6);
  EXPECT_EQ(f.GetShape().DisplayKind(), 1);

  IParam z;
  z.DefineFrequency("z", 1, 0, 1000, 0.001);
  // With a minimum of 0, normal 0 maps to 1e-8 rather than to 0.
  EXPECT_NEAR(z.GetShape().MapToValue(0.0, z), 1e-8, 1e-20);

  IParam pc;
  pc.DefineDouble("p", 0, 0, 1, 0.001, "", 0, "", ShapePowCurve(3));
  // With exponent 3, 0.5 cubed gives 0.125, and MapToNormal inverts it back to 0.5.
  EXPECT_NEAR(pc.GetShape().MapToValue(0.5, pc), 0.125, 1e-12);
  EXPECT_NEAR(pc.GetShape().MapToNormal(0.125, pc), 0.5, 1e-12);

  IParam hpf;
  hpf.DefineDouble("HPF", 3000, 100, 5000, 10, "Hz", 0, "", ShapePowCurve(2));
  // 100 + 0.5 squared * (5000 - 100) = 1325.
  EXPECT_EQ(hpf.ValueFromNormal(0.5), 1325.0); // not stepped: no snapping to 10
}

TEST(IParam, PowCurveDisplayKinds)
{
  struct
  {
    double e;
    int kind;
  } cases[] = {{3, 6}, {2.5, 4}, {2, 4}, {1.5, 0}, {1, 0}, {0.6, 3}, {0.4, 3}, {0.3, 5}};
  // Exponents 1 and 1.5 share kind 0, as does a fresh parameter's shape; 2 and 2.5 share kind 4,
  // and 0.4 and 0.6 share kind 3.
  for (auto& c : cases) EXPECT_EQ(ShapePowCurve(c.e).DisplayKind(), c.kind) << c.e;
}

TEST(IParam, Conversions)
{
  IParam p;
  p.DefineDouble("p", 0, -10, 30, 0.1);
  // Values and normals out of range clamp to the ends; NaN normalises to 0.
  EXPECT_EQ(p.NormalFromValue(100), 1.0);
  EXPECT_EQ(p.NormalFromValue(-100), 0.0);
  EXPECT_EQ(p.ValueFromNormal(1.5), 30.0);
  EXPECT_EQ(p.ValueFromNormal(-0.5), -10.0);
  EXPECT_EQ(p.NormalFromValue(NAN), 0.0);
  // On -10..30, normal 0.25 is -10 + 0.25 * 40 = 0, and the default's normal is 0.25 as well.
  p.SetNormal(0.25);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetNormal(), 0.25);
  EXPECT_EQ(p.GetDefault(true), 0.25);

  IParam s;
  s.DefineInt("s", 0, 0, 4);
  // An int over 0..4 moves in normal steps of 0.25: 0.3 snaps to 0.25, and 2.0 clamps to 1.0.
  EXPECT_EQ(s.ConstrainNormalized(0.3), 0.25);
  EXPECT_EQ(s.ConstrainNormalized(2.0), 1.0);
  s.SetValue(3.7);
  // 3.7 reads as 4, and any value other than zero reads as true.
  EXPECT_EQ(s.AsInt(), 4);
  EXPECT_TRUE(s.AsBool());
}

TEST(IParam, PitchNames)
{
  struct
  {
    bool octave4;
    int entry;
    const char* text;
  } cases[] = {{true, 0, "C 4"}, {true, 1, "C#4"}, {true, 12, "C 5"}, {false, 0, "C 3"}, {false, 11, "B 3"}};
  for (auto& c : cases)
  {
    IParam p;
    // octave4 decides whether note 60 is named C 4 or C 3; 13 names cover 60..72 inclusive.
    p.DefinePitch("n", 0, 60, 72, 0, "", c.octave4);
    ASSERT_EQ(p.DisplayTextCount(), 13);
    double v = -1;
    EXPECT_STREQ(p.DisplayTextAt(c.entry, &v), c.text);
    EXPECT_EQ(v, c.entry);
  }
  IParam low;
  low.DefinePitch("n", 0, 0, 1, 0, "", true);
  // Note 0 is named with octave -1 when octave4 is set.
  EXPECT_STREQ(low.DisplayTextAt(0), "C -1");
}

TEST(IParam, AppendJSON)
{
  struct
  {
    int kind;
    const char* json;
  } cases[] = {
      {0, "{\"id\":3, \"name\":\"\", \"min\":0.000000, \"max\":1.000000, \"default\":0.000000, "
          "\"rate\":\"control\"}"},
      {1, "{\"id\":3, \"name\":\"B\", \"type\":\"bool\", \"min\":0.000000, \"max\":1.000000, "
          "\"default\":1.000000, "
          "\"rate\":\"control\"}"},
      {2, "{\"id\":3, \"name\":\"G\", \"type\":\"float\", \"min\":-10.000000, \"max\":10.000000, "
          "\"default\":0.500000, \"rate\":\"control\"}"},
      {3, "{\"id\":3, \"name\":\"E\", \"type\":\"enum\", \"min\":0.000000, \"max\":1.000000, "
          "\"default\":0.000000, \"rate\":\"control\"}"},
      {4, "{\"id\":3, \"name\":\"I\", \"type\":\"int\", \"min\":1.000000, \"max\":4.000000, "
          "\"default\":2.000000, \"rate\":\"control\"}"},
  };
  // The type appears in the JSON only once a Define call has set it; an undefined parameter has an
  // empty name and no type. Gain is written as float, and numbers carry six decimals.
  for (auto& c : cases)
  {
    IParam p;
    if (c.kind == 1) p.DefineBool("B", true);
    if (c.kind == 2) p.DefineGain("G", 0.5, -10, 10, 0.1);
    if (c.kind == 3) p.DefineEnum("E", 0, {"a", "b"});
    if (c.kind == 4) p.DefineInt("I", 2, 1, 4);
    std::string out = "x";
    p.AppendJSON(out, 3);
    EXPECT_EQ(out, std::string("x") + c.json);
  }
}

TEST(IParam, DefineFromCopyReplacesNameAndKeepsTexts)
{
  struct
  {
    const char* name;
    const char* search;
    const char* replace;
    const char* result;
  } cases[] = {{"Osc1 Gain", "Osc1", "Osc2", "Osc2 Gain"},
               {"Gain 1", "1", "2", "Gain 2"},
               {"Gain", "", "X", "Gain"},
               {"Gain", "Q", "X", "Gain"}};
  for (auto& c : cases)
  {
    IParam src;
    src.DefineEnum(c.name, 1, 3, "lbl", 0, "G1", "a", "b", "c");
    IParam dst;
    // An empty or absent search text leaves the name as it is. The new group replaces the old one,
    // while label, type, texts and value are copied from src.
    dst.DefineFromCopy(src, c.search, c.replace, "G2");
    EXPECT_STREQ(dst.GetName(), c.result);
    EXPECT_STREQ(dst.GetGroup(), "G2");
    EXPECT_STREQ(dst.GetLabel(), "lbl");
    EXPECT_EQ(dst.Type(), kTypeEnum);
    EXPECT_EQ(dst.DisplayTextCount(), 3);
    EXPECT_EQ(dst.Value(), 1.0);
  }
}

TEST(IParam, DisplayFunctionReplacesAllRules)
{
  IParam p;
  p.DefineDouble("f", 0, 0, 1, 0.1, "", 0, "", ShapeLinear(), kUnitGeneric,
                 [](double v, char* out) { std::snprintf(out, kMaxParamDisplayLen + 1, "v=%g", v); });
  p.AddDisplayText(0.5, "half");
  // The display function overrides the added text "half" and every other formatting rule.
  EXPECT_EQ(Format(p, 0.5), "v=0.5");
  EXPECT_EQ(Format(p, 1.0, true), "v=1");
}
