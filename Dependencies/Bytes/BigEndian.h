// Big-endian fields, as preset files, PNG chunks and font tables store them.
// The callers check that the bytes are there; these only assemble them.
#pragma once

#include <cstdint>
#include <vector>

namespace bigendian
{
inline uint16_t Read16(const unsigned char* p)
{
  return static_cast<uint16_t>((unsigned(p[0]) << 8) | unsigned(p[1]));
}

inline uint32_t Read32(const unsigned char* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void Append32(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
} // namespace bigendian
