// Textured triangles and the texture span kernels they share with the transformed blit.
#include <algorithm>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qpixel_copy.h"
#include "qspan.h"

using namespace qblit;

namespace {

// Texels per span piece. The scratch buffer holds this many of the widest (4-byte) pixels, and
// each kernel call covers at most this many.
constexpr int32_t kChunk = 256;

// Texel column or row: wrapped by mask on power-of-two squares, else reduced as an unsigned
// number (values inside the source, the common case, skip the division).
template <bool Square> inline uint32_t Wrap(int64_t fixed, uint32_t size) {
    // Positions carry 10 fraction bits, and the shift drops them. Outside values wrap: a negative
    // column becomes a large unsigned number, so with size 100, column -1 gives 4294967295 % 100 =
    // 95 and column 250 gives 50.
    const uint32_t c = uint32_t(int32_t(fixed >> 10));
    if constexpr (Square)
        return c & (size - 1);
    else
        return c < size ? c : c % size;
}

// Aligned: 16- and 32-bit texels and their places at multiples of their size, one access each
// where the processor has no word access at any address.
template <int Bytes, bool Aligned> inline void CopyTexel(unsigned char* out, const unsigned char* p) {
    // 3-byte texels are copied byte by byte; other sizes go through CopyPixelAs.
    if constexpr (Bytes == 3) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    } else {
        CopyPixelAs<Bytes, Aligned>(out, p);
    }
}

// Copies n texels along the row's steps into out (the source's stored format).
template <int Bytes, bool Square, bool Aligned>
void Gather(unsigned char* out, int32_t n, const Q2DSurface& src, int64_t& u, int64_t& v, int64_t du,
            int64_t dv) {
    const uint32_t w = uint32_t(src.width), h = uint32_t(src.height);
    const size_t rowBytes = size_t(src.pitch) * Bytes;
    const unsigned char* base = src.pixels;
    if constexpr (Square) {
        // A mask keeps bits 10 to 19 at most of the sums, which 32-bit sums wrapping carry
        // alike; the row is the mask's width times the row number.
        uint32_t uu = uint32_t(u), vv = uint32_t(v);
        const uint32_t su = uint32_t(du), sv = uint32_t(dv), mask = w - 1;
        // w is a power of two here, so the row offset is the row shifted by log2 w; for example, w
        // = 256 gives a shift of 8.
        const int shift = __builtin_ctz(w);
        for (int32_t i = 0; i < n; ++i, out += Bytes, uu += su, vv += sv) {
            const size_t at = size_t((vv >> 10 & mask) << shift | (uu >> 10 & mask));
            CopyTexel<Bytes, Aligned>(out, base + at * Bytes);
        }
        // The 64-bit positions advance by the whole run, so the caller's next piece continues from
        // the texel after this one.
        u += int64_t(n) * du;
        v += int64_t(n) * dv;
        return;
    }
    // Other sources: a run whose first and last texels lie inside (a turned sprite's, mostly) has
    // them all inside: no wrap, and the positions, below 2^25, step exactly in 32 bits.
    const int64_t uLast = u + int64_t(n - 1) * du, vLast = v + int64_t(n - 1) * dv;
    const int64_t uEnd = int64_t(w) << 10, vEnd = int64_t(h) << 10;
    if (n > 0 && u >= 0 && v >= 0 && uLast >= 0 && vLast >= 0 && u < uEnd && uLast < uEnd && v < vEnd &&
        vLast < vEnd) {
        uint32_t fu = uint32_t(u), fv = uint32_t(v);
        const uint32_t su = uint32_t(du), sv = uint32_t(dv);
        for (int32_t i = 0; i < n; ++i, out += Bytes, fu += su, fv += sv)
            CopyTexel<Bytes, Aligned>(out, base + size_t(fv >> 10) * rowBytes + size_t(fu >> 10) * Bytes);
        u += int64_t(n) * du;
        v += int64_t(n) * dv;
        return;
    }
    // In the fallback, each texel is wrapped on its own, using 64-bit positions.
    for (int32_t i = 0; i < n; ++i, out += Bytes) {
        CopyTexel<Bytes, Aligned>(out, base + Wrap<Square>(v, h) * rowBytes + Wrap<Square>(u, w) * Bytes);
        u += du;
        v += dv;
    }
}

