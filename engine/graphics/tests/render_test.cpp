// Rendering a 3D object: PrepareRender against a model of the projection, the back-face test,
// the light levels and the depth order written here, and the Part's worked examples.
#include "surface_fixture.h"

#include "q3dsurface.h"
#include "qmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

namespace {

struct Core3D : TestCore {
    ClassQMath math;
    explicit Core3D(dword renderSize = 240) {
        math.Init();
        qcd.math = &math;
        display.renderSize = renderSize;
    }
};

// ---- The model ------------------------------------------------------------------------------

struct Expected {
    std::vector<int64_t> sx, sy;
    std::vector<int64_t> level;   // per vertex
    std::vector<dword> order;     // polygon indices, farthest first
    std::vector<dword> litColour; // per kept polygon, in order
};

int64_t Level(const Q3DSurface& m, int64_t nx, int64_t ny, int64_t nz) {
    int64_t dot = (nx >> 8) * (m.lightX >> 8) + (ny >> 8) * (m.lightY >> 8) + (nz >> 8) * (m.lightZ >> 8);
    int64_t level = m.ambient;
    if (dot > 0) level += (dot * int64_t(m.intensity)) >> 13;
    return std::min<int64_t>(level, 256);
}

dword Lit(dword c, int64_t level) {
    dword out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= dword((((c >> s) & 0xFF) * level) >> 8) << s;
    return out;
}

Expected Model(const Q3DSurface& m, int64_t cx, int64_t cy, bool cull, int64_t R) {
    Expected e;
    for (dword i = 0; i < m.vertexTop; ++i) {
        const QVERTEX3D& v = m.vertices[i];
        int64_t d = 0x8000000 / (int64_t(v.wz) + 0x80000);
        int64_t k = (d * R) >> 5;
        e.sx.push_back(cx * 32768 + (int64_t(v.wx) >> 5) * k);
        e.sy.push_back(cy * 32768 + (int64_t(v.wy) >> 5) * k);
        e.level.push_back(Level(m, v.wnx, v.wny, v.wnz));
    }
    std::vector<std::pair<int64_t, dword>> kept;
    for (dword n = 0; n < m.polygonTop; ++n) {
        const QPOLYGON3D& p = m.polygons[n];
        dword c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = dword(p.corner[i] - m.vertices);
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        int64_t b = ((e.sx[c[0]] - e.sx[c[1]]) >> 16) * ((e.sy[c[2]] - e.sy[c[1]]) >> 16) -
                    ((e.sy[c[0]] - e.sy[c[1]]) >> 16) * ((e.sx[c[2]] - e.sx[c[1]]) >> 16);
        if (cull && b >= 0) continue;
        int64_t key = (int64_t(p.corner[0]->wz) + p.corner[1]->wz + p.corner[2]->wz) / 3;
        kept.push_back({key, n});
    }
    std::sort(kept.begin(), kept.end(), [](auto a, auto b) { return a.first > b.first; });
    for (auto& k : kept) {
        e.order.push_back(k.second);
        const QPOLYGON3D& p = m.polygons[k.second];
        e.litColour.push_back(Lit(p.colour, Level(m, p.wnx, p.wny, p.wnz)));
    }
    return e;
}

// A random mesh within +-400 units whose polygons all have different depth keys.
void RandomMesh(Q3DSurface& m, std::mt19937& rng, dword nv, dword np) {
    ASSERT_EQ(m.Create(nv, np), 0);
    for (;;) {
        m.StartList();
        for (dword i = 0; i < nv; ++i)
            m.SetVertex(i, int32_t(rng() % 801) - 400, int32_t(rng() % 801) - 400,
                        int32_t(rng() % 801) - 400);
        for (dword n = 0; n < np; ++n)
            m.SetPolygon(n, rng() % nv, rng() % nv, rng() % nv, rng() & 0xFFFFFF);
        m.EndList();
        m.Reset();
        m.Rotate(int32_t(rng() % 4096), int32_t(rng() % 4096), int32_t(rng() % 4096));
        m.Translate(0, 0, int32_t(rng() % 512) * 256);
        std::set<int64_t> keys;
        bool distinct = true;
        for (dword n = 0; n < np && distinct; ++n) {
            const QPOLYGON3D& p = m.polygons[n];
            if (p.corner[0] == p.corner[1] || p.corner[1] == p.corner[2] || p.corner[0] == p.corner[2])
                continue;
            distinct = keys.insert((int64_t(p.corner[0]->wz) + p.corner[1]->wz + p.corner[2]->wz) / 3).second;
        }
        if (distinct) return;
    }
}

TEST(Render3D, PrepareRenderAsTheModelOnRandomMeshes) {
    std::mt19937 rng(2128);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const dword R = round % 2 ? 240 : 320;
        Core3D core(R);
        Q3DSurface m;
        m.LinkQCD(&core.qcd);
        RandomMesh(m, rng, 24 + rng() % 40, 1 + rng() % 30);
        m.SetLightSource(int32_t(rng() % 257) - 128, int32_t(rng() % 257) - 128, int32_t(rng() % 257) - 128,
                         rng() % 100, rng() % 64);
        const bool cull = round % 3 != 0;
        const int32_t cx = 320 + int32_t(rng() % 40), cy = 240 - int32_t(rng() % 40);
        Expected e = Model(m, cx, cy, cull, R);
        const dword kept = m.PrepareRender(cx, cy, cull);
        ASSERT_EQ(kept, e.order.size());
        for (dword i = 0; i < m.vertexTop; ++i) {
            EXPECT_EQ(m.vertices[i].sx, int32_t(e.sx[i]));
            EXPECT_EQ(m.vertices[i].sy, int32_t(e.sy[i]));
            EXPECT_EQ(m.vertices[i].light, e.level[i]);
        }
        for (dword i = 0; i < kept; ++i) {
            EXPECT_EQ(m.renderList[i], &m.polygons[e.order[i]]) << i;
            EXPECT_EQ(m.renderList[i]->litColour, e.litColour[i]);
            EXPECT_EQ(m.renderList[i], m.drawList[i]);
        }
    }
}

