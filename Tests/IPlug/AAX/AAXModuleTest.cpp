// The built module as a host sees it: loaded with the operating system's
// loader, driven only through its seven exports and the interfaces they and
// the description hand out.
#include "AAXTestHost.h"
#include "AAX_IEffectParameters.h"
#include "ACF/ACFPlugin.h"
#include "AAXHostModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The one chunk identifier the module answers for; component property 12 and
// GetChunkIDFromIndex(0) are both checked against it.
constexpr AAX_CTypeID kChunkID = AAX_FourCharCode("Kzqe");
// Fields 0 to 25, exactly as described: a context has no field 26 unless a
// side chain was described, so the module must never read it.
constexpr int kNumFields = 26;
// The module's own parameters, with identifiers "1" to "11"; the host counts one more because the
// master bypass, identified by "", comes first.
constexpr int kNumKestrineParams = 11;

// One plug-in instance with the host objects it talks to and a render context.
class Instance
{
public:
  // The controller is set up before the parameters are created so Initialize already sees the rate
  // and stem format; mStateField 25 names the field where Render puts mStateNum. If create returns
  // null, parameters stays null, initResult stays -1, and the destructor does nothing.
  Instance(aaxhost::HostEffectDescriptor& effect, double sampleRate, AAX_EStemFormat format)
  {
    controller.mSampleRate = sampleRate;
    controller.mInputStemFormat = controller.mOutputStemFormat = format;
    controller.mStateField = 25;
    aaxtest::UseTestTransport(transport);
    // Procedure 0 creates the parameters object. The render procedure comes from component 0 for
    // mono and from component 1 for stereo, the order DescribesMonoThenStereoComponents checks.
    auto create = reinterpret_cast<AAX_CCreateEffectParametersProc>(effect.Procs().at(0));
    render = effect.mComponents.at(format == AAX_eStemFormat_Mono ? 0 : 1)->RenderProc();
    AAX_IEffectParameters* created = create();
    if (!created) return;
    void* p = nullptr;
    created->QueryInterface(IID_AAX_IACFEffectParameters, &p);
    parameters = static_cast<AAX_IACFEffectParameters*>(p);
    initResult = parameters->Initialize(static_cast<AAX_IController*>(&controller));
    // Field 23 is described as an 8-byte private block; the module fills privateData here, and
    // Render passes the same buffer in every block.
    parameters->ResetFieldData(23, privateData, sizeof(privateData));
    // The first coefficient generation; RendersBothConfigurations expects the state number it
    // leaves behind to be 0.
    parameters->GenerateCoefficients();
  }
  ~Instance()
  {
    // Teardown follows the host order: Uninitialize, then Release.
    if (!parameters) return;
    parameters->Uninitialize();
    parameters->Release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int Channels() const { return AAX_StemFormatChannelCount(controller.mInputStemFormat); }

  // Renders one block of input (one vector per channel); the result is in output.
  void Render(const std::vector<std::vector<float>>& input)
  {
    // The block length is taken from channel 0, so every input channel must have at least that
    // many samples. The output is reallocated and filled with zeros on every call.
    numSamples = static_cast<int32_t>(input[0].size());
    output.assign(input.size(), std::vector<float>(input[0].size(), 0.f));
    inPtrs.clear();
    outPtrs.clear();
    for (size_t c = 0; c < input.size(); ++c)
    {
      // The context holds non-const channel pointers, so the input is cast for the call.
      inPtrs.push_back(const_cast<float*>(input[c].data()));
      outPtrs.push_back(output[c].data());
    }
    // Every one of the 26 fields first points at its own int32 dummy, so a field the test does not
    // set still points at readable memory. The described fields are then filled in: 0 and 1 the
    // channel pointer arrays, 2 the sample count, 3 the clock, 7 the transport node, 23 the
    // private block and 25 the state number.
    void* fields[kNumFields] = {};
    for (int i = 0; i < kNumFields; ++i) fields[i] = &dummies[i];
    fields[0] = inPtrs.data();
    fields[1] = outPtrs.data();
    fields[2] = &numSamples;
    fields[3] = &clock;
    fields[7] = static_cast<AAX_IMIDINode*>(&transportNode);
    fields[23] = privateData;
    fields[25] = &controller.mStateNum;
    // The render procedure takes a begin and end range of contexts; here the range holds a single
    // context.
    void* contexts[1] = {fields};
    render(contexts, contexts + 1);
  }

  double Normalized(const char* id) const
  {
    // The -1 stays if the query writes nothing, so a failed lookup cannot be mistaken for a value
    // of 0.
    double v = -1;
    parameters->GetParameterNormalizedValue(id, &v);
    return v;
  }

  // Members are initialised in declaration order, so automation and transport must come before the
  // controller and the node that take their addresses.
  aaxhost::HostAutomation automation;
  aaxhost::HostController controller{&automation};
  aaxhost::HostTransport transport;
  aaxhost::HostMIDINode transportNode{AAX_eMIDINodeType_Transport, &transport};
  AAX_IACFEffectParameters* parameters = nullptr;
  AAX_Result initResult = -1;
  AAX_CProcessProc render = nullptr;
  // An 8-aligned block of 8 bytes, matching field 23's "private 8 0" description.
  alignas(8) unsigned char privateData[8] = {};
  int32_t dummies[kNumFields] = {};
  int32_t numSamples = 0;
  uint32_t clock = 0;
  std::vector<float*> inPtrs, outPtrs;
  std::vector<std::vector<float>> output;
};

// Each sample is value, or pseudo-random noise when seed is non-zero, so a seed of 0 gives a
// constant block. The channels draw from one continuing sequence, so they differ.
std::vector<std::vector<float>> Signal(int channels, int frames, float value, unsigned seed = 0)
{
  std::vector<std::vector<float>> x(static_cast<size_t>(channels), std::vector<float>(frames, value));
  if (seed)
    for (auto& ch : x)
      for (auto& v : ch)
      {
        // Linear congruential step. seed >> 8 keeps the top 24 bits (0 to 16777215); dividing by
        // 8388608 gives [0, 2), subtracting 1 gives [-1, 1), and halving gives [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
      }
  return x;
}

// The largest absolute sample over all channels, or 0 for empty input.
double Peak(const std::vector<std::vector<float>>& x)
{
  double peak = 0;
  for (const auto& ch : x)
    for (float v : ch) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  return peak;
}

class ModuleTest : public ::testing::Test
{
protected:
  // The stand-in host's loader: dlopen or LoadLibrary, then the seven exports.
  static void SetUpTestSuite()
  {
    // The module is loaded once per suite. release hands it to the raw static, which
    // TearDownTestSuite deletes; if loading fails the pointer is null and sLoadError holds the
    // message SetUp reports.
    sModule = aaxhost::Module::Open(KESTRINE_MODULE_PATH, sLoadError).release();
  }
  static void TearDownTestSuite()
  {
    delete sModule;
    sModule = nullptr;
  }