template <int Bytes, bool Square, bool Aligned>
void SampleRows(Q2DSurface& dst, const Q2DSurface& src, int32_t first, int32_t last, uint32_t flags,
                const QBLTKERNELARGS& proto, QBLTKERNEL kernel) {
    const qspan::Tables t = qspan::TablesOf(dst);
    alignas(4) unsigned char texels[kChunk * 4];
    for (int32_t row = first; row <= last; ++row) {
        // The span tables give each row its leftmost and rightmost columns. Index 0 of L and R is
        // the screen x, and indices 1 and 2 are u and v, stepped across the row from the left
        // column.
        if (t.Empty(row)) continue;
        const int32_t lc = t.left[row], rc = t.right[row];
        const int64_t xl = t.L(0, row), xr = t.R(0, row);
        const qspan::RowSteps along(xl, xr, lc);
        const qspan::RowStep su = along(t.L(1, row), t.R(1, row));
        const qspan::RowStep sv = along(t.L(2, row), t.R(2, row));
        int64_t u = su.start, v = sv.start;
        unsigned char* out = dst.pixels + (size_t(row) * size_t(dst.pitch) + size_t(lc)) * Bytes;
        for (int32_t col = lc; col <= rc; col += kChunk) {
            const int32_t n = std::min(kChunk, rc - col + 1);
            // With no effect flags, texels are gathered straight into the destination row.
            if (flags == 0) {
                Gather<Bytes, Square, Aligned>(out + size_t(col - lc) * Bytes, n, src, u, v, su.step,
                                               sv.step);
                continue;
            }
            // Otherwise each piece is gathered into the scratch buffer and handed to the kernel as
            // a one-row source of n pixels placed at (col, row).
            Gather<Bytes, Square, Aligned>(texels, n, src, u, v, su.step, sv.step);
            QBLTKERNELARGS k = proto;
            k.x = col;
            k.y = row;
            k.srcTop = 0;
            k.left = 0;
            k.right = n;
            k.rows = 1;
            k.src = texels;
            k.srcPitch = kChunk;
            kernel(k);
        }
    }
}

template <int Bytes>
void SampleFormat(Q2DSurface& dst, const Q2DSurface& src, int32_t first, int32_t last, uint32_t flags,
                  const QBLTKERNELARGS& proto, QBLTKERNEL kernel) {
    const int32_t side = src.width;
    // The mask path needs a square, power-of-two source from 64 to 1024 wide whose pitch equals
    // its width, so that row and column can be packed by a shift.
    const bool square =
        src.height == side && src.pitch == side && side >= 64 && side <= 1024 && (side & (side - 1)) == 0;
    if constexpr (!kWordAccess && (Bytes == 2 || Bytes == 4)) {
        if (PixelsAligned<Bytes>(dst.pixels, src.pixels)) {
            if (square)
                SampleRows<Bytes, true, true>(dst, src, first, last, flags, proto, kernel);
            else
                SampleRows<Bytes, false, true>(dst, src, first, last, flags, proto, kernel);
            return;
        }
    }
    if (square)
        SampleRows<Bytes, true, false>(dst, src, first, last, flags, proto, kernel);
    else
        SampleRows<Bytes, false, false>(dst, src, first, last, flags, proto, kernel);
}

} // namespace

