// The perspective floor (or ceiling) textured from a map surface, and the inverse question of
// where a map point shows in such a view.
#include "q2dsurface.h"
#include "qangle.h"
#include "qblit_internal.h"
#include "qpixel_copy.h"
#include "qquotient.h"

using namespace qblit;

namespace {

// One view row: n pixels from p stepping by step bytes (Bytes when Along), texels at u, v (12
// fractional bits) wrapping around the map; 32-bit texture positions wrap as they step. A
// square map of side 1 << shift wraps by mask, its texel at row << shift | column. Aligned: 16-
// and 32-bit pixels at multiples of their size, one access each where the processor has no word
// access at any address.
template <int Bytes, bool Square, bool Along, bool Aligned>
void LandscapeRow(unsigned char* p, int32_t n, ptrdiff_t step, const Q2DSurface& map, int shift, uint32_t u,
                  uint32_t v, uint32_t du, uint32_t dv) {
    const uint32_t w = uint32_t(map.width), h = uint32_t(map.height);
    const size_t rowBytes = size_t(map.pitch) * Bytes;
    const unsigned char* base = map.pixels;
    if constexpr (Along) step = Bytes;
    for (int32_t i = 0; i < n; ++i, p += step, u += du, v += dv) {
        // u and v are shifted as signed values to drop their 12 fractional bits.
        uint32_t cu = uint32_t(int32_t(u) >> 12), cv = uint32_t(int32_t(v) >> 12);
        if constexpr (Square) {
            // A square map wraps by masking. With side 256, texel (300, 10) reads row 10, column
            // 44, at offset 10 << 8 | 44.
            CopyPixelAs<Bytes, Aligned>(p, base + size_t(((cv & (h - 1)) << shift) | (cu & (w - 1))) * Bytes);
        } else {
            // The comparison skips the division for texels already inside the map.
            cu = cu < w ? cu : cu % w;
            cv = cv < h ? cv : cv % h;
            CopyPixelAs<Bytes, Aligned>(p, base + cv * rowBytes + cu * Bytes);
        }
    }
}

template <int Bytes>
void DrawRow(unsigned char* p, int32_t n, ptrdiff_t step, const Q2DSurface& map, const int32_t* rec) {
    const int32_t side = map.width;
    // The fast path needs a square map whose side is a power of two from 64 to 1024, with no
    // padding in its rows. shift is the log2 of the side, 8 for 256.
    const bool square =
        map.height == side && map.pitch == side && side >= 64 && side <= 1024 && (side & (side - 1)) == 0;
    const int shift = square ? __builtin_ctz(uint32_t(side)) : 0;
    // A record holds the start u, the start v and their steps per pixel.
    const uint32_t u = uint32_t(rec[0]), v = uint32_t(rec[1]), du = uint32_t(rec[2]), dv = uint32_t(rec[3]);
    // On processors without word access at any address, contiguous rows with both pointers aligned
    // take the aligned copy.
    if constexpr (!kWordAccess && (Bytes == 2 || Bytes == 4)) {
        if (square && step == Bytes && PixelsAligned<Bytes>(p, map.pixels)) {
            LandscapeRow<Bytes, true, true, true>(p, n, step, map, shift, u, v, du, dv);
            return;
        }
    }
    // Contiguous rows use a fixed byte step, while swapped views walk down a column by the given
    // step.
    if (square && step == Bytes)
        LandscapeRow<Bytes, true, true, false>(p, n, step, map, shift, u, v, du, dv);
    else if (square)
        LandscapeRow<Bytes, true, false, false>(p, n, step, map, shift, u, v, du, dv);
    else
        LandscapeRow<Bytes, false, false, false>(p, n, step, map, shift, u, v, du, dv);
}

// (value x K) / 256 as the view steps it: high and low 16 bits multiplied apart.
inline int64_t SplitScale(int64_t value, int64_t k) {
    // Splitting keeps value times k from needing all 64 bits. Value 0x30000 with k 512 gives 3 *
    // 512 * 256 + 0 = 393216, which equals 0x30000 * 512 / 256.
    const int64_t hi = value >> 16, lo = value & 0xFFFF;
    return hi * k * 256 + ((lo * k) >> 8);
}

struct ViewSteps {
    int64_t du, dv, fx, fy;
};

// The steps of a view row at depth D: four quotients by it.
ViewSteps StepsAt(int64_t cs, int64_t sn, int64_t P, int64_t D) {
    // du and dv step along the row, and fx and fy, built from them at right angles, move the row's
    // centre one row further into the map.
    const QxQuotients by(D);
    ViewSteps s;
    s.du = by(cs * P * 256);
    s.dv = by(sn * P * 256);
    s.fx = by(s.dv * P * 256);
    s.fy = by(-s.du * P * 256);
    return s;
}

} // namespace

