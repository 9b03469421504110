// Moving single pixels between places of any alignment.
#ifndef QARN_GRAPHICS_QPIXEL_COPY_H
#define QARN_GRAPHICS_QPIXEL_COPY_H

#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are stored little-endian");

// Whether words load and store at any byte address at the cost of one access. Where they do not
// (the handheld's processor), an unaligned word is four byte accesses or a library call, and
// 24-bit rows go byte by byte.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__ARM_FEATURE_UNALIGNED)
constexpr bool kWordAccess = true;
#else
constexpr bool kWordAccess = false;
#endif

// One pixel of Bytes bytes. With word access a fixed-size copy is one move; without it the
// compiler makes a library call of each, and single bytes cost a fraction of that.
template <int Bytes> inline void CopyPixel(unsigned char* out, const unsigned char* p) {
    if constexpr (kWordAccess) {
        std::memcpy(out, p, Bytes);
    } else {
        for (int i = 0; i < Bytes; ++i)
            out[i] = p[i];
    }
}

// Pixels of 2 or 4 bytes at multiples of their size, as the engine's own surfaces keep them:
// one load or store on any processor. Callers check the places once (PixelsAligned) and take
// CopyPixel's path where they are not.
template <int Bytes> inline bool PixelsAligned(const void* a, const void* b) {
    static_assert(Bytes == 2 || Bytes == 4, "whole 16- or 32-bit pixels");
    return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & (Bytes - 1)) == 0;
}

template <int Bytes> inline uint32_t LoadAlignedPixel(const unsigned char* p) {
    typedef std::conditional_t<Bytes == 2, uint16_t, uint32_t> T;
    T v;
    std::memcpy(&v, __builtin_assume_aligned(p, Bytes), Bytes);
    return v;
}

template <int Bytes> inline void StoreAlignedPixel(unsigned char* p, uint32_t v) {
    typedef std::conditional_t<Bytes == 2, uint16_t, uint32_t> T;
    const T t = T(v);
    std::memcpy(__builtin_assume_aligned(p, Bytes), &t, Bytes);
}

template <int Bytes> inline void CopyAlignedPixel(unsigned char* out, const unsigned char* p) {
    std::memcpy(__builtin_assume_aligned(out, Bytes), __builtin_assume_aligned(p, Bytes), Bytes);
}

// A pixel copy for places checked aligned (Aligned) or not.
template <int Bytes, bool Aligned> inline void CopyPixelAs(unsigned char* out, const unsigned char* p) {
    if constexpr (Aligned)
        CopyAlignedPixel<Bytes>(out, p);
    else
        CopyPixel<Bytes>(out, p);
}

#endif
