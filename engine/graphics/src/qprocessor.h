// What the processor offers the kernels beyond plain 32-bit arithmetic, known when the build
// compiles them. (Word access at any address is switched in qpixel_copy.h.)
#ifndef QARN_GRAPHICS_QPROCESSOR_H
#define QARN_GRAPHICS_QPROCESSOR_H

// Vector lanes the compiler can spread rows over: x86-64 has them in its baseline; the
// handheld's processor (ARMv4T) has none, so its kernels gain by doing two channels or two
// pixels in one word instead.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
constexpr bool kVectorLanes = true;
#else
constexpr bool kVectorLanes = false;
#endif

// Registers of 64 bits: without them (the handheld's processor) a 64-bit sum or comparison takes
// two instructions or more.
constexpr bool kWideWords = sizeof(void*) >= 8;

// A divide instruction. Without one (the handheld's processor) every quotient is a library call,
// a 64-bit one of a hundred and more instructions.
#if defined(__arm__) && !defined(__ARM_ARCH_EXT_IDIV__)
constexpr bool kDivideInstruction = false;
#else
constexpr bool kDivideInstruction = true;
#endif

#endif
