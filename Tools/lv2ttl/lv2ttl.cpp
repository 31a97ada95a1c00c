// Writes the LV2 bundle's description files (manifest.ttl, the plug-ins'
// Kestrine.ttl and presets.ttl) from the effect itself: its parameter table
// (names, ranges, defaults, units, kinds), its factory presets and the LV2
// description the module's entry point uses, so the files can never drift
// from the module. Run by the build after the module is linked.
//
//   lv2ttl BUNDLE_DIR
//
// Exits 0 when every file was written, 1 on a write failure, 2 on bad usage.
#include "IPlugLV2.h"
#include "IPlugLV2_Description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace iplug;

namespace
{
// Every file begins with these prefixes, so each file reads on its own whichever names it uses.
const char* const kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
                              "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The shortest decimal text that reads back as exactly this double, always
// with a fraction part (a Turtle decimal, never an integer or a double
// literal with an exponent).
std::string Number(double v)
{
  // Tries 1 to 17 digits after the point and stops at the first that reads back as v. For example,
  // 0.5 stops at one digit, giving "0.5", and 2.0 gives "2.0". If no precision reads back, buf
  // keeps the 17-digit text.
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision)
  {
    std::snprintf(buf, sizeof(buf), "%.*f", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  // Drop trailing zeros but keep one digit after the point.
  std::string s(buf);
  while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  // Only the 17-digit text can end in zeros here, because an earlier precision that read back
  // would have stopped the loop.
  return s;
}

// A Turtle string literal: only a double quote and a backslash get a backslash before them, so a"b
// becomes "a\"b"; every other character is copied as it is.
std::string Quoted(const char* text)
{
  std::string out = "\"";
  for (const char* c = text; *c; ++c)
  {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

// The fragment is the LV2 symbol made from the preset's name. The manifest and presets.ttl both
// call this, so their subjects match.
std::string PresetURI(const LV2PlugInDescription& d, const char* name)
{
  return std::string(d.baseURI) + "/presets#" + LV2SymbolFromName(name);
}

// Writes one control input port as a bracketed node without a trailing separator; the caller adds
// " ,\n" after it. A "dB" label sets the decibel unit, and "Hz" also marks the port logarithmic.
void WriteParamPort(std::ostream& o, const IParam& p, uint32_t index, bool choice)
{
  const char* label = p.GetLabel();
  o << "    [\n      a lv2:InputPort , lv2:ControlPort ;\n"
    << "      lv2:index " << index << " ;\n"
    << "      lv2:symbol " << Quoted(LV2SymbolFromName(p.GetName()).c_str()) << " ;\n"
    << "      lv2:name " << Quoted(p.GetName()) << " ;\n"
    << "      lv2:default " << Number(p.GetDefault()) << " ;\n"
    << "      lv2:minimum " << Number(p.GetMin()) << " ;\n"
    << "      lv2:maximum " << Number(p.GetMax());
  if (!std::strcmp(label, "dB"))
    o << " ;\n      units:unit units:db";
  else if (!std::strcmp(label, "Hz"))
    o << " ;\n      units:unit units:hz ;\n      lv2:portProperty pprops:logarithmic";
  if (p.Type() == kTypeBool)
    o << " ;\n      lv2:portProperty lv2:toggled";
  else if (p.Type() == kTypeEnum || p.Type() == kTypeInt)
    o << " ;\n      lv2:portProperty lv2:integer";
  // Enumerations, and the two-state parameters the effect names as choices,
  // are offered as a choice of their texts; every text is a scale point.
  if (p.DisplayTextCount() > 0 && (p.Type() == kTypeEnum || p.Type() == kTypeBool))
  {
    // Continues the object list of the lv2:portProperty just written. The check above admits only
    // enum and bool parameters, and both always end on toggled or integer. The first scale point
    // opens the property with " ;", and each later one joins with " , ".
    if (p.Type() == kTypeEnum || choice) o << " , lv2:enumeration";
    for (int j = 0; j < p.DisplayTextCount(); ++j)
    {
      double value = 0.0;
      const char* text = p.DisplayTextAt(j, &value);
      o << (j ? " , [\n" : " ;\n      lv2:scalePoint [\n") << "        rdfs:label " << Quoted(text)
        << " ;\n        rdf:value " << Number(value) << "\n      ]";
    }
  }
  // A parameter that cannot be automated is marked expensive.
  if (!p.GetCanAutomate()) o << " ;\n      lv2:portProperty pprops:expensive";
  o << "\n    ]";
}

// Port indices all come from LV2PortLayout. The ports are written in this order: parameters,
// enabled, latency, meters, audio inputs, then audio outputs. The last audio output closes the
// plug-in's statement with " .".
void WritePlugin(std::ostream& o, const LV2PlugInDescription& d, const LV2Variant& v, IPlugLV2& effect)
{
  const LV2PortLayout l{effect.NParams(), effect.NLevelMeters(), v.nChannels};
  // For example, version 1.3 gives a minorVersion of 2 × (1 × 256 + 3) = 518.
  const VersionWord version = effect.GetPluginVersion();
  o << "<" << v.uri << ">\n"
    << "  a lv2:Plugin , lv2:" << d.pluginClass << " ;\n"
    << "  doap:name " << Quoted(v.name) << " ;\n"
    << "  lv2:project <" << d.baseURI
    << "> ;\n"
    // Even minor versions are releases: major and minor folded into one.
    << "  lv2:minorVersion " << 2 * (VersionMajor(version) * 256 + VersionMinor(version)) << " ;\n"
    << "  lv2:microVersion " << VersionPatch(version) << " ;\n"
    << "  lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , opts:options ;\n"
    << "  opts:supportedOption bufsz:maxBlockLength ;\n"
    << "  lv2:extensionData state:interface ;\n"
    << "  ui:ui <" << d.uiURI << "> ;\n"
    << "  lv2:port\n";
  for (int i = 0; i < effect.NParams(); ++i)
  {
    bool choice = false;
    // Marks whether parameter i is in the description's list of choice parameters, which
    // WriteParamPort uses to add lv2:enumeration to a two-state parameter.
    for (int c = 0; c < d.nChoiceParams; ++c) choice |= d.choiceParams[c] == i;
    WriteParamPort(o, *effect.GetParam(i), l.Param(i), choice);
    o << " ,\n";
  }
  o << "    [\n      a lv2:InputPort , lv2:ControlPort ;\n      lv2:index " << l.Enabled()
    << " ;\n      lv2:symbol \"enabled\" ;\n      lv2:name \"Enabled\" ;\n"
    << "      lv2:designation lv2:enabled ;\n      lv2:default 1 ;\n      lv2:minimum 0 ;\n"
    << "      lv2:maximum 1 ;\n      lv2:portProperty lv2:toggled\n    ] ,\n";
  o << "    [\n      a lv2:OutputPort , lv2:ControlPort ;\n      lv2:index " << l.Latency()
    << " ;\n      lv2:symbol \"latency\" ;\n      lv2:name \"Latency\" ;\n"
    << "      lv2:designation lv2:latency ;\n      lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
    << "      units:unit units:frame\n    ] ,\n";
  for (int i = 0; i < l.nMeters; ++i)
  {
    o << "    [\n      a lv2:OutputPort , lv2:ControlPort ;\n      lv2:index " << l.Meter(i)
      << " ;\n      lv2:symbol " << Quoted(d.meterSymbols[i]) << " ;\n      lv2:name "
      << Quoted(d.meterNames[i])
      << " ;\n      units:unit units:db ;\n      lv2:minimum 0 ;\n      lv2:maximum 60\n    ] ,\n";
  }
  // Side names are used only when nChannels is above 1, so a mono variant gets the plain symbols
  // in and out. For stereo, channel 0 gets in_left and channel 1 gets in_right.
  static const char* const kSides[] = {"left", "right"};
  for (int dir = 0; dir < 2; ++dir)
  {
    for (int c = 0; c < v.nChannels; ++c)
    {
      std::string symbol = dir == 0 ? "in" : "out";
      std::string name = dir == 0 ? "In" : "Out";
      if (v.nChannels > 1)
      {
        symbol += std::string("_") + kSides[c];
        name += std::string(" ") + kSides[c];
      }
      // Every port ends with " ,\n" except the last audio output (dir 1, last channel), whose " ."
      // ends the plug-in's statement.
      o << "    [\n      a lv2:" << (dir == 0 ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "      lv2:index " << (dir == 0 ? l.AudioIn(c) : l.AudioOut(c)) << " ;\n"
        << "      lv2:symbol " << Quoted(symbol.c_str()) << " ;\n      lv2:name " << Quoted(name.c_str())
        << "\n    ]" << (dir == 1 && c == v.nChannels - 1 ? " .\n\n" : " ,\n");
    }
  }
}

bool WriteFile(const std::string& path, const std::string& text)
{
  // Truncates any earlier file, so a rerun replaces the whole text.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  // Closing before the check means a failure to flush the buffered text also counts as a failed
  // write.
  f.close();
  if (!f)
  {
    std::fprintf(stderr, "lv2ttl: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: lv2ttl BUNDLE_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const LV2PlugInDescription& d = GetLV2PlugInDescription();
  InstanceInfo info;
  // One instance, made with a default InstanceInfo, supplies the parameters, the presets and the
  // product name for every variant.
  std::unique_ptr<IPlugLV2> effect(d.create(info));
  if (!effect)
  {
    std::fprintf(stderr, "lv2ttl: the effect could not be made\n");
    return 1;
  }

  std::ostringstream manifest;
  manifest << kPrefixes;
  // Each variant shares the one binary and Kestrine.ttl; the editor and each preset get their own
  // manifest entries below.
  for (int i = 0; i < d.nVariants; ++i)
    manifest << "<" << d.variants[i].uri << ">\n  a lv2:Plugin ;\n  lv2:binary <Kestrine.so> ;\n"
             << "  rdfs:seeAlso <Kestrine.ttl> .\n\n";
  manifest << "<" << d.uiURI << ">\n  a ui:X11UI ;\n  lv2:binary <Kestrine_ui.so> ;\n"
           << "  rdfs:seeAlso <Kestrine.ttl> .\n\n";
  for (int i = 0; i < effect->NPresets(); ++i)
  {
    // Each preset applies to every variant, listed with " , " between their URIs.
    manifest << "<" << PresetURI(d, effect->PresetName(i)) << ">\n  a pset:Preset ;\n  lv2:appliesTo ";
    for (int v = 0; v < d.nVariants; ++v) manifest << (v ? " , <" : "<") << d.variants[v].uri << ">";
    manifest << " ;\n  rdfs:seeAlso <presets.ttl> .\n\n";
  }

  std::ostringstream plugins;
  plugins << kPrefixes;
  plugins << "<" << d.baseURI << ">\n  a doap:Project ;\n  doap:name " << Quoted(effect->GetProductName())
          << " ;\n  doap:maintainer [ foaf:name " << Quoted(d.maintainer) << " ] .\n\n";
  for (int i = 0; i < d.nVariants; ++i) WritePlugin(plugins, d, d.variants[i], *effect);
  // The editor: the same for every plug-in of the bundle (their control
  // ports are the same).
  plugins << "<" << d.uiURI << ">\n  a ui:X11UI ;\n  lv2:binary <Kestrine_ui.so> ;\n"
          << "  lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
          << "  lv2:optionalFeature ui:resize , ui:touch , log:log , urid:map , opts:options ;\n"
          << "  opts:supportedOption ui:scaleFactor ;\n"
          << "  lv2:extensionData ui:idleInterface .\n";

  std::ostringstream presets;
  presets << kPrefixes;
  for (int i = 0; i < effect->NPresets(); ++i)
  {
    // Recalling the preset sets the effect's parameters, and the values written below are then
    // read back from them. This makes each preset's values come from the effect's own recall, so
    // presets.ttl follows the effect's own handling of presets.
    effect->RecallPreset(i);
    presets << "<" << PresetURI(d, effect->PresetName(i)) << ">\n  a pset:Preset ;\n  rdfs:label "
            << Quoted(effect->PresetName(i)) << " ;\n  lv2:port";
    for (int p = 0; p < effect->NParams(); ++p)
    {
      const IParam& param = *effect->GetParam(p);
      // Ports are matched by symbol, made by the same LV2SymbolFromName call as the plug-in ports,
      // so preset values refer to those ports.
      presets << (p ? " , [\n" : " [\n") << "    lv2:symbol "
              << Quoted(LV2SymbolFromName(param.GetName()).c_str()) << " ;\n    pset:value "
              << Number(param.Value()) << "\n  ]";
    }
    presets << " .\n\n";
  }

  // The && chain stops at the first failed write, leaving the later files unwritten, and main then
  // exits with 1.
  const bool ok = WriteFile(dir + "/manifest.ttl", manifest.str()) &&
                  WriteFile(dir + "/Kestrine.ttl", plugins.str()) &&
                  WriteFile(dir + "/presets.ttl", presets.str());
  return ok ? 0 : 1;
}
