// Test models of the span scan conversion (triangles, transformed blits) and of the texture
// kernels, written from the drawing rules; plus a fixture of a surface and its model twin.
#ifndef QARN_TEST_SPAN_MODEL_H
#define QARN_TEST_SPAN_MODEL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "surface_fixture.h"

namespace spanmodel {

// ---- Model of the triangle scan ---------------------------------------------------------------

struct MCorner {
    int64_t x, y;
    int64_t v[3];
};

struct MSpan {
    int64_t xl = 0, xr = 0; // 22.10 at the ends
    int64_t vl[3] = {0, 0, 0}, vr[3] = {0, 0, 0};
    int32_t left = 0, right = -1;
};

// Spans of a triangle on a physical w x h surface with a clipper, from physical 22.10 corners;
// rows outside [first, last] are absent (empty map means nothing drawn).
struct MShape {
    int32_t first = 0, last = -1;
    std::vector<MSpan> rows; // indexed row - first
};

inline int64_t Div(int64_t a, int64_t b) {
    return a / b; // C truncation
}

// The sides are scanned in order; a triangle also rejects shapes left of column 1 or off the
// surface before any row is touched.
inline MShape ModelScanSides(const std::vector<std::pair<MCorner, MCorner>>& sides, int count, int32_t w,
                             int32_t h, const tagRECT& clip, bool triangle) {
    MShape s;
    int64_t minX = sides[0].first.x, maxX = minX, minY = sides[0].first.y, maxY = minY;
    for (const auto& sd : sides)
        for (const MCorner& k : {sd.first, sd.second}) {
            minX = std::min(minX, k.x);
            maxX = std::max(maxX, k.x);
            minY = std::min(minY, k.y);
            maxY = std::max(maxY, k.y);
        }
    if (triangle && (maxX < 1024 || (maxY >> 10) - 1 < 0 || (minY >> 10) >= h || (minX >> 10) >= w)) return s;
    s.first = int32_t(std::max<int64_t>(minY >> 10, clip.top));
    s.last = int32_t(std::min<int64_t>((maxY >> 10) - 1, clip.bottom - 1));
    if (s.first > s.last) return s;
    s.rows.resize(size_t(s.last - s.first + 1));
    for (MSpan& m : s.rows) {
        m.xl = int64_t(w) << 10;
        m.xr = -1024;
        m.left = w;
    }
    for (const auto& sd : sides) {
        MCorner up = sd.first, low = sd.second;
        if (up.y > low.y) std::swap(up, low);
        if ((up.y >> 10) == (low.y >> 10)) continue;
        const int64_t n = ((low.y - up.y) >> 1) + 1, frac = 1024 - (up.y & 1023);
        const int64_t sx = Div((low.x - up.x) * 512, n);
        int64_t sv[3];
        for (int k = 0; k < count; ++k)
            sv[k] = Div((low.v[k] - up.v[k]) * 512, n);
        for (int64_t row = up.y >> 10; row < (low.y >> 10); ++row) {
            if (row < s.first || row > s.last) continue;
            const int64_t i = row - (up.y >> 10);
            const int64_t x = up.x + ((frac * sx) >> 10) + i * sx;
            MSpan& m = s.rows[size_t(row - s.first)];
            if (x < m.xl) {
                m.xl = x;
                m.left = int32_t(x >> 10);
                for (int k = 0; k < count; ++k)
                    m.vl[k] = up.v[k] + ((frac * sv[k]) >> 10) + i * sv[k];
            }
            if (x > m.xr) {
                m.xr = x;
                m.right = int32_t((x >> 10) - 1);
                for (int k = 0; k < count; ++k)
                    m.vr[k] = up.v[k] + ((frac * sv[k]) >> 10) + i * sv[k];
            }
        }
    }
    for (MSpan& m : s.rows) {
        if (m.right < clip.left || m.left >= clip.right) {
            m.right = -1;
            continue;
        }
        m.left = std::max<int32_t>(m.left, clip.left);
        m.right = std::min<int32_t>(m.right, clip.right - 1);
    }
    return s;
}

inline MShape ModelScan(const MCorner (&c)[3], int count, int32_t w, int32_t h, const tagRECT& clip) {
    return ModelScanSides({{c[0], c[1]}, {c[1], c[2]}, {c[2], c[0]}}, count, w, h, clip, true);
}

// Value of an interpolated quantity at column col of a span.
inline int64_t ValueAt(const MSpan& m, int k, int32_t col) {
    const int64_t n = ((m.xr - m.xl) >> 1) + 1;
    const int64_t step = Div((m.vr[k] - m.vl[k]) * 512, n);
    const int64_t start = m.vl[k] + (((1024 - (m.xl & 1023)) * step) >> 10);
    return start + (col - (m.xl >> 10)) * step;
}

// Logical 22.10 corner to physical as the display maps points.
inline void MapFixed(int rotation, int64_t& x, int64_t& y, int32_t pw, int32_t ph) {
    const bool swap = rotation == 1 || rotation == 3;
    if (swap) std::swap(x, y);
    if (rotation == 2 || rotation == 3) x = (int64_t(pw) << 10) - 1 - x;
    if (rotation == 1 || rotation == 2) y = (int64_t(ph) << 10) - 1 - y;
}

// ---- Fixture ----------------------------------------------------------------------------------

struct Pair {
    TestCore core;
    Q2DSurface s, ref;
    int rotation = 0;

