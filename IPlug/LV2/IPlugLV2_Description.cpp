#include "IPlugLV2_Description.h"

#include <cctype>

namespace iplug
{

std::string LV2SymbolFromName(const char* name)
{
  std::string out;
  if (!name) return out;
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto isLower = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  for (const char* c = name; *c; ++c)
  {
    const char prev = c == name ? '\0' : c[-1];
    if (isUpper(*c) && !out.empty() && out.back() != '_')
    {
      // A word starts at an upper-case letter after a lower-case one
      // ("lowTrim"), or at the last capital of a run before lower case
      // ("IOTrim": the T).
      if (isLower(prev) || (isUpper(prev) && isLower(c[1]))) out += '_';
    }
    if (isUpper(*c) || isLower(*c))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(out.begin(), '_');
  return out;
}

} // namespace iplug
