// Primitives against per-pixel models written from the drawing rules: triangle spans, gradients
// with and without dither, textured triangles, lines, outlines and ovals, in every pixel format
// and display rotation, plus the golden cases of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qdither.h"
#include "qmath.h"
#include "span_model.h"

namespace {

using namespace spanmodel;

// Parameterised over every Case from AllCases. Each test draws on the engine surface, repaints the
// same shape on the reference from a model, and needs Pair's Diff to come back empty.
class PrimitiveModel : public ::testing::TestWithParam<Case> {};

TEST_P(PrimitiveModel, FlatTrianglesFillTheModelSpans) {
    const Case c = GetParam();
    // One fixed seed per case, so a failure replays exactly: format 3 at rotation 2 seeds 1032.
    std::mt19937 rng(1000 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 37, 29, c.rotation, rng);
    const int32_t lw = p.s.GetWidth(), lh = p.s.GetHeight();
    // Each trial takes the pair at trial % 7 and passes it unchanged both to the triangle and to
    // the reference's row fills. What is checked is therefore coverage; how each effect blends is
    // left to the fill.
    const struct {
        int32_t flags;
        dword property;
    } effects[] = {{0, 0}, {0x08, 128}, {0x08, 100}, {0x10, 0}, {0x20, 0}, {0x18, 77}, {0x02, 0x40123456}};
    for (int trial = 0; trial < 60; ++trial) {
        // Trials 5, 15, ... set a random clipper inset by up to 9 columns and 7 rows from the
        // edges, and trials 0, 10, ... remove it. Each block of ten therefore runs five trials
        // unclipped and five clipped.
        if (trial % 10 == 5) {
            tagRECT clip{int32_t(rng() % 10), int32_t(rng() % 8), lw - int32_t(rng() % 10),
                         lh - int32_t(rng() % 8)};
            p.Clip(&clip);
        } else if (trial % 10 == 0) {
            p.Clip(nullptr);
        }
        int32_t v[6];
        // Even entries are x and take the logical width; odd ones are y and take the height.
        for (int i = 0; i < 6; ++i)
            v[i] = RandomCoord(rng, i % 2 ? lh : lw);
        const auto& e = effects[trial % 7];
        const dword colour = rng() & 0xFFFFFF;
        p.s.FillPolyV(v[0], v[1], v[2], v[3], v[4], v[5], colour, e.flags, e.property);

        // Only the corners matter here, so ModelScan is asked for no interpolated values (the
        // gradient asks for 3 and the texture for 2).
        MCorner k[3];
        for (int i = 0; i < 3; ++i) {
            k[i] = MCorner{v[2 * i], v[2 * i + 1], {0, 0, 0}};
            // The model scans in the reference's own frame, so each logical corner is first turned
            // by the case's rotation within the reference's width and height.
            MapFixed(c.rotation, k[i].x, k[i].y, p.ref.width, p.ref.height);
        }
        const MShape shape = ModelScan(k, 0, p.ref.width, p.ref.height, p.ref.clipper);
        // Rows run from shape.first to shape.last and are indexed from first. A row whose right is
        // below its left has no pixel.
        for (int32_t row = shape.first; row <= shape.last; ++row) {
            const MSpan& m = shape.rows[size_t(row - shape.first)];
            if (m.right < m.left) continue;
            // Spans are inclusive, so right + 1 closes the rectangle. A span reaching left of
            // column 0 is cut at 0 before the fill.
            tagRECT r{std::max(m.left, 0), row, m.right + 1, row + 1};
            p.ref.FillRectV(&r, colour, e.flags, e.property, false);
        }
        ASSERT_EQ("", p.Diff()) << "trial " << trial;
    }
}

// Packs 8-bit channels as the gradient kernel writes them, dithered when asked by the engine's own
// tables (differential: dither_test holds the tables to their written steps).
uint32_t ModelGradientPixel(int f, int r, int g, int b, bool dither, int32_t index) {
    // The dither adds a table step chosen by index and by the channel's own low bits, but only
    // below a per-table limit: 240 for the 16-step table, 251 for green in format 4 and 248 for
    // the 8-step table. At or above that limit the channel packs undithered.
    int ch[3] = {r, g, b};
    if (dither) {
        for (int i = 0; i < 3; ++i) {
            int& v = ch[i];
            // Format 4 dithers green with the 4-step table, because green keeps 6 bits, and
            // dithers red and blue with the 8-step table; format 3 uses the 8-step table for all
            // three channels.
            if (f == 2 && v < 240)
                v += qdithertable16[index % 16][v % 16];
            else if (f == 4 && i == 1 && v < 251)
                v += qdithertable4[index % 4][v % 4];
            else if ((f == 3 || f == 4) && !(f == 4 && i == 1) && v < 248)
                v += qdithertable8[index % 8][v % 8];
        }
    }
    // Packing drops each channel's low bits: format 2 keeps 4-4-4, format 3 keeps 5-5-5, format 4
    // keeps 5-6-5 and the rest keep 8 each. Example for format 4 with 255, 128, 0: 31 << 11 | 32
    // << 5 | 0 = 0xFC00.
    switch (f) {
    case 1:
        return uint32_t(ch[0] | ch[1] | ch[2]);
    case 2:
        return uint32_t((ch[0] / 16) << 8 | (ch[1] / 16) << 4 | ch[2] / 16);
    case 3:
        return uint32_t((ch[0] / 8) << 10 | (ch[1] / 8) << 5 | ch[2] / 8);
    case 4:
        return uint32_t((ch[0] / 8) << 11 | (ch[1] / 4) << 5 | ch[2] / 8);
    default:
        return uint32_t(ch[0] << 16 | ch[1] << 8 | ch[2]);
    }
}

// Draws a gradient triangle (logical 22.10 corners) and the model's pixels of it on the reference.
void DrawGradientAndModel(Pair& p, int format, const int32_t (&v)[6], const dword (&col)[3], bool dither) {
    // Flag 0x40 is passed when dithering and 0x08 otherwise, the same choice the model receives
    // through its dither argument.
    p.s.GradientPolyV(v[0], v[1], col[0], v[2], v[3], col[1], v[4], v[5], col[2], dither ? 0x40 : 0x08);
    MCorner k[3];
    for (int i = 0; i < 3; ++i) {
        // Each corner colour is split low byte first and scaled by 1024, the fixed-point scale the
        // model interpolates in.
        k[i] = MCorner{v[2 * i],
                       v[2 * i + 1],
                       {int64_t(col[i] & 0xFF) * 1024, int64_t((col[i] >> 8) & 0xFF) * 1024,
                        int64_t((col[i] >> 16) & 0xFF) * 1024}};
        MapFixed(p.rotation, k[i].x, k[i].y, p.ref.width, p.ref.height);
    }
    const MShape shape = ModelScan(k, 3, p.ref.width, p.ref.height, p.ref.clipper);
    for (int32_t row = shape.first; row <= shape.last; ++row) {
        const MSpan& m = shape.rows[size_t(row - shape.first)];
        // A span lying wholly left of column 0 is skipped.
        if (m.right < 0) continue;
        for (int32_t col2 = m.left; col2 <= m.right; ++col2) {
            int chans[3];
            for (int i = 0; i < 3; ++i)
                chans[i] = int((ValueAt(m, i, col2) * 64 >> 16) & 0xFF);
            SetRawAt(p.ref, col2, row,
                     ModelGradientPixel(format, chans[0], chans[1], chans[2], dither, row + col2 - m.left));
        }
    }
}

TEST_P(PrimitiveModel, GradientTrianglesInterpolateEveryChannelDifferential) {
    const Case c = GetParam();
    std::mt19937 rng(2000 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 41, 33, c.rotation, rng);
    const int32_t lw = p.s.GetWidth(), lh = p.s.GetHeight();
    for (int trial = 0; trial < 40; ++trial) {
        // From trial 20 on, the clipper stays set, so the second half of the trials runs clipped.
        // Odd trials dither.
        if (trial == 20) {
            tagRECT clip{3, 2, lw - 5, lh - 4};
            p.Clip(&clip);
        }
        int32_t v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = RandomCoord(rng, i % 2 ? lh : lw);
        dword col[3] = {dword(rng() & 0xFFFFFF), dword(rng() & 0xFFFFFF), dword(rng() & 0xFFFFFF)};
        DrawGradientAndModel(p, c.format, v, col, trial % 2 == 1);
        ASSERT_EQ("", p.Diff()) << "trial " << trial;
    }
}

// Rows as long as a screen's: triangles from a point to a wide base give rows of every length
// from one pixel up, with and without dither, over channels that run through the ends of the
// range (where the dither stops adding) as well as random ones, rising and falling.
TEST_P(PrimitiveModel, GradientRowsOfEveryLengthMatchTheModelDifferential) {
    const Case c = GetParam();
    std::mt19937 rng(2500 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 320, 56, c.rotation, rng);
    const int32_t lw = p.s.GetWidth(), lh = p.s.GetHeight();
    // Channels at 0x00 and 0xFF, and channels at and just under the dither limits: 0xF0 = 240,
    // 0xEF = 239, 0xF8 = 248, 0xF7 = 247, 0xFB = 251 and 0xFA = 250.
    const dword ends[] = {0x000000, 0xFFFFFF, 0xF0F8FB, 0x07F8FA, 0xFAEFF7};
    for (int trial = 0; trial < 12; ++trial) {
        const int32_t across = std::max(lw, lh), down = std::min(lw, lh);
        // All values are in 1/1024 pixel. The apex lies in the top two rows anywhere across, the
        // base ends lie within two pixels of the left edge and four pixels of the right edge, and
        // the base lies within two pixels of the bottom. Rows therefore grow from one pixel to
        // nearly the full width.
        const int32_t apexX = int32_t(rng() % uint32_t(across << 10)), apexY = int32_t(rng() % 2048);
        const int32_t leftX = int32_t(rng() % 4096) - 2048, rightX = (across << 10) - int32_t(rng() % 4096);
        const int32_t baseY = (down << 10) - int32_t(rng() % 2048);
        // Turned displays run the same rows down the logical columns.
        const bool wide = lw >= lh;
        int32_t v[6] = {apexX, apexY, leftX, baseY, rightX, baseY};
        // When the logical surface is taller than wide, each corner's x and y swap so the base
        // still runs along the longer side.
        if (!wide) {
            std::swap(v[0], v[1]);
            std::swap(v[2], v[3]);
            std::swap(v[4], v[5]);
        }
        dword col[3];
        for (dword& k : col)
            k = rng() % 2 ? ends[rng() % 5] : dword(rng() & 0xFFFFFF);
        DrawGradientAndModel(p, c.format, v, col, trial % 2 == 1);
        ASSERT_EQ("", p.Diff()) << "trial " << trial;
    }
}

TEST_P(PrimitiveModel, TexturedTrianglesSampleAndBlendLikeSinglePixelBlits) {
    const Case c = GetParam();
    std::mt19937 rng(3000 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 35, 27, c.rotation, rng);
    const int32_t lw = p.s.GetWidth(), lh = p.s.GetHeight();
    // An odd-sized texture (remainder sampling) and a 64 x 64 one (mask sampling).
    for (int side : {0, 64}) {
        Q2DSurface tex;
        tex.LinkQCD(&p.core.qcd);
        // The texture is 13 by 9 when side is 0 and 64 by 64 otherwise. It is linked to the pair's
        // core like the surface it is drawn on.
        ASSERT_EQ(0, tex.Create(side ? 64 : 13, side ? 64 : 9, byte(c.format), 1));
        for (int32_t y = 0; y < tex.height; ++y)
            for (int32_t x = 0; x < tex.width; ++x)
                SetRawAt(tex, x, y, RandomPixel(rng, c.format));
        // The colour key is a texel the texture really holds, so keyed texels turn up inside the
        // triangles.
        const uint32_t keyRaw = RawAt(tex, 1, 1);
        tex.colorKey = keyRaw;
        const struct {
            int32_t flags;
            dword property;
        } effects[] = {{0, 0},
                       {1, 0},
                       {0x08, 100},
                       {0x09, 200},
                       {0x11, 0},
                       {0x20, 0},
                       {0x05, 0x00406080},
                       {0x07, 0x00FF8040},
                       {0x0B, 0x60102030}};
        // The 27 trials cycle through the nine effect pairs three times.
        for (int trial = 0; trial < 27; ++trial) {
            int32_t v[6], t[6];
            for (int i = 0; i < 6; ++i) {
                v[i] = RandomCoord(rng, i % 2 ? lh : lw);
                // Texture coordinates are in 1/1024 texel and run from -60 to 140 texels. That
                // reaches past both edges of either texture, so sampling wraps in both directions.
                t[i] = int32_t(rng() % (200 << 10)) - (60 << 10);
            }
            const auto& e = effects[trial % 9];
            p.s.TexturePolyV(v[0], v[1], t[0], t[1], v[2], v[3], t[2], t[3], v[4], v[5], t[4], t[5], &tex,
                             e.flags, e.property);
            MCorner k[3];
            for (int i = 0; i < 3; ++i) {
                k[i] = MCorner{v[2 * i], v[2 * i + 1], {t[2 * i], t[2 * i + 1], 0}};
                MapFixed(c.rotation, k[i].x, k[i].y, p.ref.width, p.ref.height);
                // Texture coordinates are turned as well, within the texture's own width and
                // height, so they address the frame its raw texels were written in.
                MapFixed(c.rotation, k[i].v[0], k[i].v[1], tex.width, tex.height);
            }
            const MShape shape = ModelScan(k, 2, p.ref.width, p.ref.height, p.ref.clipper);
            // ModelSample fills each pixel of the two-value shape (u and v interpolated) with the
            // same flags and property the engine was given.
            ModelSample(p, shape, tex, e.flags, e.property);
            ASSERT_EQ("", p.Diff()) << "texture side " << side << " trial " << trial;
        }
    }
}

// Lines: the logical points of the stepping rule, plotted one by one.
std::vector<std::pair<int32_t, int32_t>> ModelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::vector<std::pair<int32_t, int32_t>> pts;
    // Swapping the ends makes y rise, so both directions of one segment give the same points.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t dx = std::abs(x2 - x1), dy = y2 - y1, sx = x2 < x1 ? -1 : 1;
    int32_t x = x1, y = y1, e = 0;
    // Where dx > dy, the walk steps x and moves down once the error reaches dx. Example for (0,0)
    // to (10,1): the error hits 10 after plotting (9,0), giving ten points on row 0 and then
    // (10,1), the picture LinesAndOutlines expects.
    if (dx > dy) {
        for (int32_t i = 0; i <= dx; ++i, x += sx) {
            pts.push_back({x, y});
            e += dy;
            if (e >= dx) e -= dx, ++y;
        }
    } else {
        // Otherwise, including dx equal to dy, the walk steps y and moves sideways once dx plus
        // the error reaches dy. Example for (0,0) to (1,10): this first happens on row 9, so rows
        // 0 to 9 sit in column 0 and (1,10) is the eleventh point.
        for (int32_t i = 0; i <= dy; ++i, ++y) {
            pts.push_back({x, y});
            if (dx + e >= dy)
                e = dx + e - dy, x += sx;
            else
                e += dx;
        }
    }
    return pts;
}

