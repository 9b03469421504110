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

// Checks Q3DSurface's vertex projection, back-face test, light levels and depth sort against an
// integer model written here, then checks that Q2DSurface::Render leaves the same pixels as
// drawing the model's polygons through the 2D primitives. Model repeats the arithmetic step by
// step, so any change in rounding shows as an exact mismatch. Every surface is linked to a
// Core3D's qcd before Create, and the core's renderSize is the projection scale R. RandomMesh
// rebuilds a mesh until its depth keys differ, so the farthest-first order has one right answer.
struct Core3D : TestCore {
    explicit Core3D(dword renderSize = 240) : TestCore(true) { display.renderSize = renderSize; }
};

// ---- The model ------------------------------------------------------------------------------

struct Expected {
    // Screen positions in 16.16 fixed point, whole pixels after a shift of 16.
    std::vector<int64_t> sx, sy;
    std::vector<int64_t> level;   // per vertex
    std::vector<dword> order;     // polygon indices, farthest first
    std::vector<dword> litColour; // per kept polygon, in order
};

// Each component of the normal and the light loses 8 fraction bits before the dot product, only a
// positive dot adds to the ambient level, and the sum is capped at 256, the level that leaves a
// colour unchanged.
int64_t Level(const Q3DSurface& m, int64_t nx, int64_t ny, int64_t nz) {
    int64_t dot = (nx >> 8) * (m.lightX >> 8) + (ny >> 8) * (m.lightY >> 8) + (nz >> 8) * (m.lightZ >> 8);
    int64_t level = m.ambient;
    if (dot > 0) level += (dot * int64_t(m.intensity)) >> 13;
    return std::min<int64_t>(level, 256);
}

// Scales the three low bytes of c by level / 256 and drops the top byte; at level 64, 0x8040FF
// becomes 0x20103F.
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
        // 2^27 / (wz + 2^19): a vertex at wz 0 gets d 256 and one at wz 2^19 gets 128, so doubling
        // the distance halves the size; with R 240, k is 256 * 240 >> 5 = 1920.
        int64_t d = 0x8000000 / (int64_t(v.wz) + 0x80000);
        int64_t k = (d * R) >> 5;
        // cx is in half pixels, so cx * 32768 is cx / 2 in 16.16; an x of 100 units (25600) gives
        // 800 * 1920 = 1536000, pixel 23.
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
        // Polygons with a repeated corner are dropped whether culling is on or not.
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        // Cross product of the edges from corner 1 to corners 0 and 2, in whole pixels; its sign
        // gives the winding on screen.
        int64_t b = ((e.sx[c[0]] - e.sx[c[1]]) >> 16) * ((e.sy[c[2]] - e.sy[c[1]]) >> 16) -
                    ((e.sy[c[0]] - e.sy[c[1]]) >> 16) * ((e.sx[c[2]] - e.sx[c[1]]) >> 16);
        // Culling keeps only a negative area, so polygons of zero area go too.
        if (cull && b >= 0) continue;
        // The depth key is the corners' mean wz, truncated toward zero by the integer division.
        int64_t key = (int64_t(p.corner[0]->wz) + p.corner[1]->wz + p.corner[2]->wz) / 3;
        kept.push_back({key, n});
    }
    // std::sort is not stable, so equal keys would have no fixed order; RandomMesh rules them out.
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
    // The whole mesh is drawn again until every polygon without a repeated corner has its own
    // depth key; those with one are skipped, as Model never keeps them.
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
        // Both projection scales are covered, each with a core of that renderSize.
        const dword R = round % 2 ? 240 : 320;
        Core3D core(R);
        Q3DSurface m;
        m.LinkQCD(&core.qcd);
        RandomMesh(m, rng, 24 + rng() % 40, 1 + rng() % 30);
        m.SetLightSource(int32_t(rng() % 257) - 128, int32_t(rng() % 257) - 128, int32_t(rng() % 257) - 128,
                         rng() % 100, rng() % 64);
        // Every third round leaves culling off, so back faces are kept and sorted too.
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
            // drawList, which SortPolygons orders, must hold the same pointers as renderList after
            // PrepareRender.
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
    // At z 2048, wz is 2^19, so d is 128, k is 960, and 800 * 960 >> 16 is 11, about half of the
    // 23 at z 0.
    EXPECT_EQ(m.vertices[1].sx >> 16, 11);
    EXPECT_EQ(m.vertices[0].sy, 0);
    m.Perspective(320, 240); // the centre in half pixels
    // 320 half pixels is 160 pixels, added to the 23; sy stays on the centre, 120.
    EXPECT_EQ(m.vertices[0].sx >> 16, 160 + 23);
    EXPECT_EQ(m.vertices[0].sy >> 16, 120);
    Core3D none(0);
    Q3DSurface small;
    small.LinkQCD(&none.qcd);
    ASSERT_EQ(small.Create(1, 1), 0);
    small.SetVertex(0, 100, 100, 0);
    small.Perspective(2, 2);
    // renderSize 0 makes k zero, so the vertex lands on the centre: 2 half pixels is 65536, one
    // pixel in 16.16.
    EXPECT_EQ(small.vertices[0].sx, 65536);
}

