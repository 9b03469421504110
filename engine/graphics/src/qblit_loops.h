// The row loops of the blit kernels, templated on pixel format and flag word. Included by one
// file per instruction set, each with its own namespace (QPX_NS).
#ifndef QARN_QBLIT_LOOPS_H
#define QARN_QBLIT_LOOPS_H

#include "qblit_kernels.h"
#include "qpixel_copy.h"
#include "qprocessor.h"

#ifdef QPX_AVX2
#include <immintrin.h>
#endif

namespace QPX_NS {
namespace {

template <int F> inline uint32_t LoadPx(const unsigned char* row, int32_t i) {
    if constexpr (F == QFMT_RGB888) {
        const unsigned char* p = row + 3 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        return reinterpret_cast<const typename Layout<F>::T*>(row)[i];
    }
}

template <int F> inline void StorePx(unsigned char* row, int32_t i, uint32_t v) {
    if constexpr (F == QFMT_RGB888) {
        unsigned char* p = row + 3 * i;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        reinterpret_cast<typename Layout<F>::T*>(row)[i] = typename Layout<F>::T(v);
    }
}

// The key spread over a vector's lanes where the build has vectors of its own.
#ifdef QPX_AVX2
typedef __m256i KeyLanes;
#else
struct KeyLanes {};
#endif

constexpr int BytesPer(int F) {
    return F == QFMT_INDEX8 ? 1 : F <= QFMT_RGB565 ? 2 : F == QFMT_RGB888 ? 3 : 4;
}

// The width and row count a kernel loops over: rows that follow each other in both buffers (the
// rectangle as wide as both pitches) are one long row, so the loop is set up once. The pixel
// order stays that of the rows top to bottom, left to right.
inline void LoopShape(const QBLTKERNELARGS& k, int32_t& w, int32_t& rows) {
    w = k.right - k.left;
    rows = k.rows;
    if (rows > 1 && w == k.dstPitch && w == k.srcPitch) {
        w *= rows;
        rows = 1;
    }
}

inline bool Apart(const void* d, const void* s, size_t bytes) {
    const unsigned char* db = static_cast<const unsigned char*>(d);
    const unsigned char* sb = static_cast<const unsigned char*>(s);
    return db + bytes <= sb || sb + bytes <= db;
}

#ifdef QPX_AVX2
// The key in every lane of a vector, and the keyed select on vectors of 8, 16 or 32-bit pixels.
template <typename T> inline __m256i KeyVector(T key) {
    if constexpr (sizeof(T) == 1)
        return _mm256_set1_epi8(char(key));
    else if constexpr (sizeof(T) == 2)
        return _mm256_set1_epi16(short(key));
    else
        return _mm256_set1_epi32(int(key));
}

template <typename T> inline __m256i KeyedSelect(__m256i sv, __m256i dv, __m256i k) {
    __m256i hit;
    if constexpr (sizeof(T) == 1)
        hit = _mm256_cmpeq_epi8(sv, k);
    else if constexpr (sizeof(T) == 2)
        hit = _mm256_cmpeq_epi16(sv, k);
    else
        hit = _mm256_cmpeq_epi32(sv, k);
    return _mm256_blendv_epi8(sv, dv, hit);
}

template <typename T> inline __m256i LoadVec(const T* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <typename T> inline void KeyedStep(T* d, const T* s, __m256i k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), KeyedSelect<T>(LoadVec(s), LoadVec(d), k));
}
#endif

// A keyed copy of a row whose source and destination do not overlap: every source pixel that is
// not the key replaces the destination's. The select reads both pixels whatever the key test
// says, so it needs no masked store. The AVX2 build ends a row with a step that overlaps the one
// before: it is worked out from pixels read before any write (a later read of the bytes just
// written would wait for the write), and gives the overlapped pixels what they already hold.
// kv: the key in every lane (AVX2 build only; made once for all rows).
template <typename T>
inline void KeyedCopyApart(T* __restrict d, const T* __restrict s, int32_t w, T key,
                           [[maybe_unused]] KeyLanes kv) {
    int32_t i = 0;
#ifdef QPX_AVX2
    constexpr int32_t N = int32_t(32 / sizeof(T));
    if (w >= N) {
        const __m256i last = KeyedSelect<T>(LoadVec(s + w - N), LoadVec(d + w - N), kv);
        for (; i + 4 * N <= w; i += 4 * N) {
            KeyedStep(d + i, s + i, kv);
            KeyedStep(d + i + N, s + i + N, kv);
            KeyedStep(d + i + 2 * N, s + i + 2 * N, kv);
            KeyedStep(d + i + 3 * N, s + i + 3 * N, kv);
        }
        for (; i + N <= w; i += N)
            KeyedStep(d + i, s + i, kv);
        if (i < w) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + w - N), last);
        return;
    }
#endif
    if constexpr (sizeof(T) == 1 && !kVectorLanes) {
        // Four pixels a word where both rows are aligned alike: a byte of the source XORed with
        // the key is zero exactly where it is the key (the carry-free test below), and the zero
        // bytes' top bits widen to whole-byte masks.
        if (((uintptr_t(d) ^ uintptr_t(s)) & 3) == 0) {
            const int32_t lead = int32_t((0u - uintptr_t(d)) & 3);
            for (; i < w && i < lead; ++i)
                if (s[i] != key) d[i] = s[i];
            const uint32_t keys = 0x01010101u * key, low7 = 0x7F7F7F7Fu;
            uint32_t* dw = static_cast<uint32_t*>(__builtin_assume_aligned(d + i, 4));
            const uint32_t* sw = static_cast<const uint32_t*>(__builtin_assume_aligned(s + i, 4));
            for (; i + 4 <= w; i += 4, ++dw, ++sw) {
                const uint32_t sv = *sw, x = sv ^ keys;
                const uint32_t hit = ~(((x & low7) + low7) | x) & 0x80808080u;
                const uint32_t keep = (hit >> 7) * 0xFFu;
                *dw = sv ^ ((sv ^ *dw) & keep);
            }
        }
        for (; i < w; ++i)
            if (s[i] != key) d[i] = s[i];
    } else if constexpr (!kVectorLanes) {
        // Without vector registers a key pixel costs its test alone: the store of the others is
        // conditional (about 4 instructions a pixel on the handheld's processor, against 6.7 for
        // the select, which reads and writes every destination pixel).
#pragma GCC unroll 4
        for (; i < w; ++i) {
            const T sv = s[i];
            if (sv != key) d[i] = sv;
        }
    } else {
        // Four pixels a step give the compiler's vector loop independent work.
#pragma GCC unroll 4
        for (; i < w; ++i) {
            const T sv = s[i], dv = d[i];
            d[i] = sv == key ? dv : sv;
        }
    }
}