TEST_P(PrimitiveModel, LinesOutlinesAndOvalsMatchTheirPixelWalks) {
    const Case c = GetParam();
    std::mt19937 rng(4000 + c.format * 10 + c.rotation);
    Pair p;
    p.Make(c.format, 39, 31, c.rotation, rng);
    ClassQMath math;
    math.Init();
    // Ovals need the math object on the core, and the oval models below walk the same object's Cos
    // and Sin.
    p.core.qcd.math = &math;
    const int32_t lw = p.s.GetWidth(), lh = p.s.GetHeight();
    // The clipper is inset by 2 and 3 at the left and top and by 4 and 2 at the right and bottom,
    // so random shapes cross it on every side.
    tagRECT clip{2, 3, lw - 4, lh - 2};
    p.Clip(&clip);
    const struct {
        int32_t flags;
        dword property;
    } effects[] = {{0, 0}, {0x08, 96}, {0x10, 0}, {0x04, 0x00204060}};
    auto row = [&](int32_t a, int32_t b, int32_t y, dword col, int32_t fl, dword pr) {
        tagRECT r{std::min(a, b), y, std::max(a, b) + 1, y + 1};
        p.ref.FillRect(&r, col, fl, pr);
    };
    for (int trial = 0; trial < 40; ++trial) {
        const auto& e = effects[trial % 4];
        const dword col = rng() & 0xFFFFFF;
        // Ends from -10 to 49 and from -10 to 39 reach past the 39 by 31 surface and its clipper.
        // Every fifth trial makes the line level; among the lines these are trials 0, 5, 20, 25
        // and so on.
        int32_t a = int32_t(rng() % 60) - 10, b = int32_t(rng() % 50) - 10, d = int32_t(rng() % 60) - 10,
                g = int32_t(rng() % 50) - 10;
        if (trial % 5 == 0) g = b;
        switch (trial % 4) {
        case 0:
        case 1:
            p.s.DrawLine(a, b, d, g, col, e.flags, e.property);
            // A level line takes the fill's effects, so it is modelled as one row fill that starts
            // at column 0 at the earliest.
            if (b == g && std::max(a, d) >= 0) // a row wholly left of column 0 is empty
                row(std::max(std::min(a, d), 0), std::max(a, d), b, col, e.flags, e.property);
            else
                for (auto pt : ModelLine(a, b, d, g))
                    p.ref.PutPixel(pt.first, pt.second, col, e.flags, e.property);
            break;
        case 2: {
            // Radii run from -10 to 10 and from -8 to 8. The centre is the start point plus the
            // radius, and only the radius magnitudes shape the oval.
            const int32_t rx = int32_t(rng() % 21) - 10, ry = int32_t(rng() % 17) - 8;
            p.s.FillOval(a, b, rx, ry, col, e.flags, e.property);
            const int32_t cx = a + rx, cy = b + ry;
            // The walk keeps only the steps where the half-height drops below every earlier one,
            // and draws rows cy ± hy with the half-width at that step. prev starts at the full
            // radius, so the rows at cy ± |ry| are never drawn, and with ry = 0 nothing is drawn.
            // For ry = 1 the first drop gives hy = 0 while hx is still 0, which lights one pixel.
            int32_t prev = (math.Cos(0) * std::abs(ry)) >> 16;
            for (dword i = 1; i < 1024; ++i) {
                const int32_t hy = int32_t((int64_t(math.Cos(i)) * std::abs(ry)) >> 16);
                if (hy >= prev) continue;
                prev = hy;
                const int32_t hx = int32_t((int64_t(math.Sin(i)) * std::abs(rx)) >> 16);
                row(cx - hx, cx + hx, cy - hy, col, e.flags, e.property);
                if (hy) row(cx - hx, cx + hx, cy + hy, col, e.flags, e.property);
            }
            break;
        }
        default: {
            const int32_t rx = int32_t(rng() % 21) - 10, ry = int32_t(rng() % 17) - 8;
            p.s.DrawOval(a, b, rx, ry, col, e.flags, e.property);
            const int32_t cx = a + rx, cy = b + ry;
            int32_t prev = (math.Cos(0) * std::abs(ry)) >> 16, half = -1;
            for (dword i = 1; i < 1024; ++i) {
                const int32_t hy = int32_t((int64_t(math.Cos(i)) * std::abs(ry)) >> 16);
                if (hy >= prev) continue;
                prev = hy;
                const int32_t hx = int32_t((int64_t(math.Sin(i)) * std::abs(rx)) >> 16);
                // m is where each side's run ends toward the centre: one past the previous
                // half-width when the oval widens, one short of it when it narrows, and hx itself
                // when the two are equal. half starts at -1, so the first row has m = 0 and both
                // of its runs end at cx, which is filled twice.
                const int32_t m = hx > half ? half + 1 : hx < half ? half - 1 : hx;
                half = hx;
                for (int32_t y : {cy - hy, cy + hy}) {
                    row(cx - hx, cx - m, y, col, e.flags, e.property);
                    row(cx + hx, cx + m, y, col, e.flags, e.property);
                    // At hy = 0 the two rows coincide, so the row is drawn once.
                    if (!hy) break;
                }
            }
            break;
        }
        }
        ASSERT_EQ("", p.Diff()) << "trial " << trial;
        // This models DrawRect with exclusive right and bottom edges: the top row from a to d - 1,
        // the bottom row at g - 1 unless the height is 1, and the sides only between them when the
        // height is at least 3. For width 5, heights 1, 2, 3 and 5 give 5, 10, 12 and 16 pixels.
        tagRECT box{a, b, d, g};
        p.s.DrawRect(&box, col, 0, 0);
        const int32_t h = g - b;
        auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
            // Level edges go through the row fill, cut at column 0; other edges go through the
            // line model. All are drawn without effects.
            if (y1 == y2)
                row(std::max(std::min(x1, x2), 0), std::max(x1, x2), y1, col, 0, 0);
            else
                for (auto pt : ModelLine(x1, y1, x2, y2))
                    p.ref.PutPixel(pt.first, pt.second, col, 0, 0);
        };
        line(a, b, d - 1, b);
        if (h != 1) line(a, g - 1, d - 1, g - 1);
        if (h >= 3) {
            line(a, b + 1, a, g - 2);
            line(d - 1, b + 1, d - 1, g - 2);
        }
        ASSERT_EQ("", p.Diff()) << "outline, trial " << trial;
    }
}

