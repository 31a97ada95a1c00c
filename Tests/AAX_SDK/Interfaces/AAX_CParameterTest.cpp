#include "AAXTestHost.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CStringDisplayDelegate.h"
#include "AAX_VController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using AutomationDelegate = aaxhost::HostAutomation;
using Request = AutomationDelegate::Request;

namespace
{
// Builds an int parameter named "Mode" with a linear taper and a whole-number display; with the
// defaults, the normalized default is (2 - 0) / (10 - 0) = 0.2.
std::unique_ptr<AAX_CParameter<int>> MakeInt(const char* id = "3", int minValue = 0, int maxValue = 10,
                                             int def = 2)
{
  return std::make_unique<AAX_CParameter<int>>(id, AAX_CString("Mode"), def,
                                               AAX_CLinearTaperDelegate<int, 1>(minValue, maxValue),
                                               AAX_CNumberDisplayDelegate<int, 0, 0>(), true);
}
} // namespace

TEST(AAXParameter, ConstructionStoresTheDefaultAnd128Steps)
{
  auto p = MakeInt();
  EXPECT_STREQ(p->Identifier(), "3");
  EXPECT_EQ(p->GetValue(), 2);
  EXPECT_DOUBLE_EQ(p->GetNormalizedValue(), 0.2);
  EXPECT_EQ(p->GetNumberOfSteps(), 128u);
  EXPECT_EQ(p->GetType(), AAX_eParameterType_Continuous);
  EXPECT_EQ(p->GetOrientation(), 0);
  EXPECT_EQ(p->ShortenedName(3).StdString(), "Mode");
}

TEST(AAXParameter, LongIdentifierIsReportedAndCut)
{
  aaxtest::ScopedHostServices host;
  const std::string longId(40, 'x');
  auto p = MakeInt(longId.c_str());
  // A 40-character identifier keeps its first 31 characters, and exactly one report with flags 1
  // is raised from AAX_CParameterValue.h.
  EXPECT_EQ(std::string(p->Identifier()), std::string(31, 'x'));
  ASSERT_EQ(host.mServices.Reports().size(), 1u);
  EXPECT_EQ(host.mServices.Reports()[0].expression, "len < eParemeterDefaultMaxIdentifierSize");
  EXPECT_EQ(host.mServices.Reports()[0].flags, 1);
  EXPECT_NE(host.mServices.Reports()[0].file.find("AAX_CParameterValue.h"), std::string::npos);
  // The cloned value carries the cut identifier and the int value 2; it answers as int32 but
  // refuses to answer as double.
  std::unique_ptr<AAX_IParameterValue> value(p->CloneValue());
  EXPECT_STREQ(value->Identifier(), p->Identifier());
  int32_t v = 0;
  EXPECT_TRUE(value->GetValueAsInt32(&v));
  EXPECT_EQ(v, 2);
  double d = 0;
  EXPECT_FALSE(value->GetValueAsDouble(&d));
}

TEST(AAXParameter, StepsMapBothWays)
{
  aaxtest::ScopedHostServices host;
  auto p = MakeInt();
  p->SetNumberOfSteps(0); // refused with a report; keeps 128
  EXPECT_EQ(p->GetNumberOfSteps(), 128u);
  ASSERT_EQ(host.mServices.Reports().size(), 1u);
  EXPECT_EQ(host.mServices.Reports()[0].expression, "0 < numSteps");

  // Each case sets a step count, maps a step to a normalized value and a normalized value to a
  // step. With 11 steps, step 3 gives 3 / 10 = 0.3 and step 20 is held at 1.0, while 0.26 gives
  // 2.6, rounded to step 3. Values of 1.5 and -0.5 are held to steps 10 and 0. With 2 steps, 0.49
  // rounds down to 0 and 0.5 rounds up to 1; with 1 step every input gives step 0.
  struct
  {
    uint32_t steps;
    uint32_t step;
    double x;
    double xToStep;
    uint32_t stepOfX;
  } cases[] = {
      {11, 3, 0.3, 0.26, 3}, {11, 20, 1.0, 1.5, 10}, {11, 0, 0.0, -0.5, 0},
      {2, 1, 1.0, 0.49, 0},  {2, 1, 1.0, 0.5, 1},    {1, 0, 0.0, 0.9, 0},
  };
  for (const auto& c : cases)
  {
    p->SetNumberOfSteps(c.steps);
    EXPECT_DOUBLE_EQ(p->GetNormalizedValueFromStep(c.step), c.x) << c.steps << "/" << c.step;
    EXPECT_EQ(p->GetStepValueFromNormalizedValue(c.xToStep), c.stepOfX) << c.steps << "/" << c.xToStep;
  }
}

