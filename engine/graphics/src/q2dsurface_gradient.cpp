// Colour-gradient triangles and rectangles, and their span kernels with and without ordered
// dither.
#include <algorithm>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qdither.h"
#include "qspan.h"

using namespace qblit;

namespace {

// One channel (8 bits) with the format's dither step added, before its low bits are dropped.
template <int F, int Channel> inline uint32_t Dither(uint32_t c, int32_t index) {
    // The table row comes from the pixel index and the column from the bits about to be dropped:
    // four for RGB444, three for 555 and 565, and two for the six-bit green of 565. Channels at or
    // above the limit pass through unchanged.
    if constexpr (F == QFMT_RGB444)
        return c < 240 ? c + uint32_t(qdithertable16[index & 15][c & 15]) : c;
    else if constexpr (F == QFMT_RGB565 && Channel == 1)
        return c < 251 ? c + uint32_t(qdithertable4[index & 3][c & 3]) : c;
    else if constexpr (F == QFMT_RGB555 || F == QFMT_RGB565)
        return c < 248 ? c + uint32_t(qdithertable8[index & 7][c & 7]) : c;
    else
        return c;
}

// Each 8-bit channel keeps its top bits. In RGB565, (255, 128, 0) packs to 31 << 11 | 32 << 5 | 0
// = 0xFC00.
template <int F> inline uint32_t PackRgb(uint32_t r, uint32_t g, uint32_t b) {
    if constexpr (F == QFMT_INDEX8)
        return r | g | b;
    else if constexpr (F == QFMT_RGB444)
        return (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    else if constexpr (F == QFMT_RGB555)
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    else if constexpr (F == QFMT_RGB565)
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    else
        return r << 16 | g << 8 | b;
}

// A span whose values stay well inside 32 bits, as every span of colours does: running sums
// that wrap as 32-bit values (the same low bits as the 64-bit sums), one addition a channel a
// pixel, which the compiler also turns into vector additions.
template <int F> void GradientRun32(unsigned char* p, int32_t n, const int64_t* v, const int64_t* step) {
    // Values carry 16 fractional bits, so a channel is bits 16 to 23: a colour of 200 arrives as
    // 200 << 16.
    uint32_t rs = uint32_t(v[0]), gs = uint32_t(v[1]), bs = uint32_t(v[2]);
    const uint32_t dr = uint32_t(step[0]), dg = uint32_t(step[1]), db = uint32_t(step[2]);
    for (int32_t i = 0; i < n; ++i, rs += dr, gs += dg, bs += db) {
        const uint32_t r = rs >> 16 & 0xFF, g = gs >> 16 & 0xFF, b = bs >> 16 & 0xFF;
        const uint32_t px = PackRgb<F>(r, g, b);
        // RGB888 pixels are three bytes and are written as such; every other format stores one
        // whole pixel value.
        if constexpr (F == QFMT_RGB888)
            WriteRaw(p + 3 * size_t(i), 3, px);
        else
            reinterpret_cast<typename qpx::Layout<F>::T*>(p)[i] = typename qpx::Layout<F>::T(px);
    }
}

// The dithered span of a 12- to 16-bit format through the level tables: a load for each channel
// instead of its test, table look-up and shift. Formats without dither go through the plain span.
template <int F>
void DitheredRun32(unsigned char* p, int32_t n, const int64_t* v, const int64_t* step, int32_t index0) {
    // Only RGB444, 555 and 565 are dithered; every other format takes the undithered run.
    if constexpr (F != QFMT_RGB444 && F != QFMT_RGB555 && F != QFMT_RGB565) {
        GradientRun32<F>(p, n, v, step);
    } else {
        uint32_t rs = uint32_t(v[0]), gs = uint32_t(v[1]), bs = uint32_t(v[2]);
        const uint32_t dr = uint32_t(step[0]), dg = uint32_t(step[1]), db = uint32_t(step[2]);
        typename qpx::Layout<F>::T* out = reinterpret_cast<typename qpx::Layout<F>::T*>(p);
        // The dither index is the row plus the column offset, the same index the 64-bit loop in
        // GradientRows uses.
        for (int32_t i = 0; i < n; ++i, rs += dr, gs += dg, bs += db)
            out[i] = typename qpx::Layout<F>::T(QxDitheredPixel<F>(
                rs >> 16 & 0xFF, gs >> 16 & 0xFF, bs >> 16 & 0xFF, uint32_t(index0 + i) & 15));
    }
}

// The start, the last value and the step must all lie within plus or minus 2^30 for the 32-bit
// sums to match the 64-bit ones over n pixels.
inline bool Fits(int64_t start, int64_t step, int64_t n) {
    const int64_t end = start + step * (n - 1), limit = int64_t(1) << 30;
    return start > -limit && start < limit && end > -limit && end < limit && step > -limit && step < limit;
}

template <int F, bool Dithered>
void GradientRows(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first, int32_t last) {
    const int bytes = BytesOf(F);
    for (int32_t row = first; row <= last; ++row) {
        // Rows with no span between the edges are skipped.
        if (t.Empty(row)) continue;
        const int32_t lc = t.left[row], rc = t.right[row];
        const int64_t xl = t.L(0, row), xr = t.R(0, row);
        int64_t v[3], step[3];
        bool fits = true;
        // Table column 0 is x. RowSteps turns each colour's left and right values into its value
        // at column lc and its change per column.
        const qspan::RowSteps along(xl, xr, lc);
        for (int k = 0; k < 3; ++k) {
            const qspan::RowStep s = along(t.L(k + 1, row), t.R(k + 1, row));
            // Corner colours carry 10 fractional bits, and times 64 raises them to the 16 bits the
            // runs read: 200 << 10 becomes 200 << 16.
            v[k] = s.start * 64;
            step[k] = s.step * 64;
            fits = fits && Fits(v[k], step[k], rc - lc + 1);
        }
        // pitch counts pixels, so the row offset is scaled by the pixel size together with the
        // column.
        unsigned char* p = buf + (size_t(row) * size_t(pitch) + size_t(lc)) * size_t(bytes);
        if (fits) {
            if constexpr (Dithered)
                DitheredRun32<F>(p, rc - lc + 1, v, step, row);
            else
                GradientRun32<F>(p, rc - lc + 1, v, step);
            continue;
        }
        // Spans whose values could leave 32 bits are stepped in 64 bits instead, and each pixel is
        // dithered and packed on its own.
        for (int32_t col = lc; col <= rc; ++col, p += bytes) {
            uint32_t r = uint32_t(v[0] >> 16) & 0xFF, g = uint32_t(v[1] >> 16) & 0xFF,
                     b = uint32_t(v[2] >> 16) & 0xFF;
            if constexpr (Dithered) {
                const int32_t index = row + (col - lc);
                r = Dither<F, 0>(r, index);
                g = Dither<F, 1>(g, index);
                b = Dither<F, 2>(b, index);
            }
            WriteRaw(p, bytes, PackRgb<F>(r, g, b));
            for (int k = 0; k < 3; ++k)
                v[k] += step[k];
        }
    }
}

template <bool Dithered>
void GradientKernel(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first, int32_t last,
                    int format) {
    // WithFormat turns the runtime format into a compile-time one, so each format gets its own
    // loops.
    WithFormat(format,
               [&](auto tag) { GradientRows<decltype(tag)::value, Dithered>(buf, t, pitch, first, last); });
}

} // namespace

void QxRsBltGradient(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first, int32_t last,
                     int format) {
    GradientKernel<false>(buf, t, pitch, first, last, format);
}

void QxRsBltGradientDith(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first,
                         int32_t last, int format) {
    GradientKernel<true>(buf, t, pitch, first, last, format);
}

void Q2DSurface::GradientPolyV(int32_t x1, int32_t y1, dword colour1, int32_t x2, int32_t y2, dword colour2,
                               int32_t x3, int32_t y3, dword colour3, int32_t flags) {
    if (!IsCreated() || !pixels || !spanLeft) return;
    // Each colour is split into three 8-bit channels, low byte first, and each channel gets 10
    // fractional bits. The point is then moved into physical orientation.
    auto corner = [this](int32_t x, int32_t y, dword c) {
        qspan::Corner k{
            x, y, {int64_t(c & 0xFF) << 10, int64_t((c >> 8) & 0xFF) << 10, int64_t((c >> 16) & 0xFF) << 10}};
        qspan::MapCorner(*this, k.x, k.y);
        return k;
    };
    const qspan::Corner c[3] = {corner(x1, y1, colour1), corner(x2, y2, colour2), corner(x3, y3, colour3)};
    const int64_t minX = std::min({c[0].x, c[1].x, c[2].x}), maxX = std::max({c[0].x, c[1].x, c[2].x});
    const int64_t minY = std::min({c[0].y, c[1].y, c[2].y}), maxY = std::max({c[0].y, c[1].y, c[2].y});
    ++lockCount;
    int32_t first, last;
    // BeginRows fails when no part of the triangle lands on the surface; the lock is dropped
    // either way.
    if (qspan::BeginRows(*this, minX, maxX, minY, maxY, first, last)) {
        // The three sides fill the span tables with x and the three channels.
        qspan::ScanSide(*this, c[0], c[1], 3);
        qspan::ScanSide(*this, c[1], c[2], 3);
        qspan::ScanSide(*this, c[2], c[0], 3);
        qspan::ClampRows(*this, first, last);
        const qspan::Tables t = qspan::TablesOf(*this);
        // QBLT_DITHER is the only flag bit read here.
        if (flags & QBLT_DITHER)
            QxRsBltGradientDith(pixels, t, pitch, first, last, format);
        else
            QxRsBltGradient(pixels, t, pitch, first, last, format);
    }
    Unlock();
}

void Q2DSurface::GradientPoly(int32_t x1, int32_t y1, dword colour1, int32_t x2, int32_t y2, dword colour2,
                              int32_t x3, int32_t y3, dword colour3, int32_t flags) {
    using qspan::Fix10;
    // Fix10 turns the whole-pixel corners into the fixed-point form that GradientPolyV takes.
    GradientPolyV(Fix10(x1), Fix10(y1), colour1, Fix10(x2), Fix10(y2), colour2, Fix10(x3), Fix10(y3), colour3,
                  flags);
}

void Q2DSurface::GradientRect(const tagRECT* rect, dword topLeft, dword topRight, dword bottomLeft,
                              dword bottomRight, int32_t flags) {
    if (!IsCreated()) return;
    // Without a rectangle the whole surface is filled. A given rectangle is clipped in physical
    // orientation and then mapped back, so the corner colours land on the clipped corners.
    tagRECT r{0, 0, GetWidth(), GetHeight()};
    if (rect) {
        r = *rect;
        const Orient o = OrientOf(qcd);
        MapRect(o, r, width, height);
        if (!ClipRect(&r)) return;
        UnmapRect(o, r, width, height);
    }
    // Two triangles that share the top-right to bottom-left diagonal cover the rectangle, and each
    // corner keeps its own colour.
    GradientPoly(r.left, r.top, topLeft, r.right, r.top, topRight, r.left, r.bottom, bottomLeft, flags);
    GradientPoly(r.right, r.top, topRight, r.right, r.bottom, bottomRight, r.left, r.bottom, bottomLeft,
                 flags);
}

void Q2DSurface::GradientRectV(const tagRECT* rect, dword top, dword bottom, int32_t flags) {
    // Both top corners take the top colour and both bottom corners the bottom colour, so the
    // colour changes only downward.
    GradientRect(rect, top, top, bottom, bottom, flags);
}

// The left corners take the left colour and the right corners the right colour, so the colour
// changes only across.
void Q2DSurface::GradientRectH(const tagRECT* rect, dword left, dword right, int32_t flags) {
    GradientRect(rect, left, right, left, right, flags);
}
