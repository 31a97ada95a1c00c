/*
 * Defines parameters, converts between a host's normalized 0..1 value and the parameter's real
 * value, and turns values into display text and text back into values. Every Define call ends in
 * DefineDouble, which stores the range, step, flags and default, then clones the given shape and
 * calls its Prepare. A value from the host goes through the shape's MapToValue and then
 * SnapAndClamp. A value sent back goes through SnapAndClamp, the shape's MapToNormal and Clip01.
 * Each Define sets mType only while it is still kTypeNone, so the outermost Define call decides
 * the type and nested calls keep it.
 */
#include "IPlugParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

namespace iplug
{

namespace
{

// Copies at most size - 1 characters and always terminates; a null source
// gives an empty text.
void CopyText(char* dst, const char* src, size_t size)
{
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// A double brought into int range before the conversion, so that an
// out-of-range value can never make the cast undefined.
int ToIntSaturated(double v)
{
  // NaN is the only value unequal to itself, so it gives 0.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// NaN ends at 0 rather than propagating into a host.
double Clip01(double n)
{
  // The negated test is true for negative numbers and for NaN, so both give 0.
  if (!(n >= 0.0)) return 0.0;
  return n > 1.0 ? 1.0 : n;
}

} // namespace

// --- Shapes

double ShapeLinear::MapToValue(double normal, const IParam& param) const
{
  // Plain interpolation: with a range of 20..100, normal 0.25 gives 20 + 0.25 * 80 = 40.
  return param.GetMin() + normal * (param.GetMax() - param.GetMin());
}

double ShapeLinear::MapToNormal(double value, const IParam& param) const
{
  return (value - param.GetMin()) / (param.GetMax() - param.GetMin());
}

int ShapePowCurve::DisplayKind() const
{
  // Thresholds are checked from the steepest curve down, so exponent 3 gives 6, 2 gives 4, 0.3
  // gives 5, 0.5 gives 3, and anything between 2/3 and 1.5 gives 0.
  if (mExponent > 2.5) return 6;
  if (mExponent > 1.5) return 4;
  if (mExponent < 0.4) return 5;
  if (mExponent < 2.0 / 3.0) return 3;
  return 0;
}

double ShapePowCurve::MapToValue(double normal, const IParam& param) const
{
  // With a range of 0..100 and exponent 2, normal 0.5 gives 0.25 * 100 = 25. MapToNormal undoes
  // this with the inverse power: 25 gives 0.25^(1/2) = 0.5.
  return param.GetMin() + std::pow(normal, mExponent) * (param.GetMax() - param.GetMin());
}

double ShapePowCurve::MapToNormal(double value, const IParam& param) const
{
  return std::pow((value - param.GetMin()) / (param.GetMax() - param.GetMin()), 1.0 / mExponent);
}

void ShapeExp::Prepare(const IParam& param)
{
  // An exponential curve cannot start at 0: a range from 0 or below starts at 1e-8.
  double lo = param.GetMin() > 0.0 ? param.GetMin() : 1e-8;
  // The logs are cached here because MapToValue and MapToNormal ignore the parameter. Prepare must
  // therefore run again whenever the range changes. With a range of 20..20000, mMul is ln 1000,
  // and normal 0.5 maps to 20 * sqrt(1000), about 632.
  mAdd = std::log(lo);
  mMul = std::log(param.GetMax() / lo);
}

double ShapeExp::MapToValue(double normal, const IParam&) const
{
  return std::exp(normal * mMul + mAdd);
}

double ShapeExp::MapToNormal(double value, const IParam&) const
{
  // A value of 0 or below gives an infinite or NaN log; NormalFromValue's Clip01 turns that into
  // 0.
  return (std::log(value) - mAdd) / mMul;
}

// --- IParam

IParam::IParam() : mShape(new ShapeLinear) {}

IParam::~IParam() = default;

void IParam::DefineDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                          const char* label, int flags, const char* group, const Shape& shape, int unit,
                          DisplayFunction displayFunc)
{
  if (mType == kTypeNone) mType = kTypeDouble;
  CopyText(mName, name, sizeof(mName));
  CopyText(mLabel, label, sizeof(mLabel));
  CopyText(mGroup, group, sizeof(mGroup));
  mMin = minVal;
  // The range is always at least one step wide: min 0, max 0, step 1 gives a max of 1.
  mMax = std::max(minVal + step, maxVal);
  mStep = step;
  mDefault = defaultVal;
  mUnit = unit;
  mFlags = flags;
  mDisplayFunction = std::move(displayFunc);
  // Flags, range and step are stored above, so the default is snapped and clamped with the final
  // settings.
  mValue.store(SnapAndClamp(defaultVal));

  mDisplayPrecision = 0;
  // Counts the decimals the step needs, up to 6. A step of 0.01 takes two multiplications before
  // it is whole, giving precision 2; a whole step, or 0, gives 0.
  for (double s = step; mDisplayPrecision < 6 && std::floor(s) != s; s *= 10.0) ++mDisplayPrecision;

  mShape.reset(shape.Clone());
  // Prepare runs after the range is set, because shapes such as ShapeExp cache values derived from
  // it.
  mShape->Prepare(*this);
}

void IParam::DefineInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label, int flags,
                       const char* group)
{
  if (mType == kTypeNone) mType = kTypeInt;
  DefineDouble(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, ShapeLinear(),
               kUnitGeneric, nullptr);
}

void IParam::DefineEnumCounted(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                               const char* group, const char* const* texts, int nTexts)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  // A count of nEnums covers the values 0..nEnums-1.
  DefineInt(name, defaultVal, 0, nEnums - 1, label, flags | kFlagStepped, group);
  if (texts && nTexts > 0 && texts[0])
  {
    // Callers give all nEnums texts; never read past those actually passed.
    int n = std::min(nEnums, nTexts);
    for (int i = 0; i < n; ++i) AddDisplayText(i, texts[i]);
  }
}

