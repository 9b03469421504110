// Per-format pixel arithmetic of the blit and fill kernels. Every operation works on a whole
// native pixel value and is written so that row loops over it vectorise: the effect is chosen
// at compile time, and per-pixel decisions are selects, not branches.
#ifndef QARN_QBLIT_KERNELS_H
#define QARN_QBLIT_KERNELS_H

#include <cstdint>
#include <cstring>

#include "qarn_types.h"

// Arguments of the blit kernels (rectangle and position physical, already clipped).
struct QBLTKERNELARGS {
    long x, y;          // destination position
    long srcTop;        // top row of the source rectangle
    long left, right;   // columns of the source rectangle
    long rows;          // height of the rectangle
    unsigned char* dst; // destination buffer
    const unsigned char* src;
    long dstPitch, srcPitch; // in pixels
    int bpp, format;         // of the destination (equal to the source's)
    uint32_t flags;          // normalised blit flags
    uint32_t key;            // the source's native colour key
    uint32_t opacity;
    uint32_t colour; // native effect colour
};

typedef void (*QBLTKERNEL)(const QBLTKERNELARGS& a);

void QxBltGeneric(const QBLTKERNELARGS& a);
void QxBltCk(const QBLTKERNELARGS& a);
void QxBltTnt(const QBLTKERNELARGS& a);
void QxBltCkTnt(const QBLTKERNELARGS& a);
void QxBltCkCol(const QBLTKERNELARGS& a);
void QxBltOpac(const QBLTKERNELARGS& a);
void QxBltCkOpac(const QBLTKERNELARGS& a);
void QxBltOpacPlus(const QBLTKERNELARGS& a);
void QxBltCkOpacPlus(const QBLTKERNELARGS& a);
void QxBltAlpha(const QBLTKERNELARGS& a);
void QxBltCkAlpha(const QBLTKERNELARGS& a);
void QxBltSub(const QBLTKERNELARGS& a);
void QxBltCkSub(const QBLTKERNELARGS& a);

// Converts a rectangle between two pixel formats; pitches in pixels. An 8-bit source takes its
// colours from the display palette (0x00RRGGBB) through the cache (256 native values and the
// format they were made for).
void QxBltColorConvert(void* dst, const void* src, long dstPitch, long srcPitch, int dstFormat, int srcFormat,
                       long width, long height, const dword* palette, dword* cache, byte* cacheFormat);

// Fill kernels over a physical rectangle (colour native and, for opacity, premultiplied).
struct tagRECT;
void QxRctOpac(const tagRECT* r, unsigned char* buf, long pitch, int bpp, int format, uint32_t colour,
               uint32_t a);
void QxRctOpacPlus(const tagRECT* r, unsigned char* buf, long pitch, int bpp, int format, uint32_t colour,
                   uint32_t a);
void QxRctAlpha(const tagRECT* r, unsigned char* buf, long pitch, int bpp, int format, uint32_t colour);
void QxRctSub(const tagRECT* r, unsigned char* buf, long pitch, int bpp, int format, uint32_t colour);
void QxRctFill(const tagRECT* r, unsigned char* buf, long pitch, int bpp, int format, uint32_t colour);

// Shift-opacity step for an opacity (1 for 128; 2 for 64, 192; 3 for 32, 224; 4 for 16, 240),
// 0 for any other.
inline int QxOpacityShift(uint32_t a) {
    switch (a) {
    case 128:
        return 1;
    case 64:
    case 192:
        return 2;
    case 32:
    case 224:
        return 3;
    case 16:
    case 240:
        return 4;
    default:
        return 0;
    }
}