// A keyed copy row of 8, 16 or 32-bit pixels. Overlapping rows (a surface blitted onto itself)
// go pixel by pixel, in the order they rely on.
template <typename T> inline void KeyedCopyRow(T* d, const T* s, int32_t w, T key, KeyLanes kv) {
    if (Apart(d, s, size_t(w) * sizeof(T))) return KeyedCopyApart(d, s, w, key, kv);
    for (int32_t i = 0; i < w; ++i) {
        const T v = s[i];
        if (v != key) d[i] = v;
    }
}

// Without vector lanes, 12- to 16-bit pixels are mixed two channels at a time, red and blue in
// one word and green in another: a channel's product (its width plus the weight's k bits) stays
// below the next channel in the word, so each channel comes out as it does alone. Two or four
// multiplications instead of three channel extractions, products and packings.
template <int F, int K> struct Pairs16 {
    typedef Layout<F> L;
    static_assert(L::BS == 0 && L::BW + K <= L::RS && L::RS + L::RW + K <= 32, "channel products overlap");
    static constexpr uint32_t rb = ((1u << L::RW) - 1) << L::RS | ((1u << L::BW) - 1);
    static constexpr uint32_t g = ((1u << L::GW) - 1) << L::GS;

    // (x v + y w) >> K for each channel, v + w at most 2^K.
    static uint32_t Mix(uint32_t d, uint32_t c, uint32_t v, uint32_t w) {
        return (((d & rb) * v + (c & rb) * w) >> K & rb) | (((d & g) * v + (c & g) * w) >> K & g);
    }
    // y + (x w >> K) for each channel, w below 2^K: sums carry into the next channel's bits as
    // the packing makes them.
    static uint32_t AddScaled(uint32_t d, uint32_t c, uint32_t w) {
        return ((((d & rb) * w) >> K & rb) + (c & rb)) | ((((d & g) * w) >> K & g) + (c & g));
    }
};

template <int F> constexpr bool kPairs16 = !kVectorLanes && F >= QFMT_RGB444 && F <= QFMT_RGB565;

// One pixel of the general kernel: colour effect, opacity scaling, then add, subtract, blend or
// write. An 8-bit destination takes the source index as it is.
template <int F, unsigned FL> inline uint32_t GenericPx(uint32_t d, uint32_t s, uint32_t colour, uint32_t a) {
    if constexpr (F == QFMT_INDEX8) {
        (void)d, (void)colour, (void)a;
        return s;
    } else {
        uint32_t c;
        if constexpr ((FL & 6) == 6)
            c = Colourise<F>(colour, s);
        else if constexpr (FL & 2)
            c = colour;
        else if constexpr (FL & 4)
            c = colour + ((s >> 1) & HalfMask<F>());
        else
            c = s;
        if constexpr ((FL & 8) && (FL & 0x30)) c = ScaleOpacity<F>(c, a);
        if constexpr (FL & 0x10)
            return AddSat<F>(d, c);
        else if constexpr (FL & 0x20)
            return SubSat<F>(d, c);
        else if constexpr (FL & 8)
            return Weighted<F>(d, c, a);
        else
            return c;
    }
}

// One 8-bit channel of the general kernel (the 24-bit loops work channel by channel).
template <unsigned FL>
inline uint16_t Channel8(uint16_t d, uint16_t s, uint16_t colour, uint16_t brightest, uint16_t a) {
    uint16_t c;
    if constexpr ((FL & 6) == 6)
        c = uint16_t(uint16_t(colour * brightest) >> 8);
    else if constexpr (FL & 2)
        c = colour;
    else if constexpr (FL & 4)
        c = uint16_t(colour + (s >> 1));
    else
        c = s;
    if constexpr ((FL & 8) && (FL & 0x30)) c = uint16_t(uint16_t(c * a) >> 8);
    if constexpr (FL & 0x10) {
        uint16_t t = uint16_t(d + c);
        return t > 255 ? uint16_t(255) : t;
    } else if constexpr (FL & 0x20) {
        return d > c ? uint16_t(d - c) : uint16_t(0);
    } else if constexpr (FL & 8) {
        return uint16_t(uint16_t(uint16_t(d * uint16_t(256 - a)) + uint16_t(c * a)) >> 8);
    } else {
        return c;
    }
}

// Keyed 24-bit rows merge the unkeyed result with the destination on whole words (four pixels are
// three words), keeping the destination's bytes where the source pixel is the key: no pixel is
// taken apart for the key test. Effects that work byte by byte (copy, add, subtract, opacity)
// make their bytes in the same pass, in registers; the others work out a block of pixels first.
// Rows whose source and destination overlap keep the pixel-by-pixel order they rely on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "24-bit key masks assume little-endian words");

constexpr int32_t kBlock24 = 256;

// Whether keyed rows with byte effects make their bytes in the merge's own pass. The baseline
// build with word access (x86 without AVX2) is quicker with a block pass over bytes, which the
// compiler vectorises, and the word merge after it.
#ifdef QPX_AVX2
constexpr bool kFuseBytes24 = true;
#else
constexpr bool kFuseBytes24 = !kWordAccess;
#endif