TEST(AAXParameter, SetValueWithoutAutomationStoresAtOnce)
{
  auto p = MakeInt();
  // 0.26 on the 0 to 10 taper is 2.6, stored as 3.
  p->SetNormalizedValue(0.26);
  EXPECT_EQ(p->GetValue(), 3);
  p->SetToDefaultValue();
  EXPECT_EQ(p->GetValue(), 2);
}

TEST(AAXParameter, SetValueWithAutomationWaitsForTheHost)
{
  AutomationDelegate automation;
  auto p = MakeInt();
  p->SetAutomationDelegate(&automation);
  // Attaching the delegate registers the identifier with it once.
  EXPECT_EQ(automation.mRegistered["3"], 1);

  p->SetNormalizedValue(0.26);
  EXPECT_EQ(p->GetValue(), 2) << "stored value must wait for the host's answer";
  // The set is framed by touch and release, and it asks for 0.3, the normalized value of the
  // rounded 3, not the 0.26 passed in.
  const std::vector<Request> expected = {{"touch", "3", 0}, {"set", "3", 0.3}, {"release", "3", 0}};
  ASSERT_EQ(automation.mRequests.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(automation.mRequests[i].kind, expected[i].kind);
    EXPECT_EQ(automation.mRequests[i].id, expected[i].id);
    EXPECT_DOUBLE_EQ(automation.mRequests[i].value, expected[i].value);
  }
  automation.mRequests.clear();

  // The host's answer stores the value and posts one "current" request.
  p->UpdateNormalizedValue(0.3); // the host's answer
  EXPECT_EQ(p->GetValue(), 3);
  ASSERT_EQ(automation.mRequests.size(), 1u);
  EXPECT_EQ(automation.mRequests[0].kind, "current");

  // 0.31 gives 3.1, which rounds to the stored 3, so nothing new is posted.
  p->UpdateNormalizedValue(0.31); // same real value: nothing posted
  EXPECT_EQ(automation.mRequests.size(), 1u);

  p.reset();
  EXPECT_EQ(automation.mRegistered["3"], 0) << "a deleted parameter unregisters";
}

TEST(AAXParameter, WrapperWithoutHostAutomationLosesSetRequestsSilently)
{
  // This controller offers no automation, so the wrapper reports no support and
  // AAX_ERROR_NULL_OBJECT for any set. The parameter still waits for an answer that never comes
  // and keeps 2.
  aaxhost::HostController controller; // offers no automation interface
  AAX_VAutomationDelegate wrapper(&controller);
  EXPECT_FALSE(wrapper.IsSupported());
  EXPECT_EQ(wrapper.PostSetValueRequest("3", 0.5), AAX_ERROR_NULL_OBJECT);
  auto p = MakeInt();
  p->SetAutomationDelegate(&wrapper);
  p->SetNormalizedValue(0.9);
  EXPECT_EQ(p->GetValue(), 2);
}

TEST(AAXParameter, TextConversions)
{
  // The binary display shows false as "bypass" and true as "on"; parsing matches case exactly, so
  // "On" is refused.
  AAX_CParameter<bool> bypass("", AAX_CString("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
                              AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
  AAX_CString text;
  EXPECT_TRUE(bypass.GetStringFromNormalizedValue(1.0, 31, text));
  EXPECT_EQ(text.StdString(), "on");
  double x = -1;
  EXPECT_TRUE(bypass.GetNormalizedValueFromString(AAX_CString("on"), &x));
  EXPECT_EQ(x, 1.0);
  EXPECT_FALSE(bypass.GetNormalizedValueFromString(AAX_CString("On"), &x));
  bool on = true;
  EXPECT_TRUE(bypass.GetValueAsBool(&on));
  EXPECT_FALSE(on);

  // A string display maps 0 and 1 to their texts; text that is in neither entry, like "Clean", is
  // refused.
  AAX_CParameter<int> mode("8", AAX_CString("Mode"), 0, AAX_CLinearTaperDelegate<int, 1>(0, 1),
                           AAX_CStringDisplayDelegate<int>({{0, "Saturator"}, {1, "Exciter"}}), true);
  EXPECT_TRUE(mode.GetValueString(2, &text)) << "the limit is not applied to the stored value's text";
  EXPECT_EQ(text.StdString(), "Saturator");
  EXPECT_TRUE(mode.GetNormalizedValueFromString(AAX_CString("Exciter"), &x));
  EXPECT_EQ(x, 1.0);
  EXPECT_FALSE(mode.GetNormalizedValueFromString(AAX_CString("Clean"), &x));
}
