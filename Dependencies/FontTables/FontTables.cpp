/*
 * Finds a face's table directory in font bytes and reads its 16-byte records to check tables or
 * find one. The directory sits at offset 0 for a single font, or at an offset taken from a
 * collection's list. Every read is preceded by a Has range check, so short bytes make these
 * functions return false instead of reading past size.
 */
#include "FontTables.h"

#include <BigEndian.h>

#include <cstring>

namespace fonttables
{
namespace
{
constexpr size_t kDirectoryHeader = 12; // bytes before the first table record
constexpr size_t kTableRecord = 16;     // tag, checksum, offset, length

bool Has(size_t size, size_t offset, size_t length)
{
  // Comparing length with size - offset means offset + length is never formed, and the first test
  // keeps the subtraction from wrapping. E.g. size 20, offset 12, length 16: 16 > 8, so false.
  return offset <= size && length <= size - offset;
}

// The number of tables in the directory at face, when its records fit.
bool TableCount(const unsigned char* data, size_t size, size_t face, size_t& count)
{
  if (!Has(size, face, kDirectoryHeader)) return false;
  // The table count is the 16-bit field four bytes into the directory header.
  count = bigendian::Read16(data + face + 4);
  return Has(size, face + kDirectoryHeader, count * kTableRecord);
}
} // namespace

bool FaceDirectory(const unsigned char* data, size_t size, int faceIdx, size_t& face)
{
  face = 0;
  if (!data || faceIdx < 0 || !Has(size, 0, kDirectoryHeader)) return false;
  // Bytes that do not start with the collection tag are one font whose directory is at offset 0,
  // so only index 0 succeeds.
  if (std::memcmp(data, "ttcf", 4) != 0) return faceIdx == 0;
  // In a collection, a 32-bit face count sits at byte 8 and the 32-bit directory offsets follow
  // from byte 12, one per face.
  const size_t count = bigendian::Read32(data + 8);
  const size_t index = static_cast<size_t>(faceIdx);
  if (index >= count || !Has(size, 12, count * 4)) return false;
  face = bigendian::Read32(data + 12 + index * 4);
  return true;
}

bool DirectoryFits(const unsigned char* data, size_t size, size_t face)
{
  size_t count = 0;
  // A directory with no tables counts as not fitting.
  if (!data || !TableCount(data, size, face, count) || count == 0) return false;
  for (size_t i = 0; i < count; ++i)
  {
    const unsigned char* record = data + face + kDirectoryHeader + i * kTableRecord;
    if (!Has(size, bigendian::Read32(record + 8), bigendian::Read32(record + 12))) return false;
  }
  return true;
}

bool FindTable(const unsigned char* data, size_t size, size_t face, const char* tag, size_t& offset,
               size_t& length)
{
  size_t count = 0;
  if (!data || !TableCount(data, size, face, count)) return false;
  for (size_t i = 0; i < count; ++i)
  {
    const unsigned char* record = data + face + kDirectoryHeader + i * kTableRecord;
    if (std::memcmp(record, tag, 4) != 0) continue;
    offset = bigendian::Read32(record + 8);
    length = bigendian::Read32(record + 12);
    // The first record with the tag decides; a later record with the same tag is never looked at.
    return Has(size, offset, length);
  }
  return false;
}
} // namespace fonttables