// The unkeyed bytes of a 24-bit row without a colour effect, where every byte is a channel of its
// own: by byte and (AVX2) by 32 bytes. off: the bytes' place in the row (unused here).
template <unsigned FL> struct ByteOp24 {
    static constexpr bool kWords = false;
    uint16_t a;
    uint8_t Byte(uint8_t d, uint8_t s, int32_t) const { return uint8_t(Channel8<FL>(d, s, 0, 0, a)); }
#ifdef QPX_AVX2
    // The opacity rule as the destination's byte plus a signed step: with b = a, or 256 - a from
    // the source's side when a is above 128, the step floor((s - d) b / 256) is one product of
    // each byte pair and fits a signed byte (for a = 128, half the weight and one shift less).
    __m256i weights;
    __m128i shift;
    bool fromSource;
    explicit ByteOp24(uint16_t opacity) : a(opacity) {
        int w = a, sh = 8;
        fromSource = a > 128;
        if (fromSource) w = 256 - a;
        if (w == 128) w = 64, sh = 7;
        // Pairs are (d, s): weights (-w, w), or (w, -w) from the source's side.
        const int wd = fromSource ? w : -w;
        weights = _mm256_set1_epi16(short((wd & 0xFF) | ((-wd & 0xFF) << 8)));
        shift = _mm_cvtsi32_si128(sh);
    }
    __m256i Vec(__m256i d, __m256i s, int32_t) const {
        const __m256i z = _mm256_setzero_si256();
        __m256i c = s;
        if constexpr ((FL & 8) && (FL & 0x30)) {
            const __m256i w = _mm256_set1_epi16(short(a));
            c = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, z), w), 8),
                                    _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, z), w), 8));
        }
        if constexpr (FL & 0x10) {
            return _mm256_adds_epu8(d, c);
        } else if constexpr (FL & 0x20) {
            return _mm256_subs_epu8(d, c);
        } else if constexpr (FL & 8) {
            const __m256i lo =
                _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(d, c), weights), shift);
            const __m256i hi =
                _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(d, c), weights), shift);
            return _mm256_add_epi8(fromSource ? c : d, _mm256_packs_epi16(lo, hi));
        } else {
            return c;
        }
    }
#else
    explicit ByteOp24(uint16_t opacity) : a(opacity) {}
#endif
};

// Unkeyed bytes worked out beforehand into o (at the same offsets as the row's).
struct TakeFrom24 {
    static constexpr bool kWords = true;
    const unsigned char* o;
    uint8_t Byte(uint8_t, uint8_t, int32_t off) const { return o[off]; }
    uint32_t Word(uint32_t, uint32_t, int32_t off) const {
        uint32_t v;
        std::memcpy(&v, o + off, 4);
        return v;
    }
#ifdef QPX_AVX2
    __m256i Vec(__m256i, __m256i, int32_t off) const {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + off));
    }
#endif
};

// The keyed copy: the source's own bytes.
struct CopyOp24 {
    static constexpr bool kWords = true;
    uint8_t Byte(uint8_t, uint8_t s, int32_t) const { return s; }
    uint32_t Word(uint32_t, uint32_t s, int32_t) const { return s; }
#ifdef QPX_AVX2
    __m256i Vec(__m256i, __m256i s, int32_t) const {
        return s;
    }
#endif
};

// The merge over groups of four pixels from byte off of the row on (d, s at that byte).
template <typename Op>
inline void KeyMergeGroups24(unsigned char* d, const unsigned char* s, int32_t groups, uint32_t key,
                             const Op& op, int32_t off) {
    for (int32_t g = 0; g < groups; ++g, off += 12) {
        uint32_t s0, s1, s2, d0, d1, d2;
        std::memcpy(&s0, s + 12 * g, 4);
        std::memcpy(&s1, s + 12 * g + 4, 4);
        std::memcpy(&s2, s + 12 * g + 8, 4);
        std::memcpy(&d0, d + 12 * g, 4);
        std::memcpy(&d1, d + 12 * g + 4, 4);
        std::memcpy(&d2, d + 12 * g + 8, 4);
        const uint32_t o0 = op.Word(d0, s0, off), o1 = op.Word(d1, s1, off + 4),
                       o2 = op.Word(d2, s2, off + 8);
        const uint32_t h0 = 0u - uint32_t((s0 & 0xFFFFFF) == key);
        const uint32_t h1 = 0u - uint32_t(((s0 >> 24) | ((s1 & 0xFFFF) << 8)) == key);
        const uint32_t h2 = 0u - uint32_t(((s1 >> 16) | ((s2 & 0xFF) << 16)) == key);
        const uint32_t h3 = 0u - uint32_t((s2 >> 8) == key);
        const uint32_t m0 = (h0 & 0x00FFFFFF) | (h1 & 0xFF000000);
        const uint32_t m1 = (h1 & 0x0000FFFF) | (h2 & 0xFFFF0000);
        const uint32_t m2 = (h2 & 0x000000FF) | (h3 & 0xFFFFFF00);
        d0 = (d0 & m0) | (o0 & ~m0);
        d1 = (d1 & m1) | (o1 & ~m1);
        d2 = (d2 & m2) | (o2 & ~m2);
        std::memcpy(d + 12 * g, &d0, 4);
        std::memcpy(d + 12 * g + 4, &d1, 4);
        std::memcpy(d + 12 * g + 8, &d2, 4);
    }
}

// The merge over n pixels of rows that do not overlap (key: the stored 24-bit value), the
// unkeyed bytes made by op.
template <typename Op>
inline void KeyMergeOp24(unsigned char* d, const unsigned char* s, int32_t n, uint32_t key, const Op& op) {
    int32_t i = 0;
#ifdef QPX_AVX2
    // Eight pixels a step: each 128-bit half spreads four pixels to 32-bit lanes, compares them
    // with the key and packs the lane masks back to bytes. A step reads and writes 32 bytes, of
    // which the last 8 keep the destination's own; the next step's destination is read before
    // this step's write, which overlaps it and would otherwise hold the read up.
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i toLanes = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                             -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i toBytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                             4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i joined = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i tail = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, -1, -1);
    const __m256i k = _mm256_set1_epi32(int(key));
    if (n >= 11) {
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        for (; i + 11 <= n; i += 8) {
            const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 3 * i));
            const __m256i ov = op.Vec(dv, sv, 3 * i);
            const __m256i px = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(sv, halves), toLanes);
            const __m256i hit = _mm256_cmpeq_epi32(px, k);
            const __m256i keep =
                _mm256_or_si256(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(hit, toBytes), joined), tail);
            const __m256i out = _mm256_blendv_epi8(ov, dv, keep);
            if (i + 19 <= n) dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 3 * i + 24));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 3 * i), out);
        }
    }
#endif
    if constexpr (kWordAccess && Op::kWords) {
        const int32_t groups = (n - i) / 4;
        KeyMergeGroups24(d + 3 * i, s + 3 * i, groups, key, op, 3 * i);
        i += 4 * groups;
    }
    // Pixel by pixel, as bytes: a key pixel costs its test alone.
    for (; i < n; ++i) {
        const int32_t b = 3 * i;
        const uint8_t s0 = s[b], s1 = s[b + 1], s2 = s[b + 2];
        if ((uint32_t(s0) | uint32_t(s1) << 8 | uint32_t(s2) << 16) == key) continue;
        d[b] = op.Byte(d[b], s0, b);
        d[b + 1] = op.Byte(d[b + 1], s1, b + 1);
        d[b + 2] = op.Byte(d[b + 2], s2, b + 2);
    }
}

