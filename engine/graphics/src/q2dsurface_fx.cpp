// Transformed blits: a source rectangle scaled, turned and mirrored about a destination centre,
// drawn as a quadrilateral through the span tables and the texture span kernels.
#include <algorithm>

#include "q2dsurface.h"
#include "qangle.h"
#include "qblit_internal.h"
#include "qspan.h"

using namespace qblit;

// Scale is 16.16 fixed point, so the defaults mean 1.0 on both axes with no turn and no mirror.
// (x, y) is where the centre of the source rectangle lands.
int Q2DSurface::BltFx(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, Q2DBLTFX* fx) {
    Q2DBLTFX defaults{0, 0, 0x10000, 0x10000, 0, 0};
    if (!fx) fx = &defaults;
    if (!source) return QSURF_ERR_FAILED;
    // An untransformed blit goes to BltFast at the top-left corner: a 33 by 20 source centred on
    // (100, 50) starts at (84, 40).
    if (fx->mirror == 0 && fx->rotation == 0 && fx->scaleX == 0x10000 && fx->scaleY == 0x10000) {
        const int64_t hw =
            sourceRect ? (int64_t(sourceRect->right) - sourceRect->left) / 2 : source->GetWidth() >> 1;
        const int64_t hh =
            sourceRect ? (int64_t(sourceRect->bottom) - sourceRect->top) / 2 : source->GetHeight() >> 1;
        return BltFast(int32_t(x - hw), int32_t(y - hh), source, sourceRect, fx->flags, fx->property);
    }
    uint32_t f;
    dword property = fx->property;
    if (!NormaliseBltFlags(fx->flags, property, format, f)) return QSURF_NOTHING;
    // The normalised flags and property are written back into the caller's fx.
    fx->flags = int32_t((uint32_t(fx->flags) & ~0xFFu) | f);
    fx->property = property;
    if (!IsCreated() || !source->IsCreated()) return QSURF_ERR_FAILED;
    if (format != source->format) return QSURF_ERR_FORMATS;
    if (!pixels || !source->pixels || !spanLeft) return QSURF_ERR_LOCK;
    ++lockCount;
    ++source->lockCount;
    // Doing the work in a lambda lets every early return still pass through both Unlocks.
    const int result = [&]() {
        tagRECT r = sourceRect ? *sourceRect : tagRECT{0, 0, source->GetWidth(), source->GetHeight()};
        int64_t cx = x, cy = y;
        // An odd width or height moves the centre one pixel right or down.
        if ((int64_t(r.right) - r.left) & 1) ++cx;
        if ((int64_t(r.bottom) - r.top) & 1) ++cy;
        // The source rectangle and the centre are moved into physical orientation, and the centre
        // is mirrored on any axis that runs backwards.
        const Orient o = OrientOf(qcd);
        MapRect(o, r, source->width, source->height);
        if (o.swap) std::swap(cx, cy);
        if (o.dirX < 0) cx = width - 1 - cx;
        if (o.dirY < 0) cy = height - 1 - cy;
        const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
        if (!source->ClipRect(&r)) return QSURF_ERR_ARGUMENT;

        // px and nx are the corner offsets on either side of the centre. Width 10 at scale 0x10000
        // gives gx 655360, px 20 and nx 20 - 40 = -20.
        const int64_t gx = w * int64_t(fx->scaleX), gy = h * int64_t(fx->scaleY);
        const int64_t px = gx >> 15, py = gy >> 15, nx = (gx >> 15) - (gx >> 14),
                      ny = (gy >> 15) - (gy >> 14);
        // Corners run top-left, top-right, bottom-right, bottom-left, matched in that order with
        // the texture corners in tex, which carry 10 fractional bits.
        const int64_t offsets[4][2] = {{nx, ny}, {px, ny}, {px, py}, {nx, py}};
        const ClassQMath& m = QxMathOf(qcd);
        const int64_t cosv = m.Cos(fx->rotation), sinv = m.Sin(fx->rotation);
        const int64_t tl = int64_t(r.left) << 10, tt = int64_t(r.top) << 10;
        const int64_t tr = int64_t(r.right) << 10, tb = int64_t(r.bottom) << 10;
        const int64_t tex[4][2] = {{tl, tt}, {tr, tt}, {tr, tb}, {tl, tb}};
        qspan::Corner c[4];
        for (int i = 0; i < 4; ++i) {
            int64_t ox = offsets[i][0], oy = offsets[i][1];
            // Mirroring negates the offsets before the turn, so the picture flips about its own
            // centre.
            if (fx->mirror & 0x01) ox = -ox;
            if (fx->mirror & 0x02) oy = -oy;
            // Each offset is turned by the angle and added to the centre, which is scaled by 1024
            // to the same 10 fractional bits.
            c[i] = qspan::Corner{cx * 1024 + ((ox * cosv) >> 8) - ((oy * sinv) >> 8),
                                 cy * 1024 + ((ox * sinv) >> 8) + ((oy * cosv) >> 8),
                                 {tex[i][0], tex[i][1], 0}};
        }
        const int64_t minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
        const int64_t maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        int32_t first, last;
        // When no rows are in range nothing is drawn, and this is reported as an argument error.
        if (!qspan::ResetRows(*this, minY, maxY, first, last)) return QSURF_ERR_ARGUMENT;
        // The four sides fill the span tables, and QxRsBltSpans then copies the texture along each
        // row between them.
        qspan::ScanSide(*this, c[0], c[1], 2);
        qspan::ScanSide(*this, c[3], c[2], 2);
        qspan::ScanSide(*this, c[1], c[2], 2);
        qspan::ScanSide(*this, c[0], c[3], 2);
        qspan::ClampRows(*this, first, last);
        QxRsBltSpans(*this, *source, first, last, f, property);
        return QSURF_OK;
    }();
    source->Unlock();
    Unlock();
    return result;
}

int Q2DSurface::Blt(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, uint16_t rotation,
                    dword scale, byte mirror, int32_t flags, dword property) {
    // One scale value serves both axes.
    Q2DBLTFX fx{flags, property, int32_t(scale), int32_t(scale), rotation, mirror};
    return BltFx(x, y, source, sourceRect, &fx);
}