TEST(Render3D, ProjectionExamples) {
    Core3D core(240);
    Q3DSurface m;
    m.LinkQCD(&core.qcd);
    ASSERT_EQ(m.Create(3, 1), 0);
    m.SetVertex(0, 100, 0, 0);
    m.SetVertex(1, 100, 0, 2048);
    m.SetVertex(2, 0, -100, -2048); // z + 2048 = 0: the divisor becomes 1
    m.Perspective(0, 0);
    EXPECT_EQ(m.vertices[0].sx >> 16, 23);
    EXPECT_EQ(m.vertices[1].sx >> 16, 11);
    EXPECT_EQ(m.vertices[0].sy, 0);
    m.Perspective(320, 240); // the centre in half pixels
    EXPECT_EQ(m.vertices[0].sx >> 16, 160 + 23);
    EXPECT_EQ(m.vertices[0].sy >> 16, 120);
    Core3D none(0);
    Q3DSurface small;
    small.LinkQCD(&none.qcd);
    ASSERT_EQ(small.Create(1, 1), 0);
    small.SetVertex(0, 100, 100, 0);
    small.Perspective(2, 2);
    EXPECT_EQ(small.vertices[0].sx, 65536);
}

TEST(Render3D, CullSignAndRepeatedCorners) {
    Core3D core(240);
    // Corners placed so that their screen positions are (0, 0), (10, 0), (10, 10) around the
    // centre at z 0: x and y of 10 pixels need 10 * 2048 / 480 units.
    auto make = [&](Q3DSurface& m, bool reversed) {
        ASSERT_EQ(m.Create(4, 2), 0);
        m.SetVertex(0, 0, 0, 0);
        m.SetVertex(1, 43, 0, 0);
        m.SetVertex(2, 43, 43, 0);
        if (reversed)
            m.SetPolygon(0, 2, 1, 0, 0xFFFFFF);
        else
            m.SetPolygon(0, 0, 1, 2, 0xFFFFFF);
        m.SetPolygon(1, 3, 3, 0, 0xFFFFFF); // a repeated corner: never drawn
    };
    Q3DSurface front, back;
    front.LinkQCD(&core.qcd);
    back.LinkQCD(&core.qcd);
    make(front, false);
    make(back, true);
    EXPECT_EQ(front.PrepareRender(0, 0, true), 1u);
    EXPECT_EQ(back.PrepareRender(0, 0, true), 0u);
    EXPECT_EQ(back.PrepareRender(0, 0, false), 1u);
    Q3DSurface none;
    none.LinkQCD(&core.qcd);
    EXPECT_EQ(none.PrepareRender(0, 0, true), 0u);
}