// The merge over n pixels with the unkeyed result worked out in o (may be s itself).
inline void KeyMerge24(unsigned char* d, const unsigned char* s, const unsigned char* o, int32_t n,
                       uint32_t key) {
    KeyMergeOp24(d, s, n, key, TakeFrom24{o});
}

// A keyed row: px(o, d, s, n) writes the unkeyed result of n pixels to o (o may be d).
template <typename Px>
inline void KeyedRow24(unsigned char* d, const unsigned char* s, int32_t w, uint32_t key, Px px) {
    key &= 0xFFFFFF;
    // Without word access one pass that tests each pixel costs less than a block and its merge.
    if (!kWordAccess || !Apart(d, s, size_t(w) * 3)) return px(d, d, s, w, true);
    unsigned char o[3 * kBlock24 + 32];
    for (int32_t i = 0; i < w; i += kBlock24) {
        const int32_t n = w - i < kBlock24 ? w - i : kBlock24;
        px(o, d + 3 * i, s + 3 * i, n, false);
        KeyMerge24(d + 3 * i, s + 3 * i, o, n, key);
    }
}

// Without a colour effect or key every byte of a 24-bit row is a channel of its own: the loops
// run over bytes, with no pixel taken apart. o is apart from d and s.
template <unsigned FL>
inline void Bytes24(unsigned char* __restrict o, const unsigned char* __restrict d,
                    const unsigned char* __restrict s, int32_t bytes, uint16_t a) {
    for (int32_t b = 0; b < bytes; ++b)
        o[b] = uint8_t(Channel8<FL>(d[b], s[b], 0, 0, a));
}

template <unsigned FL>
inline void BytesInPlace24(unsigned char* __restrict d, const unsigned char* __restrict s, int32_t bytes,
                           uint16_t a) {
    for (int32_t b = 0; b < bytes; ++b)
        d[b] = uint8_t(Channel8<FL>(d[b], s[b], 0, 0, a));
}

#ifdef QPX_AVX2
// The colourise effect alone: each channel of the colour times the source pixel's brightest
// channel, >> 8. o is apart from s; d is not read. (The baseline build does as well with the
// general pixel loop.)
inline void Colourise24(unsigned char* __restrict o, const unsigned char* __restrict s, int32_t n,
                        uint32_t colour) {
    const uint16_t c1 = (colour >> 8) & 0xFF;
    int32_t i = 0;
    // Eight pixels a step, four to each 128-bit half as 32-bit lanes that hold the brightest
    // channel twice, as 16-bit halves: one product makes the outer channels, another the middle
    // one. Each half writes 16 bytes, of which the last four are written again by the next half
    // or the next step.
    const __m256i bg = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1,
                                        3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i gb = _mm256_setr_epi8(1, -1, 0, -1, 4, -1, 3, -1, 7, -1, 6, -1, 10, -1, 9, -1, 1, -1, 0, -1,
                                        4, -1, 3, -1, 7, -1, 6, -1, 10, -1, 9, -1);
    const __m256i rr = _mm256_setr_epi8(2, -1, 2, -1, 5, -1, 5, -1, 8, -1, 8, -1, 11, -1, 11, -1, 2, -1, 2,
                                        -1, 5, -1, 5, -1, 8, -1, 8, -1, 11, -1, 11, -1);
    const __m256i toBytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                             4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i outer = _mm256_set1_epi32(int(colour & 0xFF00FF)), middle = _mm256_set1_epi32(c1);
    const __m256i midByte = _mm256_set1_epi32(0xFF00);
    for (; i + 10 <= n; i += 8) {
        const __m256i sv = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i + 12)), 1);
        const __m256i m =
            _mm256_max_epu8(_mm256_max_epu8(_mm256_shuffle_epi8(sv, bg), _mm256_shuffle_epi8(sv, gb)),
                            _mm256_shuffle_epi8(sv, rr));
        const __m256i px = _mm256_or_si256(_mm256_srli_epi16(_mm256_mullo_epi16(m, outer), 8),
                                           _mm256_and_si256(_mm256_mullo_epi16(m, middle), midByte));
        const __m256i out = _mm256_shuffle_epi8(px, toBytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * i), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * i + 12), _mm256_extracti128_si256(out, 1));
    }
    const uint16_t c0 = colour & 0xFF, c2 = (colour >> 16) & 0xFF;
    for (; i < n; ++i) {
        const unsigned char* p = s + 3 * i;
        uint16_t m = p[0] > p[1] ? p[0] : p[1];
        m = m > p[2] ? m : p[2];
        o[3 * i] = uint8_t(uint16_t(c0 * m) >> 8);
        o[3 * i + 1] = uint8_t(uint16_t(c1 * m) >> 8);
        o[3 * i + 2] = uint8_t(uint16_t(c2 * m) >> 8);
    }
}
#endif

// n pixels of the general kernel into o (o may be d); with key, the key test per pixel.
template <unsigned FL>
void Px24(unsigned char* o, const unsigned char* d, const unsigned char* s, int32_t n, uint32_t key,
          uint32_t colour, uint16_t a) {
    if constexpr ((FL & 7) == 0) {
        if (o != d) return Bytes24<FL>(o, d, s, 3 * n, a);
        if (Apart(d, s, size_t(n) * 3)) return BytesInPlace24<FL>(o, s, 3 * n, a);
    }
#ifdef QPX_AVX2
    if constexpr (FL == 6) {
        if (o != d || Apart(d, s, size_t(n) * 3)) return Colourise24(o, s, n, colour);
    }
#endif
    const uint16_t c0 = colour & 0xFF, c1 = (colour >> 8) & 0xFF, c2 = (colour >> 16) & 0xFF;
    const uint8_t k0 = key & 0xFF, k1 = (key >> 8) & 0xFF, k2 = (key >> 16) & 0xFF;
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char* sp = s + 3 * i;
        const unsigned char* dp = d + 3 * i;
        unsigned char* op = o + 3 * i;
        const uint16_t s0 = sp[0], s1 = sp[1], s2 = sp[2], d0 = dp[0], d1 = dp[1], d2 = dp[2];
        uint16_t m = 0;
        if constexpr ((FL & 6) == 6) {
            m = s0 > s1 ? s0 : s1;
            m = m > s2 ? m : s2;
        }
        uint16_t o0 = Channel8<FL>(d0, s0, c0, m, a), o1 = Channel8<FL>(d1, s1, c1, m, a),
                 o2 = Channel8<FL>(d2, s2, c2, m, a);
        if constexpr (FL & 1) {
            const bool hit = (s0 == k0) & (s1 == k1) & (s2 == k2);
            o0 = hit ? d0 : o0;
            o1 = hit ? d1 : o1;
            o2 = hit ? d2 : o2;
        }
        op[0] = uint8_t(o0);
        op[1] = uint8_t(o1);
        op[2] = uint8_t(o2);
    }
}

