/*
 * Implements the plug-in base's bulk parameter operations, its list of preset slots, and the
 * reading and writing of program and bank files. Each preset slot holds a name, an initialised
 * flag and a ByteChunk filled by SaveState. RecallPreset feeds that chunk back through LoadState,
 * then calls PresetRecalled and StateRestored. When DoesStateChunks() is true, files hold a whole
 * state chunk behind a version header; otherwise they hold one big-endian float per parameter with
 * its normalised value. Loading checks each header through FileReader before any parameter
 * changes; a loaded program is stored into the current slot by ModifyCurrentPreset and then
 * recalled.
 */
#include "IPlugPluginBase.h"

#include "IPlugLogger.h"

#include <BigEndian.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iplug
{

namespace
{

// Copies at most size - 1 characters and always terminates, so size must be at least 1. For
// example, size 4 and "abcdef" give "abc". A null source gives an empty name.
void CopyName(char* dst, const char* src, size_t size)
{
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Bool, int and enum parameters count as integral; each other type passes through AsPassed
// unchanged.
bool IsIntegral(const IParam& p)
{
  return p.Type() == kTypeBool || p.Type() == kTypeInt || p.Type() == kTypeEnum;
}

// The value as a 32-bit integer would carry it, for integral parameters.
double AsPassed(const IParam& p, double v)
{
  if (!IsIntegral(p)) return v;
  // Only NaN compares unequal to itself, so NaN becomes 0.
  if (!(v == v)) return 0.0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  // Casting truncates toward zero: 3.7 becomes 3 and -2.9 becomes -2. The two lines above clamp
  // out-of-range values first, so the cast never overflows.
  return static_cast<double>(static_cast<int32_t>(v));
}

// 9.999e-08: marks a parameter no pair named.
constexpr double kUnusedMarker = 9.999e-08;

// The standard base64 alphabet. Base64Decode also uses it for lookup, so a character missing from
// it (such as '=') ends decoding.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const uint8_t* data, int size)
{
  std::string out;
  // Every 3 input bytes become 4 characters, so 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve(static_cast<size_t>((size + 2) / 3 * 4));
  for (int i = 0; i < size; i += 3)
  {
    uint32_t n = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) n |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) n |= data[i + 2];
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    // A final group of 1 byte gets two '=' and a group of 2 bytes gets one, so the length is
    // always a multiple of 4.
    out += i + 1 < size ? kBase64Alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64Alphabet[n & 63] : '=';
  }
  return out;
}

// Decodes into exactly out.size() bytes (zero where the text ends early);
// the first character outside the alphabet ends the text.
void Base64Decode(const char* text, std::vector<uint8_t>& out)
{
  size_t pos = 0;
  uint32_t bits = 0;
  int nBits = 0;
  // Stops at a null pointer, at the end of the text, or once out is full. Any extra text is
  // ignored, and bytes never reached keep the zeros the caller filled in.
  for (const char* c = text; c && *c && pos < out.size(); ++c)
  {
    const char* at = std::strchr(kBase64Alphabet, *c);
    if (!at) break;
    // Each character adds 6 bits. A byte is emitted once 8 bits are pending, and nBits keeps the
    // leftover count: 4 characters give 24 bits, which is 3 bytes.
    bits = (bits << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
    nBits += 6;
    if (nBits >= 8)
    {
      nBits -= 8;
      out[pos++] = static_cast<uint8_t>((bits >> nBits) & 0xFF);
    }
  }
}

// --- Big-endian fields of the preset files

void PutBEFloat(std::vector<uint8_t>& out, float f)
{
  // The float's bit pattern goes out as a big-endian 32-bit word, so it reads back exactly through
  // FileReader::BEFloat.
  uint32_t v;
  std::memcpy(&v, &f, 4);
  bigendian::Append32(out, v);
}

void PutName(std::vector<uint8_t>& out, const char* name)
{
  // The field is always kFXPNameLen bytes, zero-padded, and holds at most kFXPNameLen - 1 name
  // characters.
  char field[kFXPNameLen] = {};
  CopyName(field, name, sizeof(field));
  out.insert(out.end(), field, field + kFXPNameLen);
}

// Bounds-checked reader over a file image.
class FileReader
{
public:
  // Each read checks Has first and advances mPos only on success, so a failed read leaves the
  // position unchanged.
  FileReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  // Written as n <= mSize - mPos rather than mPos + n <= mSize, so a huge n cannot wrap around and
  // pass the check.
  bool Has(size_t n) const { return mPos <= mSize && n <= mSize - mPos; }
  bool BE32(uint32_t& v)
  {
    if (!Has(4)) return false;
    const uint8_t* p = mData + mPos;
    v = bigendian::Read32(p);
    mPos += 4;
    return true;
  }
  bool BEInt(int32_t& v)
  {
    uint32_t u;
    if (!BE32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool BEFloat(float& f)
  {
    uint32_t u;
    if (!BE32(u)) return false;
    std::memcpy(&f, &u, 4);
    return true;
  }
  bool Expect(int32_t code)
  {
    int32_t v;
    return BEInt(v) && v == code;
  }
  bool Name(char (&name)[kFXPNameLen])
  {
    if (!Has(kFXPNameLen)) return false;
    std::memcpy(name, mData + mPos, kFXPNameLen);
    // Forces termination, even when the file's name field fills all kFXPNameLen bytes.
    name[kFXPNameLen - 1] = '\0';
    mPos += kFXPNameLen;
    return true;
  }
  bool Skip(size_t n)
  {
    if (!Has(n)) return false;
    mPos += n;
    return true;
  }
  const uint8_t* Here() const { return mData + mPos; }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

constexpr int32_t kChunkMagic = FourCharCode("CcnK");
constexpr int32_t kFxProgramMagic = FourCharCode("FxCk");
constexpr int32_t kFxProgramChunkMagic = FourCharCode("FPCh");
constexpr int32_t kFxBankMagic = FourCharCode("FxBk");
constexpr int32_t kFxBankChunkMagic = FourCharCode("FBCh");
// The file writers add these to the state size in the second header word: 60 for a program chunk,
// 160 for a bank chunk.
constexpr int kProgramHeaderSize = 60;
constexpr int kBankHeaderSize = 160;
constexpr size_t kBankReserved = 124;

bool WriteFile(const char* path, const std::vector<uint8_t>& data)
{
  if (!path || !*path) return false;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The file counts as written only if every byte was written and fclose succeeded; fclose runs
  // even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool ReadFile(const char* path, std::vector<uint8_t>& data)
{
  if (!path || !*path) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  data.clear();
  uint8_t buf[4096];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
  {
    // Reads in 4096-byte blocks and gives up past INT_MAX bytes, so later sizes still fit the int
    // and int32_t fields they pass through.
    if (data.size() + n > static_cast<size_t>(INT_MAX))
    {
      ok = false; // no preset file is this large
      break;
    }
    data.insert(data.end(), buf, buf + n);
  }
  std::fclose(f);
  return ok;
}

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif

} // namespace

// Indices 0 to 8 map to the table; any other value gives an empty string.
const char* ApiName(int api)
{
  static const char* const kNames[] = {"VST2", "VST3", "AU", "AUv3", "AAX", "APP", "WAM", "WEB", "LV2"};
  return api >= 0 && api < 9 ? kNames[api] : "";
}

const char* ArchText()
{
  return "x86-64";
}

// A new slot is uninitialised and named "empty" until a Make... call or RecallPreset fills it.
PresetSlot::PresetSlot()
{
  CopyName(mName, "empty", sizeof(mName));
}

// Null names become empty, and names are cut to 128 characters. config.nPresets uninitialised
// slots are created, and a count of zero or less creates none.
IPluginBase::IPluginBase(const PluginConfig& config, int api)
    : IGEditorDelegate(config.nParams),
      mPluginName(std::string(config.pluginName ? config.pluginName : "").substr(0, 128)),
      mProductName(std::string(config.productName ? config.productName : "").substr(0, 128)),
      mMfrName(std::string(config.mfrName ? config.mfrName : "").substr(0, 128)),
      mBundleID(config.bundleID ? config.bundleID : ""), mUniqueID(config.uniqueID), mMfrID(config.mfrID),
      mVersion(config.vendorVersion), mAPI(api), mStateChunks(config.plugDoesChunks),
      mHasUI(config.plugHasUI), mHostResize(config.plugHostResize)
{
  for (int i = 0; i < config.nPresets; ++i) mPresets.push_back(std::make_unique<PresetSlot>());
}

// Pops slots from the back, so they are destroyed in reverse index order.
IPluginBase::~IPluginBase()
{
  while (!mPresets.empty()) mPresets.pop_back();
}

std::string IPluginBase::BuildInfoText(const char* date, const char* time) const
{
  char buf[257];
  // snprintf truncates to the 257-byte buffer. "%.5s" keeps at most five characters of time, so
  // "14:32:07" prints as "14:32". The text ends with a space.
  std::snprintf(buf, sizeof(buf), "%s %s (%s), built on %s at %.5s ", VersionText(mVersion).c_str(),
                GetAPIName(), ArchText(), date ? date : "", time ? time : "");
  return buf;
}

// --- Parameter list

void IPluginBase::ForEachParamInRange(int first, int last, const ParamFunc& func)
{
  // The range is inclusive and clipped to existing parameters: first = -3, last = 2 visits 0, 1
  // and 2, and last below first visits nothing.
  for (int i = std::max(first, 0); i <= last && i < NParams(); ++i) func(i, *GetParam(i));
}

// Matches the group name exactly. A null group visits nothing.
void IPluginBase::ForEachParamInGroup(const char* group, const ParamFunc& func)
{
  if (!group) return;
  for (int i = 0; i < NParams(); ++i)
    if (std::strcmp(GetParam(i)->GetGroup(), group) == 0) func(i, *GetParam(i));
}

void IPluginBase::ResetParamsToDefault()
{
  ResetParamsToDefault(0, NParams() - 1);
}

void IPluginBase::ResetParamsToDefault(int first, int last)
{
  ForEachParamInRange(first, last, [](int, IParam& p) { p.ResetToDefault(); });
}

void IPluginBase::ResetParamsToDefault(const char* group)
{
  ForEachParamInGroup(group, [](int, IParam& p) { p.ResetToDefault(); });
}

namespace
{
void SetRandomNormal(IParam& p)
{
  // r runs from 0 to 32767, so normal runs from 0 to 32767/32768 and never reaches exactly 1: r =
  // 16384 gives 0.5. SetNormal then maps the value through the shape.
  int r = std::rand() % 32768;
  float normal = static_cast<float>(r) * (1.f / 32768.f);
  p.SetNormal(normal);
}
} // namespace

void IPluginBase::RandomizeParams()
{
  RandomizeParams(0, NParams() - 1);
}

void IPluginBase::RandomizeParams(int first, int last)
{
  ForEachParamInRange(first, last, [](int, IParam& p) { SetRandomNormal(p); });
}

void IPluginBase::RandomizeParams(const char* group)
{
  ForEachParamInGroup(group, [](int, IParam& p) { SetRandomNormal(p); });
}

// Copies pairwise, in ascending k, and skips any pair where GetParam gives null. SetValue snaps
// and clamps each value to the destination's own range and step.
void IPluginBase::CopyParamValues(int first, int destination, int count)
{
  for (int k = 0; k < count; ++k)
  {
    const IParam* src = GetParam(first + k);
    IParam* dst = GetParam(destination + k);
    if (src && dst) dst->SetValue(src->Value());
  }
}

void IPluginBase::CopyParamValues(const char* sourceGroup, const char* destinationGroup)
{
  if (!sourceGroup || !destinationGroup) return;
  std::vector<int> src, dst;
  for (int i = 0; i < NParams(); ++i)
  {
    const char* g = GetParam(i)->GetGroup();
    // Parameters pair up in index order within each group. If both names are the same, every match
    // goes into src, dst stays empty, and nothing is copied.
    if (std::strcmp(g, sourceGroup) == 0)
      src.push_back(i);
    else if (std::strcmp(g, destinationGroup) == 0)
      dst.push_back(i);
  }
  // A destination group smaller than the source takes what it can hold.
  for (size_t k = 0; k < src.size() && k < dst.size(); ++k)
    GetParam(dst[k])->SetValue(GetParam(src[k])->Value());
}

// The destination is redefined from the source, with the name substitution and new group, before
// the source's value is copied. Setting the value after the redefinition makes it snap and clamp
// to the new range.
void IPluginBase::CloneParams(int first, int last, int destination, const char* searchStr,
                              const char* replaceStr, const char* newGroup)
{
  for (int i = first; i <= last; ++i)
  {
    const IParam* src = GetParam(i);
    IParam* dst = GetParam(destination + (i - first));
    if (!src || !dst) continue;
    dst->DefineFromCopy(*src, searchStr, replaceStr, newGroup);
    dst->SetValue(src->Value());
  }
}

void IPluginBase::DefineParamRange(int first, int last, int countStart, const char* nameFormat,
                                   double defaultVal, double minVal, double maxVal, double step,
                                   const char* label, int flags, const char* group, const Shape& shape,
                                   int unit, DisplayFunction displayFunc)
{
  for (int i = first; i <= last; ++i)
  {
    IParam* p = GetParam(i);
    if (!p) continue;
    char name[kMaxParamTextLen + 1];
    // The counter starts at countStart: first = 4, last = 6, countStart = 1 and "Gain %d" give
    // "Gain 1" to "Gain 3". A null format gives the bare number.
    std::snprintf(name, sizeof(name), nameFormat ? nameFormat : "%d", countStart + (i - first));
    p->DefineDouble(name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit, displayFunc);
  }
}

// --- State

bool IPluginBase::SerializeParams(ByteChunk& chunk) const
{
  // Writes one double per parameter in index order, which is the layout UnserializeParams reads
  // back.
  for (int i = 0; i < NParams(); ++i) chunk.PutValue(GetParam(i)->Value());
  // True when there are no parameters or the chunk is not empty afterwards; the chunk may already
  // hold earlier content.
  return NParams() == 0 || chunk.Size() > 0;
}

int IPluginBase::UnserializeParams(const ByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // Reading stops after the first failed read, which leaves pos negative. Later parameters keep
  // their values.
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double v = 0.0;
    pos = chunk.GetValue(v, pos);
    GetParam(i)->SetValue(v);
  }
  // Runs even when reading failed part way.
  ParamsReset(kPresetRecall);
  return pos < 0 ? -1 : pos; // a negative start reads nothing and reports -1
}

// --- Presets

PresetSlot* IPluginBase::NextUninitializedPreset()
{
  // Returns the first uninitialised slot in index order, or null when every slot is used, in which
  // case the Make... calls do nothing.
  for (auto& slot : mPresets)
    if (!slot->mInitialized) return slot.get();
  return nullptr;
}

void IPluginBase::MakePresetFromValues(const char* name, const double* values, int nValues)
{
  PresetSlot* slot = NextUninitializedPreset();
  if (!slot) return;
  slot->mInitialized = true;
  CopyName(slot->mName, name, sizeof(slot->mName));
  for (int i = 0; i < NParams(); ++i)
  {
    const IParam& p = *GetParam(i);
    // Values past nValues come from the parameter's current value. Integral ones are truncated and
    // clamped by AsPassed (2.9 stored as 2), and no value is snapped to the range.
    double v = i < nValues ? AsPassed(p, values[i]) : p.Value();
    slot->mChunk.PutValue(v);
  }
}

void IPluginBase::MakePresetFromPairs(const char* name, int nNamed, const double* pairs, int nPairsGiven)
{
  PresetSlot* slot = NextUninitializedPreset();
  if (!slot) return;
  slot->mInitialized = true;
  CopyName(slot->mName, name, sizeof(slot->mName));

  std::vector<double> values(static_cast<size_t>(NParams()), kUnusedMarker);
  // pairs is a flat array of index, value, index, value, and only min(nNamed, nPairsGiven) pairs
  // are read. A later pair naming the same index overwrites an earlier one.
  int n = std::min(nNamed, nPairsGiven);
  for (int k = 0; k < n; ++k)
  {
    double idxValue = pairs[2 * k];
    // Also rejects a NaN index, since NaN fails both comparisons.
    if (!(idxValue >= 0.0 && idxValue < NParams())) continue; // no such parameter
    // A fractional index truncates: 2.7 names parameter 2.
    int idx = static_cast<int>(idxValue);
    values[static_cast<size_t>(idx)] = AsPassed(*GetParam(idx), pairs[2 * k + 1]);
  }
  for (int i = 0; i < NParams(); ++i)
  {
    double v = values[static_cast<size_t>(i)];
    // Parameters named by no pair take their current value.
    if (v == kUnusedMarker) v = GetParam(i)->Value();
    slot->mChunk.PutValue(v);
  }
}

// The chunk's bytes are appended unchanged and must be in the form LoadState reads, because
// RecallPreset passes them straight to it.
void IPluginBase::MakePresetFromChunk(const char* name, const ByteChunk& chunk)
{
  PresetSlot* slot = NextUninitializedPreset();
  if (!slot) return;
  slot->mInitialized = true;
  CopyName(slot->mName, name, sizeof(slot->mName));
  slot->mChunk.AppendChunk(chunk);
}

void IPluginBase::MakePresetFromBlob(const char* name, const char* base64, int blobSize)
{
  // A negative size is rejected before any slot is claimed, so a bad call uses up no slot.
  if (blobSize < 0) return;
  PresetSlot* slot = NextUninitializedPreset();
  if (!slot) return;
  // Zero-filled to blobSize: text that decodes to fewer bytes leaves the tail zero, so 4
  // characters with blobSize 5 leave the last 2 bytes zero.
  std::vector<uint8_t> buf(static_cast<size_t>(blobSize), 0);
  Base64Decode(base64, buf);
  slot->mInitialized = true;
  CopyName(slot->mName, name, sizeof(slot->mName));
  slot->mChunk.PutBytes(buf.data(), blobSize);
}

// Fills up to count free slots, each with the current state; null name gives "Empty". Stops early
// when no free slot is left.
void IPluginBase::MakeDefaultPreset(const char* name, int count)
{
  for (int i = 0; i < count; ++i)
  {
    PresetSlot* slot = NextUninitializedPreset();
    if (!slot) return;
    slot->mInitialized = true;
    CopyName(slot->mName, name ? name : "Empty", sizeof(slot->mName));
    SaveState(slot->mChunk);
  }
}

// Out-of-range indices return false and change nothing.
bool IPluginBase::RecallPreset(int idx)
{
  if (idx < 0 || idx >= PresetCount()) return false;
  PresetSlot& slot = *mPresets[static_cast<size_t>(idx)];
  bool ok;
  // A filled slot succeeds only when LoadState returns a positive position.
  if (slot.mInitialized)
    ok = LoadState(slot.mChunk, 0) > 0;
  else
  {
    // An empty slot instead becomes a user preset that captures the current state. Nothing is
    // loaded, so the live parameters do not change.
    slot.mInitialized = true;
    int count = 0;
    // strstr counts every slot whose name contains "user preset" anywhere, so with two already
    // present this slot becomes "user preset 3".
    for (auto& s : mPresets)
      if (std::strstr(s->mName, "user preset")) ++count;
    std::snprintf(slot.mName, sizeof(slot.mName), "%s %d", "user preset", count + 1);
    slot.mChunk.Clear();
    ok = SaveState(slot.mChunk);
  }
  // Only on success does the slot become current, followed by PresetRecalled and then
  // StateRestored.
  if (ok)
  {
    mCurrentPresetIdx = idx;
    PresetRecalled();
    StateRestored();
  }
  return ok;
}

bool IPluginBase::RecallPreset(const char* name)
{
  if (!name || !*name) return false;
  // Recalls the first slot whose name matches exactly. An empty or null name, or no match, returns
  // false.
  for (int i = 0; i < PresetCount(); ++i)
    if (std::strcmp(mPresets[static_cast<size_t>(i)]->mName, name) == 0) return RecallPreset(i);
  return false;
}

// Replaces the current slot's chunk with the present state. A null or empty name keeps the slot's
// old name; an invalid current index does nothing.
void IPluginBase::ModifyCurrentPreset(const char* name)
{
  if (mCurrentPresetIdx < 0 || mCurrentPresetIdx >= PresetCount()) return;
  PresetSlot& slot = *mPresets[static_cast<size_t>(mCurrentPresetIdx)];
  slot.mChunk.Clear();
  SaveState(slot.mChunk);
  if (name && *name) CopyName(slot.mName, name, sizeof(slot.mName));
}

// Filled slots keep their order and move down to close the gaps, so their indices can change.
void IPluginBase::DropUninitializedPresets()
{
  std::vector<std::unique_ptr<PresetSlot>> kept;
  for (auto& slot : mPresets)
    if (slot->mInitialized) kept.push_back(std::move(slot));
  mPresets.swap(kept);
}

// These three accessors return "", false or null for any index outside the slot list.
const char* IPluginBase::PresetName(int idx) const
{
  return idx >= 0 && idx < PresetCount() ? mPresets[static_cast<size_t>(idx)]->mName : "";
}

bool IPluginBase::PresetIsInitialized(int idx) const
{
  return idx >= 0 && idx < PresetCount() && mPresets[static_cast<size_t>(idx)]->mInitialized;
}

const ByteChunk* IPluginBase::PresetChunk(int idx) const
{
  return idx >= 0 && idx < PresetCount() ? &mPresets[static_cast<size_t>(idx)]->mChunk : nullptr;
}

// Per slot: the name string, one flag byte, and the slot's chunk only when the flag is 1.
// UnserializePresets reads the same layout.
bool IPluginBase::SerializePresets(ByteChunk& chunk) const
{
  bool ok = true;
  for (auto& slot : mPresets)
  {
    chunk.PutString(slot->mName);
    chunk.PutValue(static_cast<uint8_t>(slot->mInitialized ? 1 : 0));
    if (slot->mInitialized)
    {
      int before = chunk.Size();
      // Fails if an append did not grow the chunk by exactly the slot's size; later slots are
      // still written.
      ok = chunk.AppendChunk(slot->mChunk) == before + slot->mChunk.Size() && ok;
    }
  }
  return ok;
}

int IPluginBase::UnserializePresets(const ByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (size_t i = 0; i < mPresets.size() && pos >= 0; ++i)
  {
    PresetSlot& slot = *mPresets[i];
    std::string name;
    pos = chunk.GetString(name, pos);
    // Also treats a position past the chunk's end as a missing name.
    if (pos < 0 || pos > chunk.Size()) // truncated: the name is not there
    {
      pos = -1;
      break;
    }
    CopyName(slot.mName, name.c_str(), sizeof(slot.mName));
    uint8_t initialized = 0;
    pos = chunk.GetValue(initialized, pos);
    if (pos < 0) break;
    slot.mInitialized = initialized != 0;
    if (slot.mInitialized)
    {
      // Loads the stored state into the live parameters, then SaveState recaptures it. The slot
      // then holds the state as this plugin reads it back.
      pos = LoadState(chunk, pos);
      if (pos > 0)
      {
        slot.mChunk.Clear();
        SaveState(slot.mChunk);
      }
    }
  }
  // Loading each slot changed the live parameters, so the current preset is recalled again at the
  // end, even after a failure. The return value is the reader's position, or -1.
  RecallPreset(mCurrentPresetIdx);
  return pos;
}

// --- Source dumps

namespace
{
std::string ValueSourceText(const IParam& p)
{
  char buf[64];
  switch (p.Type())
  {
  case kTypeBool:
    std::snprintf(buf, sizeof(buf), "%s", p.Value() >= 0.5 ? "true" : "false");
    break;
  case kTypeInt:
  case kTypeEnum:
    std::snprintf(buf, sizeof(buf), "%d", p.AsInt());
    break;
  default:
    std::snprintf(buf, sizeof(buf), "%.6f", p.Value());
    break;
  }
  return buf;
}
} // namespace

void IPluginBase::WritePresetSource(const char* path) const
{
  // Appends to the file, so repeated calls add one line each; an empty or null path or an open
  // failure does nothing.
  FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
  if (!f) return;
  std::fprintf(f, "MakePreset(\"%s\"", PresetName(mCurrentPresetIdx));
  for (int i = 0; i < NParams(); ++i) std::fprintf(f, ", %s", ValueSourceText(*GetParam(i)).c_str());
  std::fprintf(f, ");\n");
  std::fclose(f);
}

// When paramIDs is not null, it must have NParams() entries. A null entry prints as an empty
// identifier.
void IPluginBase::WriteNamedPresetSource(const char* path, const char* const* paramIDs) const
{
  FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
  if (!f) return;
  std::fprintf(f, "  MakePresetFromNamedParams(\"%s\", %d", PresetName(mCurrentPresetIdx), NParams());
  for (int i = 0; i < NParams(); ++i)
    std::fprintf(f, ",\n    %s, %s", paramIDs && paramIDs[i] ? paramIDs[i] : "",
                 ValueSourceText(*GetParam(i)).c_str());
  std::fprintf(f, ");\n");
  std::fclose(f);
}

void IPluginBase::WritePresetBlobSource(const char* path) const
{
  FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
  if (!f) return;
  const ByteChunk* chunk = PresetChunk(mCurrentPresetIdx);
  // Writes the current slot's chunk as base64, followed by its byte count. These are the text and
  // size that MakePresetFromBlob takes, so the blob decodes back to the same bytes. A missing slot
  // gives an empty blob of size 0.
  std::string blob = chunk ? Base64Encode(chunk->Data(), chunk->Size()) : std::string();
  std::fprintf(f, "MakePresetFromBlob(\"%s\", \"", PresetName(mCurrentPresetIdx));
  std::fprintf(f, "%s\", %i);\n", blob.c_str(), chunk ? chunk->Size() : 0);
  std::fclose(f);
}

// --- Preset files

void IPluginBase::AppendProgramRecord(std::vector<uint8_t>& out, const char* name,
                                      const double* normals) const
{
  bigendian::Append32(out, static_cast<uint32_t>(kChunkMagic));
  // The program record's byte-size word is written as 0.
  bigendian::Append32(out, 0);
  bigendian::Append32(out, static_cast<uint32_t>(kFxProgramMagic));
  bigendian::Append32(out, 1);
  bigendian::Append32(out, static_cast<uint32_t>(mUniqueID));
  bigendian::Append32(out, static_cast<uint32_t>(GetPluginVersionDecimal()));
  bigendian::Append32(out, static_cast<uint32_t>(NParams()));
  PutName(out, name);
  // Normals go out as 32-bit floats, so they lose double precision. normals must hold NParams()
  // values.
  for (int i = 0; i < NParams(); ++i) PutBEFloat(out, static_cast<float>(normals[i]));
}

// Builds one program file in memory from the live state, named after the current slot.
bool IPluginBase::MakePresetFileData(std::vector<uint8_t>& out)
{
  out.clear();
  const char* name = PresetName(mCurrentPresetIdx);
  // A plugin with state chunks writes its version header followed by SaveState. Fails only when
  // SaveState fails.
  if (DoesStateChunks())
  {
    ByteChunk state;
    PutVersionHeader(state);
    if (!SaveState(state)) return false;
    bigendian::Append32(out, static_cast<uint32_t>(kChunkMagic));
    bigendian::Append32(out, static_cast<uint32_t>(state.Size() + kProgramHeaderSize));
    bigendian::Append32(out, static_cast<uint32_t>(kFxProgramChunkMagic));
    bigendian::Append32(out, 1);
    bigendian::Append32(out, static_cast<uint32_t>(mUniqueID));
    bigendian::Append32(out, static_cast<uint32_t>(GetPluginVersionDecimal()));
    bigendian::Append32(out, static_cast<uint32_t>(NParams()));
    PutName(out, name);
    bigendian::Append32(out, static_cast<uint32_t>(state.Size()));
    out.insert(out.end(), state.Data(), state.Data() + state.Size());
  }
  else
  {
    // Otherwise it stores each parameter's normalised value, which LoadPresetFileData feeds back
    // through SetNormal.
    std::vector<double> normals(static_cast<size_t>(NParams()));
    for (int i = 0; i < NParams(); ++i) normals[static_cast<size_t>(i)] = GetParam(i)->GetNormal();
    AppendProgramRecord(out, name, normals.data());
  }
  return true;
}

bool IPluginBase::MakeBankFileData(std::vector<uint8_t>& out)
{
  out.clear();
  const bool opaque = DoesStateChunks();
  ByteChunk state;
  if (opaque)
  {
    PutVersionHeader(state);
    if (!SerializePresets(state)) return false;
  }
  bigendian::Append32(out, static_cast<uint32_t>(kChunkMagic));
  // Only the chunk form fills the byte-size word; the per-value form writes 0.
  bigendian::Append32(out, opaque ? static_cast<uint32_t>(state.Size() + kBankHeaderSize) : 0u);
  bigendian::Append32(out, static_cast<uint32_t>(opaque ? kFxBankChunkMagic : kFxBankMagic));
  bigendian::Append32(out, 2);
  bigendian::Append32(out, static_cast<uint32_t>(mUniqueID));
  bigendian::Append32(out, static_cast<uint32_t>(GetPluginVersionDecimal()));
  bigendian::Append32(out, static_cast<uint32_t>(PresetCount()));
  bigendian::Append32(out, static_cast<uint32_t>(mCurrentPresetIdx));
  // The kBankReserved zero bytes that LoadBankFileData skips.
  out.insert(out.end(), kBankReserved, 0);
  if (opaque)
  {
    bigendian::Append32(out, static_cast<uint32_t>(state.Size()));
    out.insert(out.end(), state.Data(), state.Data() + state.Size());
  }
  else
  {
    // Each slot's chunk is read back as plain values and turned into normals. A failed read, as
    // for an empty slot, stores the normal of value 0, which need not be 0.
    std::vector<double> normals(static_cast<size_t>(NParams()));
    for (auto& slot : mPresets)
    {
      int pos = 0;
      for (int i = 0; i < NParams(); ++i)
      {
        double v = 0.0;
        pos = slot->mChunk.GetValue(v, pos); // an uninitialised slot reads 0
        if (pos < 0) v = 0.0;
        const IParam& p = *GetParam(i);
        normals[static_cast<size_t>(i)] = p.NormalFromValue(v);
      }
      AppendProgramRecord(out, slot->mName, normals.data());
    }
  }
  return true;
}

// Checks the header words in order: the chunk magic, a skipped size, the file kind, version 1,
// this plugin's unique ID, a skipped plugin version, the parameter count and the name. Any
// mismatch returns false before any state changes.
bool IPluginBase::LoadPresetFileData(const uint8_t* data, size_t size)
{
  if (!data) return false;
  FileReader r(data, size);
  int32_t fxMagic = 0, numParams = 0;
  char name[kFXPNameLen];
  if (!r.Expect(kChunkMagic) || !r.Skip(4) || !r.BEInt(fxMagic)) return false;
  const bool opaque = DoesStateChunks();
  // The file kind must match this plugin's DoesStateChunks(); a chunk file is not read by a plugin
  // that stores values, nor the reverse.
  if (fxMagic != (opaque ? kFxProgramChunkMagic : kFxProgramMagic)) return false;
  if (!r.Expect(1) || !r.Expect(mUniqueID) || !r.Skip(4) || !r.BEInt(numParams) || !r.Name(name))
    return false;

  if (opaque)
  {
    int32_t dataSize = 0;
    // A negative size or one longer than the remaining bytes rejects the file.
    if (!r.BEInt(dataSize) || dataSize < 0 || !r.Has(static_cast<size_t>(dataSize))) return false;
    ByteChunk state;
    state.PutBytes(r.Here(), dataSize);
    int32_t version = 0;
    // Skips the version header that MakePresetFileData wrote before the state.
    int pos = GetVersionHeader(state, 0, version);
    if (LoadState(state, pos) <= 0) return false;
  }
  else
  {
    // The count must equal NParams() and every float must be present before the first SetNormal,
    // so a short file changes nothing.
    if (numParams != NParams() || !r.Has(static_cast<size_t>(numParams) * 4)) return false;
    for (int i = 0; i < numParams; ++i)
    {
      float f = 0.f;
      r.BEFloat(f);
      GetParam(i)->SetNormal(f);
    }
  }
  // Stores the loaded state into the current slot under the file's name, then recalls it so the
  // notifications run. An empty file name keeps the slot's old name.
  ModifyCurrentPreset(name);
  RecallPreset(mCurrentPresetIdx);
  PresetFileLoaded();
  return true;
}

bool IPluginBase::LoadBankFileData(const uint8_t* data, size_t size)
{
  if (!data) return false;
  FileReader r(data, size);
  int32_t fxMagic = 0, numPrograms = 0, currentProgram = 0;
  if (!r.Expect(kChunkMagic) || !r.Skip(4) || !r.BEInt(fxMagic)) return false;
  const bool opaque = DoesStateChunks();
  if (fxMagic != (opaque ? kFxBankChunkMagic : kFxBankMagic)) return false;
  // Checks bank version 2, the unique ID, a skipped plugin version, then reads the program count
  // and the current program, and skips the reserved bytes.
  if (!r.Expect(2) || !r.Expect(mUniqueID) || !r.Skip(4) || !r.BEInt(numPrograms) ||
      !r.BEInt(currentProgram) || !r.Skip(kBankReserved))
    return false;

  if (opaque)
  {
    int32_t dataSize = 0;
    if (!r.BEInt(dataSize) || dataSize < 0 || !r.Has(static_cast<size_t>(dataSize))) return false;
    ByteChunk state;
    state.PutBytes(r.Here(), dataSize);
    int32_t version = 0;
    int pos = GetVersionHeader(state, 0, version);
    if (UnserializePresets(state, pos) < 0) return false;
  }
  else
  {
    // A bank with more programs than this plugin has slots is rejected.
    if (numPrograms < 0 || numPrograms > PresetCount()) return false;
    // Check every record before changing anything, so a damaged bank loses nothing.
    const size_t recordSize = 56 + static_cast<size_t>(NParams()) * 4;
    // Each record is 28 bytes of header words, the name, and 4 bytes per parameter. The first pass
    // below checks every record's magic words and parameter count. Only the second pass, which
    // starts again from this pointer, changes any slot.
    const uint8_t* records = r.Here();
    for (int k = 0; k < numPrograms; ++k)
    {
      // The sub-reader is limited to one record. Nothing is read through it until r.Has has
      // confirmed the whole record is present.
      FileReader rec(r.Here(), recordSize);
      if (!r.Has(recordSize)) return false;
      int32_t n = 0;
      if (!rec.Expect(kChunkMagic) || !rec.Skip(4) || !rec.Expect(kFxProgramMagic) || !rec.Expect(1) ||
          !rec.Skip(8) || !rec.BEInt(n) || n != NParams())
        return false;
      // The check of each record passes over its unique ID and plugin version words without
      // comparing them.
      r.Skip(recordSize);
    }
    for (int k = 0; k < numPrograms; ++k)
    {
      FileReader rec(records + static_cast<size_t>(k) * recordSize, recordSize);
      char name[kFXPNameLen];
      // Skips the seven header words to reach the name.
      rec.Skip(28);
      rec.Name(name);
      // The record belongs to slot k even when the slot's old state was unreadable.
      if (!RecallPreset(k)) mCurrentPresetIdx = k;
      // RecallPreset(k) made slot k current. If slot k was empty, it was named "user preset N", a
      // name that ModifyCurrentPreset below replaces unless the record's name is empty.
      for (int i = 0; i < NParams(); ++i)
      {
        float f = 0.f;
        rec.BEFloat(f);
        GetParam(i)->SetNormal(f);
      }
      ModifyCurrentPreset(name);
    }
    // An out-of-range current program makes this return false and leaves the last record's values
    // live.
    RecallPreset(currentProgram);
  }
  PresetFileLoaded();
  return true;
}

// Nothing is written when the path is empty or building the data fails.
bool IPluginBase::SavePresetFile(const char* path)
{
  std::vector<uint8_t> data;
  return path && *path && MakePresetFileData(data) && WriteFile(path, data);
}

// Reads the whole file into memory before parsing; a missing or oversized file returns false.
bool IPluginBase::LoadPresetFile(const char* path)
{
  std::vector<uint8_t> data;
  return ReadFile(path, data) && LoadPresetFileData(data.data(), data.size());
}

bool IPluginBase::SaveBankFile(const char* path)
{
  std::vector<uint8_t> data;
  return path && *path && MakeBankFileData(data) && WriteFile(path, data);
}

bool IPluginBase::LoadBankFile(const char* path)
{
  std::vector<uint8_t> data;
  return ReadFile(path, data) && LoadBankFileData(data.data(), data.size());
}

} // namespace iplug
