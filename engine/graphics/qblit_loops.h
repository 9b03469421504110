// The row loops of the blit kernels, templated on pixel format and flag word. Included by one
// file per instruction set, each with its own namespace (QPX_NS).
#ifndef QARN_QBLIT_LOOPS_H
#define QARN_QBLIT_LOOPS_H

#include "qblit_kernels.h"

namespace QPX_NS {
namespace {

// Format 5 pixels are three bytes, assembled with the lowest byte first. Every other format reads
// one element of Layout<F>::T at index i, so the row pointer must suit that type's alignment.
template <int F> inline uint32_t LoadPx(const unsigned char* row, long i) {
    if constexpr (F == 5) {
        const unsigned char* p = row + 3 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        return reinterpret_cast<const typename Layout<F>::T*>(row)[i];
    }
}

// This mirrors LoadPx. Format 5 drops the top byte of v, and the other formats truncate v to the
// width of Layout<F>::T.
template <int F> inline void StorePx(unsigned char* row, long i, uint32_t v) {
    if constexpr (F == 5) {
        unsigned char* p = row + 3 * i;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        reinterpret_cast<typename Layout<F>::T*>(row)[i] = typename Layout<F>::T(v);
    }
}

// Bytes per pixel by format code: 1 gives 1, 2 to 4 give 2, 5 gives 3, and anything else gives 4.
// The kernels multiply pitch-based offsets by this, so it must agree with Layout<F>::T. For
// example, F=3 gives 2.
constexpr int BytesPer(int F) {
    return F == 1 ? 1 : F <= 4 ? 2 : F == 5 ? 3 : 4;
}

// One pixel of the general kernel: colour effect, opacity scaling, then add, subtract, blend or
// write. An 8-bit destination takes the source index as it is.
template <int F, unsigned FL> inline uint32_t GenericPx(uint32_t d, uint32_t s, uint32_t colour, uint32_t a) {
    // An 8-bit destination ignores every flag bit, so the keyed test in KGeneric is the only flag
    // that still acts on it.
    if constexpr (F == 1) {
        (void)d, (void)colour, (void)a;
        return s;
    } else {
        uint32_t c;
        // Colour selection uses flag bits 2 and 4. Both together give Colourise, bit 2 alone gives
        // the constant colour, and bit 4 alone gives the colour plus half the source, masked by
        // HalfMask. With neither bit the source passes through.
        if constexpr ((FL & 6) == 6)
            c = Colourise<F>(colour, s);
        else if constexpr (FL & 2)
            c = colour;
        else if constexpr (FL & 4)
            c = colour + ((s >> 1) & HalfMask<F>());
        else
            c = s;
        // Opacity is pre-applied to the colour only when bit 8 is combined with add (0x10) or
        // subtract (0x20). Bit 8 alone goes to Weighted instead. Add takes precedence over
        // subtract, and subtract over blend.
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

// Each of k.rows rows starts at destination (k.x, k.y + j) and source (k.left, k.srcTop + j), and
// is right-left pixels wide. A width of zero or less runs no columns. Pitches count pixels, so
// every offset is scaled by B.
template <int F, unsigned FL> void KGeneric(const QBLTKERNELARGS& k) {
    constexpr int B = BytesPer(F);
    const long w = k.right - k.left;
    const uint32_t key = k.key, colour = k.colour, a = k.opacity;
    for (long j = 0; j < k.rows; ++j) {
        // Offsets are computed in size_t pixels and then multiplied by the byte width. For
        // example, with y=2, pitch=12, x=4 and B=2, the offset is (24+4)*2 = 56 bytes.
        unsigned char* d = k.dst + (size_t(k.y + j) * size_t(k.dstPitch) + size_t(k.x)) * B;
        const unsigned char* s = k.src + (size_t(k.srcTop + j) * size_t(k.srcPitch) + size_t(k.left)) * B;
        if constexpr (F == 5) {
            for (long i = 0; i < w; ++i) {
                uint32_t sv = LoadPx<F>(s, i), dv = LoadPx<F>(d, i);
                uint32_t out = GenericPx<F, FL>(dv, sv, colour, a);
                // The key is tested against the unmodified source value, and a matching pixel
                // keeps the destination.
                if constexpr (FL & 1) out = sv == key ? dv : out;
                StorePx<F>(d, i, out);
            }
        } else {
            // Lanes of the pixel's own width: the key test and the select stay narrow.
            typedef typename Layout<F>::T T;
            T* dp = reinterpret_cast<T*>(d);
            const T* sp = reinterpret_cast<const T*>(s);
            const T tkey = T(key);
            for (long i = 0; i < w; ++i) {
                T sv = sp[i], dv = dp[i];
                T out = T(GenericPx<F, FL>(dv, sv, colour, a));
                // The key is first narrowed to the pixel type T, so only its low bits take part in
                // the comparison.
                if constexpr (FL & 1) out = sv == tkey ? dv : out;
                dp[i] = out;
            }
        }
    }
}

// Opacities that are sums of powers of two: whole-pixel shift and mask arithmetic.
template <int F, int N, bool HI, bool KEY> void KShift(const QBLTKERNELARGS& k) {
    constexpr int B = BytesPer(F);
    // With HI set, out = s + (d>>N) − (s>>N), so the source keeps the larger share. Otherwise the
    // destination does. The mask m is applied after every shift. With N=1, both cases reduce to
    // about half of each.
    constexpr uint32_t m = ShiftMask<F>(N);
    const long w = k.right - k.left;
    const uint32_t key = k.key;
    for (long j = 0; j < k.rows; ++j) {
        unsigned char* d = k.dst + (size_t(k.y + j) * size_t(k.dstPitch) + size_t(k.x)) * B;
        const unsigned char* s = k.src + (size_t(k.srcTop + j) * size_t(k.srcPitch) + size_t(k.left)) * B;
        typedef typename Layout<F>::T T;
        for (long i = 0; i < w; ++i) {
            T sv = T(LoadPx<F>(s, i)), dv = T(LoadPx<F>(d, i));
            T out;
            // An 8-bit destination copies the index, whatever the shift and side.
            if constexpr (F == 1)
                out = sv;
            else if constexpr (HI)
                out = T(sv + ((dv >> N) & T(m)) - ((sv >> N) & T(m)));
            else
                out = T(dv + ((sv >> N) & T(m)) - ((dv >> N) & T(m)));
            // As in KGeneric, a source equal to the narrowed key leaves the destination unchanged.
            if constexpr (KEY) out = sv == T(key) ? dv : out;
            StorePx<F>(d, i, out);
        }
    }
}

// This builds one KGeneric per flag word 0 to sizeof...(I)−1, so generic[F][i] is the kernel for
// flag word i.
template <int F, size_t... I> void FillGeneric(QxKernelTables& t, std::index_sequence<I...>) {
    QBLTKERNEL row[] = {&KGeneric<F, unsigned(I)>...};
    for (size_t i = 0; i < sizeof...(I); ++i)
        t.generic[F][i] = row[i];
}

// The table is indexed as shift[F][N][HI][KEY], covering all four combinations for one shift
// amount.
template <int F, int N> void FillShift(QxKernelTables& t) {
    t.shift[F][N][0][0] = &KShift<F, N, false, false>;
    t.shift[F][N][0][1] = &KShift<F, N, false, true>;
    t.shift[F][N][1][0] = &KShift<F, N, true, false>;
    t.shift[F][N][1][1] = &KShift<F, N, true, true>;
}

template <int F> void FillFormat(QxKernelTables& t) {
    // Sixty-four entries cover every combination of flag bits 0x01 through 0x20. Only shift
    // amounts 1 to 4 are filled.
    FillGeneric<F>(t, std::make_index_sequence<64>());
    FillShift<F, 1>(t);
    FillShift<F, 2>(t);
    FillShift<F, 3>(t);
    FillShift<F, 4>(t);
}

} // namespace

void FillKernelTables(QxKernelTables& t) {
    // Zeroing first leaves every slot this function does not fill as a null pointer. That includes
    // format index 0 and shift amount 0.
    std::memset(&t, 0, sizeof t);
    FillFormat<1>(t);
    FillFormat<2>(t);
    FillFormat<3>(t);
    FillFormat<4>(t);
    FillFormat<5>(t);
    FillFormat<6>(t);
}

} // namespace QPX_NS

#endif