TEST(Render3D, CullSignAndRepeatedCorners) {
    Core3D core(240);
    // Corners placed so that their screen positions are (0, 0), (10, 0), (10, 10) around the
    // centre at z 0: x and y of 10 pixels need 10 * 2048 / 480 units.
    auto make = [&](Q3DSurface& m, bool reversed) {
        ASSERT_EQ(m.Create(4, 2), 0);
        m.SetVertex(0, 0, 0, 0);
        // 43 * 256 >> 5 is 344, and 344 * 1920 >> 16 is 10 pixels.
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
    // Order 0, 1, 2 gives a negative area and is kept; the reversed order gives a positive one,
    // culled while culling is on and kept once it is off, and the repeated-corner polygon counts
    // in neither case.
    EXPECT_EQ(front.PrepareRender(0, 0, true), 1u);
    EXPECT_EQ(back.PrepareRender(0, 0, true), 0u);
    EXPECT_EQ(back.PrepareRender(0, 0, false), 1u);
    Q3DSurface none;
    none.LinkQCD(&core.qcd);
    // A surface that was never created has no polygons, so nothing is kept.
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
            // n * 7 mod 13 differs for each n below 13, so keys of that times 3 plus 0 or 1 never
            // tie.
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
        // The set size shows that no polygon pointer was listed twice, so none was lost.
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
    // A vertex z of 9 becomes a depth of 9 * 256, the mean of three equal corners.
    EXPECT_EQ(m.drawList[0]->depth, 9 * 256);
    EXPECT_EQ(m.drawList[1]->depth, 7 * 256);
    EXPECT_EQ(m.drawList[2]->depth, 5 * 256);
}

// An object of one triangle at z 0: (0, 0), (b, 0), (c, d).
void OneTriangle(Q3DSurface& m, Core3D& core, int32_t b, int32_t c, int32_t d, dword colour) {
    m.LinkQCD(&core.qcd);
    ASSERT_EQ(m.Create(3, 1), 0);
    m.SetVertex(0, 0, 0, 0);
    m.SetVertex(1, b, 0, 0);
    m.SetVertex(2, c, d, 0);
    m.SetPolygon(0, 0, 1, 2, colour);
}

TEST(Render3D, LightOfColours) {
    Core3D core;
    Q3DSurface m;
    OneTriangle(m, core, 100, 0, 100, 0x8040FF);
    // No light source: every polygon at the ambient level 64, a quarter of its colour.
    EXPECT_EQ(m.CalculateColor(0, 0x8040FF), 0x20103Fu);
    m.SetLightSource(0, 0, 1, 256, 0);
    EXPECT_EQ(m.CalculateColor(0, 0x8040FF), 0x8040FFu); // level 256 leaves the colour
    EXPECT_EQ(m.PrepareRender(0, 0, false), 1u);
    EXPECT_EQ(m.polygons[0].litColour, 0x8040FFu);
    // Per-vertex levels come from the same light, so vertex 1 also reaches 256.
    m.VertexLighting();
    EXPECT_EQ(m.vertices[1].light, 256);
}

// Draws what Render should draw: the model's polygons, farthest first, through the primitives.
void DrawAsTheModel(Q2DSurface& s, const Q3DSurface& m, const Expected& e, int32_t x, int32_t y,
                    int32_t flags, dword property) {
    std::vector<dword> vertexColour(m.vertexTop, 0);
    for (size_t i = 0; i < e.order.size(); ++i) {
        const QPOLYGON3D& p = m.polygons[e.order[i]];
        dword c[3];
        int32_t fx[3], fy[3], lx[3], ly[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = dword(p.corner[k] - m.vertices);
            // sx >> 6 turns 16.16 into 10 fraction bits, the units of x * 1024 passed to the ...V
            // primitives; DrawLine takes whole pixels.
            fx[k] = int32_t(int64_t(x) * 1024 + (e.sx[c[k]] >> 6));
            fy[k] = int32_t(int64_t(y) * 1024 + (e.sy[c[k]] >> 6));
            lx[k] = int32_t(x + (e.sx[c[k]] >> 16));
            ly[k] = int32_t(y + (e.sy[c[k]] >> 16));
        }
        // The flags are tested in this order, so 0x800 wins over 0x400 and 0x400 over 0x100; in
        // texture mode untextured polygons draw nothing.
        if (flags & 0x800) {
            if (p.texture)
                s.TexturePolyV(fx[0], fy[0], p.u[0], p.v[0], fx[1], fy[1], p.u[1], p.v[1], fx[2], fy[2],
                               p.u[2], p.v[2], p.texture, flags, property);
        } else if (flags & 0x400) {
            dword g[3];
            for (int k = 0; k < 3; ++k)
                g[k] = Lit(p.colour, e.level[c[k]]);
            s.GradientPolyV(fx[0], fy[0], g[0], fx[1], fy[1], g[1], fx[2], fy[2], g[2], flags);
        } else if (flags & 0x100) {
            // 0x200 picks the lit colour over the plain one.
            const dword colour = (flags & 0x200) ? e.litColour[i] : p.colour;
            for (int k = 0; k < 3; ++k)
                s.DrawLine(lx[k], ly[k], lx[(k + 1) % 3], ly[(k + 1) % 3], colour, flags, 0);
        } else {
            const dword colour = (flags & 0x200) ? e.litColour[i] : p.colour;
            s.FillPolyV(fx[0], fy[0], fx[1], fy[1], fx[2], fy[2], colour, flags, property);
        }
    }
}

bool SamePixels(const Q2DSurface& a, const Q2DSurface& b) {
    // Compares pitch * height * bytes per pixel from the start of the pixels, so both surfaces
    // must share format and size.
    const size_t bytes = size_t(a.pitch) * size_t(a.height) * size_t(BytesOfFormat(a.format));
    return std::memcmp(a.pixels, b.pixels, bytes) == 0;
}

TEST(Render3D, RenderDrawsWhatThePrimitivesDrawInEveryFormatAndMode) {
    std::mt19937 rng(77);
    // The modes reach every branch of DrawAsTheModel: 0x100 outlines, 0x400 per-vertex shading,
    // 0x800 textures and 0x200 lit colours; the other bits go through to the primitives as flags.
    const int32_t modes[] = {0, 0x200, 0x100, 0x300, 0x400, 0x440, 0x800, 0xE00, 0x208, 0x210};
    for (int f = 1; f <= 6; ++f)
        for (int32_t mode : modes) {
            SCOPED_TRACE(std::to_string(f) + " mode " + std::to_string(mode));
            Core3D core(240);
            Q2DSurface texture;
            texture.LinkQCD(&core.qcd);
            ASSERT_EQ(texture.Create(16, 16, byte(f), 1), 0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    texture.PutPixel(x, y, ((x ^ y) & 4) ? 0x2080F0 : 0xF0E010, 0, 0);
            Q3DSurface m;
            m.LinkQCD(&core.qcd);
            RandomMesh(m, rng, 30, 24);
            for (dword n = 0; n < 24; ++n) {
                // Per-vertex texels in 8 fraction bits of the texture; some polygons untextured.
                for (int k = 0; k < 3; ++k) {
                    m.polygons[n].u[k] = int32_t(rng() % 257);
                    m.polygons[n].v[k] = int32_t(rng() % 257);
                }
                // Every third polygon gets a null texture, so texture modes skip it.
                m.BindTexture(n, m.polygons[n].u[0], m.polygons[n].v[0], m.polygons[n].u[1],
                              m.polygons[n].v[1], m.polygons[n].u[2], m.polygons[n].v[2],
                              n % 3 ? &texture : nullptr);
            }
            m.SetLightSource(60, -90, -120, 40, 30);
            Q2DSurface rendered, drawn;
            rendered.LinkQCD(&core.qcd);
            drawn.LinkQCD(&core.qcd);
            ASSERT_EQ(rendered.Create(160, 120, byte(f), 1), 0);
            ASSERT_EQ(drawn.Create(160, 120, byte(f), 1), 0);
            // Bit 8 is the only case given a non-zero property.
            const dword property = mode & 8 ? 150 : 0;
            // Outline mode turns culling off, and the centre 160, 120 in half pixels is the middle
            // of the 160 by 120 target.
            Expected e = Model(m, 160, 120, (mode & 0x100) == 0, 240);
            // Both get the same offset, flags and property, so any difference in pixels comes from
            // Render.
            EXPECT_EQ(rendered.Render(5, -3, &m, mode, property), 0);
            DrawAsTheModel(drawn, m, e, 5, -3, mode, property);
            EXPECT_TRUE(SamePixels(rendered, drawn));
            // Something was drawn at all (the mesh faces the camera somewhere).
            Q2DSurface blank;
            blank.LinkQCD(&core.qcd);
            ASSERT_EQ(blank.Create(160, 120, byte(f), 1), 0);
            EXPECT_FALSE(SamePixels(rendered, blank));
        }
}

TEST(Render3D, GouraudWritesVertexColoursPolygonByPolygon) {
    Core3D core;
    Q3DSurface m;
    m.LinkQCD(&core.qcd);
    ASSERT_EQ(m.Create(4, 2), 0);
    m.SetVertex(0, 0, 0, 0);
    m.SetVertex(1, 40, 0, 0);
    m.SetVertex(2, 40, 40, 0);
    // Polygon 1's key is (0 + 0 + 2560) / 3 = 853, polygon 0's is 0.
    m.SetVertex(3, 0, 40, 10); // the second polygon is farther: drawn first
    m.SetPolygon(0, 0, 1, 2, 0x0000FF);
    m.SetPolygon(1, 0, 2, 3, 0x00FF00);
    m.SetLightSource(0, 0, 1, 256, 0);
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(64, 64, QFMT_XRGB8888, 1), 0);
    s.Render(0, 0, &m, 0x400, 0);
    EXPECT_EQ(m.vertices[0].colour, 0x0000FFu); // the last polygon drawn sets the shared corners
    EXPECT_EQ(m.vertices[2].colour, 0x0000FFu);
    // Vertex 3 belongs only to the green polygon, so it keeps green.
    EXPECT_EQ(m.vertices[3].colour, 0x00FF00u);
}

TEST(Render3D, NothingIsDrawnWithoutObjectOrSurface) {
    Core3D core;
    Q3DSurface m;
    OneTriangle(m, core, 40, 40, 40, 0xFFFFFF);
    Q2DSurface notCreated;
    notCreated.LinkQCD(&core.qcd);
    // Render fails on a target never created, on a null object and on a freed one.
    EXPECT_NE(notCreated.Render(0, 0, &m, 0x200, 0), 0);
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(64, 64, QFMT_RGB565, 1), 0);
    EXPECT_NE(s.Render(0, 0, nullptr, 0, 0), 0);
    m.Free();
    EXPECT_NE(s.Render(0, 0, &m, 0, 0), 0);
    Q2DSurface blank;
    blank.LinkQCD(&core.qcd);
    ASSERT_EQ(blank.Create(64, 64, QFMT_RGB565, 1), 0);
    // None of the failed calls touched the pixels, and none left the surface locked.
    EXPECT_TRUE(SamePixels(s, blank));
    EXPECT_EQ(s.lockCount, 0);
}