  void SetUp() override
  {
    ASSERT_NE(sModule, nullptr) << sLoadError;
    x = sModule->Exports();
    // startup must succeed before any other export is used; each test pairs it with the shutdown
    // in TearDown.
    ASSERT_EQ(x.startup(&host), 0);
  }
  void TearDown() override
  {
    // Guarded because SetUp can stop before x has been filled from the module.
    if (x.shutdown) x.shutdown(nullptr);
  }

  // Registers and answers the one effect described, or null.
  aaxhost::HostEffectDescriptor* Register()
  {
    // Returns null unless registration returns 0 and leaves a collection holding exactly one
    // effect; the definition handed back is released at once, since only the host's collection is
    // used.
    IACFPluginDefinition* definition = nullptr;
    registerResult = x.registerPlugin(&host, &definition);
    if (definition) definition->Release();
    aaxhost::HostCollection* collection = host.LastCollection();
    if (registerResult != 0 || !collection || collection->mEffects.size() != 1) return nullptr;
    return collection->mEffects[0].second.get();
  }

  static aaxhost::Module* sModule;
  static std::string sLoadError;
  ACFModuleExports x;
  aaxhost::HostRoot host;
  AAX_Result registerResult = -1;
};
aaxhost::Module* ModuleTest::sModule = nullptr;
std::string ModuleTest::sLoadError;

// --- Module-level answers -------------------------------------------------------

TEST_F(ModuleTest, ExportsAnswerModuleQueries)
{
  // factory and component start out non-null so the checks show that the export itself writes
  // null.
  void* factory = &host;
  EXPECT_EQ(x.getClassFactory(&host, &CLSID_AAX_Collection, &IID_IACFUnknown, &factory), -20009);
  EXPECT_EQ(factory, nullptr);

  IACFUnknown* component = &host;
  EXPECT_EQ(x.registerComponent(&host, 0, &component), 0);
  EXPECT_EQ(component, nullptr);

  uint64_t version = 0;
  EXPECT_EQ(x.getSDKVersion(&version), 0);
  // High word 0x203, low word 14017972.
  EXPECT_EQ(version, 0x20300D5E5B4ull);

  EXPECT_EQ(x.canUnloadNow(&host), 0);
}

TEST_F(ModuleTest, LiveInstanceKeepsTheModuleLoaded)
{
  aaxhost::HostEffectDescriptor* effect = Register();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(x.canUnloadNow(&host), 0) << "registration leaves no object behind";
  {
    Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
    ASSERT_NE(instance.parameters, nullptr);
    // A live parameters object makes canUnloadNow non-zero; once the instance is destroyed it
    // drops back to 0.
    EXPECT_GE(x.canUnloadNow(&host), 1);
  }
  EXPECT_EQ(x.canUnloadNow(&host), 0);
}

// --- Description ------------------------------------------------------------------

TEST_F(ModuleTest, DescribesTheEffectIdentity)
{
  aaxhost::HostEffectDescriptor* effect = Register();
  ASSERT_NE(effect, nullptr) << registerResult;
  const aaxhost::HostCollection& collection = *host.LastCollection();
  EXPECT_EQ(collection.mEffects[0].first, "com.Marlowfen.aax.Kestrine");
  EXPECT_EQ(effect->mNames, (std::vector<std::string>{"Kestrine", "Kestrine"}));
  EXPECT_EQ(collection.mPackageNames, (std::vector<std::string>{"Kestrine", "Kestrine"}));
  EXPECT_EQ(effect->mCategories, std::vector<uint32_t>{64});
  EXPECT_EQ(collection.mManufacturerName, "Mwfn");
  EXPECT_EQ(collection.mPackageVersion, 65537u);
  EXPECT_EQ(effect->Procs().size(), 2u);
  EXPECT_TRUE(effect->Procs().count(0) && effect->Procs().count(1));
}

TEST_F(ModuleTest, DescribesMonoThenStereoComponents)
{
  aaxhost::HostEffectDescriptor* effect = Register();
  ASSERT_NE(effect, nullptr) << registerResult;
  ASSERT_EQ(effect->mComponents.size(), 2u);

  struct Expected
  {
    const char* native;
    const char* audioSuite;
    AAX_CPropertyValue stemFormat;
  };
  // Expected four-character codes for properties 13 and 14 and the stem format for 51 and 52, mono
  // first and then stereo.
  const Expected table[] = {{"IEF1", "IEA1", 1}, {"IEF2", "IEA2", 0x10002}};
  for (size_t i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(i);
    const aaxhost::HostComponentDescriptor& c = *effect->mComponents[i];
    ASSERT_NE(c.RenderProc(), nullptr);
    EXPECT_FALSE(c.HasInitOrBackground());
    ASSERT_NE(c.Properties(), nullptr);
    const auto p = c.Properties()->Values();
    char native[5] = {}, audioSuite[5] = {};
    // Unpacks the four-character code with the most significant byte first: byte b is shifted down
    // by 24 - 8b bits and the char cast keeps the low byte, so b = 0 takes bits 24 to 31.
    for (int b = 0; b < 4; ++b)
    {
      native[b] = static_cast<char>(static_cast<uint32_t>(p.at(13)) >> (24 - 8 * b));
      audioSuite[b] = static_cast<char>(static_cast<uint32_t>(p.at(14)) >> (24 - 8 * b));
    }
    EXPECT_STREQ(native, table[i].native);
    EXPECT_STREQ(audioSuite, table[i].audioSuite);
    EXPECT_EQ(p.at(51), table[i].stemFormat);
    EXPECT_EQ(p.at(52), table[i].stemFormat);
    EXPECT_EQ(p.at(11), static_cast<AAX_CPropertyValue>(AAX_FourCharCode("Mwfn")));
    EXPECT_EQ(p.at(12), static_cast<AAX_CPropertyValue>(kChunkID));
    EXPECT_EQ(p.at(56), 0);
    EXPECT_EQ(p.at(60), 1);
    EXPECT_EQ(p.at(300), 1);
    EXPECT_EQ(p.at(306), 1);
    for (AAX_CPropertyID absent : {151, 90, 91, 116, 304}) EXPECT_EQ(p.count(absent), 0u) << absent;
    EXPECT_EQ(c.mAuxStems.size(), 0u);
  }
}

TEST_F(ModuleTest, EveryComponentDescribesFields0To25AndNo26)
{
  aaxhost::HostEffectDescriptor* effect = Register();
  ASSERT_NE(effect, nullptr) << registerResult;
  for (const auto& component : effect->mComponents)
  {
    // Described maps field index to a text description; since the map is ordered, begin and rbegin
    // give the lowest and highest index.
    const auto fields = component->Described();
    ASSERT_EQ(fields.size(), 26u);
    EXPECT_EQ(fields.begin()->first, 0);
    EXPECT_EQ(fields.rbegin()->first, 25);
    EXPECT_EQ(fields.at(0), "audio in");
    EXPECT_EQ(fields.at(1), "audio out");
    EXPECT_EQ(fields.at(2), "length");
    EXPECT_EQ(fields.at(3), "clock");
    for (int f : {4, 5, 6, 8, 15, 22, 24}) EXPECT_EQ(fields.at(f), "private 4 0") << f;
    EXPECT_EQ(fields.at(7), "midi 3 Transport 65535");
    EXPECT_EQ(fields.at(23), "private 8 0");
    EXPECT_EQ(fields.at(25), "data in 8 1");
  }
}

TEST_F(ModuleTest, RegistrationFailuresAnswerTheHostCallsCode)
{
  struct Case
  {
    // failingCall names the host call made to fail with code; when it is empty, the host refuses
    // effect descriptors instead.
    const char* failingCall; // empty: the host refuses effect descriptors
    AAX_Result code;
    const char* traced;
  };
  const Case table[] = {
      {"", -20004, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
      {"AddAudioIn", -20004, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
      {"AddComponent", -20001, "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_PARAMETER_ID (-20001)"},
      {"AddProcessProc_Native", -20011, "AAX_ERROR_NOT_INITIALIZED (-20011)"},
  };
  for (const Case& c : table)
  {
    SCOPED_TRACE(c.failingCall);
    // Traces are cleared for each case, so a match can only come from this case's registration.
    host.Services().Traces().clear();
    host.mRefuseEffectDescriptors = !*c.failingCall;
    host.mFailure = {c.failingCall, c.code};
    // definition starts as a non-null pointer so the check below shows that a failed registration
    // writes null.
    IACFPluginDefinition* definition = reinterpret_cast<IACFPluginDefinition*>(&host);
    EXPECT_EQ(x.registerPlugin(&host, &definition), c.code);
    EXPECT_EQ(definition, nullptr);
    bool found = false;
    for (const auto& t : host.Services().Traces()) found |= t.second.find(c.traced) != std::string::npos;
    EXPECT_TRUE(found) << "no trace containing " << c.traced;
    // A failed registration must leave no live object behind.
    EXPECT_EQ(x.canUnloadNow(&host), 0);
  }
}

// --- Instances ------------------------------------------------------------------------

class InstanceTest : public ModuleTest
{
protected:
  void SetUp() override
  {
    // Every instance test starts from a registered effect; if registration fails, SetUp stops the
    // test here.
    ModuleTest::SetUp();
    effect = Register();
    ASSERT_NE(effect, nullptr) << registerResult;
  }
  aaxhost::HostEffectDescriptor* effect = nullptr;
};

TEST_F(InstanceTest, RegistersMasterBypassFirstThenOneParameterPerFrameworkParameter)
{
  Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance.initResult, 0);
  int32_t count = 0;
  instance.parameters->GetNumberOfParameters(&count);
  // The module's own parameters plus the master bypass.
  EXPECT_EQ(count, kNumKestrineParams + 1);
  aaxhost::HostString id("x");
  EXPECT_EQ(instance.parameters->GetParameterIDFromIndex(0, &id), 0);
  EXPECT_EQ(id.mText, "");
  aaxhost::HostString name;
  instance.parameters->GetParameterName("", &name);
  EXPECT_EQ(name.mText, "Master Bypass");
  instance.parameters->GetParameterName("8", &name);
  EXPECT_EQ(name.mText, "Mode");
  aaxhost::HostString text;
  // The 31 is the longest string length the host asks for.
  instance.parameters->GetParameterValueString("8", &text, 31);
  EXPECT_EQ(text.mText, "Saturator");
}

TEST_F(InstanceTest, RendersBothConfigurations)
{
  for (AAX_EStemFormat format : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo})
  {
    SCOPED_TRACE(format);
    Instance instance(*effect, 48000., format);
    ASSERT_EQ(instance.initResult, 0);
    instance.Render(Signal(instance.Channels(), 512, 0.f, 7));
    const double peak = Peak(instance.output);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 0.01);
    EXPECT_EQ(instance.controller.mStateNum, 0) << "first generation is state 0";
    EXPECT_GE(instance.transportNode.mTransportRequests, 1);
  }
}

