// Helpers shared by the file and pack sources of ClassQFile; not part of the engine's interface.
#ifndef QARN_ENGINE_QFILE_INTERNAL_H
#define QARN_ENGINE_QFILE_INTERNAL_H

#include <cstddef>
#include <cstdio>

#include "qarn_types.h"

namespace qfile_detail {

// 8-bit to 16-bit; false (out empty) when the text does not fit in outSize units.
bool Widen(wchar16* out, size_t outSize, const char* in);
// 16-bit to an 8-bit system name; false when it does not fit or holds a unit beyond 8 bits.
bool NarrowName(char* out, size_t outSize, const wchar16* in);
bool IsSeparator(wchar16 c);
bool IsAbsolute(const wchar16* name);
// A buffered stream on the plain file sys, opened with the open(2) flags and the matching fopen
// mode; null when it cannot be opened or is no plain file (a FIFO, a device, a folder).
FILE* OpenRegular(const char* sys, int flags, const char* mode);

} // namespace qfile_detail

#endif
