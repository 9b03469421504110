// Primitives: pixel rows, lines, rectangle outlines, ovals and flat-filled triangles.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "q2dsurface.h"
#include "qangle.h"
#include "qblit_internal.h"
#include "qfill.h"
#include "qspan.h"

using namespace qblit;

namespace {

// Saturates a 64-bit edge into the int32 range so that edges computed in 64 bits cannot wrap: an
// inclusive end of INT32_MAX gives a right edge of INT32_MAX, not INT32_MIN.
inline int64_t Clamp32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
}

// A logical row of pixels from x1 to x2 (inclusive, any order) through the rectangle fill.
void Row(Q2DSurface& s, int64_t x1, int64_t x2, int64_t y, dword colour, int32_t flags, dword property) {
    const int64_t lo = x1 < x2 ? x1 : x2, hi = x1 < x2 ? x2 : x1;
    // The fill rectangle's right and bottom edges are exclusive, hence hi + 1 and y + 1 for a
    // one-pixel-high row that includes its last column.
    tagRECT r{int32_t(Clamp32(lo)), int32_t(Clamp32(y)), int32_t(Clamp32(hi + 1)), int32_t(Clamp32(y + 1))};
    s.FillRectV(&r, colour, flags, property, true);
}

} // namespace

void Q2DSurface::PutPixelRowV(int32_t x, int32_t y, dword length, dword colour, int32_t flags, dword property,
                              bool logical) {
    int64_t left = x, n = length;
    // Only the left edge is trimmed here; the other edges are left to FillRectV. Example: x = -3,
    // length 5 gives left 0 and n 2.
    if (left < 0) {
        n += left;
        left = 0;
    }
    // A zero length, or a row lying wholly left of column 0, draws nothing.
    if (n <= 0) return;
    tagRECT r{int32_t(left), y, int32_t(Clamp32(left + n)), int32_t(Clamp32(int64_t(y) + 1))};
    FillRectV(&r, colour, flags, property, logical);
}

void Q2DSurface::PutPixelRow(int32_t x, int32_t y, dword length, dword colour, int32_t flags,
                             dword property) {
    PutPixelRowV(x, y, length, colour, flags, property, true);
}

void Q2DSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, dword colour, int32_t flags,
                          dword property) {
    if (!IsCreated() || !pixels) return;
    // A horizontal line is drawn as one row, with its left end raised to 0.
    if (y1 == y2) {
        const int64_t lo = x1 < x2 ? x1 : x2;
        Row(*this, lo > 0 ? lo : 0, x1 < x2 ? x2 : x1, y1, colour, flags, property);
        return;
    }
    ++lockCount;
    // The ends are ordered so that y only rises. x starts at the end with the smaller y, and dxs
    // keeps the sign of the horizontal travel.
    int64_t x = y1 < y2 ? x1 : x2, y = y1 < y2 ? y1 : y2;
    const int64_t dxs = int64_t(y1 < y2 ? x2 : x1) - x;
    const int64_t dy = int64_t(y1 < y2 ? y2 : y1) - y;
    const int64_t sx = dxs < 0 ? -1 : 1, dx = dxs < 0 ? -dxs : dxs;
    const Orient o = OrientOf(qcd);
    // Each point is turned into physical coordinates (swap, then mirror) and tested against the
    // clipper one pixel at a time.
    auto plot = [&](int64_t px, int64_t py) {
        if (o.swap) std::swap(px, py);
        if (o.dirX < 0) px = width - 1 - px;
        if (o.dirY < 0) py = height - 1 - py;
        if (px >= clipper.left && px < clipper.right && py >= clipper.top && py < clipper.bottom)
            PutPixelRaw(int32_t(px), int32_t(py), colour, flags, property, pixels);
    };
    int64_t error = 0;
    // This is the x-major case: x steps every pixel, and y steps each time the error reaches dx.
    // Example: dx 4, dy 2 plots (0,0) (1,0) (2,1) (3,1) (4,2).
    if (dx > dy) {
        for (int64_t i = 0; i <= dx; ++i) {
            plot(x, y);
            error += dy;
            if (error >= dx) {
                error -= dx;
                ++y;
            }
            x += sx;
        }
    } else {
        // This is the y-major case: y steps every pixel, and x steps once the accumulated dx
        // reaches dy. The two ends are both plotted.
        for (int64_t i = 0; i <= dy; ++i) {
            plot(x, y);
            if (dx + error >= dy) {
                error = dx + error - dy;
                x += sx;
            } else {
                error += dx;
            }
            ++y;
        }
    }
    Unlock();
}

void Q2DSurface::DrawRect(const tagRECT* rect, dword colour, int32_t flags, dword property) {
    if (!rect) return;
    const int32_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    // The right and bottom edges are exclusive. The side lines run only between the top and bottom
    // rows, so corners are not plotted twice. A height of 1 gives one line, and a height of 2
    // gives two lines with no sides.
    const int64_t h = int64_t(b) - t;
    DrawLine(l, t, r - 1, t, colour, flags, property);
    if (h != 1) DrawLine(l, b - 1, r - 1, b - 1, colour, flags, property);
    if (h >= 3) {
        DrawLine(l, t + 1, l, b - 2, colour, flags, property);
        DrawLine(r - 1, t + 1, r - 1, b - 2, colour, flags, property);
    }
}

