// Pixel-format conversion of a rectangle, by shifts and masks per pair of formats.
#include <cstring>

#include "q2dsurface.h"
#include "qblit_kernels.h"

namespace {

// Reads pixel i of a row as one native value. F 1 is an index byte, 2 to 4 a 16-bit word, 5 three
// bytes assembled low first as B | G << 8 | R << 16, and 6 a 32-bit word. Any other F yields 0.
template <int F> inline uint32_t Load(const unsigned char* p, long i) {
    if constexpr (F == 1) return p[i];
    if constexpr (F >= 2 && F <= 4) return reinterpret_cast<const uint16_t*>(p)[i];
    if constexpr (F == 5)
        return uint32_t(p[3 * i]) | uint32_t(p[3 * i + 1]) << 8 | uint32_t(p[3 * i + 2]) << 16;
    if constexpr (F == 6) return reinterpret_cast<const uint32_t*>(p)[i];
    return 0;
}

// The inverse of Load with the same widths. For F 5 it writes the low three bytes of v in memory
// order, and bits above the pixel's width are dropped.
template <int F> inline void Store(unsigned char* p, long i, uint32_t v) {
    if constexpr (F == 1) p[i] = uint8_t(v);
    if constexpr (F >= 2 && F <= 4) reinterpret_cast<uint16_t*>(p)[i] = uint16_t(v);
    if constexpr (F == 5) {
        p[3 * i] = uint8_t(v);
        p[3 * i + 1] = uint8_t(v >> 8);
        p[3 * i + 2] = uint8_t(v >> 16);
    }
    if constexpr (F == 6) reinterpret_cast<uint32_t*>(p)[i] = v;
}

// Destination value from a stored source value A (24-bit sources as B | G << 8 | R << 16).
// The 24-bit destinations give B | G << 8 | R << 16 as well.
template <int D, int S> inline uint32_t Conv(uint32_t A) {
    const uint32_t B = A & 0xFF, G = (A >> 8) & 0xFF, R = (A >> 16) & 0xFF;
    (void)B, (void)G, (void)R;
    // For a 4:4:4 destination each channel keeps its top four bits. For example, from 5:5:5 every
    // channel loses its lowest bit.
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
        // Example from 32 bits, 0x00FF8040: red 0xFF >> 3 = 31, green 0x80 >> 2 = 32, blue 0x40 >>
        // 3 = 8, so the result is 31 << 11 | 32 << 5 | 8 = 0xFC08.
        if constexpr (S == 6) return ((A >> 8) & 0xF800) | ((A >> 5) & 0x7E0) | ((A >> 3) & 0x1F);
    }
    if constexpr (D == 5) {
        // Widening to 24 bits puts each channel at the top of its byte and leaves the low bits
        // zero. For example, a 4:4:4 nibble of 0xF becomes 0xF0.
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
    // Reached when D equals S, so a same-format pair becomes a plain copy through Load and Store.
    return A;
}

template <int D, int S>
void ConvertRect(unsigned char* dst, const unsigned char* src, long dp, long sp, long w, long h) {
    // DB and SB are the bytes per pixel of each format. They turn the pitches, which are counted
    // in pixels, into byte offsets: a pitch of 320 in format 4 puts row j at j * 640 bytes.
    constexpr int DB = D == 1 ? 1 : D <= 4 ? 2 : D == 5 ? 3 : 4;
    constexpr int SB = S == 1 ? 1 : S <= 4 ? 2 : S == 5 ? 3 : 4;
    for (long j = 0; j < h; ++j) {
        unsigned char* d = dst + size_t(j) * size_t(dp) * DB;
        const unsigned char* s = src + size_t(j) * size_t(sp) * SB;
        for (long i = 0; i < w; ++i)
            Store<D>(d, i, Conv<D, S>(Load<S>(s, i)));
    }
}

// Each cache entry is already a native value of D, so every pixel costs one table read. The source
// pitch counts bytes because an index is one byte.
template <int D>
void FromIndex(unsigned char* dst, const unsigned char* src, long dp, long sp, long w, long h,
               const dword* cache) {
    constexpr int DB = D <= 4 ? 2 : D == 5 ? 3 : 4;
    for (long j = 0; j < h; ++j) {
        unsigned char* d = dst + size_t(j) * size_t(dp) * DB;
        const unsigned char* s = src + size_t(j) * size_t(sp);
        for (long i = 0; i < w; ++i)
            Store<D>(d, i, cache[s[i]]);
    }
}

typedef void (*ConvFn)(unsigned char*, const unsigned char*, long, long, long, long);

template <int D, int S> constexpr ConvFn Entry() {
    return &ConvertRect<D, S>;
}

} // namespace