void QxRsBltSpans(Q2DSurface& dst, const Q2DSurface& src, int32_t first, int32_t last, uint32_t f,
                  dword property) {
    // The texture and destination must share one format, and formats outside INDEX8 to XRGB8888
    // draw nothing.
    if (dst.format < QFMT_INDEX8 || dst.format > QFMT_XRGB8888 || dst.format != src.format) return;
    QBLTKERNELARGS k{};
    k.dst = dst.pixels;
    k.dstPitch = dst.pitch;
    k.bpp = dst.bpp;
    k.format = dst.format;
    k.flags = f;
    k.key = src.PixelKey();
    // With effect bits 0x06 set, property holds a colour in its low 24 bits and the opacity in its
    // top byte. With 0x04 alone the colour is halved per channel, so 0x80FF4020 gives colour
    // 0x7F2010 and opacity 0x80. Without these bits, the whole property is the opacity.
    const bool colourFx = (f & 0x06) != 0;
    k.colour = !colourFx            ? 0
               : (f & 0x06) == 0x04 ? QxColorToNative((property >> 1) & 0x7F7F7F, dst.format)
                                    : QxColorToNative(property & 0xFFFFFF, dst.format);
    k.opacity = colourFx ? (property >> 24) & 0xFF : property;
    // The kernel is chosen by the destination format and the low six flag bits.
    const QBLTKERNEL kernel = QxKernels().generic[dst.format][f & 0x3F];
    switch (BytesOf(dst.format)) {
    case 1:
        return SampleFormat<QFMT_INDEX8>(dst, src, first, last, f, k, kernel);
    case 2:
        return SampleFormat<QFMT_RGB444>(dst, src, first, last, f, k, kernel);
    case 3:
        return SampleFormat<QFMT_RGB555>(dst, src, first, last, f, k, kernel);
    default:
        return SampleFormat<QFMT_RGB565>(dst, src, first, last, f, k, kernel);
    }
}

void Q2DSurface::TexturePolyV(int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, int32_t y2,
                              int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3,
                              Q2DSurface* texture, int32_t flags, dword property) {
    // A texture of another format would be read with this surface's pixel size: refused.
    if (!texture || !IsCreated() || !texture->IsCreated() || texture->format != format || !spanLeft) return;
    uint32_t f;
    // Flags that NormaliseBltFlags refuses draw nothing.
    if (!NormaliseBltFlags(flags, property, format, f)) return;
    if (!pixels || !texture->pixels) return;
    auto corner = [this, texture](int32_t x, int32_t y, int32_t u, int32_t v) {
        // Each corner is mapped to the surface's stored orientation, and its texel coordinates to
        // the texture's.
        qspan::Corner k{x, y, {u, v, 0}};
        qspan::MapCorner(*this, k.x, k.y);
        qspan::MapTexel(*texture, k.v[0], k.v[1]);
        return k;
    };
    const qspan::Corner c[3] = {corner(x1, y1, u1, v1), corner(x2, y2, u2, v2), corner(x3, y3, u3, v3)};
    const int64_t minX = std::min({c[0].x, c[1].x, c[2].x}), maxX = std::max({c[0].x, c[1].x, c[2].x});
    const int64_t minY = std::min({c[0].y, c[1].y, c[2].y}), maxY = std::max({c[0].y, c[1].y, c[2].y});
    ++lockCount;
    ++texture->lockCount;
    int32_t first, last;
    // Rows are scanned only when BeginRows accepts the bounds. The three sides fill the span
    // tables with two values each (u and v) beside x, and the rows are clamped before sampling.
    if (qspan::BeginRows(*this, minX, maxX, minY, maxY, first, last)) {
        qspan::ScanSide(*this, c[0], c[1], 2);
        qspan::ScanSide(*this, c[1], c[2], 2);
        qspan::ScanSide(*this, c[2], c[0], 2);
        qspan::ClampRows(*this, first, last);
        QxRsBltSpans(*this, *texture, first, last, f, property);
    }
    texture->Unlock();
    Unlock();
}

void Q2DSurface::TexturePoly(int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, int32_t y2,
                             int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3,
                             Q2DSurface* texture, int32_t flags, dword property) {
    using qspan::Fix10;
    // Whole-pixel and whole-texel arguments are passed through Fix10 into the form that
    // TexturePolyV takes.
    TexturePolyV(Fix10(x1), Fix10(y1), Fix10(u1), Fix10(v1), Fix10(x2), Fix10(y2), Fix10(u2), Fix10(v2),
                 Fix10(x3), Fix10(y3), Fix10(u3), Fix10(v3), texture, flags, property);
}
