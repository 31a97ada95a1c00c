/*
 * Drives AAX_CEffectParameters through TestEffect. The fixture initializes it against a
 * HostController backed by HostAutomation, so registrations, touch/set/release requests and the
 * host's answers can all be read from mAutomation. Set requests leave the stored value alone until
 * the host answers, through AnswerSetRequests or an Update call. The tests cover lookups by
 * identifier and index, shortened names, text conversion, clamped relative changes, the change
 * count, QueryInterface, and lifetime under reference counting, including the live-object count
 * and unregistering on the final release.
 */
#include "AAXTestHost.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CUnitDisplayDelegateDecorator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A plug-in with a bypass (""), a continuous "1" named "Drive" and a
// stepped "2" with a two-line name.
class TestEffect : public AAX_CEffectParameters
{
public:
  // The optional flag is set in the destructor, so a lifetime test can see when the final Release
  // deletes the object.
  explicit TestEffect(bool* deleted = nullptr) : mDeleted(deleted) {}
  ~TestEffect() override
  {
    if (mDeleted) *mDeleted = true;
  }

  // Exposes the protected manager, so a test can try adding parameters directly.
  AAX_CParameterManager& Manager() { return mParameterManager; }

protected:
  // Runs inside Initialize; the order of additions gives the indices the lookup tests expect:
  // bypass 0, "1" 1, "2" 2.
  AAX_Result EffectInit() override
  {
    auto* bypass =
        new AAX_CParameter<bool>("", AAX_CString("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    // Two steps and the discrete type make the bypass an on/off switch.
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypass);
    // Drive runs from 0 to 10 with default 5, so it starts at a normalized 0.5; the decorator
    // appends "dB" to the number.
    mParameterManager.AddParameter(new AAX_CParameter<int>(
        "1", AAX_CString("Drive"), 5, AAX_CLinearTaperDelegate<int, 1>(0, 10),
        AAX_CUnitDisplayDelegateDecorator<int>(AAX_CNumberDisplayDelegate<int, 0, 0>(), "dB"), true));
    // The '\n' splits the name into a long form and a short form, "LN", which the name-length
    // cases choose between.
    mParameterManager.AddParameter(new AAX_CParameter<int>("2", AAX_CString("Long Name\nLN"), 0,
                                                           AAX_CLinearTaperDelegate<int, 1>(0, 3),
                                                           AAX_CNumberDisplayDelegate<int, 0, 0>(), true));
    return AAX_SUCCESS;
  }

private:
  bool* mDeleted;
};

class AAXEffectParameters : public ::testing::Test
{
protected:
  // Initialize registers every parameter with the host's automation; TearDown's Uninitialize
  // unregisters them again.
  void SetUp() override { ASSERT_EQ(mEffect.Initialize(&mController), AAX_SUCCESS); }
  void TearDown() override { mEffect.Uninitialize(); }

  // Runs a const text query through a member pointer on a string that starts as "unset", so an
  // empty result shows that the query wrote an empty string.
  std::string Text(AAX_Result (AAX_CEffectParameters::*op)(AAX_CParamID, AAX_IString*) const, AAX_CParamID id)
  {
    AAX_CString s("unset");
    (mEffect.*op)(id, &s);
    return s.StdString();
  }

  // Declaration order matters: the controller is given the automation, and the effect is destroyed
  // first, before the host objects it refers to.
  aaxhost::HostAutomation mAutomation;
  aaxhost::HostController mController{&mAutomation};
  TestEffect mEffect;
};
} // namespace

TEST_F(AAXEffectParameters, RegistersWithTheHostInOrder)
{
  int32_t n = 0;
  EXPECT_EQ(mEffect.GetNumberOfParameters(&n), AAX_SUCCESS);
  EXPECT_EQ(n, 3);
  // The bypass registers under the empty identifier, which GetMasterBypassParameter also returns.
  EXPECT_EQ(mAutomation.mRegistered[""], 1);
  EXPECT_EQ(mAutomation.mRegistered["1"], 1);
  int32_t chunks = 0;
  EXPECT_EQ(mEffect.GetNumberOfChunks(&chunks), AAX_SUCCESS);
  EXPECT_EQ(chunks, 1);
  AAX_CString bypassID("unset");
  EXPECT_EQ(mEffect.GetMasterBypassParameter(&bypassID), AAX_SUCCESS);
  EXPECT_EQ(bypassID.StdString(), "");
  // A second parameter with a known identifier is not taken.
  AAX_CParameter<bool> duplicate("1", AAX_CString("Again"), false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("a", "b"), true);
  // An identifier that is already known is refused, and so is a null parameter.
  EXPECT_FALSE(mEffect.Manager().AddParameter(&duplicate));
  EXPECT_FALSE(mEffect.Manager().AddParameter(nullptr));

  // Uninitialize both unregisters "1" from the host and empties the manager, so the count falls to
  // 0.
  mEffect.Uninitialize();
  EXPECT_EQ(mAutomation.mRegistered["1"], 0);
  EXPECT_EQ(mEffect.GetNumberOfParameters(&n), AAX_SUCCESS);
  EXPECT_EQ(n, 0);
}