TEST(Render3D, VectorHelpers) {
    Core3D core(240);
    const QVECTOR3D a{3 * 256, 0, 0}, b{0, 2 * 256 + 200, 0};
    // Components lose 8 fraction bits before multiplying: 3 * 3 + 0 + 0 = 9.
    EXPECT_EQ(Q3DSurface::DotProduct(&a, &a), 9);
    EXPECT_EQ(Q3DSurface::DotProduct(&a, &b), 0);
    QVECTOR3D c;
    // a.x becomes 3 and b.y, 712, becomes 2, so the z product is 6 and b's fraction of 200 is
    // lost.
    Q3DSurface::CrossProduct(&c, &a, &b);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 6); // factors shifted down first
    QVECTOR3D v{0, 0, 10000};
    Q3DSurface::Normalize(&v);
    // 39 is 10000 >> 8, the length with its fraction bits dropped.
    EXPECT_EQ(v.z, 10000 * 256 / 39);
    QVECTOR3D n, p0{0, 0, 0}, p1{100 * 256, 0, 0}, p2{0, 100 * 256, 0};
    Q3DSurface::RetrieveNormal(&n, &p0, &p1, &p2);
    EXPECT_EQ(n.z, 65641);
    EXPECT_EQ(n.x, 0);
    Q3DSurface m;
    m.LinkQCD(&core.qcd);
    QVECTOR3D point{100 * 256, -50 * 256, 0};
    tagPOINT out;
    m.GetPerspective(&point, &out);
    EXPECT_EQ(out.x >> 16, 23);
    // As in Model, -12800 >> 5 is -400 and -400 * 1920 is -768000, which a shift of 16 rounds down
    // to -12 rather than toward zero.
    EXPECT_EQ(out.y >> 16, -12);
}

} // namespace
