// Basic types of the Qarn engine shared by every module.
#ifndef QARN_ENGINE_TYPES_H
#define QARN_ENGINE_TYPES_H

#include <cstdint>

// Fields the engine gives as 32-bit are exactly 32-bit, also on a 64-bit PC.
typedef uint32_t dword;
typedef uint16_t word;
typedef uint8_t byte;
// 16-bit text characters of the engine (never wchar_t, which is 32-bit on a PC).
typedef char16_t wchar16;

#endif
