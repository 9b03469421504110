// Triangle scan conversion into the per-line span tables.
#include "qspan.h"

#include <type_traits>

#include "qblit_internal.h"
#include "qprocessor.h"

using namespace qblit;

namespace qspan {

namespace {

// Stored 22.10 x values stay far beyond any surface (16384 columns) yet inside 32 bits.
constexpr int64_t kFar = int64_t(1) << 30;

inline int32_t ClampValue(int64_t v) {
    return int32_t(v < -kFar ? -kFar : v > kFar ? kFar : v);
}

inline int16_t ClampColumn(int64_t c) {
    return int16_t(c < -32768 ? -32768 : c > 32767 ? 32767 : c);
}

void MapOn(const QCD* core, int64_t& x, int64_t& y, int64_t w, int64_t h) {
    const Orient o = OrientOf(core);
    if (o.swap) {
        int64_t t = x;
        x = y;
        y = t;
    }
    if (o.dirX < 0) x = w - 1 - x;
    if (o.dirY < 0) y = h - 1 - y;
}

} // namespace

Tables TablesOf(Q2DSurface& s) {
    return Tables{s.spanLeft, s.spanRight, s.spanLeftValues, s.spanRightValues, s.LineTableRows()};
}

void MapCorner(const Q2DSurface& s, int64_t& x, int64_t& y) {
    MapOn(s.qcd, x, y, int64_t(s.width) << 10, int64_t(s.height) << 10);
}

void MapTexel(const Q2DSurface& t, int64_t& u, int64_t& v) {
    MapOn(t.qcd, u, v, int64_t(t.width) << 10, int64_t(t.height) << 10);
}

bool BeginRows(Q2DSurface& s, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int32_t& first,
               int32_t& last) {
    if (maxX < 1024 || (maxY >> 10) - 1 < 0 || (minY >> 10) >= s.height || (minX >> 10) >= s.width)
        return false;
    return ResetRows(s, minY, maxY, first, last);
}

bool ResetRows(Q2DSurface& s, int64_t minY, int64_t maxY, int32_t& first, int32_t& last) {
    const int64_t f = minY >> 10 > s.clipper.top ? minY >> 10 : s.clipper.top;
    const int64_t l = (maxY >> 10) - 1 < s.clipper.bottom - 1 ? (maxY >> 10) - 1 : s.clipper.bottom - 1;
    if (f > l) return false;
    first = int32_t(f);
    last = int32_t(l);
    const Tables t = TablesOf(s);
    for (int32_t row = first; row <= last; ++row) {
        t.left[row] = int16_t(s.width);
        t.right[row] = -1;
        t.L(0, row) = s.width << 10;
        t.R(0, row) = -1024;
    }
    return true;
}

namespace {

inline int32_t StoredX(int64_t v) {
    return ClampValue(v);
}
inline int32_t StoredX(uint32_t v) {
    return int32_t(v);
}

// Rows [row, end) of a side: each row's ends take x and the values where the side lies further
// out than what the row holds.
template <int count, typename V>
void WalkRows(const Tables& t, int64_t row, int64_t end, V (&val)[count + 1], const V (&step)[count + 1]) {
    // Rows counted in the sums' width: rows of the 32-bit walk lie inside the clipper.
    typedef std::conditional_t<sizeof(V) == 8, int64_t, int32_t> Row;
    for (Row at = Row(row); at < Row(end); ++at) {
        const int32_t r = int32_t(at);
        const int32_t x = StoredX(val[0]);
        if (x < t.L(0, r)) {
            for (int k = 0; k <= count; ++k)
                t.L(k, r) = k ? int32_t(val[k]) : x;
            t.left[r] = ClampColumn(x >> 10);
        }
        if (x > t.R(0, r)) {
            for (int k = 0; k <= count; ++k)
                t.R(k, r) = k ? int32_t(val[k]) : x;
            t.right[r] = ClampColumn((x >> 10) - 1);
        }
        for (int k = 0; k <= count; ++k)
            val[k] += step[k];
    }
}

// The side's walk with its number of values fixed, so that the loops over them unroll.
template <int count> void ScanSideOf(Q2DSurface& s, const Corner& a, const Corner& b) {
    const Corner& up = a.y <= b.y ? a : b;
    const Corner& low = a.y <= b.y ? b : a;
    const int64_t rowUp = up.y >> 10, rowLow = low.y >> 10;
    if (rowUp == rowLow) return;
    const int64_t n = ((low.y - up.y) >> 1) + 1;
    const int64_t frac = 1024 - (up.y & 1023);
    const QxQuotients per(n);
    int64_t val[count + 1], step[count + 1];
    val[0] = up.x;
    step[0] = per((low.x - up.x) * 512);
    for (int k = 0; k < count; ++k) {
        val[k + 1] = up.v[k];
        step[k + 1] = per((low.v[k] - up.v[k]) * 512);
    }
    for (int k = 0; k <= count; ++k)
        val[k] += (frac * step[k]) >> 10;

    // Rows above the clipper only advance the values.
    int64_t row = rowUp;
    const int64_t top = s.clipper.top, bottom = s.clipper.bottom;
    if (row < top) {
        const int64_t skip = (top < rowLow ? top : rowLow) - row;
        for (int k = 0; k <= count; ++k)
            val[k] += skip * step[k];
        row += skip;
    }
    const int64_t end = rowLow < bottom ? rowLow : bottom;
    const Tables t = TablesOf(s);
    if constexpr (!kWideWords) {
        // On 32-bit processors 64-bit sums cost two or more instructions each. The stored values
        // keep the sums' low 32 bits, which 32-bit sums wrapping carry alike, and x needs no
        // clamp while it stays within kFar at both ends of the walk.
        if (row >= end) return;
        const int64_t xEnd = val[0] + (end - 1 - row) * step[0];
        if (val[0] >= -kFar && val[0] <= kFar && xEnd >= -kFar && xEnd <= kFar) {
            uint32_t val32[count + 1], step32[count + 1];
            for (int k = 0; k <= count; ++k) {
                val32[k] = uint32_t(val[k]);
                step32[k] = uint32_t(step[k]);
            }
            WalkRows<count>(t, row, end, val32, step32);
            return;
        }
    }
    WalkRows<count>(t, row, end, val, step);
}

} // namespace

void ScanSide(Q2DSurface& s, const Corner& a, const Corner& b, int count) {
    switch (count) {
    case 0:
        return ScanSideOf<0>(s, a, b);
    case 1:
        return ScanSideOf<1>(s, a, b);
    case 2:
        return ScanSideOf<2>(s, a, b);
    default:
        return ScanSideOf<3>(s, a, b);
    }
}

void ClampRows(Q2DSurface& s, int32_t first, int32_t last) {
    const Tables t = TablesOf(s);
    const tagRECT& c = s.clipper;
    for (int32_t row = first; row <= last; ++row) {
        if (t.right[row] < c.left || t.left[row] >= c.right) {
            t.right[row] = -1;
            continue;
        }
        if (t.left[row] < c.left) t.left[row] = int16_t(c.left);
        if (t.right[row] > c.right - 1) t.right[row] = int16_t(c.right - 1);
    }
}

} // namespace qspan