TEST_F(InstanceTest, ParameterUpdatesByIdentifier)
{
  Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
  struct Case
  {
    const char* id;
    double value;
    AAX_Result result;
  };
  // "" (the master bypass) and "3" are accepted and read back; "99" is out of range and "x" is not
  // a number, and both are refused with -20001.
  const Case table[] = {{"", 1.0, 0}, {"3", 0.75, 0}, {"99", 0.5, -20001}, {"x", 0.5, -20001}};
  for (const Case& c : table)
  {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(instance.parameters->UpdateParameterNormalizedValue(c.id, c.value, AAX_eUpdateSource_Parameter),
              c.result);
    if (c.result == 0)
    {
      EXPECT_DOUBLE_EQ(instance.Normalized(c.id), c.value);
    }
  }
  // The master bypass is not the framework's Bypass parameter.
  EXPECT_DOUBLE_EQ(instance.Normalized("1"), 0.0);
}

TEST_F(InstanceTest, MasterBypassPassesInputThroughDelayedByTheLatency)
{
  Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
  // 60 samples of latency at 48 kHz in the default mode.
  ASSERT_EQ(instance.controller.mLatency, 60);
  instance.parameters->UpdateParameterNormalizedValue("", 1.0, AAX_eUpdateSource_Parameter);
  auto input = Signal(2, 256, 0.f);
  // Impulses at sample 0 on the left and sample 10 on the right; with a delay of 60 they must come
  // out at 60 and 70, with every other sample exactly zero.
  input[0][0] = 1.f;
  input[1][10] = -0.5f;
  // A snapshot, so the check below counts exactly one transport request for this render.
  const int before = instance.transportNode.mTransportRequests;
  instance.Render(input);
  for (int s = 0; s < 256; ++s)
  {
    EXPECT_EQ(instance.output[0][s], s == 60 ? 1.f : 0.f) << s;
    EXPECT_EQ(instance.output[1][s], s == 70 ? -0.5f : 0.f) << s;
  }
  EXPECT_EQ(instance.transportNode.mTransportRequests, before + 1) << "the node is asked, not the transport";
}