// Each Case runs every test above, and its name comes from CaseName.
INSTANTIATE_TEST_SUITE_P(EveryFormatAndTurn, PrimitiveModel, ::testing::ValuesIn(AllCases()), CaseName);

// ---- Golden cases -----------------------------------------------------------------------------

class PrimitiveGolden : public ::testing::Test {
  protected:
    TestCore core;
    Q2DSurface s;
    // The surface is linked to the fixture's core before any Create.
    void SetUp() override { s.LinkQCD(&core.qcd); }
    // Physical pixels that are not 0, as a picture of '#' and '.'.
    std::vector<std::string> Lit() const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < s.height; ++y) {
            std::string r;
            for (int32_t x = 0; x < s.width; ++x)
                r += RawAt(s, x, y) ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    int Count() const {
        int n = 0;
        for (const std::string& r : Lit())
            n += int(std::count(r.begin(), r.end(), '#'));
        return n;
    }
};

TEST_F(PrimitiveGolden, SmallTriangleLightsFortyFivePixels) {
    ASSERT_EQ(0, s.Create(12, 12, QFMT_XRGB8888, 1));
    s.FillPoly(0, 0, 10, 0, 0, 10, 0xFFFFFF, 0, 0);
    // Row r lights 9 - r pixels for r from 0 to 8, so 9 + 8 + ... + 1 = 45, and row 9 stays dark.
    EXPECT_EQ(45, Count());
    const std::vector<std::string> lit = Lit();
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(std::string(size_t(9 - r), '#') + std::string(size_t(3 + r), '.'), lit[size_t(r)]) << r;
    EXPECT_EQ(std::string(12, '.'), lit[9]);

    s.Clear(0);
    s.FillPoly(0, 0, 0, 5, 0, 9, 0xFFFFFF, 0, 0);   // largest x 0
    s.FillPoly(-5, 0, 12, 0, 3, 0, 0xFFFFFF, 0, 0); // a single row height
    EXPECT_EQ(0, Count());
}

