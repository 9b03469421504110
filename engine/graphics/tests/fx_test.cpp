// Transformed blits, pixel shaders and the landscape: BltFx against a model of its corners,
// scan and sampling in every format and rotation; the record it writes back; shader loops per
// format; the landscape's horizon, cut area and point search.
#include <gtest/gtest.h>

#include <vector>

#include "format_layout.h"
#include "qmath.h"
#include "span_model.h"

namespace {

using namespace spanmodel;

class BltFxModel : public ::testing::TestWithParam<Case> {};

TEST_P(BltFxModel, CornersScanAndSamplingFollowTheRules) {
    const Case c = GetParam();
    // The seed depends on format and rotation, so each case is reproducible and different: format
    // 3 with rotation 1 seeds 5031.
    std::mt19937 rng(5000 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 45, 37, c.rotation, rng);
    ClassQMath math;
    math.Init();
    // The engine and the model read Cos and Sin from the same table, so the turn matches exactly.
    p.core.qcd.math = &math;
    // Two sources: an odd 13x9, which needs the centre correction below, and a 64x64.
    for (int side : {0, 64}) {
        Q2DSurface src;
        src.LinkQCD(&p.core.qcd);
        ASSERT_EQ(0, src.Create(side ? 64 : 13, side ? 64 : 9, byte(c.format), 1));
        for (int32_t y = 0; y < src.height; ++y)
            for (int32_t x = 0; x < src.width; ++x)
                SetRawAt(src, x, y, RandomPixel(rng, c.format));
        // The key is taken from a real pixel, so keyed trials always skip something.
        src.colorKey = RawAt(src, 2, 1);
        const struct {
            int32_t flags;
            dword property;
        } effects[] = {{0, 0},
                       {1, 0},
                       {0x08, 100},
                       {0x09, 200},
                       {0x11, 0},
                       {0x21, 0},
                       {0x05, 0x00406080},
                       {0x03, 0x00FF8040},
                       {0x0F, 0x70102030}};
        // Scales in 16.16: 1, 2, 0.5, 1.5 and 0.25.
        const int32_t scales[] = {0x10000, 0x20000, 0x8000, 0x18000, 0x4000};
        for (int trial = 0; trial < 36; ++trial) {
            // scaleX cycles by trial%5 and scaleY by (trial/5)%5, so the pairs vary. The angle
            // spans 0 to 4095 (1024 is a quarter turn) and mirror spans 0 to 3.
            Q2DBLTFX fx{effects[trial % 9].flags, effects[trial % 9].property, scales[trial % 5],
                        scales[(trial / 5) % 5],  dword(rng() % 4096),         uint8_t(rng() % 4)};
            if (trial % 4 == 0) fx.rotation = 0;
            // An identity record behaves as BltFast (see the next suite), so a mirror is forced to
            // keep every trial on the transformed path.
            if (fx.mirror == 0 && fx.rotation == 0 && fx.scaleX == 0x10000 && fx.scaleY == 0x10000)
                fx.mirror = 1;
            // Every third trial uses the sub-rectangle: for 13x9 that is {1,2,11,8}, 10x6.
            const bool part = trial % 3 == 0;
            const tagRECT sub{1, 2, src.GetWidth() - 2, src.GetHeight() - 1};
            // The centre ranges from -8 to 51 and -8 to 41, so some blits hang off the edges or
            // miss entirely.
            const int32_t x = int32_t(rng() % 60) - 8, y = int32_t(rng() % 50) - 8;
            // BltFx may rewrite the record it is given, so the model works from this copy of the
            // request.
            const Q2DBLTFX asked = fx;
            const int result = p.s.BltFx(x, y, &src, part ? &sub : nullptr, &fx);

            // The model: logical rectangle and centre to physical, corner offsets, turn, scan.
            tagRECT r = part ? sub : tagRECT{0, 0, src.GetWidth(), src.GetHeight()};
            // An odd size moves the centre by one: width 13 gives cx = x+1.
            int64_t cx = x + ((r.right - r.left) & 1), cy = y + ((r.bottom - r.top) & 1);
            p.core.display.VirtualRect(&r, src.width, src.height);
            // Rotation 1 sends (cx,cy) to (cy, H-1-cx), rotation 2 flips both axes, and rotation 3
            // gives (W-1-cy, cx).
            if (c.rotation == 1 || c.rotation == 3) std::swap(cx, cy);
            if (c.rotation == 2 || c.rotation == 3) cx = p.ref.width - 1 - cx;
            if (c.rotation == 1 || c.rotation == 2) cy = p.ref.height - 1 - cy;
            // Uses the physical rectangle, whose sides are swapped under a quarter turn.
            const int64_t gx = int64_t(r.right - r.left) * asked.scaleX,
                          gy = int64_t(r.bottom - r.top) * asked.scaleY;
            // neg is -pos minus bit 14 of g, so an odd remainder goes to the left or top side:
            // width 13 at scale 0x4000 gives g = 212992, pos 6 and neg -7.
            const int64_t pos[2] = {gx >> 15, gy >> 15},
                          neg[2] = {(gx >> 15) - (gx >> 14), (gy >> 15) - (gy >> 14)};
            const int64_t cs = math.Cos(asked.rotation), sn = math.Sin(asked.rotation);
            // Texture corners in 1/1024 pixel (the same scale as cx*1024), ordered top-left,
            // top-right, bottom-right, bottom-left.
            const int64_t tex[4][2] = {{int64_t(r.left) * 1024, int64_t(r.top) * 1024},
                                       {int64_t(r.right) * 1024, int64_t(r.top) * 1024},
                                       {int64_t(r.right) * 1024, int64_t(r.bottom) * 1024},
                                       {int64_t(r.left) * 1024, int64_t(r.bottom) * 1024}};
            MCorner k[4];
            for (int i = 0; i < 4; ++i) {
                // Corners 1 and 2 take the right offset and corners 2 and 3 the bottom one.
                int64_t ox = (i == 1 || i == 2) ? pos[0] : neg[0], oy = i >= 2 ? pos[1] : neg[1];
                // A mirror negates the offsets before the turn while the texture corners stay put,
                // which reflects the image.
                if (asked.mirror & 1) ox = -ox;
                if (asked.mirror & 2) oy = -oy;
                k[i] = MCorner{cx * 1024 + ((ox * cs) >> 8) - ((oy * sn) >> 8),
                               cy * 1024 + ((ox * sn) >> 8) + ((oy * cs) >> 8),
                               {tex[i][0], tex[i][1], 0}};
            }
            // The sides as corner pairs: top 0-1, bottom 3-2, right 1-2, left 0-3.
            const MShape shape = ModelScanSides({{k[0], k[1]}, {k[3], k[2]}, {k[1], k[2]}, {k[0], k[3]}}, 2,
                                                p.ref.width, p.ref.height, p.ref.clipper, false);
            // When the model scans no rows, BltFx must return 4; otherwise 0.
            EXPECT_EQ(shape.rows.empty() ? 4 : 0, result) << "trial " << trial;
            ModelSample(p, shape, src, asked.flags, asked.property);
            // An empty Diff means the engine's surface and the model's reference agree.
            ASSERT_EQ("", p.Diff()) << "source side " << side << " trial " << trial << " rotation "
                                    << asked.rotation << " mirror " << int(asked.mirror);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndTurn, BltFxModel, ::testing::ValuesIn(AllCases()), CaseName);

class FxGolden : public ::testing::Test {
  protected:
    TestCore core;
    ClassQMath math;
    Q2DSurface dst, src;
    void SetUp() override {
        math.Init();
        core.qcd.math = &math;
        dst.LinkQCD(&core.qcd);
        src.LinkQCD(&core.qcd);
    }
    // The source: a distinct value at every pixel.
    void MakeSource(int32_t w, int32_t h, int format = 6) {
        ASSERT_EQ(0, src.Create(dword(w), dword(h), byte(format), 1));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                SetRawAt(src, x, y, 0x010000u * uint32_t(x + 1) + 0x000100u * uint32_t(y + 1) + 7);
    }
};

TEST_F(FxGolden, WithoutTransformItIsBltFastAboutTheCentre) {
    MakeSource(7, 5);
    ASSERT_EQ(0, dst.Create(20, 20, QFMT_XRGB8888, 1));
    Q2DSurface ref;
    ref.LinkQCD(&core.qcd);
    ASSERT_EQ(0, ref.Create(20, 20, QFMT_XRGB8888, 1));
    Q2DBLTFX fx{0x30, 0x1234, 0x10000, 0x10000, 0, 0};
    // Drawn about its centre: half of 7 is 3 and half of 5 is 2, rounded down, so the picture
    // lands at (7,8), as BltFast at that corner with the same flags and property.
    EXPECT_EQ(0, dst.BltFx(10, 10, &src, nullptr, &fx));
    EXPECT_EQ(0x30, fx.flags); // untouched
    // A null record acts as flags 0 and property 0. The top-left corner (-1,13) hangs off the left
    // edge.
    EXPECT_EQ(0, dst.BltFx(2, 15, &src, nullptr, nullptr));
    ref.BltFast(10 - 3, 10 - 2, &src, nullptr, 0x30, 0x1234);
    ref.BltFast(2 - 3, 15 - 2, &src, nullptr, 0, 0);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(RawAt(ref, x, y), RawAt(dst, x, y)) << x << "," << y;
}

TEST_F(FxGolden, MirrorScaleAndQuarterTurn) {
    MakeSource(4, 4);
    ASSERT_EQ(0, dst.Create(16, 16, QFMT_XRGB8888, 1));
    Q2DBLTFX mirror{0, 0, 0x10000, 0x10000, 0, 1};
    // The 4x4 source about (8,8) covers 6 to 9, and mirror bit 1 reverses each row.
    ASSERT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &mirror));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(RawAt(src, 3 - x, y), RawAt(dst, 6 + x, 6 + y)) << x << "," << y;
    dst.Clear(0);
    Q2DBLTFX wide{0, 0, 0x20000, 0x10000, 0, 0};
    // Doubling the width spans x 4 to 11, each source column twice.
    ASSERT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &wide));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(RawAt(src, x / 2, y), RawAt(dst, 4 + x, 6 + y)) << x << "," << y;
    // The columns just outside that span stay clear.
    EXPECT_EQ(0u, RawAt(dst, 3, 7));
    EXPECT_EQ(0u, RawAt(dst, 12, 7));
    dst.Clear(0);
    Q2DBLTFX turn{0, 0, 0x10000, 0x10000, 1024, 0};
    ASSERT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &turn));
    // A quarter turn: every source pixel lands once in the 4 x 4 square about the centre.
    std::vector<int> seen(16, 0);
    // Scans an 8x8 window about the centre.
    for (int32_t y = 4; y < 12; ++y)
        for (int32_t x = 4; x < 12; ++x) {
            const uint32_t v = RawAt(dst, x, y);
            if (!v) continue;
            // The MakeSource encoding gives back the source position.
            const int sx = int(v >> 16) - 1, sy = int((v >> 8) & 0xFF) - 1;
            ASSERT_TRUE(sx >= 0 && sx < 4 && sy >= 0 && sy < 4);
            ++seen[size_t(sy * 4 + sx)];
        }
    // Exactly once each: no gap and no duplicate.
    for (int n : seen)
        EXPECT_EQ(1, n);
}

