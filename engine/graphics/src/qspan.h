// Triangle scan conversion into a surface's per-line span tables, shared by flat, gradient and
// textured triangles and the transformed blit. Coordinates are 22.10 fixed point; they are
// carried in 64 bits so that far-off vertices cannot overflow, and columns are clamped before
// they reach the 16-bit column tables.
#ifndef QARN_GRAPHICS_QSPAN_H
#define QARN_GRAPHICS_QSPAN_H

#include <cstddef>
#include <cstdint>

#include "q2dsurface.h"
#include "qquotient.h"

namespace qspan {

// A triangle corner: physical position and up to three interpolated values, all 22.10.
struct Corner {
    int64_t x, y;
    int64_t v[3];
};

// The tables of a surface: columns per row, and the 22.10 x (value 0) and interpolated values
// (1 to 3) at both ends of each row.
struct Tables {
    int16_t* left;
    int16_t* right;
    int32_t* leftValues;
    int32_t* rightValues;
    int32_t stride; // rows per value array

    int32_t& L(int k, int32_t row) const { return leftValues[size_t(k) * size_t(stride) + size_t(row)]; }
    int32_t& R(int k, int32_t row) const { return rightValues[size_t(k) * size_t(stride) + size_t(row)]; }
    // A span emptied by the clamp keeps its left column: only its right (-1) tells.
    bool Empty(int32_t row) const { return right[row] < 0 || right[row] < left[row]; }
};

Tables TablesOf(Q2DSurface& s);

// Maps a logical 22.10 point to physical on the surface's size shifted left by 10.
void MapCorner(const Q2DSurface& s, int64_t& x, int64_t& y);
// Same on another surface's size (texture coordinates).
void MapTexel(const Q2DSurface& texture, int64_t& u, int64_t& v);

// Rows [first, last] a shape of these extents covers within the clipper, reset for scanning;
// false when the shape lies off the surface or covers no row.
bool BeginRows(Q2DSurface& s, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int32_t& first,
               int32_t& last);
// Rows [first, last] between the extents within the clipper, reset for scanning; false when
// none.
bool ResetRows(Q2DSurface& s, int64_t minY, int64_t maxY, int32_t& first, int32_t& last);
// Scans one side with its first count interpolated values.
void ScanSide(Q2DSurface& s, const Corner& a, const Corner& b, int count);
// Clamps the spans of rows [first, last] to the clipper (an empty span has right below left).
void ClampRows(Q2DSurface& s, int32_t first, int32_t last);

// Per-pixel step and start value of one interpolated value along a row span, as 64-bit 22.10
// values; the start is advanced to the first column drawn.
struct RowStep {
    int64_t start, step;
};
// The steps of a row's values: the row's length divides each of them.
class RowSteps {
  public:
    RowSteps(int64_t xl, int64_t xr, int32_t firstColumn)
        : length(((xr - xl) >> 1) + 1), left(xl), skip(int64_t(firstColumn) - (xl >> 10)) {}
    RowStep operator()(int64_t vl, int64_t vr) const {
        RowStep r;
        r.step = length((vr - vl) * 512);
        r.start = vl + (((1024 - (left & 1023)) * r.step) >> 10);
        if (skip > 0) r.start += skip * r.step;
        return r;
    }

  private:
    QxQuotients length;
    int64_t left, skip;
};

// Whole-pixel coordinates to 22.10, wrapping as 32-bit values do.
inline int32_t Fix10(int32_t v) {
    return int32_t(uint32_t(v) << 10);
}

} // namespace qspan

// Gradient span kernels: rows [first, last] of the tables, the three values red, green and blue
// in 8.10; the dithered one adds the format's ordered-dither step before dropping low bits.
void QxRsBltGradient(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first, int32_t last,
                     int format);
void QxRsBltGradientDith(unsigned char* buf, const qspan::Tables& t, int32_t pitch, int32_t first,
                         int32_t last, int format);

// Texture span kernels: rows [first, last] of the destination's tables, values 1 and 2 the source
// column and row in 22.10. No flags copies texels, the key bit alone skips the source's key, any
// other flags go through the general blit rules (flags normalised, property as for BltFast).
// Source coordinates wrap around the source; square sources of 64 to 1024 pixels wrap by mask.
void QxRsBltSpans(Q2DSurface& dst, const Q2DSurface& src, int32_t first, int32_t last, uint32_t flags,
                  dword property);

#endif