void QxBltColorConvert(void* dstV, const void* srcV, long dp, long sp, int df, int sf, long w, long h,
                       const dword* palette, dword* cache, byte* cacheFormat) {
    unsigned char* dst = static_cast<unsigned char*>(dstV);
    const unsigned char* src = static_cast<const unsigned char*>(srcV);
    // Formats outside 1 to 6, or a size that is zero or negative, leave dst untouched.
    if (df < 1 || df > 6 || sf < 1 || sf > 6 || w <= 0 || h <= 0) return;
    if (df == 1 && sf != 1) return; // an 8-bit destination keeps its indices
    if (sf == 1) {
        if (df == 1) {
            // Rows are copied with memmove, so source and destination rows may overlap.
            for (long j = 0; j < h; ++j)
                std::memmove(dst + size_t(j) * dp, src + size_t(j) * sp, size_t(w));
            return;
        }
        if (!palette || !cache || !cacheFormat) return;
        // The cache is rebuilt only when *cacheFormat differs from df, so repeated conversions to
        // one format reuse it. A palette change has to set *cacheFormat to 0, which no format
        // uses, before the new colours are seen.
        if (*cacheFormat != df) {
            for (int i = 0; i < 256; ++i) {
                uint32_t c = palette[i] & 0xFFFFFF; // 0x00RRGGBB, the 32-bit pixel layout
                switch (df) {
                case 2:
                    cache[i] = Conv<2, 6>(c);
                    break;
                case 3:
                    cache[i] = Conv<3, 6>(c);
                    break;
                case 4:
                    cache[i] = Conv<4, 6>(c);
                    break;
                // Formats 5 and 6 take the 0x00RRGGBB word as it is, because both already use that
                // layout; Store<5> then writes its low three bytes.
                default:
                    cache[i] = c;
                    break;
                }
            }
            *cacheFormat = byte(df);
        }
        switch (df) {
        case 2:
            FromIndex<2>(dst, src, dp, sp, w, h, cache);
            break;
        case 3:
            FromIndex<3>(dst, src, dp, sp, w, h, cache);
            break;
        case 4:
            FromIndex<4>(dst, src, dp, sp, w, h, cache);
            break;
        case 5:
            FromIndex<5>(dst, src, dp, sp, w, h, cache);
            break;
        default:
            FromIndex<6>(dst, src, dp, sp, w, h, cache);
            break;
        }
        return;
    }
    // The table is indexed [df][sf]. Rows and columns 0 and 1 are null, but the checks above leave
    // only df and sf in 2 to 6, so the call below always finds a function.
    static const ConvFn table[7][7] = {
        {},
        {},
        {nullptr, nullptr, Entry<2, 2>(), Entry<2, 3>(), Entry<2, 4>(), Entry<2, 5>(), Entry<2, 6>()},
        {nullptr, nullptr, Entry<3, 2>(), Entry<3, 3>(), Entry<3, 4>(), Entry<3, 5>(), Entry<3, 6>()},
        {nullptr, nullptr, Entry<4, 2>(), Entry<4, 3>(), Entry<4, 4>(), Entry<4, 5>(), Entry<4, 6>()},
        {nullptr, nullptr, Entry<5, 2>(), Entry<5, 3>(), Entry<5, 4>(), Entry<5, 5>(), Entry<5, 6>()},
        {nullptr, nullptr, Entry<6, 2>(), Entry<6, 3>(), Entry<6, 4>(), Entry<6, 5>(), Entry<6, 6>()},
    };
    table[df][sf](dst, src, dp, sp, w, h);
}