    void Make(int format, int32_t w, int32_t h, int turn, std::mt19937& rng) {
        rotation = turn;
        core.Turn(turn);
        for (Q2DSurface* t : {&s, &ref}) {
            t->LinkQCD(&core.qcd);
            ASSERT_EQ(0, t->Create(dword(w), dword(h), byte(format), 1));
        }
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                uint32_t v = RandomPixel(rng, format);
                SetRawAt(s, x, y, v);
                SetRawAt(ref, x, y, v);
            }
    }
    void Clip(const tagRECT* logical) {
        s.SetClipper(logical);
        ref.SetClipper(logical);
    }
    // First differing physical pixel, or an empty string.
    std::string Diff() const {
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if (RawAt(s, x, y) != RawAt(ref, x, y))
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                           std::to_string(RawAt(s, x, y)) + ", model " + std::to_string(RawAt(ref, x, y));
        return "";
    }
};

struct Case {
    int format, rotation;
};

inline std::vector<Case> AllCases() {
    std::vector<Case> v;
    for (int f = 1; f <= 6; ++f)
        for (int r = 0; r < 4; ++r)
            v.push_back({f, r});
    return v;
}

inline std::string CaseName(const ::testing::TestParamInfo<Case>& i) {
    return "format" + std::to_string(i.param.format) + "_turn" + std::to_string(i.param.rotation);
}

// A random 22.10 coordinate, mostly on the surface, sometimes far off it.
inline int32_t RandomCoord(std::mt19937& rng, int32_t size) {
    switch (rng() % 8) {
    case 0:
        return (int32_t(rng() % 4000) - 2000) * 1024;
    case 1:
        return -int32_t(rng() % (8 << 10));
    default:
        return int32_t(rng() % uint32_t((size + 8) << 10)) - (4 << 10);
    }
}

// The texture kernels' picture: every span pixel takes the texel at its (u, v), wrapped around
// the texture, through a one-pixel BltFast with the flags, which applies the general blit rules
// (opacities other than the shift ones, so that BltFast takes the same general rule).
inline void ModelSample(Pair& p, const MShape& shape, const Q2DSurface& tex, int32_t flags, dword property) {
    Q2DSurface texel;
    texel.LinkQCD(&p.core.qcd);
    ASSERT_EQ(0, texel.Create(1, 1, tex.format, 1));
    texel.colorKey = tex.colorKey;
    for (int32_t row = shape.first; row <= shape.last; ++row) {
        const MSpan& m = shape.rows[size_t(row - shape.first)];
        if (m.right < 0) continue;
        for (int32_t col = m.left; col <= m.right; ++col) {
            const uint32_t tu = uint32_t(int32_t(ValueAt(m, 0, col) >> 10)) % uint32_t(tex.width);
            const uint32_t tv = uint32_t(int32_t(ValueAt(m, 1, col) >> 10)) % uint32_t(tex.height);
            SetRawAt(texel, 0, 0, RawAt(tex, int32_t(tu), int32_t(tv)));
            // The one-pixel blit lands on physical (col, row) whatever the rotation.
            int32_t lx = col, ly = row;
            if (p.rotation == 2 || p.rotation == 3) lx = p.ref.width - 1 - lx;
            if (p.rotation == 1 || p.rotation == 2) ly = p.ref.height - 1 - ly;
            if (p.rotation == 1 || p.rotation == 3) std::swap(lx, ly);
            p.ref.BltFast(lx, ly, &texel, nullptr, flags, property);
        }
    }
}

} // namespace spanmodel

#endif