TEST(Render3D, SortOrdersByKeyLargestFirst) {
    Core3D core;
    for (dword count = 1; count <= 12; ++count) {
        Q3DSurface m;
        m.LinkQCD(&core.qcd);
        ASSERT_EQ(m.Create(3 * count, count), 0);
        std::vector<int32_t> depths;
        std::mt19937 rng(count);
        for (dword n = 0; n < count; ++n) {
            int32_t z = int32_t(n * 7 % 13) * 3 + int32_t(rng() % 2); // keys in a shuffled order
            depths.push_back(z);
            for (dword c = 0; c < 3; ++c)
                m.SetVertex(3 * n + c, int32_t(c), int32_t(c * c), z);
            m.SetPolygon(n, 3 * n, 3 * n + 1, 3 * n + 2, 0);
        }
        m.SortPolygons(count);
        for (dword i = 0; i + 1 < count; ++i)
            EXPECT_GE(m.drawList[i]->depth, m.drawList[i + 1]->depth) << count;
        std::multiset<const QPOLYGON3D*> listed(m.drawList, m.drawList + count);
        EXPECT_EQ(listed.size(), count);
        EXPECT_EQ(std::set<const QPOLYGON3D*>(m.drawList, m.drawList + count).size(), count);
    }
    // Keys 5, 9 and 7 come out as 9, 7, 5.
    Q3DSurface m;
    m.LinkQCD(&core.qcd);
    ASSERT_EQ(m.Create(9, 3), 0);
    const int32_t keys[3] = {5, 9, 7};
    for (dword n = 0; n < 3; ++n) {
        for (dword c = 0; c < 3; ++c)
            m.SetVertex(3 * n + c, int32_t(c), int32_t(n), keys[n]);
        m.SetPolygon(n, 3 * n, 3 * n + 1, 3 * n + 2, 0);
    }
    m.SortPolygons(3);
    EXPECT_EQ(m.drawList[0]->depth, 9 * 256);
    EXPECT_EQ(m.drawList[1]->depth, 7 * 256);
    EXPECT_EQ(m.drawList[2]->depth, 5 * 256);
}

TEST(Render3D, LightOfColours) {
    Core3D core;
    Q3DSurface m;
    m.LinkQCD(&core.qcd);
    ASSERT_EQ(m.Create(3, 1), 0);
    m.SetVertex(0, 0, 0, 0);
    m.SetVertex(1, 100, 0, 0);
    m.SetVertex(2, 0, 100, 0);
    m.SetPolygon(0, 0, 1, 2, 0x8040FF);
    // No light source: every polygon at the ambient level 64, a quarter of its colour.
    EXPECT_EQ(m.CalculateColor(0, 0x8040FF), 0x20103Fu);
    m.SetLightSource(0, 0, 1, 256, 0);
    EXPECT_EQ(m.CalculateColor(0, 0x8040FF), 0x8040FFu); // level 256 leaves the colour
    EXPECT_EQ(m.PrepareRender(0, 0, false), 1u);
    EXPECT_EQ(m.polygons[0].litColour, 0x8040FFu);
    m.VertexLighting();
    EXPECT_EQ(m.vertices[1].light, 256);
}

} // namespace