TEST_F(FxGolden, FlagsWrittenBackAndRefusals) {
    MakeSource(8, 8);
    ASSERT_EQ(0, dst.Create(16, 16, QFMT_RGB565, 1));
    Q2DSurface same;
    same.LinkQCD(&core.qcd);
    ASSERT_EQ(0, same.Create(8, 8, QFMT_RGB565, 1));
    const struct {
        int32_t flags;
        dword property;
        int result;
        int32_t flagsAfter;
        dword propertyAfter;
    } cases[] = {
        {0x130, 5, 0, 0x100, 5},                 // add and subtract together: neither
        {0x08, 300, 0, 0x00, 300},               // opacity above 254: none
        {0x08, 4, 10, 0x08, 4},                  // quantises to 0: nothing drawn, record kept
        {0x0A, 0x85123456, 0, 0x0A, 0x80123456}, // colour effect: opacity in the top byte, quantised
        {0x0C, 0xFF123456, 0, 0x04, 0x00123456}, // opaque: bit and byte dropped
    };
    for (const auto& c : cases) {
        // A rotation of 100 keeps these records on the transformed path.
        Q2DBLTFX fx{c.flags, c.property, 0x10000, 0x10000, 100, 0};
        EXPECT_EQ(c.result, dst.BltFx(8, 8, &same, nullptr, &fx)) << std::hex << c.flags;
        EXPECT_EQ(c.flagsAfter, fx.flags) << std::hex << c.flags;
        EXPECT_EQ(c.propertyAfter, fx.property) << std::hex << c.flags;
    }
    Q2DBLTFX fx{0, 0, 0x10000, 0x10000, 100, 0};
    // src was made in the default format, not dst's RGB565, and both BltFx and BltPixelShader
    // refuse it with 11.
    EXPECT_EQ(11, dst.BltFx(8, 8, &src, nullptr, &fx));
    EXPECT_EQ(11, dst.BltPixelShader(0, 0, &src, nullptr, QPShader_OR, 0, 0));
    // A centre at y 500 puts the image wholly below the 16 rows, giving 4 as in the model test.
    EXPECT_EQ(4, dst.BltFx(8, 500, &same, nullptr, &fx));
}

