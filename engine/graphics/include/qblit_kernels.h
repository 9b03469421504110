// Per-format pixel arithmetic of the blit and fill kernels. Every operation works on a whole
// native pixel value and is written so that row loops over it vectorise: the effect is chosen
// at compile time, and per-pixel decisions are selects, not branches.
#ifndef QARN_QBLIT_KERNELS_H
#define QARN_QBLIT_KERNELS_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "q2dsurface.h"
#include "qarn_types.h"

// Arguments of the blit kernels (rectangle and position physical, already clipped).
struct QBLTKERNELARGS {
    int32_t x, y;        // destination position
    int32_t srcTop;      // top row of the source rectangle
    int32_t left, right; // columns of the source rectangle
    int32_t rows;        // height of the rectangle
    unsigned char* dst;  // destination buffer
    const unsigned char* src;
    int32_t dstPitch, srcPitch; // in pixels
    int bpp, format;            // of the destination (equal to the source's)
    uint32_t flags;             // normalised blit flags
    uint32_t key;               // the source's native colour key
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
void QxBltColorConvert(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, int dstFormat,
                       int srcFormat, int32_t width, int32_t height, const dword* palette, dword* cache,
                       byte* cacheFormat);

// BltFast from a surface of 32-bit words (native colour of sourceFormat in bits 0-23, alpha or,
// premultiplied, inverted alpha in bits 24-31): the blit of an alpha surface onto a surface.
// The alpha surface passes its base, its words, its colour format, its representation and its
// lock counter. Result codes as for BltFast.
class Q2DSurface;
class Q2DSurfaceBase;
int QxBltFastRGBA(Q2DSurface* dst, int32_t x, int32_t y, const Q2DSurfaceBase* source, const uint32_t* words,
                  int sourceFormat, bool premultiplied, int32_t* sourceLock, const tagRECT* sourceRect,
                  int32_t flags, dword property);

// Fill kernels over a physical rectangle (colour native and, for opacity, premultiplied).
void QxRctOpac(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t colour,
               uint32_t a);
void QxRctOpacPlus(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t colour,
                   uint32_t a);
void QxRctAlpha(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t colour);
void QxRctSub(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t colour);
void QxRctFill(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t colour);

// Kernel tables: the general kernel per format and normalised flag word, and the shift-opacity
// kernels per format, shift, side of 128 and key.
typedef void (*QBLTCONVERT)(unsigned char* dst, const unsigned char* src, int32_t dstPitch, int32_t srcPitch,
                            int32_t w, int32_t h);
typedef void (*QBLTFROMINDEX)(unsigned char* dst, const unsigned char* src, int32_t dstPitch,
                              int32_t srcPitch, int32_t w, int32_t h, const dword* cache);
// The plain alpha blit of a rectangle of alpha words (see QxBltFastRGBA) onto a destination of
// the words' colour format: dst and src at the rectangle's first pixel, pitches in pixels.
typedef void (*QBLTALPHA)(unsigned char* dst, const uint32_t* src, int32_t dstPitch, int32_t srcPitch,
                          int32_t w, int32_t h);
// Copies rows of bytes between two buffers that do not overlap; steps in bytes.
typedef void (*QBLTROWS)(unsigned char* dst, const unsigned char* src, size_t dstStep, size_t srcStep,
                         size_t rowBytes, int32_t rows);

struct QxKernelTables {
    QBLTKERNEL generic[7][64];
    QBLTKERNEL shift[7][5][2][2];
    QBLTCONVERT convert[7][7];  // destination, source (not from 8-bit)
    QBLTFROMINDEX fromIndex[7]; // destination, from 8-bit through the palette cache
    QBLTALPHA alpha[7][2];      // format, premultiplied
    QBLTROWS copyRows;          // the plain copy of rows that do not follow each other
};

// The tables for this processor.
const QxKernelTables& QxKernels();

// The same loops built for the baseline instruction set and, on x86-64 only, for AVX2; the blits
// pick one when they first run.
namespace qpx {
void FillKernelTables(QxKernelTables& t);
}
#if defined(__x86_64__)
#define QARN_AVX2_KERNELS 1
namespace qpx_avx2 {
void FillKernelTables(QxKernelTables& t);
}
#endif

// The AVX2 builds' table filler when this processor runs them, else null: every other processor
// (the handheld's among them) uses the baseline loops.
using QxFillKernelTables = void (*)(QxKernelTables&);
QxFillKernelTables QxAvx2Kernels();
// Puts the kernels of one build in use (the blit benchmark measures both); null changes nothing.
void QxUseKernels(QxFillKernelTables fill);

// Shift-opacity step for an opacity (1 for 128; 2 for 64, 192; 3 for 32, 224; 4 for 16, 240),
// 0 for any other.
static inline int QxOpacityShift(uint32_t a) {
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

#ifndef QPX_NS
#define QPX_NS qpx
#endif
namespace QPX_NS {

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
    return F == QFMT_RGB444 ? 0x777u : F == QFMT_RGB555 ? 0x3DEFu : F == QFMT_RGB565 ? 0x7BEFu : 0x7F7F7Fu;
}

template <int F> constexpr uint32_t ShiftMask(int n) {
    if (F == QFMT_RGB444) return n == 1 ? 0x777u : n == 2 ? 0x333u : n == 3 ? 0x111u : 0u;
    if (F == QFMT_RGB555) return n == 1 ? 0x3DEFu : n == 2 ? 0x1CE7u : n == 3 ? 0xC63u : 0x421u;
    if (F == QFMT_RGB565) return n == 1 ? 0x7BEFu : n == 2 ? 0x39E7u : n == 3 ? 0x18E3u : 0x861u;
    return n == 1 ? 0x7F7F7Fu : n == 2 ? 0x3F3F3Fu : n == 3 ? 0x1F1F1Fu : 0xF0F0Fu;
}

// Lane type of a format's arithmetic: 16-bit pixels never need more than 16 bits per channel
// product (at most 63 x 32), which keeps vector lanes narrow.
template <int F> struct Work { typedef uint32_t type; };
template <> struct Work<1> { typedef uint16_t type; };
template <> struct Work<2> { typedef uint16_t type; };
template <> struct Work<3> { typedef uint16_t type; };
template <> struct Work<4> { typedef uint16_t type; };

template <int F, int S, int W> inline typename Work<F>::type Ch(typename Work<F>::type v) {
    typedef typename Work<F>::type U;
    return U(U(v >> S) & U((1u << W) - 1));
}

template <int F>
inline typename Work<F>::type Pack(typename Work<F>::type r, typename Work<F>::type g,
                                   typename Work<F>::type b) {
    typedef Layout<F> L;
    typedef typename Work<F>::type U;
    return U(U(r << L::RS) | U(g << L::GS) | U(b << L::BS));
}

// Applies a per-channel function f(d, s, maximum) to the three channels.
template <int F, typename Fn> inline uint32_t PerChannel(uint32_t dIn, uint32_t sIn, Fn f) {
    typedef Layout<F> L;
    typedef typename Work<F>::type U;
    const U d = U(dIn), s = U(sIn);
    U r = U(f(Ch<F, L::RS, L::RW>(d), Ch<F, L::RS, L::RW>(s), U((1u << L::RW) - 1)));
    U g = U(f(Ch<F, L::GS, L::GW>(d), Ch<F, L::GS, L::GW>(s), U((1u << L::GW) - 1)));
    U b = U(f(Ch<F, L::BS, L::BW>(d), Ch<F, L::BS, L::BW>(s), U((1u << L::BW) - 1)));
    return Pack<F>(r, g, b);
}

template <int F> inline uint32_t AddSat(uint32_t d, uint32_t s) {
    typedef typename Work<F>::type U;
    return PerChannel<F>(d, s, [](U x, U y, U m) {
        U t = U(x + y);
        return t > m ? m : t;
    });
}

template <int F> inline uint32_t SubSat(uint32_t d, uint32_t s) {
    typedef typename Work<F>::type U;
    return PerChannel<F>(d, s, [](U x, U y, U) { return x > y ? U(x - y) : U(0); });
}

// Weighted opacity at the format's own precision.
template <int F> inline uint32_t Weighted(uint32_t d, uint32_t s, uint32_t a) {
    typedef typename Work<F>::type U;
    constexpr int pre = F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 3 : 0;
    constexpr int post = F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 5 : 8;
    const U w = U(a >> pre), v = U((256 - a) >> pre);
    return PerChannel<F>(d, s, [w, v](U x, U y, U) { return U(U(U(x * v) + U(y * w)) >> post); });
}

// The colour scaled by an opacity (before adding or subtracting it).
template <int F> inline uint32_t ScaleOpacity(uint32_t c, uint32_t a) {
    typedef typename Work<F>::type U;
    constexpr int pre = F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 3 : 0;
    constexpr int post = F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 5 : 8;
    const U w = U(a >> pre);
    return PerChannel<F>(c, c, [w](U x, U, U) { return U(U(x * w) >> post); });
}

// Bits of the brightness that scales the colourise effect's colour.
constexpr int BrightnessBits(int F) {
    return F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 5 : 8;
}

// A source pixel's brightest channel, at BrightnessBits (the 6-bit green of RGB565 halved).
template <int F> inline typename Work<F>::type Brightest(uint32_t sIn) {
    typedef Layout<F> L;
    typedef typename Work<F>::type U;
    const U s = U(sIn);
    U r = Ch<F, L::RS, L::RW>(s), g = Ch<F, L::GS, L::GW>(s), b = Ch<F, L::BS, L::BW>(s);
    if (F == QFMT_RGB565) g = U(g >> 1);
    U m = r > g ? r : g;
    return m > b ? m : b;
}

// The solid colour scaled by a brightness.
template <int F> inline uint32_t ColourBy(uint32_t p, typename Work<F>::type m) {
    typedef typename Work<F>::type U;
    constexpr int k = BrightnessBits(F);
    return PerChannel<F>(p, p, [m](U x, U, U) { return U(U(x * m) >> k); });
}

// The solid colour scaled by the source pixel's brightest channel.
template <int F> inline uint32_t Colourise(uint32_t p, uint32_t sIn) {
    return ColourBy<F>(p, Brightest<F>(sIn));
}

// ---- Alpha words ----

// Precision of a format's alpha weights: 16, 32, 64 or 256 steps.
constexpr int AlphaBits(int F) {
    return F == QFMT_RGB444 ? 4 : F == QFMT_RGB555 ? 5 : F == QFMT_RGB565 ? 6 : 8;
}

// An 8-bit alpha as a weight at the format's precision.
template <int F> inline uint32_t AlphaWeight(uint32_t alpha) {
    return alpha >> (8 - AlphaBits(F));
}

// The destination and the colour mixed by weight w of 2^AlphaBits: (x (2^k - w) + y w) >> k for
// each channel, with one product, as x 2^k is a whole multiple of 2^k and the shift of the
// signed rest rounds down as the sum's would.
template <int F> inline uint32_t BlendWeight(uint32_t d, uint32_t s, uint32_t weight) {
    typedef typename Work<F>::type U;
    typedef typename std::make_signed<U>::type I;
    constexpr int k = AlphaBits(F);
    const I w = I(weight);
    return PerChannel<F>(d, s, [w](U x, U y, U) { return U(x + U(I(I(y - x) * w) >> k)); });
}

// A premultiplied colour over the destination scaled by weight i of 2^AlphaBits.
template <int F> inline uint32_t AddScaled(uint32_t d, uint32_t c, uint32_t weight) {
    typedef typename Work<F>::type U;
    const U i = U(weight);
    return PerChannel<F>(d, c, [i](U x, U y, U) { return U(y + U(U(x * i) >> AlphaBits(F))); });
}

} // namespace QPX_NS

#endif