TEST_F(PrimitiveGolden, FarOffCornersDoNotOverflow) {
    ASSERT_EQ(0, s.Create(16, 16, QFMT_RGB565, 1));
    // The corners lie far outside in every direction, yet the triangle still covers all of the 16
    // by 16 surface.
    s.FillPoly(-2000000, -2000000, 2000000, -1000, 0, 2000000, 0xFFFFFF, 0, 0);
    EXPECT_EQ(16 * 16, Count());
    s.Clear(0);
    s.FillPolyV(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFF, 0, 0);
    // The long diagonal side steps by a truncated 1023/1024 a row, so over 2^21 rows above the
    // surface it drifts two thousand pixels left: all of the surface is inside.
    EXPECT_EQ(16 * 16, Count());
    // The last three calls carry no expectation. With corners and radii at the ends of the int32
    // range, they only have to return.
    s.GradientPolyV(INT32_MIN, 0, 0xFF, INT32_MAX, 0, 0xFF00, 0, INT32_MAX, 0xFF0000, 0x40);
    s.DrawLine(-100, 3, 100, 3, 0xFFFFFF, 0, 0);
    s.FillOval(INT32_MAX - 5, 0, INT32_MAX, INT32_MAX, 0xFFFFFF, 0, 0);
}

TEST_F(PrimitiveGolden, LinesAndOutlines) {
    ASSERT_EQ(0, s.Create(12, 12, QFMT_XRGB8888, 1));
    s.DrawLine(0, 0, 10, 1, 0xFFFFFF, 0, 0);
    std::vector<std::string> lit = Lit();
    EXPECT_EQ("##########..", lit[0]);
    EXPECT_EQ("..........#.", lit[1]);
    s.Clear(0);
    s.DrawLine(0, 0, 1, 10, 0xFFFFFF, 0, 0);
    lit = Lit();
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ('#', lit[size_t(y)][0]);
    EXPECT_EQ(".#..........", lit[10]);
    EXPECT_EQ(11, Count());

    // A horizontal line takes the fill's effects: additive on grey.
    s.Clear(0x404040);
    // The line is drawn right to left from 5 to 1 with both ends included; column 6 is not
    // touched. 0x404040 plus 0x202020 gives 0x606060.
    s.DrawLine(5, 2, 1, 2, 0x202020, 0x10, 0);
    EXPECT_EQ(0x606060u, RawAt(s, 1, 2));
    EXPECT_EQ(0x606060u, RawAt(s, 5, 2));
    EXPECT_EQ(0x404040u, RawAt(s, 6, 2));

    // Width 5 throughout: height 3 gives 5 + 5 + 2 = 12 pixels, and height 5 gives 5 + 5 + 3 * 2 =
    // 16.
    const struct { int32_t height, pixels; } outlines[] = {{1, 5}, {2, 10}, {3, 12}, {5, 16}};
    for (const auto& o : outlines) {
        s.Clear(0);
        tagRECT r{2, 2, 7, 2 + o.height};
        s.DrawRect(&r, 0xFFFFFF, 0, 0);
        EXPECT_EQ(o.pixels, Count()) << "height " << o.height;
    }
}