TEST_F(InstanceTest, LargerBlockResetsOnceSmallerChangesNothing)
{
  // A reset clears the effect's state: a block of silence after noise is
  // then silent; without one the previous block's tail comes out.
  struct Case
  {
    int noiseBlock;
    int silentBlock;
    bool tailCleared;
  };
  // Noise block size, then silence block size: only 512 followed by 1024 clears the tail, so only
  // a block longer than the previous one resets, and an equal or smaller block does not.
  const Case table[] = {{512, 1024, true}, {1024, 512, false}, {512, 512, false}};
  for (const Case& c : table)
  {
    SCOPED_TRACE(c.silentBlock);
    Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
    instance.Render(Signal(2, c.noiseBlock, 0.f, 3));
    instance.Render(Signal(2, c.silentBlock, 0.f));
    if (c.tailCleared)
    {
      EXPECT_EQ(Peak(instance.output), 0.0);
    }
    else
    {
      EXPECT_GT(Peak(instance.output), 1e-3);
    }
  }
}

TEST_F(InstanceTest, ModeChangeDuringRenderingReportsTheLatencyToTheHost)
{
  struct Case
  {
    double sampleRate;
    int32_t saturator;
    int32_t exciter;
  };
  // Latency in samples per mode; doubling the rate halves it, 60 to 30 and 88 to 44.
  const Case table[] = {{48000., 60, 88}, {96000., 30, 44}};
  for (const Case& c : table)
  {
    SCOPED_TRACE(c.sampleRate);
    Instance instance(*effect, c.sampleRate, AAX_eStemFormat_Stereo);
    EXPECT_EQ(instance.controller.mLatency, c.saturator);
    // Parameter "8" is Mode. Its latency is checked only after a render, since the change is
    // reported while rendering.
    instance.parameters->UpdateParameterNormalizedValue("8", 1.0, AAX_eUpdateSource_Parameter);
    instance.Render(Signal(2, 256, 0.f, 5));
    EXPECT_EQ(instance.controller.mLatency, c.exciter);
    instance.parameters->UpdateParameterNormalizedValue("8", 0.0, AAX_eUpdateSource_Parameter);
    instance.Render(Signal(2, 256, 0.f, 5));
    EXPECT_EQ(instance.controller.mLatency, c.saturator);
  }
}