TEST_F(AAXEffectParameters, NameOfLength)
{
  // For "Drive", a limit shorter than the name cuts it, 0 or a negative limit gives "", and a
  // longer limit gives the whole name. For "Long Name\nLN", limits 2 to 8 give "LN", 9 or more
  // give "Long Name", and 1 cuts "LN" to "L". An unknown or null identifier still succeeds, with
  // an empty name.
  struct
  {
    const char* id;
    int32_t n;
    const char* name;
  } cases[] = {
      {"1", 3, "Dri"},        {"1", 0, ""},   {"1", -1, ""},  {"1", 5, "Drive"},
      {"1", 9, "Drive"},      {"2", 2, "LN"}, {"2", 8, "LN"}, {"2", 9, "Long Name"},
      {"2", 31, "Long Name"}, {"2", 1, "L"},  {"9", 5, ""},   {nullptr, 5, ""},
  };
  for (const auto& c : cases)
  {
    AAX_CString name("unset");
    EXPECT_EQ(mEffect.GetParameterNameOfLength(c.id, &name, c.n), AAX_SUCCESS);
    EXPECT_EQ(name.StdString(), c.name) << (c.id ? c.id : "null") << " n=" << c.n;
  }
  EXPECT_EQ(mEffect.GetParameterNameOfLength("1", nullptr, 5), -20002);
  EXPECT_EQ(Text(&AAX_CEffectParameters::GetParameterName, "1"), "Drive");
  EXPECT_EQ(Text(&AAX_CEffectParameters::GetParameterName, "9"), "");
}

TEST_F(AAXEffectParameters, IndexAndIdentifierLookups)
{
  // Matching is exact: "1 " with a trailing space fails. Every failure overwrites the starting 77
  // with -1.
  struct
  {
    const char* id;
    int32_t index;
    AAX_Result result;
  } byID[] = {{"", 0, AAX_SUCCESS},
              {"1", 1, AAX_SUCCESS},
              {"2", 2, AAX_SUCCESS},
              {"3", -1, AAX_ERROR_INVALID_PARAMETER_ID},
              {"1 ", -1, AAX_ERROR_INVALID_PARAMETER_ID},
              {nullptr, -1, AAX_ERROR_INVALID_PARAMETER_ID}};
  for (const auto& c : byID)
  {
    int32_t index = 77;
    EXPECT_EQ(mEffect.GetParameterIndex(c.id, &index), c.result) << (c.id ? c.id : "null");
    EXPECT_EQ(index, c.index) << (c.id ? c.id : "null");
  }

  // An index outside 0 to 2, INT32_MIN included, fails and leaves an empty identifier.
  struct
  {
    int32_t index;
    const char* id;
    AAX_Result result;
  } byIndex[] = {{0, "", AAX_SUCCESS},
                 {2, "2", AAX_SUCCESS},
                 {-1, "", AAX_ERROR_INVALID_PARAMETER_ID},
                 {3, "", AAX_ERROR_INVALID_PARAMETER_ID},
                 {INT32_MIN, "", AAX_ERROR_INVALID_PARAMETER_ID}};
  for (const auto& c : byIndex)
  {
    AAX_CString id("unset");
    EXPECT_EQ(mEffect.GetParameterIDFromIndex(c.index, &id), c.result) << c.index;
    EXPECT_EQ(id.StdString(), c.id) << c.index;
  }
}

