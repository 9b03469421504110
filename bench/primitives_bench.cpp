// Primitives, transformed blits, fonts, masks and transitions, each beside the plain fill or
// BltFast it is measured against, in the display's 16-bit format.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_core.h"
#include "q2dsurface.h"
#include "qarn_types.h"
#include "qdisplay.h"
#include "qmath.h"
#include "qmemory.h"

namespace {

// A benchmark core whose display gets format 4 and render size 240 on construction; every Surface
// and Font in this file links to the one instance TheCore returns.
struct Core : BenchCore {
    Core() {
        display.format = 4;
        display.renderSize = 240;
    }
};

// Function-local static, built on the first call and shared by every benchmark, so all surfaces
// see the same qcd, display and memory.
Core& TheCore() {
    static Core core;
    return core;
}

// A surface of random 16-bit pixels (a quarter of them the key when keyed).
struct Surface : Q2DSurface {
    // The fill walks pitch, not width, so any padding columns at the end of a row get random
    // values too; each pixel is written at byte offset (y*pitch+x)*2, which means pitch counts
    // pixels here.
    Surface(int32_t w, int32_t h, bool keyed = false, unsigned seed = 1) {
        LinkQCD(&TheCore().qcd);
        Create(dword(w), dword(h), 4, 1);
        // The seed fixes the contents, so every run draws the same pixels; the wipe case passes
        // seed 2 to get a destination different from the seed-1 target.
        std::mt19937 rng(seed);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < pitch; ++x) {
                // For keyed surfaces, rng()%4==0 picks about one pixel in four for 0xF81F, and the
                // others take the low 16 bits of a second draw; unkeyed surfaces take one draw per
                // pixel.
                const uint16_t v = keyed && rng() % 4 == 0 ? 0xF81F : uint16_t(rng());
                std::memcpy(pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 2, &v, 2);
            }
        // Every surface gets this key, keyed or not.
        SetColorKey(0xFF00FF);
    }
};

// Half of a 320x240 screen, 38400 pixels, the count each half-screen case reports per iteration.
constexpr int32_t kHalf = 320 * 240 / 2;

// ---- Triangles against the fill -------------------------------------------------------------

// As many pixels in as many rows as the triangle below.
void BM_FillRectHalfScreen(benchmark::State& st) {
    Surface s(320, 240);
    // The left 160 of 320 columns over all 240 rows: 160*240 = 38400 = kHalf.
    tagRECT r{0, 0, 160, 240};
    for (auto _ : st)
        s.FillRect(&r, 0x336699, 0, 0);
    st.SetItemsProcessed(st.iterations() * kHalf);
}
BENCHMARK(BM_FillRectHalfScreen);

// Corners (0,0), (321,0), (0,241) make a right triangle of about 321*241/2 = 38680 pixels, close
// to kHalf, clipped to the screen.
void BM_FillPolyHalfScreen(benchmark::State& st) {
    Surface s(320, 240);
    for (auto _ : st)
        s.FillPoly(0, 0, 321, 0, 0, 241, 0x336699, 0, 0);
    st.SetItemsProcessed(st.iterations() * kHalf);
}
BENCHMARK(BM_FillPolyHalfScreen);

void BM_GradientPolyHalfScreen(benchmark::State& st) {
    Surface s(320, 240);
    for (auto _ : st)
        s.GradientPoly(0, 0, 0x0000FF, 321, 0, 0x00FF00, 0, 241, 0xFF0000, int32_t(st.range(0)));
    st.SetItemsProcessed(st.iterations() * kHalf);
}
BENCHMARK(BM_GradientPolyHalfScreen)->Arg(0)->Arg(0x40);

void BM_TexturePolyHalfScreen(benchmark::State& st) {
    // Same corners as FillPoly, textured from a random 256x256 surface.
    Surface s(320, 240), tex(256, 256);
    for (auto _ : st)
        s.TexturePoly(0, 0, 0, 0, 321, 0, 255, 0, 0, 241, 0, 255, &tex, 0, 0);
    st.SetItemsProcessed(st.iterations() * kHalf);
}
BENCHMARK(BM_TexturePolyHalfScreen);