void IParam::DefineEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts, int flags,
                        const char* group)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  // One text gives a range of 0..1, because DefineDouble widens a range to at least one step.
  DefineDouble(name, defaultVal, 0.0, static_cast<double>(texts.size()) - 1.0, 1.0, "", flags | kFlagStepped,
               group, ShapeLinear(), kUnitGeneric, nullptr);
  int i = 0;
  for (const char* t : texts) AddDisplayText(i++, t);
}

void IParam::DefineBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                        const char* offText, const char* onText)
{
  if (mType == kTypeNone) mType = kTypeBool;
  DefineEnum(name, defaultVal ? 1 : 0, 2, label, flags | kFlagStepped, group);
  AddDisplayText(0.0, offText);
  AddDisplayText(1.0, onText);
}

void IParam::DefineSeconds(const char* name, double defaultVal, double minVal, double maxVal, double step,
                           int flags, const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, step, "Seconds", flags, group, ShapeLinear(), kUnitSeconds);
}

void IParam::DefineMilliseconds(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                                const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, 1.0, "ms", flags, group, ShapeLinear(), kUnitMilliseconds);
}

void IParam::DefineFrequency(const char* name, double defaultVal, double minVal, double maxVal, double step,
                             int flags, const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp(), kUnitFrequency);
}

void IParam::DefineGain(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        int flags, const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, step, "dB", flags, group, ShapeLinear(), kUnitDecibels);
}

void IParam::DefinePercentage(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                              const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, 1.0, "%", flags, group, ShapeLinear(), kUnitPercent);
}

void IParam::DefineAngle(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                         const char* group)
{
  DefineDouble(name, defaultVal, minVal, maxVal, 1.0, "degrees", flags, group, ShapeLinear(), kUnitDegrees);
}

void IParam::DefinePitch(const char* name, int defaultVal, int lowestNote, int highestNote, int flags,
                         const char* group, bool middleCIsOctave4)
{
  static const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                             "F#", "G ", "G#", "A ", "A#", "B "};
  DefineEnum(name, defaultVal, highestNote - lowestNote + 1, "", flags, group);
  for (int k = lowestNote; k <= highestNote; ++k)
  {
    char text[kMaxParamTextLen];
    // Note 60 shows as "C 4" when middle C is octave 4, and as "C 3" otherwise. The double modulo
    // keeps the name index in 0..11 for negative notes.
    int octave = k / 12 - (middleCIsOctave4 ? 1 : 2);
    std::snprintf(text, sizeof(text), "%s%i", kNoteNames[((k % 12) + 12) % 12], octave);
    AddDisplayText(k - lowestNote, text);
  }
}

void IParam::DefineFromCopy(const IParam& source, const char* searchStr, const char* replaceStr,
                            const char* newGroup)
{
  if (mType == kTypeNone) mType = source.mType;
  std::string name = source.mName;
  std::string group = source.mGroup;
  if (searchStr && *searchStr)
  {
    size_t at = name.find(searchStr);
    // Only the first occurrence of searchStr is replaced.
    if (at != std::string::npos) name.replace(at, std::strlen(searchStr), replaceStr ? replaceStr : "");
  }
  if (newGroup && *newGroup) group = newGroup;
  // Copy first: source may be this parameter.
  std::vector<DisplayText> texts = source.mDisplayTexts;
  std::unique_ptr<Shape> shape(source.mShape->Clone());
  std::string label = source.mLabel;
  DefineDouble(name.c_str(), source.mDefault, source.mMin, source.mMax, source.mStep, label.c_str(),
               source.mFlags, group.c_str(), *shape, source.mUnit, source.mDisplayFunction);
  // The display texts are added after DefineDouble, onto whatever list this parameter already
  // holds.
  for (const DisplayText& t : texts) mDisplayTexts.push_back(t);
}