// ---- Pixel shaders ----------------------------------------------------------------------------

// 0x00RRGGBB of a stored pixel with the channel's bits at the top of each byte.
uint32_t Expand(uint32_t v, int f) {
    return formatlayout::Unpack(v, f);
}
// A shader's 0x00RRGGBB back to the stored pixel; the 32-bit format keeps the word whole.
uint32_t Truncate(uint32_t c, int f) {
    if (f == QFMT_XRGB8888) return c;
    return formatlayout::Pack(c >> 16, c >> 8, c, f);
}

// Uses all five arguments (destination high nibbles, source low nibbles, column, row, user), so a
// swapped or shifted argument shows.
dword Mixer(dword d, dword s, int32_t col, int32_t row, dword user) {
    return (d & 0xF0F0F0) ^ (s & 0x0F0F0F) ^ uint32_t(col * 0x10000 + row * 0x100) ^ user;
}
// Passes the source through, so only the expand and truncate steps act.
dword Second(dword, dword s, int32_t, int32_t, dword) {
    return s;
}

TEST(PixelShader, LoopsExpandCallAndTruncateInEveryFormat) {
    for (int f = 1; f <= 6; ++f) {
        TestCore core;
        std::mt19937 rng{uint32_t(f)};
        Q2DSurface dst, src;
        dst.LinkQCD(&core.qcd);
        src.LinkQCD(&core.qcd);
        ASSERT_EQ(0, dst.Create(12, 9, byte(f), 1));
        ASSERT_EQ(0, src.Create(7, 6, byte(f), 1));
        for (Q2DSurface* s : {&dst, &src})
            for (int32_t y = 0; y < s->height; ++y)
                for (int32_t x = 0; x < s->width; ++x)
                    SetRawAt(*s, x, y, RandomPixel(rng, f));
        // The key is a real pixel, so the flags=1 runs skip some.
        src.colorKey = RawAt(src, 3, 3);
        const QPIXELSHADER shaders[] = {QPShader_AND,       QPShader_OR, QPShader_XOR,
                                        QPShader_Grayscale, Mixer,       Second};
        for (QPIXELSHADER shader : shaders)
            for (int32_t flags : {0, 1}) {
                std::vector<uint32_t> before;
                for (int32_t y = 0; y < 9; ++y)
                    for (int32_t x = 0; x < 12; ++x)
                        before.push_back(RawAt(dst, x, y));
                // A 5x4 part at (4,2) covers x 4 to 8 and y 2 to 5.
                const tagRECT part{1, 1, 6, 5};
                ASSERT_EQ(0, dst.BltPixelShader(4, 2, &src, &part, shader, flags, 0x00102030));
                for (int32_t y = 0; y < 9; ++y)
                    for (int32_t x = 0; x < 12; ++x) {
                        uint32_t want = before[size_t(y * 12 + x)];
                        // The shader's column and row are offsets within the drawn rectangle, not
                        // surface coordinates.
                        const int32_t i = x - 4, j = y - 2;
                        if (i >= 0 && i < 5 && j >= 0 && j < 4) {
                            const uint32_t sv = RawAt(src, 1 + i, 1 + j);
                            // The key is skipped only when flags is set. In format 1 the source
                            // value is copied and the shader is not called.
                            if (!(flags && sv == src.colorKey))
                                want = f == 1
                                           ? sv
                                           : Truncate(
                                                 shader(Expand(want, f), Expand(sv, f), i, j, 0x00102030), f);
                        }
                        ASSERT_EQ(want, RawAt(dst, x, y)) << "format " << f << " at " << x << "," << y;
                    }
            }
    }
    // Here the grey equals the plain mean: (48+96+144)/3 = 96, 0x60.
    EXPECT_EQ(0x606060u, QPShader_Grayscale(0, 0x306090, 0, 0, 0));
}