TEST_F(PrimitiveGolden, ShapesWhollyLeftOfTheSurfaceDrawNothing) {
    ASSERT_EQ(0, s.Create(8, 8, QFMT_XRGB8888, 1));
    const struct {
        int32_t x1, x2, pixels;
    } rows[] = {
        {-5, -3, 0}, {-3, -5, 0}, {-1, -1, 0}, {-4, 0, 1}, {0, -4, 1}, {-2, 2, 3}, {INT32_MIN, -1, 0},
    };
    // A row from -4 to 0 lights only column 0, and a row from -2 to 2 lights columns 0 to 2.
    // INT32_MIN as an end still lights nothing.
    for (const auto& r : rows) {
        s.Clear(0);
        s.DrawLine(r.x1, 5, r.x2, 5, 0xFFFFFF, 0, 0);
        EXPECT_EQ(r.pixels, Count()) << r.x1 << ".." << r.x2;
    }
    // Right edges are exclusive, so a right of 0 or less leaves nothing to draw.
    const tagRECT rects[] = {{-6, 1, -2, 5}, {-6, 1, 0, 5}, {-3, 0, -1, 1}};
    for (const tagRECT& r : rects) {
        s.Clear(0);
        s.DrawRect(&r, 0xFFFFFF, 0, 0);
        EXPECT_EQ(0, Count()) << r.left << ".." << r.right;
    }
}