TEST_F(AAXEffectParameters, MissingIdentifiersAnswerInvalidParameter)
{
  double x = 0;
  AAX_CString text;
  EXPECT_EQ(mEffect.GetParameterNormalizedValue("9", &x), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(mEffect.SetParameterNormalizedValue("9", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(mEffect.UpdateParameterNormalizedValue("9", 0.5, AAX_eUpdateSource_Parameter),
            AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(mEffect.TouchParameter(nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(mEffect.GetParameterValueString("9", &text, 8), AAX_ERROR_INVALID_PARAMETER_ID);
  // The out-pointer starts as a non-null value, so the test can see a failed lookup clear it to
  // nullptr.
  AAX_IParameter* parameter = reinterpret_cast<AAX_IParameter*>(1);
  EXPECT_EQ(mEffect.GetParameter("9", &parameter), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(parameter, nullptr);
  int32_t info = 5;
  // The query is unimplemented, yet it still zeroes its output.
  EXPECT_EQ(mEffect.GetParameterValueInfo("1", 0, &info), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(info, 0);
  // None of the failing calls above reached the host's automation.
  EXPECT_TRUE(mAutomation.mRequests.empty());
}

TEST_F(AAXEffectParameters, TextQueries)
{
  AAX_CString text;
  // 0.26 gives 2.6, rounded to 3, shown as "3dB"; a limit of 2 drops the unit and leaves "3".
  EXPECT_EQ(mEffect.GetParameterStringFromValue("1", 0.26, &text, 32), AAX_SUCCESS);
  EXPECT_EQ(text.StdString(), "3dB");
  EXPECT_EQ(mEffect.GetParameterStringFromValue("1", 0.26, &text, 2), AAX_SUCCESS);
  EXPECT_EQ(text.StdString(), "3");
  double x = 0;
  // "7dB" parses to 7, which is normalized to 0.7 on the 0 to 10 taper.
  EXPECT_EQ(mEffect.GetParameterValueFromString("1", &x, AAX_CString("7dB")), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(x, 0.7);
  EXPECT_EQ(mEffect.GetParameterValueFromString("1", &x, AAX_CString("loud")), -20002);
  // A limit of 1 still gives the current value's full text, "5dB".
  EXPECT_EQ(mEffect.GetParameterValueString("1", &text, 1), AAX_SUCCESS);
  EXPECT_EQ(text.StdString(), "5dB");
}

// Nothing answers the requests, so each case starts again from 0.5: +0.7 is held at 1.0, -0.7 at
// 0.0, +0.2 gives 0.7 and 0 gives 0.5. Each call posts touch, set and release, so the set is
// request 1.
TEST_F(AAXEffectParameters, RelativeChangesAreClamped)
{
  struct
  {
    double delta;
    double requested;
  } cases[] = {{0.7, 1.0}, {-0.7, 0.0}, {0.2, 0.7}, {0.0, 0.5}};
  for (const auto& c : cases)
  {
    mAutomation.mRequests.clear();
    EXPECT_EQ(mEffect.SetParameterNormalizedRelative("1", c.delta), AAX_SUCCESS);
    ASSERT_EQ(mAutomation.mRequests.size(), 3u);
    EXPECT_EQ(mAutomation.mRequests[1].kind, "set");
    EXPECT_DOUBLE_EQ(mAutomation.mRequests[1].value, c.requested) << c.delta;
  }
}

// 0.9 is stored only once the set requests are answered, and that counts as one change. 0.91 lands
// on the same step, 9, so the count stays at 1. The relative update of -2.0 is applied at once,
// held to 0.0, and counted as a second change.
TEST_F(AAXEffectParameters, HostAnswersChangeTheValueAndCountChanges)
{
  EXPECT_EQ(mEffect.SetParameterNormalizedValue("1", 0.9), AAX_SUCCESS);
  double x = 0;
  mEffect.GetParameterNormalizedValue("1", &x);
  EXPECT_DOUBLE_EQ(x, 0.5) << "unchanged until the host answers";
  mAutomation.AnswerSetRequests(mEffect);
  mEffect.GetParameterNormalizedValue("1", &x);
  EXPECT_DOUBLE_EQ(x, 0.9);
  int32_t changes = -1;
  mEffect.GetNumberOfChanges(&changes);
  EXPECT_EQ(changes, 1);
  mEffect.UpdateParameterNormalizedValue("1", 0.91, AAX_eUpdateSource_Parameter); // same step
  mEffect.GetNumberOfChanges(&changes);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(mEffect.UpdateParameterNormalizedRelative("1", -2.0), AAX_SUCCESS);
  mEffect.GetNumberOfChanges(&changes);
  EXPECT_EQ(changes, 2);
  mEffect.GetParameterNormalizedValue("1", &x);
  EXPECT_DOUBLE_EQ(x, 0.0);
}

TEST_F(AAXEffectParameters, QueryInterfaceAnswers)
{
  // An identifier that matches no interface of the object.
  const acfIID unknownIID = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const acfIID guiIID = {0x964E323D, 0x424C, 0x5E1A, {0x22, 0x27, 0x28, 0x24, 0x23, 0x22, 0x2E, 0x1E}};
  struct
  {
    const char* name;
    acfIID iid;
    bool answered;
  } cases[] = {{"V1", IID_AAX_IACFEffectParameters, true},
               {"V2", IID_AAX_IACFEffectParameters_V2, true},
               {"V3", IID_AAX_IACFEffectParameters_V3, true},
               {"V4", IID_AAX_IACFEffectParameters_V4, true},
               {"unknown", IID_IACFUnknown, true},
               {"editor", guiIID, false},
               {"other", unknownIID, false}};
  // The extra reference keeps each Release at the end of a case from reaching zero and deleting
  // the fixture's member.
  mEffect.AddRef(); // the fixture owns the object: keep releases from deleting it
  for (const auto& c : cases)
  {
    // Each answered query adds one reference, which the Release at the end of the case takes back.
    const uint32_t before = mEffect.GetRefCount();
    void* p = reinterpret_cast<void*>(1);
    const ACFRESULT r = mEffect.QueryInterface(c.iid, &p);
    if (c.answered)
    {
      EXPECT_EQ(r, kACFResult_OK) << c.name;
      EXPECT_EQ(mEffect.GetRefCount(), before + 1) << c.name;
      // The IACFUnknown query returns the inner unknown; the parameter interfaces return the
      // object itself as AAX_IEffectParameters.
      if (c.iid == IID_IACFUnknown)
        EXPECT_EQ(p, mEffect.GetInnerUnknown()) << c.name;
      else
        EXPECT_EQ(p, static_cast<AAX_IEffectParameters*>(&mEffect)) << c.name;
      static_cast<IACFUnknown*>(p)->Release();
    }
    else
    {
      // An unanswered query clears the out-pointer and leaves the reference count as it was.
      EXPECT_EQ(r, -2147483644) << c.name;
      EXPECT_EQ(p, nullptr) << c.name;
      EXPECT_EQ(mEffect.GetRefCount(), before) << c.name;
    }
  }
}

TEST(AAXEffectParametersLifetime, ReleaseToZeroDeletesAndLiveCountFollows)
{
  // CACFUnknown counts live objects: a new effect raises the count by one and starts with no
  // references.
  const int32_t live = CACFUnknown::GetActiveObjectCount();
  bool deleted = false;
  auto* effect = new TestEffect(&deleted);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), live + 1);
  EXPECT_EQ(effect->GetRefCount(), 0u);

  void* p = nullptr;
  // The references run 1 after the query, 2 after AddRef and 3 after the inner query, then back
  // through 2 and 1 to 0. At 0 the object deletes itself, and the live count returns to its
  // starting value.
  ASSERT_EQ(effect->QueryInterface(IID_AAX_IACFEffectParameters, &p), kACFResult_OK);
  auto* host = static_cast<AAX_IACFEffectParameters*>(p);
  EXPECT_EQ(host->AddRef(), 2u);
  void* inner = nullptr;
  ASSERT_EQ(host->QueryInterface(IID_IACFUnknown, &inner), kACFResult_OK);
  EXPECT_EQ(host->Release(), 2u);
  EXPECT_EQ(static_cast<IACFUnknown*>(inner)->Release(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(host->Release(), 0u);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), live);
}

TEST(AAXEffectParametersLifetime, InitializedObjectUnregistersOnFinalRelease)
{
  aaxhost::HostAutomation automation;
  aaxhost::HostController controller(&automation);
  auto* effect = new TestEffect();
  // The single AddRef makes the later Release final; Initialize takes references on the
  // controller, and the final release both unregisters "1" and gives those references back.
  effect->AddRef();
  ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
  EXPECT_GT(controller.Refs(), 0u);
  effect->Release();
  EXPECT_EQ(automation.mRegistered["1"], 0);
  EXPECT_EQ(controller.Refs(), 0u) << "the wrappers release what they queried";
  EXPECT_EQ(automation.Refs(), 0u);
}

TEST(AAXEffectParametersLifetime, WithoutHostAutomationSetRequestsDoNothing)
{
  // Without host automation, a set still reports success, but the value stays at 0.5.
  aaxhost::HostController controller; // no automation interface
  TestEffect effect;
  ASSERT_EQ(effect.Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(effect.SetParameterNormalizedValue("1", 1.0), AAX_SUCCESS);
  double x = 0;
  effect.GetParameterNormalizedValue("1", &x);
  EXPECT_DOUBLE_EQ(x, 0.5);
  effect.Uninitialize();
}