// The key of an 8-bit surface is a palette index on the transformed and the shader paths too: a
// stored word wider than a byte keys as its low byte, exactly as a key set to that byte does.
TEST_F(FxGolden, IndexedKeyIsThePaletteIndexOnTransformAndShaderPaths) {
    // Keys with bits above the low byte, whose low bytes are FE, 78 and 00.
    for (dword key : {dword(0x123FE), dword(0x12345678), dword(0xFFFFFF00)}) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << key);
        Q2DSurface wide, plain, want;
        for (Q2DSurface* x : {&wide, &plain, &want})
            x->LinkQCD(&core.qcd);
        ASSERT_EQ(0, wide.Create(4, 3, QFMT_INDEX8, 1));
        ASSERT_EQ(0, plain.Create(4, 3, QFMT_INDEX8, 1));
        ASSERT_EQ(0, dst.Create(16, 16, QFMT_INDEX8, 1));
        ASSERT_EQ(0, want.Create(16, 16, QFMT_INDEX8, 1));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // Odd-parity pixels hold the key byte. The others hold (x+4y+1) XOR the key byte,
                // which never equals it because x+4y+1 is never 0.
                const uint32_t index = (x + y) % 2 ? key & 0xFF : uint32_t(x + 4 * y + 1) ^ (key & 0xFF);
                SetRawAt(wide, x, y, index);
                SetRawAt(plain, x, y, index);
            }
        wide.SetColorKey(key);
        plain.SetColorKey(key & 0xFF);
        dst.Clear(0x2A);
        want.Clear(0x2A);
        // Scale 2 by 1.5, turned 300 and mirrored, with keying on. b is a separate copy because
        // BltFx may rewrite its record.
        Q2DBLTFX a{0x01, 0, 0x20000, 0x18000, 300, 1}, b = a;
        ASSERT_EQ(0, want.BltFx(8, 8, &plain, nullptr, &a));
        ASSERT_EQ(0, dst.BltFx(8, 8, &wide, nullptr, &b));
        ASSERT_EQ(0, want.BltPixelShader(1, 1, &plain, nullptr, QPShader_OR, 0x01, 0));
        ASSERT_EQ(0, dst.BltPixelShader(1, 1, &wide, nullptr, QPShader_OR, 0x01, 0));
        // The shader at (1,1) puts source (1,0), a key pixel, at (2,1), so the cleared value
        // stays.
        EXPECT_EQ(0x2Au, RawAt(dst, 2, 1)) << "the key's pixel is left alone";
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(RawAt(want, x, y), RawAt(dst, x, y)) << x << "," << y;
    }
}