template <unsigned FL>
void Row24(unsigned char* d, const unsigned char* s, int32_t w, uint32_t key, uint32_t colour, uint16_t a) {
    if constexpr (FL == 1) {
        if (Apart(d, s, size_t(w) * 3))
            KeyMergeOp24(d, s, w, key & 0xFFFFFF, CopyOp24());
        else
            Px24<FL>(d, d, s, w, key, colour, a);
    } else if constexpr ((FL & 1) && (FL & 6) == 0 && kFuseBytes24) {
        if (Apart(d, s, size_t(w) * 3))
            KeyMergeOp24(d, s, w, key & 0xFFFFFF, ByteOp24<FL & ~1u>(a));
        else
            Px24<FL>(d, d, s, w, key, colour, a);
    } else if constexpr (FL & 1) {
        KeyedRow24(d, s, w, key,
                   [key, colour, a](unsigned char* o, const unsigned char* dr, const unsigned char* sr,
                                    int32_t n, bool keyed) {
                       if (keyed)
                           Px24<FL>(o, dr, sr, n, key, colour, a);
                       else
                           Px24<FL & ~1u>(o, dr, sr, n, key, colour, a);
                   });
    } else {
        Px24<FL>(d, d, s, w, key, colour, a);
    }
}

// The colourise effect alone (keyed or not) on 16-bit pixels without vector registers: the
// result depends on the source pixel's brightest channel alone, one of 16 or 32 values, so the
// values are worked out once a blit instead of three products a pixel.
template <int F, unsigned FL> void KColouriseTable(const QBLTKERNELARGS& k) {
    typedef typename Layout<F>::T T;
    typedef typename Work<F>::type U;
    int32_t w, rows;
    LoopShape(k, w, rows);
    T byBrightness[1 << BrightnessBits(F)];
    for (U m = 0; m < U(1 << BrightnessBits(F)); ++m)
        byBrightness[m] = T(ColourBy<F>(k.colour, m));
    const T tkey = T(k.key);
    for (int32_t j = 0; j < rows; ++j) {
        T* dp = reinterpret_cast<T*>(k.dst) + size_t(k.y + j) * size_t(k.dstPitch) + size_t(k.x);
        const T* sp =
            reinterpret_cast<const T*>(k.src) + size_t(k.srcTop + j) * size_t(k.srcPitch) + size_t(k.left);
        for (int32_t i = 0; i < w; ++i) {
            const T sv = sp[i];
            if ((FL & 1) && sv == tkey) continue;
            dp[i] = byBrightness[Brightest<F>(sv)];
        }
    }
}

template <int F, unsigned FL> void KGeneric(const QBLTKERNELARGS& k) {
    if constexpr (!kVectorLanes && (FL & 0x3E) == 6 && F >= QFMT_RGB444 && F <= QFMT_RGB565)
        return KColouriseTable<F, FL>(k);
    constexpr int B = BytesPer(F);
    int32_t w, rows;
    LoopShape(k, w, rows);
    const uint32_t key = k.key, colour = k.colour, a = k.opacity;
    [[maybe_unused]] KeyLanes kv{};
#ifdef QPX_AVX2
    if constexpr (F != QFMT_RGB888) kv = KeyVector(typename Layout<F>::T(key));
#endif
    for (int32_t j = 0; j < rows; ++j) {
        unsigned char* d = k.dst + (size_t(k.y + j) * size_t(k.dstPitch) + size_t(k.x)) * B;
        const unsigned char* s = k.src + (size_t(k.srcTop + j) * size_t(k.srcPitch) + size_t(k.left)) * B;
        if constexpr (F == QFMT_RGB888) {
            Row24<FL>(d, s, w, key, colour, uint16_t(a));
        } else if constexpr (F == QFMT_INDEX8 ? (FL & 1) != 0 : FL == 1) {
            // 8-bit surfaces take the source indices whatever the effect.
            typedef typename Layout<F>::T T;
            KeyedCopyRow(reinterpret_cast<T*>(d), reinterpret_cast<const T*>(s), w, T(key), kv);
        } else {
            // Lanes of the pixel's own width: the key test and the select stay narrow.
            typedef typename Layout<F>::T T;
            T* dp = reinterpret_cast<T*>(d);
            const T* sp = reinterpret_cast<const T*>(s);
            const T tkey = T(key);
            if constexpr ((FL & 1) && (FL & 0x38) && !kVectorLanes) {
                // Without vector registers a key pixel costs its test alone: the effect and the
                // store are only for the others. (Marked the likely way, the key pixels' path
                // stays short: the compiler otherwise starts the effect's work before the test.)
                for (int32_t i = 0; i < w; ++i) {
                    const T sv = sp[i];
                    if (__builtin_expect(sv == tkey, 1)) continue;
                    dp[i] = T(GenericPx<F, FL>(dp[i], sv, colour, a));
                }
                continue;
            }
            if constexpr (FL == 8 && kPairs16<F>) {
                // The opacity's weights as Weighted takes them, for the opacities they do not
                // wrap at.
                constexpr int pre = F == QFMT_RGB444 ? 4 : 3, post = F == QFMT_RGB444 ? 4 : 5;
                if (a <= 256) {
                    const uint32_t wd = (256 - a) >> pre, ws = a >> pre;
                    for (int32_t i = 0; i < w; ++i)
                        dp[i] = T(Pairs16<F, post>::Mix(dp[i], sp[i], wd, ws));
                    continue;
                }
            }
            for (int32_t i = 0; i < w; ++i) {
                T sv = sp[i], dv = dp[i];
                T out = T(GenericPx<F, FL>(dv, sv, colour, a));
                if constexpr (FL & 1) out = sv == tkey ? dv : out;
                dp[i] = out;
            }
        }
    }
}

