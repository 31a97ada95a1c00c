// The LV2 module as a host drives it: loaded with dlopen, reached only
// through lv2_descriptor and the descriptor's callbacks. Covers what a
// careless or hostile host can hand it (feature lists, rates, block lengths,
// unconnected ports, a repeated activate, foreign state) and that run()
// allocates nothing.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The port layout the bundle's Kestrine.ttl states: 11 parameter controls,
// enabled, latency, two meters, then the audio ports.
constexpr uint32_t kDrive = 1;
constexpr uint32_t kIOTrim = 4;
constexpr uint32_t kLowEQ = 5;
constexpr uint32_t kMode = 7;
constexpr uint32_t kHPF = 8;
constexpr uint32_t kEnabled = 11;
constexpr uint32_t kLatency = 12;
constexpr uint32_t kMeterLeft = 13;
constexpr uint32_t kFirstAudio = 15;
constexpr int kParams = 11;
const char* const kStereoURI = "https://marlowfen.example/lv2/kestrine/stereo";
const char* const kMonoURI = "https://marlowfen.example/lv2/kestrine/mono";
const char* const kStateKey = "https://marlowfen.example/lv2/kestrine#state";

// The host side: a URID map, a log that keeps its lines, and the module.
struct Host
{
  std::vector<std::string> uris;
  std::vector<std::string> lines;
  LV2_URID_Map map{this, &Host::Map};
  LV2_Log_Log log{this, &Host::Printf, &Host::VPrintf};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature logFeature{LV2_LOG__log, &log};

  static LV2_URID Map(LV2_URID_Map_Handle h, const char* uri)
  {
    Host* host = static_cast<Host*>(h);
    for (size_t i = 0; i < host->uris.size(); ++i)
      if (host->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    host->uris.emplace_back(uri);
    return static_cast<LV2_URID>(host->uris.size());
  }
  static int VPrintf(LV2_Log_Handle h, LV2_URID, const char* fmt, va_list args)
  {
    char buf[1024];
    const int n = std::vsnprintf(buf, sizeof(buf), fmt, args);
    static_cast<Host*>(h)->lines.emplace_back(buf);
    return n;
  }
  static int Printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    const int n = VPrintf(h, type, fmt, args);
    va_end(args);
    return n;
  }
  LV2_URID Urid(const char* uri) { return Map(this, uri); }
  bool Logged(const char* text) const
  {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

class Module
{
public:
  Module()
  {
    mHandle = dlopen(KESTRINE_LV2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (mHandle) mDescriptorFn = reinterpret_cast<LV2_Descriptor_Function>(dlsym(mHandle, "lv2_descriptor"));
  }
  ~Module()
  {
    if (mHandle) dlclose(mHandle);
  }
  const LV2_Descriptor* Descriptor(uint32_t index) const
  {
    return mDescriptorFn ? mDescriptorFn(index) : nullptr;
  }

private:
  void* mHandle = nullptr;
  LV2_Descriptor_Function mDescriptorFn = nullptr;
};

Module& TheModule()
{
  static Module module;
  return module;
}

// One instance with every port connected to buffers of its own.
struct Instance
{
  const LV2_Descriptor* d = nullptr;
  LV2_Handle h = nullptr;
  int channels = 2;
  std::vector<float> controls = std::vector<float>(kFirstAudio, 0.f);
  std::vector<std::vector<float>> in, out;

  Instance(Host& host, uint32_t index = 0, double rate = 48000.0, int maxBlock = 8192)
  {
    d = TheModule().Descriptor(index);
    channels = index == 0 ? 2 : 1;
    const LV2_Feature* features[] = {&host.mapFeature, &host.logFeature, nullptr};
    h = d ? d->instantiate(d, rate, "", features) : nullptr;
    // Defaults as the bundle states them.
    const float defaults[kParams] = {0.f, 0.f, 0.f, 0.f, 0.f, 150.f, 1500.f, 0.f, 3000.f, 0.f, 0.f};
    for (int i = 0; i < kParams; ++i) controls[static_cast<size_t>(i)] = defaults[i];
    controls[kEnabled] = 1.f;
    in.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(maxBlock)));
    out.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(maxBlock)));
    if (!h) return;
    for (uint32_t p = 0; p < kFirstAudio; ++p) d->connect_port(h, p, &controls[p]);
    for (int c = 0; c < channels; ++c)
    {
      d->connect_port(h, kFirstAudio + static_cast<uint32_t>(c), in[static_cast<size_t>(c)].data());
      d->connect_port(h, kFirstAudio + static_cast<uint32_t>(channels + c),
                      out[static_cast<size_t>(c)].data());
    }
  }
  ~Instance()
  {
    if (h) d->cleanup(h);
  }
  // Runs signal[start, start + n) through and appends the output to result.
  void Run(const std::vector<float>& signal, size_t start, uint32_t n, std::vector<float>& result)
  {
    for (int c = 0; c < channels; ++c)
      for (uint32_t i = 0; i < n; ++i)
        in[static_cast<size_t>(c)][i] = signal[start + i] * (c == 0 ? 1.f : -0.5f);
    d->run(h, n);
    for (uint32_t i = 0; i < n; ++i) result.push_back(out[0][i]);
  }
  const LV2_State_Interface* State() const
  {
    return static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
  }
};