// ---- A turning keyed sprite against its BltFast, per pixel drawn -----------------------------

void BM_BltFastKeyedSprite(benchmark::State& st) {
    const int32_t n = int32_t(st.range(0));
    // Run at n=64 and n=60, and BltFx below uses the same pair, so each size has its own baseline.
    Surface s(320, 240), sprite(n, n, true);
    for (auto _ : st)
        s.BltFast(100, 80, &sprite, nullptr, 0x01, 0);
    st.SetItemsProcessed(st.iterations() * n * n);
}
BENCHMARK(BM_BltFastKeyedSprite)->Arg(64)->Arg(60);

void BM_BltFxTurningKeyedSprite(benchmark::State& st) {
    const int32_t n = int32_t(st.range(0));
    Surface s(320, 240), sprite(n, n, true);
    // Grows by 37 per iteration and is masked to 12 bits; 37 and 4096 share no factor, so over
    // 4096 iterations every angle 0..4095 comes up once.
    dword angle = 0;
    for (auto _ : st) {
        Q2DBLTFX fx{0x01, 0, 0x10000, 0x10000, (angle += 37) & 0xFFF, 0};
        s.BltFx(160, 120, &sprite, nullptr, &fx);
    }
    // A turn keeps the area: about as many pixels as the sprite has.
    st.SetItemsProcessed(st.iterations() * n * n);
}
BENCHMARK(BM_BltFxTurningKeyedSprite)->Arg(64)->Arg(60);

// ---- Full-screen landscape against a full-screen BltFast ------------------------------------

void BM_BltFastFullScreen(benchmark::State& st) {
    // An unkeyed copy (flags 0) of a whole 320x240 surface, 76800 pixels, the same count Landscape
    // reports.
    Surface s(320, 240), src(320, 240);
    for (auto _ : st)
        s.BltFast(0, 0, &src, nullptr, 0, 0);
    st.SetItemsProcessed(st.iterations() * 320 * 240);
}
BENCHMARK(BM_BltFastFullScreen);

void BM_LandscapeFullScreen(benchmark::State& st) {
    Surface s(320, 240), map(256, 256);
    // uint16_t, so adding 5 each iteration wraps modulo 65536.
    uint16_t angle = 0;
    for (auto _ : st)
        s.Landscape(nullptr, 100, 2048, 2048, angle += 5, 0, 256, &map);
    st.SetItemsProcessed(st.iterations() * 320 * 240);
}
BENCHMARK(BM_LandscapeFullScreen);

// ---- Text against its glyph blits -----------------------------------------------------------

const char kText[] = "The quick brown fox jumps over 13 dogs!!";
// Both text cases report 40 items per iteration, which holds only while kText stays 40 characters.
static_assert(sizeof kText == 41, "40 characters");

struct Font : Q2DSurface {
    Font() {
        // BuildTableVwf(128) fills vwfTable, which the glyph case reads as two halves: the left
        // edge of glyph g at [g] and its width at [128+g].
        QDisplay_CreateInternalFont(&TheCore().display, this, &TheCore().memory, 1);
        SetColorKey(0xFF00FF);
        BuildTableVwf(128);
        SetFontCharacters(32, 127);
    }
};

void BM_GlyphBltFast40(benchmark::State& st) {
    Surface s(320, 240);
    Font font;
    std::vector<tagRECT> rects;
    for (const char* p = kText; *p; ++p) {
        // Glyph index is the character's offset from 32, so a space is glyph 0; every character of
        // kText lies in 32..127.
        const int g = *p - 32;
        rects.push_back(tagRECT{font.vwfTable[g], 2, font.vwfTable[g] + font.vwfTable[128 + g], 14});
    }
    for (auto _ : st) {
        // Glyphs go side by side from x=4, each advancing by its own width.
        int32_t x = 4;
        for (const tagRECT& r : rects) {
            s.BltFast(x, 100, &font, &r, 0x01, 0);
            x += r.right - r.left;
        }
    }
    st.SetItemsProcessed(st.iterations() * 40);
}
BENCHMARK(BM_GlyphBltFast40);

