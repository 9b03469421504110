// Basic types of the script runtime.
#ifndef SCRIPTSHOOTER_SS_TYPES_H
#define SCRIPTSHOOTER_SS_TYPES_H

#include <cstdint>

typedef uint8_t byte;
typedef uint32_t dword; // 32 bits on every target: unsigned long is 64-bit on a PC
typedef int32_t FIXED;  // 16.16 fixed point

#endif