std::vector<float> TestSignal(size_t n)
{
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = 0.8f * std::sin(0.031f * static_cast<float>(i)) + 0.3f * std::sin(0.37f * static_cast<float>(i));
  return s;
}

// A state store/retrieve pair in memory.
struct StateMap
{
  struct Entry
  {
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
  };
  std::map<uint32_t, Entry> entries;
  static LV2_State_Status Store(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                                uint32_t type, uint32_t)
  {
    Entry& e = static_cast<StateMap*>(h)->entries[key];
    e.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    e.type = type;
    return LV2_STATE_SUCCESS;
  }
  static const void* Retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
  {
    StateMap* m = static_cast<StateMap*>(h);
    auto it = m->entries.find(key);
    if (it == m->entries.end()) return nullptr;
    *size = it->second.bytes.size();
    *type = it->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return it->second.bytes.data();
  }
};

StateMap Save(Instance& inst)
{
  StateMap m;
  EXPECT_EQ(inst.State()->save(inst.h, &StateMap::Store, &m, 0, nullptr), LV2_STATE_SUCCESS);
  return m;
}

TEST(LV2Module, ExportsTwoPlugins)
{
  ASSERT_NE(TheModule().Descriptor(0), nullptr);
  EXPECT_STREQ(TheModule().Descriptor(0)->URI, kStereoURI);
  ASSERT_NE(TheModule().Descriptor(1), nullptr);
  EXPECT_STREQ(TheModule().Descriptor(1)->URI, kMonoURI);
  EXPECT_EQ(TheModule().Descriptor(2), nullptr);
  EXPECT_EQ(TheModule().Descriptor(0xFFFFFFFFu), nullptr);
  EXPECT_NE(TheModule().Descriptor(0)->extension_data(LV2_STATE__interface), nullptr);
  EXPECT_EQ(TheModule().Descriptor(0)->extension_data("urn:nothing"), nullptr);
}