TEST_F(InstanceTest, ChunkRoundTripRestoresEveryParameter)
{
  Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
  AAX_IACFEffectParameters& p = *instance.parameters;
  p.UpdateParameterNormalizedValue("2", 0.8, AAX_eUpdateSource_Parameter);
  p.UpdateParameterNormalizedValue("8", 1.0, AAX_eUpdateSource_Parameter);

  uint32_t size = 0;
  ASSERT_EQ(p.GetChunkSize(kChunkID, &size), 0);
  // 11 parameters of 8 bytes each: 88 bytes.
  EXPECT_EQ(size, kNumKestrineParams * sizeof(double));
  // The buffer is filled with 0xAB so any header byte the module leaves alone keeps that value;
  // byte 20 is checked for this.
  std::vector<uint8_t> record(kAAXChunkHeaderSize + size, 0xAB);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  ASSERT_EQ(p.GetChunk(kChunkID, chunk), 0);
  EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));
  EXPECT_EQ(record[20], 0xAB) << "header fields other than the size are not written";
  // GetChunk writes only the size, so the test sets the identifier itself before passing the chunk
  // back.
  chunk->fChunkID = kChunkID;

  // Normalized values of "1" to "11" after the two updates, for comparison after the restore.
  std::vector<double> saved;
  for (int i = 1; i <= kNumKestrineParams; ++i)
    saved.push_back(instance.Normalized(std::to_string(i).c_str()));

  AAX_CBoolean equal = 0;
  p.CompareActiveChunk(chunk, &equal);
  EXPECT_EQ(equal, 1);
  // Changing "2" after the save must make the comparison report a difference.
  p.UpdateParameterNormalizedValue("2", 0.1, AAX_eUpdateSource_Parameter);
  p.CompareActiveChunk(chunk, &equal);
  EXPECT_EQ(equal, 0);

  instance.automation.mRequests.clear();
  // Restoring posts one "set" request per parameter to the automation; the values are checked only
  // after AnswerSetRequests feeds those requests back to the parameters.
  ASSERT_EQ(p.SetChunk(kChunkID, chunk), 0);
  int setRequests = 0;
  for (const auto& r : instance.automation.mRequests) setRequests += r.kind == "set";
  EXPECT_EQ(setRequests, kNumKestrineParams);
  instance.automation.AnswerSetRequests(p);
  for (int i = 1; i <= kNumKestrineParams; ++i)
    EXPECT_DOUBLE_EQ(instance.Normalized(std::to_string(i).c_str()), saved[static_cast<size_t>(i - 1)]) << i;
}

