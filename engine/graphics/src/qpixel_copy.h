// Moving single pixels between places of any alignment.
#ifndef QARN_GRAPHICS_QPIXEL_COPY_H
#define QARN_GRAPHICS_QPIXEL_COPY_H

#include <cstring>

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

#endif