void Q2DSurface::Landscape(tagRECT* area, int32_t height_, int32_t x, int32_t y, uint16_t angle,
                           int16_t slope, uint16_t zoom, Q2DSurface* map) {
    // A zoom of 0 would divide by zero: nothing is drawn.
    if (!map || zoom == 0 || !IsCreated() || !map->IsCreated() || map->format != format || !pixels ||
        !map->pixels || !spanLeftValues)
        return;
    const ClassQDisplay* display = DisplayOf(qcd);
    const Orient o = OrientOf(qcd);
    tagRECT a = area ? *area : tagRECT{0, 0, GetWidth(), GetHeight()};
    MapRect(o, a, width, height);
    if (display) display->VirtualRotation(angle);
    int32_t bx = x, cy = y;
    MapPos(o, bx, cy, map->width * 16, map->height * 16);
    if (!ClipRect(&a)) return;
    ++lockCount;
    ++map->lockCount;

    // View rows: physical rows walked upward, or physical columns walked leftward when the axes
    // swap; bottom and top are then the area's right and left.
    const bool swap = o.swap;
    // Rows are filled from the bottom upward, or from the top downward for a ceiling.
    int64_t bottom = swap ? a.right : a.bottom, top = swap ? a.left : a.top;
    const int64_t N = swap ? int64_t(a.bottom) - a.top : int64_t(a.right) - a.left;
    // A ceiling is when the slope's sign runs against the direction of the view-row axis.
    const bool ceiling = int64_t(slope) * (swap ? o.dirX : o.dirY) < 0;
    const ClassQMath& m = QxMathOf(qcd);
    const int64_t P = display ? int64_t(display->renderSize) : 0, P10 = P * 1024;
    // Zoom divides the angle's cosine and sine: zoom 16 leaves them unchanged, and 32 halves the
    // texel steps.
    const int64_t cs = int64_t(m.Cos(angle)) * 16 / zoom, sn = int64_t(m.Sin(angle)) * 16 / zoom;
    // Without a render size the first steps come straight from the angle. D below is then never
    // positive, so only the first row is filled.
    ViewSteps st = P10 > 0 ? StepsAt(cs, sn, P, P10) : ViewSteps{cs, sn, sn, -cs};
    // height_ moves the start back along the view direction, and the map position gains 8 more
    // fractional bits.
    int64_t u = st.fx * height_ + int64_t(bx) * 256, v = st.fy * height_ + int64_t(cy) * 256;
    const int64_t S = slope < 0 ? -int64_t(slope) : slope, K = S + 256;
    int32_t* records = spanLeftValues;
    const int64_t first = top, end = bottom; // rows or columns [first, end) hold records
    int64_t drawnFirst = top, drawnEnd = bottom;
    for (int64_t k = 1; bottom - k >= top; ++k) {
        const int64_t at = ceiling ? top + k - 1 : bottom - k;
        int32_t* rec = records + at * 4;
        // The row starts at its centre less half the row's width in steps, so the view centre
        // lines up with (x, y). Values wrap to 32 bits, as LandscapeRow expects.
        rec[0] = int32_t(uint32_t(uint64_t(u - (N >> 1) * st.du)));
        rec[1] = int32_t(uint32_t(uint64_t(v - (N >> 1) * st.dv)));
        rec[2] = int32_t(uint32_t(uint64_t(st.du)));
        rec[3] = int32_t(uint32_t(uint64_t(st.dv)));
        // The depth shrinks by S each row. Once it reaches zero the horizon is reached: the
        // current row is kept and the rows beyond it are left undrawn. With P = 100 and S = 256, D
        // first reaches 0 at k = 400.
        const int64_t D = P10 - k * S;
        if (D <= 0) {
            if (ceiling)
                drawnEnd = top + k;
            else
                drawnFirst = bottom - k;
            break;
        }
        st = StepsAt(cs, sn, P, D);
        // Each row moves its centre on by fx and fy scaled by K / 256, where K is the slope plus
        // 256.
        u += SplitScale(st.fx, K);
        v += SplitScale(st.fy, K);
    }
    (void)first;
    (void)end;
    // When the row axis runs backwards, each record moves to its last pixel and negates its steps,
    // so memory is still walked forward. u 1000 with du 10 over 5 pixels becomes u 1040 with du
    // -10.
    if ((swap ? o.dirY : o.dirX) < 0) {
        for (int64_t r = drawnFirst; r < drawnEnd; ++r) {
            int32_t* rec = records + r * 4;
            rec[0] = int32_t(uint32_t(rec[0]) + uint32_t(rec[2]) * uint32_t(N - 1));
            rec[1] = int32_t(uint32_t(rec[1]) + uint32_t(rec[3]) * uint32_t(N - 1));
            rec[2] = int32_t(0u - uint32_t(rec[2]));
            rec[3] = int32_t(0u - uint32_t(rec[3]));
        }
    }
    // The area shrinks to the rows that were drawn and is handed back in the caller's orientation.
    if (swap) {
        a.left = int32_t(drawnFirst);
        a.right = int32_t(drawnEnd);
    } else {
        a.top = int32_t(drawnFirst);
        a.bottom = int32_t(drawnEnd);
    }
    if (area) {
        *area = a;
        UnmapRect(o, *area, width, height);
    }
    const int bytes = bpp / 8;
    const ptrdiff_t rowBytes = ptrdiff_t(pitch) * bytes;
    for (int64_t r = drawnFirst; r < drawnEnd; ++r) {
        const int32_t* rec = records + r * 4;
        // Swapped views treat a physical column as a row: it starts at the area's top line and
        // steps one pitch at a time.
        unsigned char* p = swap ? pixels + size_t(a.top) * size_t(rowBytes) + size_t(r) * size_t(bytes)
                                : pixels + size_t(r) * size_t(rowBytes) + size_t(a.left) * size_t(bytes);
        const ptrdiff_t step = swap ? rowBytes : bytes;
        // The pixel size picks the copy width; any size other than 1, 2 or 3 bytes is copied as 4.
        switch (bytes) {
        case 1:
            DrawRow<1>(p, int32_t(N), step, *map, rec);
            break;
        case 2:
            DrawRow<2>(p, int32_t(N), step, *map, rec);
            break;
        case 3:
            DrawRow<3>(p, int32_t(N), step, *map, rec);
            break;
        default:
            DrawRow<4>(p, int32_t(N), step, *map, rec);
            break;
        }
    }
    map->Unlock();
    Unlock();
}