template <int N, bool HI> inline uint8_t ShiftByte(uint8_t db, uint8_t sb) {
    return HI ? uint8_t(sb + (db >> N) - (sb >> N)) : uint8_t(db + (sb >> N) - (db >> N));
}

// The shift opacity on the bytes of 24-bit rows (no byte borrows from or carries into another, so
// bytes of a whole register take it at once).
template <int N, bool HI> struct ShiftOp24 {
    static constexpr bool kWords = false;
    uint8_t Byte(uint8_t d, uint8_t s, int32_t) const { return ShiftByte<N, HI>(d, s); }
#ifdef QPX_AVX2
    __m256i Vec(__m256i d, __m256i s, int32_t) const {
        const __m256i m = _mm256_set1_epi8(char(0xFF >> N));
        const __m256i dn = _mm256_and_si256(_mm256_srli_epi16(d, N), m),
                      sn = _mm256_and_si256(_mm256_srli_epi16(s, N), m);
        return HI ? _mm256_add_epi8(_mm256_sub_epi8(s, sn), dn) : _mm256_add_epi8(_mm256_sub_epi8(d, dn), sn);
    }
#endif
};

// Opacities that are sums of powers of two: whole-pixel shift and mask arithmetic.
template <int F, int N, bool HI, bool KEY> void KShift(const QBLTKERNELARGS& k) {
    constexpr int B = BytesPer(F);
    constexpr uint32_t m = ShiftMask<F>(N);
    int32_t w, rows;
    LoopShape(k, w, rows);
    const uint32_t key = k.key;
    for (int32_t j = 0; j < rows; ++j) {
        unsigned char* d = k.dst + (size_t(k.y + j) * size_t(k.dstPitch) + size_t(k.x)) * B;
        const unsigned char* s = k.src + (size_t(k.srcTop + j) * size_t(k.srcPitch) + size_t(k.left)) * B;
        if constexpr (F == QFMT_RGB888 && KEY && kFuseBytes24) {
            if (Apart(d, s, size_t(w) * 3)) {
                KeyMergeOp24(d, s, w, key & 0xFFFFFF, ShiftOp24<N, HI>());
                continue;
            }
        }
        if constexpr (F == QFMT_RGB888) {
            auto px = [key](unsigned char* o, const unsigned char* dr, const unsigned char* sr, int32_t n,
                            bool keyed) {
                const uint8_t k0 = key & 0xFF, k1 = (key >> 8) & 0xFF, k2 = (key >> 16) & 0xFF;
                for (int32_t i = 0; i < n; ++i) {
                    const unsigned char* sp = sr + 3 * i;
                    const unsigned char* dp = dr + 3 * i;
                    uint8_t ov[3], dv[3];
                    for (int b = 0; b < 3; ++b) {
                        dv[b] = dp[b];
                        ov[b] = ShiftByte<N, HI>(dp[b], sp[b]);
                    }
                    const bool hit = keyed & (sp[0] == k0) & (sp[1] == k1) & (sp[2] == k2);
                    for (int b = 0; b < 3; ++b)
                        o[3 * i + b] = hit ? dv[b] : ov[b];
                }
            };
            if constexpr (KEY)
                KeyedRow24(d, s, w, key, px);
            else
                px(d, d, s, w, false);
            continue;
        }
        typedef typename Layout<F>::T T;
        for (int32_t i = 0; i < w; ++i) {
            T sv = T(LoadPx<F>(s, i)), dv = T(LoadPx<F>(d, i));
            T out;
            if constexpr (F == QFMT_INDEX8)
                out = sv;
            else if constexpr (HI)
                out = T(sv + ((dv >> N) & T(m)) - ((sv >> N) & T(m)));
            else
                out = T(dv + ((sv >> N) & T(m)) - ((dv >> N) & T(m)));
            if constexpr (KEY) out = sv == T(key) ? dv : out;
            StorePx<F>(d, i, out);
        }
    }
}

// ---- Format conversion ----

template <int F> inline uint32_t Load(const unsigned char* p, int32_t i) {
    if constexpr (F == QFMT_INDEX8) return p[i];
    if constexpr (F >= QFMT_RGB444 && F <= QFMT_RGB565) return reinterpret_cast<const uint16_t*>(p)[i];
    if constexpr (F == QFMT_RGB888)
        return uint32_t(p[3 * i]) | uint32_t(p[3 * i + 1]) << 8 | uint32_t(p[3 * i + 2]) << 16;
    if constexpr (F == QFMT_XRGB8888) return reinterpret_cast<const uint32_t*>(p)[i];
    return 0;
}

template <int F> inline void Store(unsigned char* p, int32_t i, uint32_t v) {
    if constexpr (F == QFMT_INDEX8) p[i] = uint8_t(v);
    if constexpr (F >= QFMT_RGB444 && F <= QFMT_RGB565) reinterpret_cast<uint16_t*>(p)[i] = uint16_t(v);
    if constexpr (F == QFMT_RGB888) {
        p[3 * i] = uint8_t(v);
        p[3 * i + 1] = uint8_t(v >> 8);
        p[3 * i + 2] = uint8_t(v >> 16);
    }
    if constexpr (F == QFMT_XRGB8888) reinterpret_cast<uint32_t*>(p)[i] = v;
}

