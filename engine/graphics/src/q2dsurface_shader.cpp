// Pixel shaders: a caller's function combines every source pixel with the destination pixel
// under it, both given as 0x00RRGGBB.
#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qpixel_copy.h"

using namespace qblit;

namespace {

// Stored value to 0x00RRGGBB, channels at the top of each byte, and back by truncation.
inline dword Expand(uint32_t v, int format) {
    // For example, RGB565 0xF800 (full red) becomes 0xF80000. Each channel's low bits come out
    // zero, so Pack gives back the same stored value.
    switch (format) {
    case QFMT_RGB444:
        return (v & 0xF00) << 12 | (v & 0xF0) << 8 | (v & 0xF) << 4;
    case QFMT_RGB555:
        return (v & 0x7C00) << 9 | (v & 0x3E0) << 6 | (v & 0x1F) << 3;
    case QFMT_RGB565:
        return (v & 0xF800) << 8 | (v & 0x7E0) << 5 | (v & 0x1F) << 3;
    default:
        return v & 0xFFFFFF;
    }
}

// Packing keeps the top bits of each channel. Formats without a case, which are the 32-bit ones
// other than RGB888, return the shader's value unchanged, top byte included.
inline uint32_t Pack(dword c, int format) {
    switch (format) {
    case QFMT_RGB444:
        return (c >> 12 & 0xF00) | (c >> 8 & 0xF0) | (c >> 4 & 0xF);
    case QFMT_RGB555:
        return (c >> 9 & 0x7C00) | (c >> 6 & 0x3E0) | (c >> 3 & 0x1F);
    case QFMT_RGB565:
        return (c >> 8 & 0xF800) | (c >> 5 & 0x7E0) | (c >> 3 & 0x1F);
    case QFMT_RGB888:
        return c & 0xFFFFFF;
    default:
        return c;
    }
}

// One format's walk: its pixel size and layout fixed, so that a pixel is read, expanded, packed
// and written in a few instructions. Aligned: 16- and 32-bit pixels lie at multiples of their
// size, one access each where the processor has no word access at any address.
template <int F, bool Aligned>
void WalkOf(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
            const tagRECT* r, int32_t dstPitch, int32_t srcPitch, dword user, bool keyed, uint32_t key) {
    // Pixel size is 1 for INDEX8, 2 for the 16-bit formats, 3 for RGB888, and 4 otherwise.
    constexpr int bytes = F == QFMT_INDEX8 ? 1 : F <= QFMT_RGB565 ? 2 : F == QFMT_RGB888 ? 3 : 4;
    auto read = [](const unsigned char* p) {
        if constexpr (Aligned)
            return LoadAlignedPixel<bytes>(p);
        else
            return ReadRaw(p, bytes);
    };
    auto write = [](unsigned char* p, uint32_t v) {
        if constexpr (Aligned)
            StoreAlignedPixel<bytes>(p, v);
        else
            WriteRaw(p, bytes, v);
    };
    const int32_t w = r->right - r->left, h = r->bottom - r->top;
    for (int32_t j = 0; j < h; ++j) {
        // The destination starts at (x, y) and the source at the rectangle's top-left corner; both
        // pitches are in pixels.
        unsigned char* d = dst + (size_t(y + j) * size_t(dstPitch) + size_t(x)) * size_t(bytes);
        const unsigned char* s =
            src + (size_t(r->top + j) * size_t(srcPitch) + size_t(r->left)) * size_t(bytes);
        for (int32_t i = 0; i < w; ++i, d += bytes, s += bytes) {
            const uint32_t sv = read(s);
            // The key is compared with the raw stored source value, and keyed pixels leave the
            // destination as it is.
            if (keyed && sv == key) continue;
            // INDEX8 pixels are copied as indices, and the shader is never called for them.
            if constexpr (F == QFMT_INDEX8) {
                *d = uint8_t(sv);
                continue;
            } else {
                // The shader gets the destination and source as 0x00RRGGBB, the pixel's offset (i,
                // j) within the rectangle, and the caller's value.
                const dword out = shader(Expand(read(d), F), Expand(sv, F), i, j, user);
                write(d, Pack(out, F));
            }
        }
    }
}

void Walk(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
          const tagRECT* r, int32_t dstPitch, int32_t srcPitch, int format, dword user, bool keyed,
          uint32_t key) {
    const int bytes = BytesOf(format);
    // An unknown format, a null rectangle, or a null shader for any format but INDEX8 draws
    // nothing.
    if (!bytes || !r || (!shader && format != QFMT_INDEX8)) return;
    WithFormat(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        // The aligned walk is chosen only where the processor lacks word access at any address and
        // both buffers start on a multiple of the pixel size.
        if constexpr (!kWordAccess &&
                      (F == QFMT_RGB444 || F == QFMT_RGB555 || F == QFMT_RGB565 || F == QFMT_XRGB8888)) {
            constexpr int B = F == QFMT_XRGB8888 ? 4 : 2;
            if (PixelsAligned<B>(dst, src)) {
                WalkOf<F, true>(shader, x, y, dst, src, r, dstPitch, srcPitch, user, keyed, key);
                return;
            }
        }
        WalkOf<F, false>(shader, x, y, dst, src, r, dstPitch, srcPitch, user, keyed, key);
    });
}

} // namespace

void MemBlt(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
            const tagRECT* rect, int32_t dstPitch, int32_t srcPitch, int format, dword user) {
    Walk(shader, x, y, dst, src, rect, dstPitch, srcPitch, format, user, false, 0);
}

void MemBltColorkey(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
                    const tagRECT* rect, int32_t dstPitch, int32_t srcPitch, int format, dword user,
                    dword key) {
    Walk(shader, x, y, dst, src, rect, dstPitch, srcPitch, format, user, true, key);
}

dword QPShader_AND(dword d, dword s, int32_t, int32_t, dword) {
    return d & s;
}
dword QPShader_OR(dword d, dword s, int32_t, int32_t, dword) {
    return d | s;
}
dword QPShader_XOR(dword d, dword s, int32_t, int32_t, dword) {
    return d ^ s;
}
dword QPShader_Grayscale(dword, dword s, int32_t, int32_t, dword) {
    // The plain mean of the three channels is written into all three. For example, 0x306090 gives
    // (48 + 96 + 144) / 3 = 96, so 0x606060.
    return (((s >> 16 & 0xFF) + (s >> 8 & 0xFF) + (s & 0xFF)) / 3) * 0x010101;
}

int Q2DSurface::BltPixelShader(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect,
                               QPIXELSHADER shader, int32_t flags, dword user) {
    if (!source) return QSURF_ERR_FAILED;
    // There is no format conversion, so both surfaces must share one format.
    if (format != source->format) return QSURF_ERR_FORMATS;
    tagRECT r;
    const int res = GetBltFastPositions(x, y, &r, sourceRect, source);
    if (res != QSURF_OK) return res;
    // This check comes after the position step, so a non-OK result from GetBltFastPositions is
    // reported first.
    if (!pixels || !source->pixels) return QSURF_ERR_LOCK;
    ++lockCount;
    ++source->lockCount;
    // Flag bit 0 selects colour keying against the source's PixelKey.
    if (flags & 0x01)
        MemBltColorkey(shader, x, y, pixels, source->pixels, &r, pitch, source->pitch, format, user,
                       source->PixelKey());
    else
        MemBlt(shader, x, y, pixels, source->pixels, &r, pitch, source->pitch, format, user);
    source->Unlock();
    Unlock();
    return QSURF_OK;
}
