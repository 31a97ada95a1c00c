// Kestrine's identity as the LV2 bundle presents it, and its factory: a
// stereo and a mono plug-in of the same effect.
#include "IPlugLV2_Description.h"
#include "Kestrine.h"

namespace
{
constexpr iplug::LV2Variant kVariants[] = {
    {"https://marlowfen.example/lv2/kestrine/stereo", "Kestrine", 2},
    {"https://marlowfen.example/lv2/kestrine/mono", "Kestrine Mono", 1},
};
// Gain reduction per channel, 1 = none.
const char* const kMeterSymbols[] = {"gr_left", "gr_right"};
const char* const kMeterNames[] = {"Gain reduction left", "Gain reduction right"};
// Solo's two states are modes of listening (Normal, Solo), not on and off.
const int kChoiceParams[] = {kSolo};

iplug::IPlugLV2* CreateKestrine(const iplug::InstanceInfo& info)
{
  return new Kestrine(info);
}
} // namespace

const iplug::LV2PlugInDescription& iplug::GetLV2PlugInDescription()
{
  static const LV2PlugInDescription sDescription = []
  {
    LV2PlugInDescription d{};
    d.variants = kVariants;
    d.nVariants = 2;
    d.baseURI = "https://marlowfen.example/lv2/kestrine";
    d.pluginClass = "DistortionPlugin";
    d.maintainer = "Marlowfen";
    d.meterSymbols = kMeterSymbols;
    d.meterNames = kMeterNames;
    d.nMeters = 2;
    d.choiceParams = kChoiceParams;
    d.nChoiceParams = 1;
    d.uiURI = "https://marlowfen.example/lv2/kestrine#ui";
    d.create = &CreateKestrine;
    return d;
  }();
  return sDescription;
}