void BM_DrawFont40(benchmark::State& st) {
    Surface s(320, 240);
    Font font;
    for (auto _ : st)
        s.DrawFont(4, 100, &font, kText, 0x01, 0);
    st.SetItemsProcessed(st.iterations() * 40);
}
BENCHMARK(BM_DrawFont40);

// ---- Masks against a per-pixel key test -----------------------------------------------------

struct MaskPair {
    // Two 64x64 unkeyed random surfaces, repainted row by row in the constructor.
    Surface a{64, 64}, b{64, 64};
    MaskPair() {
        // Stripes that never meet: a solid on even rows, b on odd rows.
        for (int32_t y = 0; y < 64; ++y) {
            tagRECT row{0, y, 64, y + 1};
            a.FillRect(&row, y % 2 ? 0xFF00FF : 0xFFFFFF, 0, 0);
            b.FillRect(&row, y % 2 ? 0xFFFFFF : 0xFF00FF, 0, 0);
        }
        // Built after the stripes are painted, so the tables describe the final pixels.
        a.BuildTableMask(0);
        b.BuildTableMask(0);
    }
};

// The hand-written reference: with stripes that never overlap, hit stays false, so all 64 rows,
// 4096 pixel pairs, are scanned every iteration.
void BM_KeyTestPerPixel64(benchmark::State& st) {
    MaskPair m;
    for (auto _ : st) {
        bool hit = false;
        for (int32_t y = 0; y < 64 && !hit; ++y) {
            // pitch counts pixels, so row y starts y*pitch uint16_t steps in.
            const uint16_t* pa = reinterpret_cast<const uint16_t*>(m.a.pixels) + y * m.a.pitch;
            const uint16_t* pb = reinterpret_cast<const uint16_t*>(m.b.pixels) + y * m.b.pitch;
            for (int32_t x = 0; x < 64; ++x)
                hit |= pa[x] != m.a.colorKey && pb[x] != m.b.colorKey;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_KeyTestPerPixel64);

void BM_Intersect64(benchmark::State& st) {
    MaskPair m;
    tagPOINT pt;
    // Both at (10,10) with null rects, so the two 64x64 masks overlap completely.
    for (auto _ : st)
        benchmark::DoNotOptimize(m.a.Intersect(10, 10, nullptr, 10, 10, nullptr, &m.b, &pt));
}
BENCHMARK(BM_Intersect64);

// ---- One in-place threshold-map step against a full-screen BltFast --------------------------

void BM_WipeMapStepInPlace(benchmark::State& st) {
    Surface s(320, 240), to(320, 240, false, 2);
    // One threshold byte per screen pixel, 320*240 = 76800, filled once by MapScreenWipe.
    std::vector<unsigned char> map(320 * 240);
    TheCore().display.MapScreenWipe(map.data(), 320, 240, 0);
    dword p = 0;
    for (auto _ : st) {
        // p steps by 1024; after p=65536 has been used it becomes 66560, which restarts it at 0
        // with a fresh StartWipe, so each run covers 65 steps.
        if (p > 65536) {
            p = 0;
            TheCore().display.StartWipe(7, &s);
        }
        // s is both the target and the first source, so the step works in place, with to as the
        // other source.
        TheCore().display.Wipe(&s, &s, &to, p, 7, map.data(), 0);
        p += 1024;
    }
    st.SetItemsProcessed(st.iterations() * 320 * 240);
}
BENCHMARK(BM_WipeMapStepInPlace);

} // namespace
