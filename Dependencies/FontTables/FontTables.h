// The table directory of a TrueType or OpenType face: where each table lies
// in the font's bytes. Font bytes come from resources and files and may be
// cut short or corrupt, so every offset is checked against the size.
#pragma once

#include <cstddef>

namespace fonttables
{
// Where the table directory of face faceIdx starts: 0 for a single font, the
// collection's entry for a "ttcf" file. False when there is no such face.
bool FaceDirectory(const unsigned char* data, size_t size, int faceIdx, size_t& face);

// The directory at face lists at least one table, and it and every table it
// lists lie inside the bytes.
bool DirectoryFits(const unsigned char* data, size_t size, size_t face);

// The table with the four-character tag in the directory at face; false when
// it is missing or does not lie inside the bytes.
bool FindTable(const unsigned char* data, size_t size, size_t face, const char* tag, size_t& offset,
               size_t& length);
} // namespace fonttables
