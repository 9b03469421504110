// Helpers shared by the file and pack sources of ClassQFile; not part of the engine's interface.
#ifndef QARN_ENGINE_QFILE_INTERNAL_H
#define QARN_ENGINE_QFILE_INTERNAL_H

#include <cstddef>

#include "qarn_types.h"

namespace qfile_detail {

// Length of a 16-bit text, counting at most cap characters.
size_t Len16(const wchar16* text, size_t cap);
// 8-bit to 16-bit; false (out empty) when the text does not fit in outSize units.
bool Widen(wchar16* out, size_t outSize, const char* in);
// 16-bit to an 8-bit system name; false when it does not fit or holds a unit beyond 8 bits.
bool NarrowName(char* out, size_t outSize, const wchar16* in);
// 16-bit to 8-bit keeping the low bits, cut to fit.
void Narrow(char* out, size_t outSize, const wchar16* in);
bool IsSeparator(wchar16 c);
bool IsAbsolute(const wchar16* name);

} // namespace qfile_detail

#endif