int IParam::AsInt() const
{
  return ToIntSaturated(Value());
}

double IParam::SnapAndClamp(double v) const
{
  // Snapping comes before clamping: with step 0.5, 1.3 rounds to 1.5. Clamping afterwards keeps a
  // value that snapped past an end inside the range.
  if ((mFlags & kFlagStepped) && mStep != 0.0) v = std::round(v / mStep) * mStep;
  if (!(v >= mMin)) v = mMin; // also catches NaN
  if (v > mMax) v = mMax;
  return v;
}

double IParam::ValueFromNormal(double normal) const
{
  return SnapAndClamp(mShape->MapToValue(normal, *this));
}

double IParam::NormalFromValue(double value) const
{
  return Clip01(mShape->MapToNormal(SnapAndClamp(value), *this));
}

double IParam::ConstrainNormalized(double normal) const
{
  // Goes round through the real value so the normal lands on the step grid: an int with a range of
  // 0..10 turns 0.33 into 3.3, snaps it to 3, and returns 0.3.
  return Clip01(mShape->MapToNormal(SnapAndClamp(mShape->MapToValue(normal, *this)), *this));
}

void IParam::FormatValue(double value, bool isNormalised, char* out, bool useDisplayTexts) const
{
  constexpr size_t kOutSize = kMaxParamDisplayLen + 1;
  if (isNormalised) value = ValueFromNormal(value);

  if (mDisplayFunction)
  {
    out[0] = '\0';
    // The display function overrides both the texts and the number formatting. The buffer is
    // terminated again in case the function filled it to the end.
    mDisplayFunction(value, out);
    out[kMaxParamDisplayLen] = '\0';
    return;
  }

  if (useDisplayTexts)
  {
    const char* text = DisplayTextFor(value);
    // Texts are found by exact equality with the real value, so a value between the entries falls
    // through to the number.
    if (*text)
    {
      CopyText(out, text, kOutSize);
      return;
    }
  }

  double d = GetNegateDisplay() ? -value : value;
  // A value that shows as zero at the display precision (-0, -0.03 at one
  // decimal) shows as plain zero: no sign, as an exact zero does.
  if (mDisplayPrecision > 0 && std::isfinite(d))
  {
    std::snprintf(out, kOutSize, "%.*f", mDisplayPrecision, d);
    // Example at precision 1: -0.03 prints as "-0.0", which holds no digit from 1 to 9, so d
    // becomes 0 and shows as "0.0".
    if (!std::strpbrk(out, "123456789")) d = 0.0;
  }
  if (d == 0.0) d = 0.0; // -0 shows as 0

  if (mDisplayPrecision == 0)
    std::snprintf(out, kOutSize, "%d", ToIntSaturated(std::round(d)));
  else if (GetSignDisplay() && d != 0.0)
  {
    char format[16];
    // Builds a format such as "%+.2f", so 0.5 shows as "+0.50". Zero is excluded above so it never
    // shows as "+0.00".
    std::snprintf(format, sizeof(format), "%%+.%df", mDisplayPrecision);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::snprintf(out, kOutSize, format, d);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  else
    std::snprintf(out, kOutSize, "%.*f", mDisplayPrecision, d);
}

void IParam::FormatValue(double value, bool isNormalised, std::string& out, bool useDisplayTexts) const
{
  char buf[kMaxParamDisplayLen + 1];
  FormatValue(value, isNormalised, buf, useDisplayTexts);
  out = buf;
}

const char* IParam::UnitLabel() const
{
  // The current value is truncated to find a display text, so 2.7 looks up the text for 2. When a
  // text exists, no unit is shown after it.
  const char* text = DisplayTextFor(std::trunc(Value()));
  return *text ? "" : mLabel;
}

double IParam::ParseValue(const char* text) const
{
  if (!text) text = "";
  double v = 0.0;
  // A display text must match exactly, case included.
  if (!mDisplayTexts.empty() && FindDisplayText(text, &v)) return v;
  if (mType == kTypeBool || mType == kTypeEnum) return 0.0;
  // strtod reads a leading number and ignores what follows, so "3.5 dB" gives 3.5, and text with
  // no number gives 0.
  v = std::strtod(text, nullptr);
  // Negating undoes the sign that FormatValue flips for display.
  if (GetNegateDisplay()) v = -v;
  return SnapAndClamp(v);
}

bool IParam::ReadValue(const char* text, double& value) const
{
  // Unlike ParseValue, it rejects anything it cannot read completely, and it leaves value
  // untouched whenever it returns false.
  if (!text) return false;
  double v = 0.0;
  if (!mDisplayTexts.empty() && FindDisplayText(text, &v))
  {
    value = v;
    return true;
  }
  if (mType == kTypeBool || mType == kTypeEnum) return false;
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  const char* p = text;
  while (space(*p)) ++p;
  // Sign, digits and at most one decimal point, copied with '.' as the point
  // for the conversion (from_chars: '.' whatever the host's locale says; it
  // takes no '+').
  std::string number;
  if (*p == '-')
    number += *p++;
  else if (*p == '+')
    ++p;
  int digits = 0;
  bool point = false;
  for (;; ++p)
  {
    if (*p >= '0' && *p <= '9')
    {
      number += *p;
      ++digits;
    }
    else if ((*p == '.' || *p == ',') && !point)
    {
      // Accepts a comma as the decimal point too: " 440,5 hz " becomes "440.5" when the label is
      // "Hz".
      number += '.';
      point = true;
    }
    else
      break;
  }
  // Text holding only a sign or a point is refused.
  if (digits == 0) return false;
  while (space(*p)) ++p;
  const size_t labelLength = std::strlen(mLabel);
  if (labelLength > 0 && *p)
  {
    for (size_t i = 0; i < labelLength; ++i)
      if (!p[i] || std::tolower(static_cast<unsigned char>(p[i])) !=
                       std::tolower(static_cast<unsigned char>(mLabel[i])))
        return false;
    p += labelLength;
    while (space(*p)) ++p;
  }
  if (*p) return false;
  // Out of double's range (hundreds of digits) is refused; the snapping
  // below clamps what lies outside the parameter's range.
  const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), v);
  if (read.ec != std::errc() || read.ptr != number.data() + number.size() || !std::isfinite(v)) return false;
  if (GetNegateDisplay()) v = -v;
  value = SnapAndClamp(v);
  return true;
}