TEST_F(PrimitiveGolden, OvalsNeverDrawTheirTopAndBottomRows) {
    ASSERT_EQ(0, s.Create(24, 24, QFMT_XRGB8888, 1));
    // With radius 0 the walk's starting half-height is already 0, so no row is ever drawn.
    s.FillOval(4, 4, 5, 0, 0xFFFFFF, 0, 0);
    EXPECT_EQ(0, Count());
    // Radius 1: the half-height drops to 0 at the first step, where the half-width is still 0.
    s.FillOval(4, 4, 5, 1, 0xFFFFFF, 0, 0);
    std::vector<std::string> lit = Lit();
    EXPECT_EQ(1, Count());
    EXPECT_EQ(".........#..............", lit[5]);
    s.Clear(0);
    // Centre (10,10) and radius 8: rows 2 and 18 are the top and bottom and stay dark, while rows
    // 3 and 17 are lit.
    s.FillOval(2, 2, 8, 8, 0xFFFFFF, 0, 0);
    lit = Lit();
    EXPECT_EQ(std::string(24, '.'), lit[2]);
    EXPECT_EQ(std::string(24, '.'), lit[18]);
    EXPECT_NE(std::string(24, '.'), lit[3]);
    EXPECT_NE(std::string(24, '.'), lit[17]);
    // The outline's first row meets at the centre, which is drawn twice: visible when adding.
    s.Clear(0);
    s.DrawOval(2, 2, 8, 8, 0x010101, 0x10, 0);
    EXPECT_EQ(0x020202u, RawAt(s, 10, 3));
    EXPECT_EQ(0x020202u, RawAt(s, 10, 17));
    EXPECT_EQ(0u, RawAt(s, 9, 3));
    EXPECT_EQ(0x010101u, RawAt(s, 9, 4)); // the next row steps out by one on each side
    EXPECT_EQ(0x010101u, RawAt(s, 7, 4));
    EXPECT_EQ(0u, RawAt(s, 10, 4));
}

