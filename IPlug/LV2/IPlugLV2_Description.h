// What an effect tells the LV2 binding about itself beyond its parameters and
// presets: the plug-in URIs (one per channel layout), the state key, the
// meters' port names, and the factory. The module's entry point and the
// build-time description writer both read it, and both lay the ports out with
// LV2PortLayout, so the module and its .ttl files cannot disagree.
//
// Threads: everything here is [any] (constant after the module's first call).
#pragma once

#include <cstdint>
#include <string>

namespace iplug
{

class IPlugLV2;
struct InstanceInfo;

// One plug-in of the bundle: a URI and the channels of its single in/out bus.
struct LV2Variant
{
  const char* uri;
  const char* name;
  int nChannels; // 1 or 2
};

struct LV2PlugInDescription
{
  const LV2Variant* variants;
  int nVariants;
  // Base of the bundle's own URIs (presets, state key): "<base>#state",
  // "<base>/presets#<name>".
  const char* baseURI;
  // The plug-in's class in the LV2 core vocabulary ("DistortionPlugin").
  const char* pluginClass;
  const char* maintainer;
  // Symbols and names of the effect's level meters (IPlugProcessor::NLevelMeters
  // of them; output ports in dB, 0 to 60).
  const char* const* meterSymbols;
  const char* const* meterNames;
  int nMeters;
  // Two-state parameters a host should offer as a choice between their two
  // texts (lv2:enumeration beside lv2:toggled), by parameter index.
  const int* choiceParams;
  int nChoiceParams;
  // The editor as an X11 user interface (Kestrine_ui.so in the bundle).
  const char* uiURI;
  // [init] A new instance of the effect; nullptr when it cannot be made.
  IPlugLV2* (*create)(const InstanceInfo& info);
};

// Supplied by the effect (its LV2 source file).
const LV2PlugInDescription& GetLV2PlugInDescription();

// Port indices of one plug-in: the parameters' controls first (in parameter
// order), then the host's bypass (lv2:enabled), the latency report, the
// meters, the audio inputs and the audio outputs. Never reordered: hosts keep
// connections by index within a session and by symbol across them.
struct LV2PortLayout
{
  int nParams;
  int nMeters;
  int nChannels;

  uint32_t Param(int idx) const { return static_cast<uint32_t>(idx); }
  uint32_t Enabled() const { return static_cast<uint32_t>(nParams); }
  uint32_t Latency() const { return Enabled() + 1; }
  uint32_t Meter(int idx) const { return Latency() + 1 + static_cast<uint32_t>(idx); }
  uint32_t AudioIn(int ch) const { return Meter(nMeters) + static_cast<uint32_t>(ch); }
  uint32_t AudioOut(int ch) const { return AudioIn(nChannels) + static_cast<uint32_t>(ch); }
  uint32_t Count() const { return AudioOut(nChannels); }
};

// [any] The port symbol of a parameter name: lower case, words split at case
// changes and joined with '_' ("LowTrim" -> "low_trim", "IOTrim" ->
// "io_trim", "HPF" -> "hpf"); characters outside [A-Za-z0-9] become '_', and
// a leading digit gets a '_' before it. Allocates.
std::string LV2SymbolFromName(const char* name);

} // namespace iplug