int Q2DSurface::GetLandscapePoint(const tagRECT* area, int32_t height_, int32_t x, int32_t y, uint16_t angle,
                                  int16_t slope, uint16_t zoom, int32_t mapX, int32_t mapY, Q2DSurface*,
                                  QVECTOR3D* out) {
    // Returns 1 with the view position in out. It returns 0 when the area clips away, when no
    // row's depth range holds the point, or when the horizon comes first. A null out still gets
    // the answer.
    if (!IsCreated() || zoom == 0) return 0;
    const ClassQMath& m = QxMathOf(qcd);
    const int64_t cosv = m.Cos(angle), sinv = m.Sin(angle);
    if (out) out->x = out->y = 0;
    // The map offset from the viewer is turned by the angle into depth along the view and sideways
    // distance. Cosine and sine are cut by 6 bits and the products by 2 more.
    const int64_t dy = int64_t(y) - mapY, dx = int64_t(mapX) - x;
    const int64_t depth = (dy * (cosv >> 6) + (sinv >> 6) * dx) >> 2;
    const int64_t side = ((cosv >> 6) * dx - dy * (sinv >> 6)) >> 2;
    if (out) out->z = int32_t(depth);
    const Orient o = OrientOf(qcd);
    tagRECT a = area ? *area : tagRECT{0, 0, GetWidth(), GetHeight()};
    MapRect(o, a, width, height);
    if (!ClipRect(&a)) return 0;
    UnmapRect(o, a, width, height);
    const ClassQDisplay* display = DisplayOf(qcd);
    const int64_t P = display ? int64_t(display->renderSize) : 0, P10 = P * 1024;
    const int64_t S = slope < 0 ? -int64_t(slope) : slope;
    // t0 is the depth step of the bottom row: zoom 256 gives 0x100000 / 256 = 4096 before the
    // render size is applied. height_ sets the depth at which the bottom row starts.
    int64_t t0 = 0x100000 / zoom;
    const int64_t Q = P * t0 * 256;
    if (P10 > 0) t0 = P * (Q / P10) * 256 / P10;
    int64_t t = t0 * height_;
    int64_t row = 0, kr = 0;
    bool found = false;
    // stepAt gives the scale kr at depth L and the depth J that one row covers there, using the
    // same slope factor S + 256 as Landscape.
    auto stepAt = [&](int64_t L, int64_t& J) {
        kr = Q / L;
        const int64_t M = P * kr * 256 / L;
        J = (S + 256) * M / 256;
    };
    // A point at or past the bottom row's depth is searched upward row by row until a row's range
    // holds it. Stepping past the top or past the horizon fails.
    if (depth >= t) {
        for (int64_t k = 1;; ++k) {
            const int64_t i = a.bottom - k, L = P10 - S * k;
            if (L < 1 || i < a.top) return 0;
            int64_t J;
            stepAt(L, J);
            if (t <= depth && depth <= t + J) {
                row = i;
                found = true;
                break;
            }
            t += J;
        }
    } else {
        // A nearer point lies below the area's bottom and is searched downward for at most the
        // area's height.
        for (int64_t k = 1; k <= int64_t(a.bottom) - a.top; ++k) {
            const int64_t L = P10 + S * k;
            if (L < 1) break;
            int64_t J;
            stepAt(L, J);
            if (t - J <= depth && depth <= t) {
                row = a.bottom + k;
                found = true;
                break;
            }
            t -= J;
        }
    }
    if (!found || kr <= 0) return 0;
    if (out) {
        // For a negative slope the row is mirrored within the area.
        out->y = int32_t(slope < 0 ? int64_t(a.bottom) + a.top - row - 1 : row);
        // The sideways distance is divided by the row's scale and measured from the area's middle
        // column.
        out->x = int32_t(side / kr + (a.right - (int64_t(a.right) - a.left) / 2));
    }
    return 1;
}