TEST_F(PrimitiveGolden, PixelRowStartsAtZeroForNegativeX) {
    ASSERT_EQ(0, s.Create(12, 8, QFMT_XRGB8888, 1));
    // Ten pixels from -3 end at column 6. The three that fall off the surface are dropped, and
    // columns 0 to 6 light.
    s.PutPixelRow(-3, 5, 10, 0xFFFFFF, 0, 0);
    EXPECT_EQ("#######.....", Lit()[5]);
    EXPECT_EQ(7, Count());
}

TEST_F(PrimitiveGolden, DitherRoundsFractionsUpByTheTableRow) {
    // 0x84 is 132, which packs undithered to 132 / 8 = 16; dithered at index 0 it must reach 136
    // to give 17. 0x83 (131) gives 16 either way. 0xFA (250) is at or above the 248 limit and
    // packs as 250 / 8 = 31. Shifting by 10 reads the red field.
    ASSERT_EQ(0, s.Create(4, 4, QFMT_RGB555, 1));
    const struct {
        dword channel;
        int32_t flags;
        uint32_t expected;
    } cases[] = {{0x84, 0x40, 17}, {0x83, 0x40, 16}, {0x84, 0, 16}, {0x83, 0, 16}, {0xFA, 0x40, 31}};
    for (const auto& c : cases) {
        s.Clear(0);
        // A flat red triangle whose first pixel of row 0 has dither index 0.
        s.GradientPoly(0, 0, c.channel, 4, 0, c.channel, 0, 4, c.channel, c.flags);
        EXPECT_EQ(c.expected, RawAt(s, 0, 0) >> 10) << std::hex << c.channel;
    }
}