namespace qpx {

// Channel layout of a format: shifts and widths of red, green and blue in the native value.
template <int F> struct Layout;
template <> struct Layout<1> {
    typedef uint8_t T;
    static constexpr int RS = 0, GS = 0, BS = 0, RW = 8, GW = 0, BW = 0;
};
template <> struct Layout<2> {
    typedef uint16_t T;
    static constexpr int RS = 8, GS = 4, BS = 0, RW = 4, GW = 4, BW = 4;
};
template <> struct Layout<3> {
    typedef uint16_t T;
    static constexpr int RS = 10, GS = 5, BS = 0, RW = 5, GW = 5, BW = 5;
};
template <> struct Layout<4> {
    typedef uint16_t T;
    static constexpr int RS = 11, GS = 5, BS = 0, RW = 5, GW = 6, BW = 5;
};
template <> struct Layout<5> {
    typedef uint32_t T; // stored as three bytes
    static constexpr int RS = 16, GS = 8, BS = 0, RW = 8, GW = 8, BW = 8;
};
template <> struct Layout<6> {
    typedef uint32_t T;
    static constexpr int RS = 16, GS = 8, BS = 0, RW = 8, GW = 8, BW = 8;
};

template <int F> constexpr uint32_t HalfMask() {
    return F == 2 ? 0x777u : F == 3 ? 0x3DEFu : F == 4 ? 0x7BEFu : 0x7F7F7Fu;
}

template <int F> constexpr uint32_t ShiftMask(int n) {
    if (F == 2) return n == 1 ? 0x777u : n == 2 ? 0x333u : n == 3 ? 0x111u : 0u;
    if (F == 3) return n == 1 ? 0x3DEFu : n == 2 ? 0x1CE7u : n == 3 ? 0xC63u : 0x421u;
    if (F == 4) return n == 1 ? 0x7BEFu : n == 2 ? 0x39E7u : n == 3 ? 0x18E3u : 0x861u;
    return n == 1 ? 0x7F7F7Fu : n == 2 ? 0x3F3F3Fu : n == 3 ? 0x1F1F1Fu : 0xF0F0Fu;
}

template <int F, int S, int W> inline uint32_t Ch(uint32_t v) {
    return (v >> S) & ((1u << W) - 1);
}

template <int F> inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    typedef Layout<F> L;
    return r << L::RS | g << L::GS | b << L::BS;
}

// Applies a per-channel function f(d, s, maximum) to the three channels.
template <int F, typename Fn> inline uint32_t PerChannel(uint32_t d, uint32_t s, Fn f) {
    typedef Layout<F> L;
    uint32_t r = f(Ch<F, L::RS, L::RW>(d), Ch<F, L::RS, L::RW>(s), (1u << L::RW) - 1);
    uint32_t g = f(Ch<F, L::GS, L::GW>(d), Ch<F, L::GS, L::GW>(s), (1u << L::GW) - 1);
    uint32_t b = f(Ch<F, L::BS, L::BW>(d), Ch<F, L::BS, L::BW>(s), (1u << L::BW) - 1);
    return Pack<F>(r, g, b);
}

template <int F> inline uint32_t AddSat(uint32_t d, uint32_t s) {
    return PerChannel<F>(d, s, [](uint32_t x, uint32_t y, uint32_t m) {
        uint32_t t = x + y;
        return t > m ? m : t;
    });
}

template <int F> inline uint32_t SubSat(uint32_t d, uint32_t s) {
    return PerChannel<F>(d, s, [](uint32_t x, uint32_t y, uint32_t) { return x > y ? x - y : 0u; });
}

// Weighted opacity at the format's own precision.
template <int F> inline uint32_t Weighted(uint32_t d, uint32_t s, uint32_t a) {
    if (F == 2) {
        uint32_t w = a >> 4, v = (256 - a) >> 4;
        return PerChannel<F>(d, s, [w, v](uint32_t x, uint32_t y, uint32_t) { return (x * v + y * w) >> 4; });
    } else if (F == 3 || F == 4) {
        uint32_t w = a >> 3, v = (256 - a) >> 3;
        return PerChannel<F>(d, s, [w, v](uint32_t x, uint32_t y, uint32_t) { return (x * v + y * w) >> 5; });
    } else {
        uint32_t v = 256 - a;
        return PerChannel<F>(d, s, [a, v](uint32_t x, uint32_t y, uint32_t) { return (x * v + y * a) >> 8; });
    }
}

// The colour scaled by an opacity (before adding or subtracting it).
template <int F> inline uint32_t ScaleOpacity(uint32_t c, uint32_t a) {
    uint32_t w = F == 2 ? a >> 4 : (F == 3 || F == 4) ? a >> 3 : a;
    uint32_t k = F == 2 ? 4 : (F == 3 || F == 4) ? 5 : 8;
    return PerChannel<F>(c, c, [w, k](uint32_t x, uint32_t, uint32_t) { return (x * w) >> k; });
}

// The solid colour scaled by the source pixel's brightest channel.
template <int F> inline uint32_t Colourise(uint32_t p, uint32_t s) {
    typedef Layout<F> L;
    uint32_t r = Ch<F, L::RS, L::RW>(s), g = Ch<F, L::GS, L::GW>(s), b = Ch<F, L::BS, L::BW>(s);
    if (F == 4) g >>= 1;
    uint32_t m = r > g ? r : g;
    m = m > b ? m : b;
    uint32_t k = F == 2 ? 4 : (F == 3 || F == 4) ? 5 : 8;
    return PerChannel<F>(p, p, [m, k](uint32_t x, uint32_t, uint32_t) { return (x * m) >> k; });
}

} // namespace qpx

#endif