// ---- Landscape --------------------------------------------------------------------------------

class LandscapeTest : public ::testing::Test {
  protected:
    TestCore core;
    ClassQMath math;
    Q2DSurface screen, map;
    void SetUp() override {
        math.Init();
        core.qcd.math = &math;
        core.display.renderSize = 120;
        screen.LinkQCD(&core.qcd);
        map.LinkQCD(&core.qcd);
        ASSERT_EQ(0, screen.Create(160, 120, QFMT_RGB565, 1));
        ASSERT_EQ(0, map.Create(64, 64, QFMT_RGB565, 1));
        // A checkerboard of 8x8 blocks plus x plus 1, so no texel is 0 and Drawn counts every
        // drawn pixel.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                SetRawAt(map, x, y, uint32_t(1 + ((x / 8 + y / 8) & 1) * 0x1000 + x));
    }
    int32_t Drawn(int32_t row) {
        int n = 0;
        for (int32_t x = 0; x < screen.width; ++x)
            n += RawAt(screen, x, row) != 0;
        return n;
    }
};

TEST_F(LandscapeTest, FlatViewFillsTheAreaAndSteepOnesStopAtTheHorizon) {
    tagRECT area{0, 40, 160, 120};
    screen.Landscape(&area, 50, 512, 512, 0, 0, 256, &map);
    // Area is written back as the part that was drawn; a flat view keeps all of it.
    EXPECT_EQ(40, area.top);
    for (int32_t y = 0; y < 120; ++y)
        EXPECT_EQ(y >= 40 ? 160 : 0, Drawn(y)) << y;
    screen.Clear(0);
    tagRECT steep{0, 0, 160, 120};
    // P x 1024 = 122880: the horizon is reached at the 40th row up.
    screen.Landscape(&steep, 50, 512, 512, 300, 3072, 256, &map);
    EXPECT_EQ((tagRECT{0, 80, 160, 120}).top, steep.top);
    EXPECT_EQ(120, steep.bottom);
    EXPECT_EQ(0, Drawn(79));
    EXPECT_EQ(160, Drawn(80));
    // A ceiling grows down from the top.
    screen.Clear(0);
    tagRECT up{0, 0, 160, 120};
    // A negative slope fills from the top and sets bottom to the last row drawn plus one.
    screen.Landscape(&up, 50, 512, 512, 300, -3072, 256, &map);
    EXPECT_EQ(0, up.top);
    EXPECT_EQ(40, up.bottom);
    EXPECT_EQ(160, Drawn(39));
    EXPECT_EQ(0, Drawn(40));
    // Zoom 0 draws nothing and finds nothing.
    screen.Clear(0);
    // The seventh argument, 0 here, draws nothing, and the search then returns 0.
    screen.Landscape(nullptr, 50, 512, 512, 0, 100, 0, &map);
    EXPECT_EQ(0, Drawn(100));
    QVECTOR3D out{};
    EXPECT_EQ(0, screen.GetLandscapePoint(nullptr, 50, 512, 512, 0, 100, 0, 600, 400, &map, &out));
}