TEST_F(PrimitiveGolden, GradientRectangleSpreadsCornersOverTheClippedPart) {
    ASSERT_EQ(0, s.Create(20, 10, QFMT_XRGB8888, 1));
    // With no rectangle the gradient spans the whole surface. Red (the colour's low byte, stored
    // from bit 16 up) rises left to right, and row 5 is checked never to fall.
    s.GradientRectH(nullptr, 0x000000, 0x0000FF, 0);
    EXPECT_LT(RawAt(s, 1, 5) >> 16, 0x20u);
    EXPECT_GT(RawAt(s, 18, 5) >> 16, 0xE0u);
    for (int32_t x = 1; x < 19; ++x)
        EXPECT_LE(RawAt(s, x, 5), RawAt(s, x + 1, 5)) << x;
    s.Clear(0);
    // With the clipper starting at column 10, the corner colours are spread over columns 10 to 19
    // only. Column 10 therefore starts dark, and column 9 keeps 0.
    tagRECT clip{10, 0, 20, 10};
    s.SetClipper(&clip);
    tagRECT r{0, 0, 20, 10};
    s.GradientRectH(&r, 0x000000, 0x0000FF, 0);
    EXPECT_EQ(0u, RawAt(s, 9, 5));
    EXPECT_LT(RawAt(s, 10, 5) >> 16, 0x20u); // starts dark again at the clipper
    EXPECT_GT(RawAt(s, 19, 5) >> 16, 0xE0u);
}

TEST_F(PrimitiveGolden, TextureOfAnotherFormatIsRefused) {
    ASSERT_EQ(0, s.Create(8, 8, QFMT_RGB565, 1));
    Q2DSurface tex;
    tex.LinkQCD(&core.qcd);
    ASSERT_EQ(0, tex.Create(2, 2, QFMT_XRGB8888, 1));
    tex.Clear(0xFFFFFF);
    // The texture's format differs from the surface's, so nothing is drawn.
    s.TexturePoly(0, 0, 0, 0, 8, 0, 2, 0, 0, 8, 0, 2, &tex, 0, 0);
    EXPECT_EQ(0, Count());
    // Coordinates beyond the texture wrap around it.
    Q2DSurface tex2;
    tex2.LinkQCD(&core.qcd);
    ASSERT_EQ(0, tex2.Create(2, 1, QFMT_RGB565, 1));
    SetRawAt(tex2, 0, 0, 0x1111);
    SetRawAt(tex2, 1, 0, 0x2222);
    // u runs from 100 to 109 over columns 0 to 9 of a 2-wide texture: 100 wraps to texel 0, 101 to
    // texel 1, and 102 back to texel 0.
    s.TexturePoly(0, 0, 100, 0, 9, 0, 109, 0, 0, 9, 100, 9, &tex2, 0, 0);
    EXPECT_EQ(0x1111u, RawAt(s, 0, 0));
    EXPECT_EQ(0x2222u, RawAt(s, 1, 0));
    EXPECT_EQ(0x1111u, RawAt(s, 2, 0));
}

} // namespace