TEST_F(InstanceTest, ChunkQueriesWithForeignIndexOrIdentifierFail)
{
  Instance instance(*effect, 48000., AAX_eStemFormat_Stereo);
  AAX_IACFEffectParameters& p = *instance.parameters;
  int32_t chunks = 0;
  p.GetNumberOfChunks(&chunks);
  EXPECT_EQ(chunks, 1);

  // id and size start out non-zero so the checks show that the failing calls write 0.
  AAX_CTypeID id = 1;
  EXPECT_EQ(p.GetChunkIDFromIndex(0, &id), 0);
  EXPECT_EQ(id, kChunkID);
  // Index 1 is past the single chunk and gives -20006; identifiers other than kChunkID give
  // -20007.
  EXPECT_EQ(p.GetChunkIDFromIndex(1, &id), -20006);
  EXPECT_EQ(id, 0u);

  uint32_t size = 7;
  EXPECT_EQ(p.GetChunkSize(AAX_FourCharCode("abcd"), &size), -20007);
  EXPECT_EQ(size, 0u);
  std::vector<uint8_t> record(kAAXChunkHeaderSize + 8, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  EXPECT_EQ(p.GetChunk(AAX_FourCharCode("abcd"), chunk), -20007);
  EXPECT_EQ(p.SetChunk(AAX_FourCharCode("abcd"), chunk), -20007);
  chunk->fSize = -5;
  // A negative size is refused with the same code even for the module's own identifier.
  EXPECT_EQ(p.SetChunk(kChunkID, chunk), -20007) << "a negative size reads nothing";
}

} // namespace