TEST_F(LandscapeTest, PointSearchFindsWhereATexelWasDrawn) {
    // One texel of its own colour (the view repeats the map further off; the search answers the
    // nearest copy): the view shows it within two pixels of where the search says.
    SetRawAt(map, 40, 20, 0xF81F);
    const uint16_t zoom = 128;
    const int16_t slope = 1024;
    screen.Landscape(nullptr, 60, 512, 512, 0, slope, zoom, &map);
    QVECTOR3D out{};
    // 648 and 328 are texel (40,20)'s middle when one texel spans 16 map units.
    ASSERT_EQ(1, screen.GetLandscapePoint(nullptr, 60, 512, 512, 0, slope, zoom, 40 * 16 + 8, 20 * 16 + 8,
                                          &map, &out));
    int near = 0;
    // Counts matches in a 5x5 window about the answer, clipped to the screen.
    for (int32_t y = out.y - 2; y <= out.y + 2; ++y)
        for (int32_t x = out.x - 2; x <= out.x + 2; ++x)
            if (x >= 0 && y >= 0 && x < 160 && y < 120) near += RawAt(screen, x, y) == 0xF81F;
    EXPECT_GT(near, 0) << out.x << "," << out.y;
    // A found point reports a positive z.
    EXPECT_GT(out.z, 0);
}

} // namespace