// Destination value from a stored source value A (24-bit sources as B | G << 8 | R << 16).
// The 24-bit destinations give B | G << 8 | R << 16 as well.
template <int D, int S> inline uint32_t Conv(uint32_t A) {
    const uint32_t B = A & 0xFF, G = (A >> 8) & 0xFF, R = (A >> 16) & 0xFF;
    (void)B, (void)G, (void)R;
    if constexpr (D == 2) {
        if constexpr (S == 3) return ((A >> 3) & 0xF00) | ((A >> 2) & 0xF0) | ((A & 0x1F) >> 1);
        if constexpr (S == 4) return ((A >> 4) & 0xF00) | ((A >> 3) & 0xF0) | ((A & 0x1F) >> 1);
        if constexpr (S == 5) return (G & 0xF0) | (B >> 4) | ((R << 4) & 0xF00);
        if constexpr (S == 6) return ((A >> 12) & 0xF00) | ((A >> 8) & 0xF0) | ((A >> 4) & 0xF);
    }
    if constexpr (D == 3) {
        if constexpr (S == 2) return ((A << 1) & 0x1F) | ((A << 2) & 0x3E0) | ((A << 3) & 0x7C00);
        if constexpr (S == 4) return ((A >> 1) & 0x7FE0) | (A & 0x1F);
        if constexpr (S == 5) return ((G << 2) & 0x3E0) | (B >> 3) | ((R << 7) & 0x7C00);
        if constexpr (S == 6) return ((A >> 9) & 0x7C00) | ((A >> 6) & 0x3E0) | ((A >> 3) & 0x1F);
    }
    if constexpr (D == 4) {
        if constexpr (S == 2) return ((A << 1) & 0x1F) | ((A << 3) & 0x7E0) | ((A << 4) & 0xF800);
        if constexpr (S == 3) return ((A >> 4) << 5) | (A & 0x1F);
        if constexpr (S == 5) return ((G << 3) & 0x7E0) | (B >> 3) | ((R << 8) & 0xF800);
        if constexpr (S == 6) return ((A >> 8) & 0xF800) | ((A >> 5) & 0x7E0) | ((A >> 3) & 0x1F);
    }
    if constexpr (D == 5) {
        if constexpr (S == 2) return ((A & 0xF) << 4) | (A & 0xF0) << 8 | ((A >> 4) & 0xF0) << 16;
        if constexpr (S == 3)
            return ((A << 3) & 0xFF) | (((A >> 5) << 3) & 0xFF) << 8 | ((A >> 7) & 0xF8) << 16;
        if constexpr (S == 4)
            return ((A << 3) & 0xFF) | (((A >> 5) << 2) & 0xFF) << 8 | ((A >> 8) & 0xF8) << 16;
        if constexpr (S == 6) return A & 0xFFFFFF;
    }
    if constexpr (D == 6) {
        if constexpr (S == 2) return ((A << 4) & 0xFF) | ((A << 8) & 0xFF00) | ((A << 12) & 0xFF0000);
        if constexpr (S == 3) return ((A << 3) & 0xFF) | ((A << 6) & 0xFF00) | ((A << 9) & 0xFF0000);
        if constexpr (S == 4) return ((A << 3) & 0xFF) | ((A << 5) & 0xFF00) | ((A << 8) & 0xFF0000);
        if constexpr (S == 5) return A;
    }
    return A;
}

template <int D, int S>
void ConvertRect(unsigned char* dst, const unsigned char* src, int32_t dp, int32_t sp, int32_t w, int32_t h) {
    constexpr int DB = D == 1 ? 1 : D <= 4 ? 2 : D == 5 ? 3 : 4;
    constexpr int SB = S == 1 ? 1 : S <= 4 ? 2 : S == 5 ? 3 : 4;
    for (int32_t j = 0; j < h; ++j) {
        unsigned char* d = dst + size_t(j) * size_t(dp) * DB;
        const unsigned char* s = src + size_t(j) * size_t(sp) * SB;
        for (int32_t i = 0; i < w; ++i)
            Store<D>(d, i, Conv<D, S>(Load<S>(s, i)));
    }
}

template <int D>
void FromIndex(unsigned char* dst, const unsigned char* src, int32_t dp, int32_t sp, int32_t w, int32_t h,
               const dword* cache) {
    constexpr int DB = D <= 4 ? 2 : D == 5 ? 3 : 4;
    for (int32_t j = 0; j < h; ++j) {
        unsigned char* d = dst + size_t(j) * size_t(dp) * DB;
        const unsigned char* s = src + size_t(j) * size_t(sp);
        for (int32_t i = 0; i < w; ++i)
            Store<D>(d, i, cache[s[i]]);
    }
}

// ---- Alpha words ----

// One pixel of the plain alpha blit: the word holds a native colour and the alpha (premultiplied:
// the inverted alpha). No alpha and the whole alpha are selects, not branches, so that the rows
// vectorise; they keep the pixel they pick whole, bits outside the channels included.
template <int F, bool PRE> inline uint32_t AlphaPx(uint32_t d, uint32_t word) {
    const uint32_t c = word & 0xFFFFFF;
    if constexpr (F == QFMT_INDEX8) {
        const uint32_t a = word >> 24;
        return (PRE ? a != 255 : a != 0) ? (c & 0xFF) : d;
    } else {
        // In lanes of the format's working width: 16-bit pixels never need wider ones.
        typedef typename Work<F>::type U;
        const U a = U(word >> 24), w = U(a >> (8 - AlphaBits(F)));
        const U mixed = U(PRE ? AddScaled<F>(d, c, w) : BlendWeight<F>(d, c, w));
        const U atNone = U(PRE ? c : d), atWhole = U(PRE ? d : c);
        return a == 0 ? atNone : a == 255 ? atWhole : mixed;
    }
}

#ifdef QPX_AVX2
// One channel of sixteen 16-bit pixels mixed as AlphaPx does it (S, W: the channel's shift and
// width), back in its place.
template <int F, bool PRE, int S, int W> inline __m256i AlphaChannel16(__m256i d, __m256i c, __m256i wt) {
    constexpr int k = AlphaBits(F);
    const __m256i m = _mm256_set1_epi16(short((1 << W) - 1));
    const __m256i x = _mm256_and_si256(_mm256_srli_epi16(d, S), m),
                  y = _mm256_and_si256(_mm256_srli_epi16(c, S), m);
    __m256i v;
    if constexpr (PRE)
        v = _mm256_add_epi16(y, _mm256_srli_epi16(_mm256_mullo_epi16(x, wt), k));
    else
        v = _mm256_add_epi16(x, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(y, x), wt), k));
    return _mm256_slli_epi16(v, S);
}

