// Blits from surfaces that carry an 8-bit alpha beside each colour: 32-bit words holding a native
// colour of the source's colour format in bits 0-23 and the alpha (or, premultiplied, the
// inverted alpha) in bits 24-31.
#include <cstring>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"

using namespace qblit;
using namespace qpx;

namespace {

// Multiplies each channel by w and shifts down by AlphaBits(F), so a full-weight colour comes out
// at (2^bits - 1)/2^bits of its value rather than unchanged.
template <int F> inline uint32_t ScaleBy(uint32_t c, uint32_t w) {
    return PerChannel<F>(c, c, [w](auto x, auto, auto) { return uint32_t((x * w) >> AlphaBits(F)); });
}

// A premultiplied colour back to a straight one at the format's precision.
template <int F> inline uint32_t Unpremultiply(uint32_t c, uint32_t alpha) {
    return PerChannel<F>(c, c, [alpha](auto x, auto, auto m) {
        // Divides by alpha + 1 rather than alpha, so alpha 255 gives x·256/256 = x, and alpha 127
        // turns channel 60 into 15360/128 = 120, clamped at the channel maximum m.
        uint32_t v = (uint32_t(x) << 8) / (alpha + 1);
        return v > m ? uint32_t(m) : v;
    });
}

// Destination pitch counts pixels, since ForPixels multiplies the whole offset by BytesPer; source
// pitch and offsets count 32-bit words.
struct RgbaArgs {
    unsigned char* dst;
    int32_t dstPitch;
    const uint32_t* src;
    int32_t srcPitch;
    int32_t x, y, left, top, w, h;
    uint32_t flags, opacity, colour;
};

template <int F> using Px = typename Layout<F>::T;

// RGB888 has no 3-byte integer type, so its pixel is assembled from three bytes, low byte first;
// the other formats read one Layout<F>::T.
template <int F> inline uint32_t LoadD(const unsigned char* row, int32_t i) {
    if constexpr (F == QFMT_RGB888)
        return uint32_t(row[3 * i]) | uint32_t(row[3 * i + 1]) << 8 | uint32_t(row[3 * i + 2]) << 16;
    else
        return reinterpret_cast<const Px<F>*>(row)[i];
}

template <int F> inline void StoreD(unsigned char* row, int32_t i, uint32_t v) {
    if constexpr (F == QFMT_RGB888) {
        row[3 * i] = uint8_t(v);
        row[3 * i + 1] = uint8_t(v >> 8);
        row[3 * i + 2] = uint8_t(v >> 16);
    } else {
        reinterpret_cast<Px<F>*>(row)[i] = Px<F>(v);
    }
}

constexpr int BytesPer(int F) {
    // Relies on the format ordering: INDEX8 is one byte, every other format up to RGB565 two,
    // RGB888 three and the rest four.
    return F == QFMT_INDEX8 ? 1 : F <= QFMT_RGB565 ? 2 : F == QFMT_RGB888 ? 3 : 4;
}

// Recomputes both row pointers for each row and calls op with the current destination value and
// the source word, storing whatever op returns.
template <int F, typename Op> void ForPixels(const RgbaArgs& a, Op op) {
    for (int32_t j = 0; j < a.h; ++j) {
        unsigned char* d = a.dst + (size_t(a.y + j) * size_t(a.dstPitch) + size_t(a.x)) * BytesPer(F);
        const uint32_t* s = a.src + size_t(a.top + j) * size_t(a.srcPitch) + size_t(a.left);
        for (int32_t i = 0; i < a.w; ++i)
            StoreD<F>(d, i, op(LoadD<F>(d, i), s[i]));
    }
}

// Effects with a per-pixel weight: the alpha at the format's precision, times the opacity.
template <int F> void Effects(const RgbaArgs& a, bool premultiplied) {
    const uint32_t f = a.flags, colour = a.colour, opacity = a.opacity;
    const uint32_t maxWeight = (1u << AlphaBits(F)) - 1;
    ForPixels<F>(a, [=](uint32_t d, uint32_t word) {
        uint32_t alpha = word >> 24, s = word & 0xFFFFFF;
        if (premultiplied) {
            // The stored byte is inverted, so a stored 255 becomes alpha 0, which leaves the
            // destination untouched.
            alpha = 255 - alpha;
            if (alpha == 0) return d;
            // An index has no channels, so INDEX8 skips unpremultiplying.
            if constexpr (F != QFMT_INDEX8) s = Unpremultiply<F>(s, alpha);
        }
        uint32_t w = AlphaWeight<F>(alpha);
        // Opacity scales by opacity/256, so opacity 255 turns weight 255 into 254.
        if (f & 0x08) w = (w * opacity) >> 8;
        if (w == 0) return d;
        if constexpr (F == QFMT_INDEX8) {
            // Any nonzero weight copies the index outright, as indices cannot be mixed.
            return s & 0xFF;
        } else {
            uint32_t c = s;
            // Bits 2 and 4 together colourise the source; bit 2 alone replaces it with the colour;
            // bit 4 alone adds half the source to the colour, which was already halved when it was
            // set up.
            if ((f & 6) == 6)
                c = Colourise<F>(colour, s);
            else if (f & 2)
                c = colour;
            else if (f & 4)
                c = colour + ((s >> 1) & HalfMask<F>());
            // Additive and subtractive modes use the weight to scale the colour, then saturate per
            // channel.
            if (f & 0x10) return AddSat<F>(d, ScaleBy<F>(c, w));
            if (f & 0x20) return SubSat<F>(d, ScaleBy<F>(c, w));
            // At full weight the colour is written directly, skipping the blend.
            return w < maxWeight ? BlendWeight<F>(d, c, w) : c;
        }
    });
}

// The effects pixel by pixel (the plain blit has its kernels).
void RunEffects(int format, const RgbaArgs& a, bool premultiplied) {
    // WithFormat turns the run-time format into a compile-time tag so Effects is instantiated per
    // format.
    WithFormat(format, [&](auto tag) { Effects<decltype(tag)::value>(a, premultiplied); });
}

} // namespace