void IParam::AddDisplayText(double value, const char* text)
{
  // The list grows in steps of 4096 bytes' worth of entries.
  constexpr size_t kStep = 4096 / sizeof(DisplayText);
  // When the list is full, the capacity grows by a fixed kStep entries rather than by a multiple
  // of its size.
  if (mDisplayTexts.size() == mDisplayTexts.capacity()) mDisplayTexts.reserve(mDisplayTexts.size() + kStep);
  DisplayText entry;
  entry.mValue = value;
  CopyText(entry.mText, text, sizeof(entry.mText));
  mDisplayTexts.push_back(entry);
}

const char* IParam::DisplayTextFor(double value) const
{
  for (const DisplayText& t : mDisplayTexts)
    if (t.mValue == value) return t.mText;
  // Returns an empty text rather than null when nothing matches; callers test its first character.
  return "";
}

const char* IParam::DisplayTextAt(int index, double* outValue) const
{
  const DisplayText& t = mDisplayTexts[static_cast<size_t>(index)];
  if (outValue) *outValue = t.mValue;
  return t.mText;
}

bool IParam::FindDisplayText(const char* text, double* outValue) const
{
  if (!text) return false;
  // The first entry whose text is equal, case included, wins.
  for (const DisplayText& t : mDisplayTexts)
    if (std::strcmp(t.mText, text) == 0)
    {
      if (outValue) *outValue = t.mValue;
      return true;
    }
  return false;
}

void IParam::AppendJSON(std::string& out, int id) const
{
  static const char* const kTypeWords[] = {nullptr, "bool", "int", "enum", "float"};
  char piece[8192];
  // The length snprintf reports is clamped to the buffer, so an error adds nothing and an
  // over-long piece adds only what was written.
  auto add = [&](int n) { out.append(piece, static_cast<size_t>(std::clamp(n, 0, int(sizeof(piece)) - 1))); };
  out += "{";
  add(std::snprintf(piece, sizeof(piece), "\"id\":%i, ", id));
  add(std::snprintf(piece, sizeof(piece), "\"name\":\"%s\", ", mName));
  // A parameter that was never defined (kTypeNone) gets no "type" field.
  if (mType > kTypeNone && mType <= kTypeDouble)
    add(std::snprintf(piece, sizeof(piece), "\"type\":\"%s\", ", kTypeWords[mType]));
  // Bounds and default are written with six decimals: a min of 0 appears as "0.000000".
  add(std::snprintf(piece, sizeof(piece), "\"min\":%f, ", mMin));
  add(std::snprintf(piece, sizeof(piece), "\"max\":%f, ", mMax));
  add(std::snprintf(piece, sizeof(piece), "\"default\":%f, ", mDefault));
  out += "\"rate\":\"control\"";
  out += "}";
}

} // namespace iplug
