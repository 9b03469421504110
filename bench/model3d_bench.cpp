// The 3D object and the RGBA surface, each beside the reference it is measured against in the
// same binary: Render of the ship against FillPolyV of the same projected triangles, Gouraud and
// textured against flat, a 65535-face model against the 768-face corpus model per face, and the
// RGBA blit of a 64x64 alpha sprite against a keyed blit of the same size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_core.h"
#include "model_3ds.h"
#include "q2dsurface.h"
#include "q2dsurface_rgba.h"
#include "q3dsurface.h"
#include "qdisplay.h"
#include "qloader_3ds.h"
#include "qmath.h"
#include "qmemory.h"

namespace {

struct Core : BenchCore {
    Core() {
        display.RegisterLoader(new QLoader_3DS);
        display.renderSize = 240;
    }
};

Core& TheCore() {
    static Core core;
    return core;
}

// ---- Render of the ship ------------------------------------------------------------------

// The ship as the demo's 3D scene shows it one second in: 1.75 times its size (within +-400
// units), turned by 512 about the vertical and 300 about x, the game's light; two colours and a
// texture bound with a few coordinates for the textured mode.
struct Scene {
    Q3DSurface ship;
    Q2DSurface screen, texture;
    Scene() {
        Core& core = TheCore();
        const std::vector<uint8_t> file = assetkit::encode3ds(assetkit::ship3ds());
        ship.LinkQCD(&core.qcd);
        ship.LoadModel(const_cast<uint8_t*>(file.data()), dword(file.size()), 4);
        screen.LinkQCD(&core.qcd);
        screen.Create(320, 240, QFMT_RGB565, 1);
        texture.LinkQCD(&core.qcd);
        texture.Create(64, 64, QFMT_RGB565, 1);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                texture.PutPixel(x, y, ((x ^ y) & 8) ? 0x3060C0 : 0xC0C0C0, 0, 0);
        for (dword n = 0; n < ship.polygonCapacity; ++n) {
            ship.SetColor(n, n % 3 ? 0xB0B0B0 : 0x4060E0);
            ship.BindTexture(n, 0, 0, 256, 0, 0, 256, &texture);
        }
        ship.SetLightSource(128, 128, -128, 48, 32);
        ship.Scale(0x1C000, 0x1C000, 0x1C000);
        ship.Rotate(300, 512, 0);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void RenderMode(benchmark::State& state, int32_t flags) {
    Scene& s = TheScene();
    for (auto _ : state) {
        int r = s.screen.Render(0, 0, &s.ship, flags, 0);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Render_ShipFlat(benchmark::State& state) {
    RenderMode(state, 0x200);
}
BENCHMARK(BM_Render_ShipFlat)->Unit(benchmark::kMicrosecond);

void BM_Render_ShipGouraud(benchmark::State& state) {
    RenderMode(state, 0x400);
}
BENCHMARK(BM_Render_ShipGouraud)->Unit(benchmark::kMicrosecond);

void BM_Render_ShipTextured(benchmark::State& state) {
    RenderMode(state, 0x800);
}
BENCHMARK(BM_Render_ShipTextured)->Unit(benchmark::kMicrosecond);

// The preparation alone (projection, culling, light, sort): what Render adds to the fills.
void BM_PrepareRender_Ship(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ship.PrepareRender(320, 240, true));
}
BENCHMARK(BM_PrepareRender_Ship)->Unit(benchmark::kMicrosecond);

// The reference: the same triangles, projected once beforehand, straight to FillPolyV.
void BM_FillPolyV_ShipTriangles(benchmark::State& state) {
    Scene& s = TheScene();
    struct Tri {
        int32_t c[6];
        dword colour;
    };
    std::vector<Tri> tris;
    const dword count = s.ship.PrepareRender(s.screen.GetWidth(), s.screen.GetHeight(), true);
    for (dword i = 0; i < count; ++i) {
        const QPOLYGON3D& p = *s.ship.renderList[i];
        Tri t;
        for (int k = 0; k < 3; ++k) {
            t.c[2 * k] = p.corner[k]->sx >> 6;
            t.c[2 * k + 1] = p.corner[k]->sy >> 6;
        }
        t.colour = p.litColour;
        tris.push_back(t);
    }
    for (auto _ : state)
        for (const Tri& t : tris)
            s.screen.FillPolyV(t.c[0], t.c[1], t.c[2], t.c[3], t.c[4], t.c[5], t.colour, 0x200, 0);
    state.counters["triangles"] = double(tris.size());
}
BENCHMARK(BM_FillPolyV_ShipTriangles)->Unit(benchmark::kMicrosecond);

// ---- LoadModel, per face ----------------------------------------------------------------

void LoadPerFace(benchmark::State& state, const std::vector<uint8_t>& file) {
    Q3DSurface model;
    model.LinkQCD(&TheCore().qcd);
    for (auto _ : state) {
        int r = model.LoadModel(const_cast<uint8_t*>(file.data()), dword(file.size()), 6);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(model.polygonCapacity));
}

void BM_LoadModel_Fels768(benchmark::State& state) {
    static const std::vector<uint8_t> file = [] {
        std::ifstream f(std::string(QARN_CORPUS_DIR) + "/3ds/fels.3ds", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }();
    LoadPerFace(state, file);
}
BENCHMARK(BM_LoadModel_Fels768);

// A closed-looking surface of 65535 faces: a grid of vertices, neighbours joined.
void BM_LoadModel_Generated65535(benchmark::State& state) {
    static const std::vector<uint8_t> file = [] {
        assetkit::Mesh m;
        const int side = 182; // 182 * 182 vertices, two faces a cell: 65522 faces, topped up below
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                m.vertices.push_back({float(x * 4 - 364), float(y * 4 - 364), float((x * y) % 17)});
        for (int y = 0; y + 1 < side && m.faces.size() < 65535; ++y)
            for (int x = 0; x + 1 < side && m.faces.size() < 65535; ++x) {
                const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side),
                               d = uint16_t(c + 1);
                m.faces.push_back({a, b, d});
                if (m.faces.size() < 65535) m.faces.push_back({a, d, c});
            }
        while (m.faces.size() < 65535)
            m.faces.push_back({0, 1, uint16_t(side)});
        return assetkit::encode3ds(m);
    }();
    LoadPerFace(state, file);
}
BENCHMARK(BM_LoadModel_Generated65535)->Unit(benchmark::kMillisecond);

// ---- RGBA blit against a keyed blit -----------------------------------------------------

void BM_BltFast_Rgba64(benchmark::State& state) {
    Q2DSurface dst;
    dst.LinkQCD(&TheCore().qcd);
    dst.Create(320, 240, QFMT_RGB565, 1);
    Q2DSurfaceRGBA sprite;
    sprite.LinkQCD(&TheCore().qcd);
    sprite.Create(64, 64, QFMT_RGB565, state.range(0) ? 0x20 : 0);
    // A soft-edged ball, as alpha sprites are: clear corners, an opaque middle, a blended rim.
    std::mt19937 rng(3);
    const bool premultiplied = state.range(0) != 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            const int alpha = d2 < 24 * 24    ? 255
                              : d2 >= 32 * 32 ? 0
                                              : 255 * (32 * 32 - d2) / (32 * 32 - 24 * 24);
            const dword colour = rng() & 0xFFFFFF;
            if (premultiplied)
                sprite.PutPixel(x, y, colour, dword(255 - alpha));
            else
                sprite.PutPixel(x, y, colour, dword(alpha));
        }
    for (auto _ : state) {
        int r = dst.BltFast(100, 80, &sprite, nullptr, 0, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 64);
}
BENCHMARK(BM_BltFast_Rgba64)->Arg(0)->Arg(1);

void BM_BltFast_Keyed64(benchmark::State& state) {
    Q2DSurface dst, sprite;
    dst.LinkQCD(&TheCore().qcd);
    sprite.LinkQCD(&TheCore().qcd);
    dst.Create(320, 240, QFMT_RGB565, 1);
    sprite.Create(64, 64, QFMT_RGB565, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sprite.PutPixel(x, y, rng() % 4 ? rng() & 0xFFFFFF : 0, 0, 0);
    sprite.SetColorKey(0);
    for (auto _ : state) {
        int r = dst.BltFast(100, 80, &sprite, nullptr, 1, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 64);
}
BENCHMARK(BM_BltFast_Keyed64);

} // namespace