// The quarter-turn walk of both ovals: calls row(hy, hx) for every half-height that falls below
// the previous one, the first (the full radius) excepted.
template <typename Fn> static void WalkOval(const QCD* core, int64_t rx, int64_t ry, Fn row) {
    const ClassQMath& m = QxMathOf(core);
    // The radii are made non-negative, so a negative radius walks the same oval.
    rx = rx < 0 ? -rx : rx;
    ry = ry < 0 ? -ry : ry;
    int64_t previous = (int64_t(m.Cos(0)) * ry) >> 16;
    for (dword i = 1; i < 1024; ++i) {
        const int64_t hy = (int64_t(m.Cos(i)) * ry) >> 16;
        // Steps whose half-height does not fall are skipped, so no row is reported twice.
        if (hy >= previous) continue;
        previous = hy;
        row(hy, (int64_t(m.Sin(i)) * rx) >> 16);
    }
}

void Q2DSurface::FillOval(int32_t x, int32_t y, int32_t rx, int32_t ry, dword colour, int32_t flags,
                          dword property) {
    if (!IsCreated() || !pixels) return;
    // (x, y) is the top-left corner of the bounding box, so the centre is offset by the radii.
    const int64_t cx = int64_t(x) + rx, cy = int64_t(y) + ry;
    WalkOval(qcd, rx, ry, [&](int64_t hy, int64_t hx) {
        Row(*this, cx - hx, cx + hx, cy - hy, colour, flags, property);
        // The centre row, where hy is 0, is filled once instead of twice.
        if (hy != 0) Row(*this, cx - hx, cx + hx, cy + hy, colour, flags, property);
    });
}

void Q2DSurface::DrawOval(int32_t x, int32_t y, int32_t rx, int32_t ry, dword colour, int32_t flags,
                          dword property) {
    if (!IsCreated() || !pixels) return;
    const int64_t cx = int64_t(x) + rx, cy = int64_t(y) + ry;
    // p is the previous row's half-width, starting at -1. m is the inner end of each outline span,
    // reaching back toward p so that neighbouring rows join. Example: p 3, hx 7 gives m 4, so
    // spans cx-7..cx-4 and cx+4..cx+7. When hx equals p, each side is a single pixel.
    int64_t p = -1;
    WalkOval(qcd, rx, ry, [&](int64_t hy, int64_t hx) {
        const int64_t m = hx > p ? p + 1 : hx < p ? p - 1 : hx;
        p = hx;
        for (int64_t row : {cy - hy, cy + hy}) {
            Row(*this, cx - hx, cx - m, row, colour, flags, property);
            Row(*this, cx + hx, cx + m, row, colour, flags, property);
            if (hy == 0) break;
        }
    });
}

// ---- Flat triangles ---------------------------------------------------------------------------

void Q2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!IsCreated() || !spanLeft) return;
    // The last argument counts the interpolated values per corner: 0, 2 or 3 across the overloads.
    // The span tables (spanLeft) must already exist.
    qspan::ScanSide(*this, qspan::Corner{x1, y1, {0, 0, 0}}, qspan::Corner{x2, y2, {0, 0, 0}}, 0);
}

void Q2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t a1, int32_t b1, int32_t x2, int32_t y2,
                              int32_t a2, int32_t b2) {
    if (!IsCreated() || !spanLeft) return;
    qspan::ScanSide(*this, qspan::Corner{x1, y1, {a1, b1, 0}}, qspan::Corner{x2, y2, {a2, b2, 0}}, 2);
}

void Q2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t a1, int32_t b1, int32_t c1, int32_t x2,
                              int32_t y2, int32_t a2, int32_t b2, int32_t c2) {
    if (!IsCreated() || !spanLeft) return;
    qspan::ScanSide(*this, qspan::Corner{x1, y1, {a1, b1, c1}}, qspan::Corner{x2, y2, {a2, b2, c2}}, 3);
}

void Q2DSurface::FillPolyV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                           dword colour, int32_t flags, dword property) {
    if (!IsCreated() || !pixels || !spanLeft) return;
    QxFillOp op;
    // A colour, flags or property that the fill cannot prepare draws nothing.
    if (!QxPrepareFill(format, colour, flags, property, op)) return;
    qspan::Corner c[3] = {{x1, y1, {}}, {x2, y2, {}}, {x3, y3, {}}};
    // Corners are mapped to physical coordinates before their bounds are taken.
    for (qspan::Corner& k : c)
        qspan::MapCorner(*this, k.x, k.y);
    const int64_t minX = std::min({c[0].x, c[1].x, c[2].x}), maxX = std::max({c[0].x, c[1].x, c[2].x});
    const int64_t minY = std::min({c[0].y, c[1].y, c[2].y}), maxY = std::max({c[0].y, c[1].y, c[2].y});
    ++lockCount;
    int32_t first, last;
    // The order is set: rows begin over the bounds, then the three edges are scanned into the span
    // tables, then the rows are clamped, then filled. Nothing is drawn when BeginRows fails.
    if (qspan::BeginRows(*this, minX, maxX, minY, maxY, first, last)) {
        qspan::ScanSide(*this, c[0], c[1], 0);
        qspan::ScanSide(*this, c[1], c[2], 0);
        qspan::ScanSide(*this, c[2], c[0], 0);
        qspan::ClampRows(*this, first, last);
        QxRunFillRows(op, qspan::TablesOf(*this), first, last, pixels, pitch, bpp, format);
    }
    Unlock();
}

void Q2DSurface::FillPoly(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                          dword colour, int32_t flags, dword property) {
    using qspan::Fix10;
    // Each whole-pixel coordinate passes through Fix10 before FillPolyV.
    FillPolyV(Fix10(x1), Fix10(y1), Fix10(x2), Fix10(y2), Fix10(x3), Fix10(y3), colour, flags, property);
}