TEST(LV2Module, InstantiateRefusesWhatItCannotRun)
{
  struct Case
  {
    const char* what;
    bool features, map, log;
    double rate;
    const char* logged; // expected in the host's log, or nullptr when none is offered
  };
  const Case cases[] = {
      {"null feature list", false, false, false, 48000.0, nullptr},
      {"rate too low", true, true, true, 8000.0, "8000"},
      {"rate too high", true, true, true, 1.0e9, "does not run"},
      {"zero rate", true, true, true, 0.0, "does not run"},
      {"negative rate", true, true, true, -48000.0, "does not run"},
      {"not a number", true, true, true, std::nan(""), "does not run"},
      {"infinite rate", true, true, true, INFINITY, "does not run"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Host host;
    std::vector<const LV2_Feature*> list;
    if (c.map) list.push_back(&host.mapFeature);
    if (c.log) list.push_back(&host.logFeature);
    list.push_back(nullptr);
    for (uint32_t index : {0u, 1u})
    {
      const LV2_Descriptor* d = TheModule().Descriptor(index);
      LV2_Handle h = d->instantiate(d, c.rate, "", c.features ? list.data() : nullptr);
      EXPECT_EQ(h, nullptr);
      if (h) d->cleanup(h);
    }
    if (c.logged)
    {
      EXPECT_TRUE(host.Logged(c.logged)) << (host.lines.empty() ? "" : host.lines[0]);
    }
  }
  // The rates it does run at.
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
  {
    Host host;
    Instance inst(host, 0, rate);
    EXPECT_NE(inst.h, nullptr) << rate;
    EXPECT_TRUE(host.lines.empty());
  }
}

// Every way of cutting the same signal into blocks (single frames, odd
// lengths, zero-length runs between, blocks longer than the host's stated
// maximum) gives the same samples as one long run.
TEST(LV2Module, BlockLengthsDoNotChangeTheOutput)
{
  const std::vector<float> signal = TestSignal(6000);
  std::vector<float> reference;
  {
    Host host;
    Instance inst(host);
    inst.controls[kDrive] = 12.f;
    inst.d->activate(inst.h);
    inst.Run(signal, 0, 6000, reference);
  }
  const std::vector<std::vector<uint32_t>> patterns = {{1},    {3, 0, 7},    {0, 511, 1, 0},
                                                       {4097}, {5000, 1000}, {13, 2}};
  for (const auto& pattern : patterns)
  {
    Host host;
    Instance inst(host);
    inst.controls[kDrive] = 12.f;
    inst.d->activate(inst.h);
    std::vector<float> result;
    size_t pos = 0;
    for (size_t k = 0; pos < signal.size(); ++k)
    {
      const uint32_t n =
          static_cast<uint32_t>(std::min<size_t>(pattern[k % pattern.size()], signal.size() - pos));
      inst.Run(signal, pos, n, result);
      pos += n;
    }
    ASSERT_EQ(result.size(), reference.size());
    EXPECT_EQ(std::memcmp(result.data(), reference.data(), result.size() * sizeof(float)), 0)
        << "pattern starting " << pattern[0];
  }
}

// Unconnected controls keep their values; an unconnected audio port makes
// the run silence on whatever output is connected.
TEST(LV2Module, UnconnectedPortsNeitherCrashNorReadGarbage)
{
  const std::vector<float> signal = TestSignal(256);
  struct Case
  {
    const char* what;
    std::vector<uint32_t> unconnected;
    bool silent; // outputs must be silence (audio refused)
  };
  const Case cases[] = {
      {"every control", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, false},
      {"right input", {kFirstAudio + 1}, true},
      {"left output only connected", {kFirstAudio, kFirstAudio + 1, kFirstAudio + 3}, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Host host;
    Instance inst(host);
    for (uint32_t p : c.unconnected) inst.d->connect_port(inst.h, p, nullptr);
    inst.d->connect_port(inst.h, 99, &inst.controls[0]); // no such port: ignored
    inst.d->activate(inst.h);
    std::fill(inst.out[0].begin(), inst.out[0].end(), 7.f);
    std::vector<float> result;
    inst.Run(signal, 0, 256, result);
    bool anySound = false;
    for (float v : result)
    {
      ASSERT_TRUE(std::isfinite(v));
      anySound |= v != 0.f;
    }
    EXPECT_EQ(anySound, !c.silent);
  }
}

TEST(LV2Module, RunBeforeActivateIsSilence)
{
  Host host;
  Instance inst(host);
  std::fill(inst.out[0].begin(), inst.out[0].end(), 7.f);
  std::vector<float> result;
  inst.Run(TestSignal(64), 0, 64, result);
  for (float v : result) EXPECT_EQ(v, 0.f);
}

// A second activate without a deactivate is refused (logged) and changes
// nothing: the output goes on as if it had not been called.
TEST(LV2Module, SecondActivateIsRefused)
{
  const std::vector<float> signal = TestSignal(2048);
  std::vector<float> reference, result;
  {
    Host host;
    Instance inst(host);
    inst.d->activate(inst.h);
    inst.Run(signal, 0, 1024, reference);
    inst.Run(signal, 1024, 1024, reference);
  }
  Host host;
  Instance inst(host);
  inst.d->activate(inst.h);
  inst.Run(signal, 0, 1024, result);
  inst.d->activate(inst.h);
  EXPECT_TRUE(host.Logged("activate refused"));
  inst.Run(signal, 1024, 1024, result);
  EXPECT_EQ(result, reference);
  // A deactivate makes a new activate legal again, without a log line.
  host.lines.clear();
  inst.d->deactivate(inst.h);
  inst.d->activate(inst.h);
  EXPECT_TRUE(host.lines.empty());
}

// The latency port follows Mode; the host's bypass is the input delayed by
// that latency from the first bypassed frame on (no gap of silence).
TEST(LV2Module, LatencyPortAndHostBypass)
{
  struct Case
  {
    float mode;
    float latency;
  };
  for (const Case c : {Case{0.f, 60.f}, Case{1.f, 88.f}})
  {
    Host host;
    Instance inst(host);
    inst.controls[kMode] = c.mode;
    inst.d->activate(inst.h);
    const std::vector<float> signal = TestSignal(2048);
    std::vector<float> result;
    // The mode's latency is reported (and the frame's delay sized, empty)
    // at the end of the block that changed it.
    inst.Run(signal, 0, 1, result);
    inst.Run(signal, 1, 1023, result);
    EXPECT_EQ(inst.controls[kLatency], c.latency);
    inst.controls[kEnabled] = 0.f;
    inst.Run(signal, 1024, 1024, result);
    const int latency = static_cast<int>(c.latency);
    for (int i = 1024; i < 2048; ++i)
      ASSERT_EQ(result[static_cast<size_t>(i)], signal[static_cast<size_t>(i - latency)])
          << i << " mode " << c.mode;
  }
}

TEST(LV2Module, MetersShowGainReduction)
{
  Host host;
  Instance inst(host);
  inst.controls[kDrive] = 30.f;
  inst.d->activate(inst.h);
  std::vector<float> result;
  inst.Run(TestSignal(4096), 0, 4096, result);
  // dB of reduction: well above none at 30 dB of drive, within the port's range.
  EXPECT_GT(inst.controls[kMeterLeft], 3.f);
  EXPECT_LE(inst.controls[kMeterLeft], 60.f);
}

// run() allocates nothing: not on the first block, not when controls change
// (Mode moves the latency, HPF redesigns the high-pass), not when the host
// bypasses.
TEST(LV2Module, RunDoesNotAllocate)
{
  for (uint32_t index : {0u, 1u})
  {
    Host host;
    Instance inst(host, index);
    inst.d->activate(inst.h);
    const std::vector<float> signal = TestSignal(4096);
    std::vector<float> result;
    result.reserve(64 * 4096);
    kestrine_test::AllocationCounter counter;
    for (int k = 0; k < 24; ++k)
    {
      inst.controls[kDrive] = static_cast<float>(k);
      inst.controls[kMode] = static_cast<float>((k / 3) % 2);
      inst.controls[kIOTrim] = -0.5f * static_cast<float>(k % 5);
      inst.controls[kHPF] = 200.f + 150.f * static_cast<float>(k);
      inst.controls[kLowEQ] = 100.f + 10.f * static_cast<float>(k);
      inst.controls[kEnabled] = k % 7 == 6 ? 0.f : 1.f;
      inst.Run(signal, 0, static_cast<uint32_t>(1 + (k * 397) % 4096), result);
    }
    EXPECT_EQ(counter.Count(), 0u) << index;
  }
}

// The state is the framework's chunk under the bundle's key: what one
// instance saves, another restores to the same values (and output).
TEST(LV2Module, StateRoundTrip)
{
  Host host;
  Instance a(host);
  a.controls[kDrive] = 6.f;
  a.controls[kMode] = 1.f;
  a.d->activate(a.h);
  std::vector<float> ignored;
  a.Run(TestSignal(16), 0, 16, ignored);
  StateMap saved = Save(a);
  const LV2_URID key = host.Urid(kStateKey);
  ASSERT_EQ(saved.entries.count(key), 1u);
  EXPECT_EQ(saved.entries[key].type, host.Urid(LV2_ATOM__Chunk));
  EXPECT_EQ(saved.entries[key].bytes.size(), kParams * sizeof(double));

  Instance b(host);
  EXPECT_EQ(b.State()->restore(b.h, &StateMap::Retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  StateMap again = Save(b);
  EXPECT_EQ(again.entries[key].bytes, saved.entries[key].bytes);
}

// A host without a URID map (lv2apply) gets a running instance whose state
// calls are refused through its log, with nothing saved.
TEST(LV2Module, NoURIDMapRunsWithoutState)
{
  Host host;
  const LV2_Feature* features[] = {&host.logFeature, nullptr};
  const LV2_Descriptor* d = TheModule().Descriptor(0);
  LV2_Handle h = d->instantiate(d, 48000.0, "", features);
  ASSERT_NE(h, nullptr);
  std::vector<float> in(64, 0.25f), out(64, 0.f), in2(64, 0.25f), out2(64, 0.f);
  d->connect_port(h, kFirstAudio, in.data());
  d->connect_port(h, kFirstAudio + 1, in2.data());
  d->connect_port(h, kFirstAudio + 2, out.data());
  d->connect_port(h, kFirstAudio + 3, out2.data());
  d->activate(h);
  d->run(h, 64);
  const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
  StateMap m;
  EXPECT_EQ(state->save(h, &StateMap::Store, &m, 0, nullptr), LV2_STATE_ERR_NO_FEATURE);
  EXPECT_TRUE(m.entries.empty());
  EXPECT_EQ(state->restore(h, &StateMap::Retrieve, &m, 0, nullptr), LV2_STATE_ERR_NO_FEATURE);
  EXPECT_TRUE(host.Logged("URID map"));
  d->cleanup(h);
}

// After a restore the control ports apply again at the next block: the
// chunk's Drive (6) gives way to the port's (3), which is what the host shows.
TEST(LV2Module, PortsApplyAgainAfterRestore)
{
  Host host;
  Instance a(host);
  a.controls[kDrive] = 6.f;
  a.d->activate(a.h);
  std::vector<float> ignored;
  a.Run(TestSignal(16), 0, 16, ignored);
  StateMap six = Save(a);

  Instance b(host);
  b.controls[kDrive] = 3.f;
  b.d->activate(b.h);
  b.Run(TestSignal(16), 0, 16, ignored);
  StateMap three = Save(b);
  ASSERT_EQ(b.State()->restore(b.h, &StateMap::Retrieve, &six, 0, nullptr), LV2_STATE_SUCCESS);
  const LV2_URID key = host.Urid(kStateKey);
  EXPECT_EQ(Save(b).entries[key].bytes, six.entries[key].bytes);
  b.Run(TestSignal(16), 0, 16, ignored);
  EXPECT_EQ(Save(b).entries[key].bytes, three.entries[key].bytes);
}

// A state of port values only (a host's default state) restores nothing and
// is no error.
TEST(LV2Module, StateWithoutChunkRestoresNothing)
{
  Host host;
  Instance inst(host);
  inst.controls[kDrive] = 3.f;
  inst.d->activate(inst.h);
  std::vector<float> ignored;
  inst.Run(TestSignal(16), 0, 16, ignored);
  StateMap before = Save(inst);
  StateMap empty;
  EXPECT_EQ(inst.State()->restore(inst.h, &StateMap::Retrieve, &empty, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_TRUE(host.lines.empty());
  StateMap after = Save(inst);
  const LV2_URID key = host.Urid(kStateKey);
  EXPECT_EQ(after.entries[key].bytes, before.entries[key].bytes);
}

// Foreign state is refused with a log line and changes nothing.
TEST(LV2Module, BadStateIsRefused)
{
  struct Case
  {
    const char* what;
    int sizeChange; // bytes added to (or removed from) the saved chunk
    bool wrongType; // stored as atom:String instead of atom:Chunk
    const char* logged;
  };
  const Case cases[] = {
      {"one byte short", -1, false, "bytes"},
      {"one byte long", 1, false, "bytes"},
      {"empty", -static_cast<int>(kParams * sizeof(double)), false, "bytes"},
      {"twice as long", static_cast<int>(kParams * sizeof(double)), false, "bytes"},
      {"wrong type", 0, true, "type"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Host host;
    Instance inst(host);
    inst.controls[kDrive] = 3.f;
    inst.d->activate(inst.h);
    std::vector<float> ignored;
    inst.Run(TestSignal(16), 0, 16, ignored);
    const LV2_URID key = host.Urid(kStateKey);
    StateMap before = Save(inst);

    StateMap bad = before;
    StateMap::Entry& e = bad.entries[key];
    std::vector<uint8_t> bytes(e.bytes.size(), 0);
    std::memset(bytes.data(), 0x40, bytes.size()); // a different, valid-looking value set
    bytes.resize(static_cast<size_t>(static_cast<int>(bytes.size()) + c.sizeChange), 0x40);
    e.bytes = bytes;
    if (c.wrongType) e.type = host.Urid(LV2_ATOM__String);

    EXPECT_NE(inst.State()->restore(inst.h, &StateMap::Retrieve, &bad, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_TRUE(host.Logged(c.logged)) << (host.lines.empty() ? "(nothing logged)" : host.lines.back());
    StateMap after = Save(inst);
    EXPECT_EQ(after.entries[key].bytes, before.entries[key].bytes);
  }
}

} // namespace