int QxBltFastRGBA(Q2DSurface* dst, int32_t x, int32_t y, const Q2DSurfaceBase* source, const uint32_t* words,
                  int sourceFormat, bool premultiplied, int32_t* sourceLock, const tagRECT* sourceRect,
                  int32_t flagsIn, dword property) {
    if (!dst || !source) return QSURF_ERR_FAILED;
    uint32_t f;
    // A false return means the flags leave nothing to draw, reported as QSURF_NOTHING rather than
    // an error.
    if (!NormaliseBltFlags(flagsIn, property, dst->format, f)) return QSURF_NOTHING;
    tagRECT r;
    int res = dst->GetBltFastPositions(x, y, &r, sourceRect, source);
    if (res != QSURF_OK) return res;
    if (!dst->pixels || !words) return QSURF_ERR_LOCK;
    // Both lock counts are raised for the duration of the blit and dropped at the end.
    ++dst->lockCount;
    if (sourceLock) ++*sourceLock;

    RgbaArgs a;
    a.dst = dst->pixels;
    a.dstPitch = dst->pitch;
    a.src = words;
    a.srcPitch = source->pitch;
    a.x = x;
    a.y = y;
    a.left = r.left;
    a.top = r.top;
    a.w = r.right - r.left;
    a.h = r.bottom - r.top;
    a.flags = f;
    // With a colour effect the opacity comes from the property's top byte, its low 24 bits being
    // the colour; otherwise the whole property is the opacity.
    a.opacity = (f & 0x06) ? (property >> 24) & 0xFF : property;
    a.colour = !(f & 0x06)          ? 0
               : (f & 0x06) == 0x04 ? QxColorToNative((property >> 1) & 0x7F7F7F, dst->format)
                                    : QxColorToNative(property & 0xFFFFFF, dst->format);
    // Flags below 2 mean no effect bits, so matching formats take the vectorised kernel chosen by
    // format and by whether the source is premultiplied; formats outside INDEX8..XRGB8888 draw
    // nothing here.
    if (sourceFormat == dst->format && f < 2) {
        if (dst->format >= QFMT_INDEX8 && dst->format <= QFMT_XRGB8888) {
            const size_t bytes = size_t(BytesOf(dst->format));
            QxKernels().alpha[dst->format][premultiplied](
                dst->pixels + (size_t(y) * size_t(dst->pitch) + size_t(x)) * bytes,
                words + size_t(r.top) * size_t(source->pitch) + size_t(r.left), dst->pitch, source->pitch,
                a.w, a.h);
        }
    } else if (sourceFormat == dst->format) {
        RunEffects(dst->format, a, premultiplied);
    } else {
        // Pixel by pixel through the single-pixel rules, the alpha as opacity.
        for (int32_t j = 0; j < a.h; ++j)
            for (int32_t i = 0; i < a.w; ++i) {
                const uint32_t word = words[size_t(r.top + j) * size_t(source->pitch) + size_t(r.left + i)];
                uint32_t alpha = word >> 24;
                dword c = QxNativeToColor(word & 0xFFFFFF, sourceFormat);
                if (premultiplied) {
                    alpha = 255 - alpha;
                    if (alpha == 0) {
                        c = 0;
                    } else if (sourceFormat != QFMT_INDEX8) {
                        dword straight = 0;
                        for (int k = 0; k < 24; k += 8) {
                            // The same unpremultiply as above, done on 8-bit channels of the
                            // converted colour.
                            uint32_t v = (((c >> k) & 0xFF) << 8) / (alpha + 1);
                            straight |= (v > 255 ? 255 : v) << k;
                        }
                        c = straight;
                    }
                }
                if (f & 0x08) alpha = (a.opacity * alpha) >> 8;
                if (alpha == 0) continue;
                // For colour effects PutPixelRaw gets the property colour with the pixel's alpha
                // in the top byte, otherwise just the alpha.
                dword prop = (f & 0x06) ? ((property & 0xFFFFFF) | alpha << 24) : alpha;
                dst->PutPixelRaw(x + i, y + j, c, int32_t(f | 0x08), prop, dst->pixels);
            }
    }
    dst->Unlock();
    // The source count is only lowered while positive.
    if (sourceLock && *sourceLock > 0) --*sourceLock;
    return QSURF_OK;
}