// Sixteen 16-bit pixels a step. A step whose pixels all keep the destination is skipped and one
// whose pixels all take the colour is a copy: sprites are mostly one or the other, blended only
// along their edges. Returns the pixels done.
template <int F, bool PRE> inline int32_t AlphaRow16(uint16_t* d, const uint32_t* s, int32_t w) {
    typedef Layout<F> L;
    const __m256i low = _mm256_set1_epi32(0xFFFF), zero = _mm256_setzero_si256(),
                  full = _mm256_set1_epi16(255);
    int32_t i = 0;
    for (; i + 16 <= w; i += 16) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        // Packing works within 128-bit halves: the quarter swap puts the pixels back in order.
        const __m256i a = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(_mm256_srli_epi32(w0, 24), _mm256_srli_epi32(w1, 24)), 0xD8);
        const __m256i none = _mm256_cmpeq_epi16(a, zero), whole = _mm256_cmpeq_epi16(a, full);
        const bool allNone = _mm256_movemask_epi8(none) == -1, allWhole = _mm256_movemask_epi8(whole) == -1;
        if (PRE ? allWhole : allNone) continue;
        const __m256i c = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(_mm256_and_si256(w0, low), _mm256_and_si256(w1, low)), 0xD8);
        if (PRE ? allNone : allWhole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), c);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i wt = _mm256_srli_epi16(a, 8 - AlphaBits(F));
        const __m256i mixed =
            _mm256_or_si256(_mm256_or_si256(AlphaChannel16<F, PRE, L::RS, L::RW>(dv, c, wt),
                                            AlphaChannel16<F, PRE, L::GS, L::GW>(dv, c, wt)),
                            AlphaChannel16<F, PRE, L::BS, L::BW>(dv, c, wt));
        const __m256i atNone = PRE ? c : dv, atWhole = PRE ? dv : c;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, atWhole, whole), atNone, none));
    }
    return i;
}
#endif

// A row of 16-bit pixels without vector lanes: pixels that keep the destination are skipped and
// the others mixed a pair of channels at a time.
template <int F, bool PRE>
inline void AlphaRowPairs16(uint16_t* __restrict d, const uint32_t* __restrict s, int32_t w) {
    constexpr int k = AlphaBits(F);
    for (int32_t i = 0; i < w; ++i) {
        const uint32_t word = s[i], a = word >> 24;
        if (a == (PRE ? 255u : 0u)) continue;
        if (a == (PRE ? 0u : 255u)) {
            d[i] = uint16_t(word);
            continue;
        }
        const uint32_t wt = a >> (8 - k);
        d[i] = uint16_t(PRE ? Pairs16<F, k>::AddScaled(d[i], word, wt)
                            : Pairs16<F, k>::Mix(d[i], word, (1u << k) - wt, wt));
    }
}

template <int F, bool PRE>
void KAlpha(unsigned char* dst, const uint32_t* src, int32_t dstPitch, int32_t srcPitch, int32_t w,
            int32_t h) {
    for (int32_t j = 0; j < h; ++j) {
        const uint32_t* __restrict s = src + size_t(j) * size_t(srcPitch);
        unsigned char* __restrict d = dst + size_t(j) * size_t(dstPitch) * size_t(BytesPer(F));
        int32_t i = 0;
#ifdef QPX_AVX2
        if constexpr (F >= QFMT_RGB444 && F <= QFMT_RGB565)
            i = AlphaRow16<F, PRE>(reinterpret_cast<uint16_t*>(d), s, w);
#endif
        if constexpr (kPairs16<F>)
            AlphaRowPairs16<F, PRE>(reinterpret_cast<uint16_t*>(d), s, w);
        else
            for (; i < w; ++i)
                StorePx<F>(d, i, AlphaPx<F, PRE>(LoadPx<F>(d, i), s[i]));
    }
}

// ---- Plain copy ----

// Rows of a sub-rectangle: the AVX2 build copies them in its own loop, without a call and the
// size dispatch of memcpy for each row (a row of a 320-pixel surface is a few hundred bytes);
// its last step overlaps the one before. Rows under one vector go through memcpy.
void CopyRows(unsigned char* dst, const unsigned char* src, size_t dstStep, size_t srcStep, size_t rowBytes,
              int32_t rows) {
#ifdef QPX_AVX2
    if (rowBytes >= 32) {
        for (int32_t j = 0; j < rows; ++j) {
            unsigned char* __restrict d = dst + size_t(j) * dstStep;
            const unsigned char* __restrict s = src + size_t(j) * srcStep;
            size_t i = 0;
            for (; i + 128 <= rowBytes; i += 128) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
                const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
                const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
            }
            for (; i + 32 <= rowBytes; i += 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
            if (i < rowBytes)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + rowBytes - 32),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + rowBytes - 32)));
        }
        return;
    }
#endif
    for (int32_t j = 0; j < rows; ++j)
        std::memcpy(dst + size_t(j) * dstStep, src + size_t(j) * srcStep, rowBytes);
}

template <int F, size_t... I> void FillGeneric(QxKernelTables& t, std::index_sequence<I...>) {
    QBLTKERNEL row[] = {&KGeneric<F, unsigned(I)>...};
    for (size_t i = 0; i < sizeof...(I); ++i)
        t.generic[F][i] = row[i];
}

template <int F, int N> void FillShift(QxKernelTables& t) {
    t.shift[F][N][0][0] = &KShift<F, N, false, false>;
    t.shift[F][N][0][1] = &KShift<F, N, false, true>;
    t.shift[F][N][1][0] = &KShift<F, N, true, false>;
    t.shift[F][N][1][1] = &KShift<F, N, true, true>;
}

template <int D, int S> void FillConvertPair(QxKernelTables& t) {
    if constexpr (S == 1)
        t.fromIndex[D] = &FromIndex<D>;
    else
        t.convert[D][S] = &ConvertRect<D, S>;
}

template <int D> void FillConvert(QxKernelTables& t) {
    FillConvertPair<D, 1>(t);
    FillConvertPair<D, 2>(t);
    FillConvertPair<D, 3>(t);
    FillConvertPair<D, 4>(t);
    FillConvertPair<D, 5>(t);
    FillConvertPair<D, 6>(t);
}

template <int F> void FillFormat(QxKernelTables& t) {
    FillGeneric<F>(t, std::make_index_sequence<64>());
    FillShift<F, 1>(t);
    FillShift<F, 2>(t);
    FillShift<F, 3>(t);
    FillShift<F, 4>(t);
    t.alpha[F][0] = &KAlpha<F, false>;
    t.alpha[F][1] = &KAlpha<F, true>;
}

} // namespace

void FillKernelTables(QxKernelTables& t) {
    std::memset(&t, 0, sizeof t);
    FillFormat<QFMT_INDEX8>(t);
    FillFormat<QFMT_RGB444>(t);
    FillFormat<QFMT_RGB555>(t);
    FillFormat<QFMT_RGB565>(t);
    FillFormat<QFMT_RGB888>(t);
    FillFormat<QFMT_XRGB8888>(t);
    FillConvert<2>(t);
    FillConvert<3>(t);
    FillConvert<4>(t);
    FillConvert<5>(t);
    FillConvert<6>(t);
    t.copyRows = &CopyRows;
}

} // namespace QPX_NS

#endif
