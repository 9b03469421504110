// Screen transitions: positions and opacities of each type, the dissolve's spiral and cells, in
// place against a separate destination at every step, and each pixel drawn once in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "surface_fixture.h"

// Answers the built-in dissolve order: 256 step numbers read as 16 rows of 16 cells, each step
// from 0 to 255 appearing once, as the spiral test checks.
const unsigned char* QDisplay_DefaultWipeOrder();

namespace {

// Holds three surfaces of one size and format; Make links and creates them and may be called again
// to remake all three at another size or format. Pixels are random but seeded from w * h, so each
// size gives the same pictures every run.
class WipeTest : public ::testing::Test {
  protected:
    TestCore core;
    Q2DSurface from, to, dst;
    void SetUp() override { Make(40, 30); }
    void Make(int32_t w, int32_t h, int format = 6) {
        std::mt19937 rng(uint32_t(w * h));
        for (Q2DSurface* s : {&from, &to, &dst}) {
            s->LinkQCD(&core.qcd);
            ASSERT_EQ(0, s->Create(dword(w), dword(h), byte(format), 1));
        }
        for (int32_t y = 0; y < from.height; ++y)
            for (int32_t x = 0; x < from.width; ++x) {
                // Every pixel of from has bit 0 set and every pixel of to has it clear, so no
                // pixel of from equals one of to, and IsTo can tell a shown pixel of to from a
                // kept one.
                SetRawAt(from, x, y, RandomPixel(rng, format) | 1);
                SetRawAt(to, x, y, RandomPixel(rng, format) & ~1u);
            }
    }
    bool IsTo(const Q2DSurface& s, int32_t x, int32_t y) { return RawAt(s, x, y) == RawAt(to, x, y); }
    bool Same(const Q2DSurface& a, const Q2DSurface& b) {
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x)
                if (RawAt(a, x, y) != RawAt(b, x, y)) return false;
        return true;
    }
};

// Progress runs from 0 to 65536, where the wipe is complete; 100000 still shows to from column 0.
// On the 40 by 30 surface, half progress puts to's origin at column 20 for type 0 and row 15 for
// type 2, while type 1 shows to's column 20 at the left edge. The pixel just before the slide's
// edge must still be from.
TEST_F(WipeTest, SlidesPutTheNewPictureWhereTheProgressSays) {
    const struct {
        byte type;
        dword progress;
        int32_t firstToColumn, firstToRow; // where "to" starts showing (-1: nowhere)
    } cases[] = {
        {0, 0, -1, 0},    {0, 32768, 20, 0}, {0, 65536, 0, 0}, {0, 100000, 0, 0},
        {1, 32768, 0, 0}, {2, 32768, 0, 15}, {3, 65536, 0, 0},
    };
    for (const auto& c : cases) {
        core.display.Wipe(&dst, &from, &to, c.progress, c.type, nullptr, 0);
        if (c.firstToColumn < 0) {
            EXPECT_TRUE(Same(dst, from));
            continue;
        }
        // The pixel of "to" at its own origin shows at the slide's position.
        const int32_t x = c.firstToColumn, y = c.firstToRow;
        if (c.type == 1)
            EXPECT_EQ(RawAt(to, 20, 0), RawAt(dst, 0, 0));
        else
            EXPECT_EQ(RawAt(to, 0, 0), RawAt(dst, x, y)) << int(c.type) << " " << c.progress;
        if (c.type == 0 && x > 0) {
            EXPECT_EQ(RawAt(from, x - 1, 0), RawAt(dst, x - 1, 0));
        }
        if (c.type == 2) {
            EXPECT_EQ(RawAt(from, 0, y - 1), RawAt(dst, 0, y - 1));
        }
    }
}

// Type 6 cross-fades: each result must equal from with to blitted over it at opacity (progress *
// 255) >> 16, so 32768 gives 127 and 65535 gives 254, while 65536 blits to plainly. Run on a 4 by
// 2 RGB565 surface.
TEST_F(WipeTest, CrossFadeOpacities) {
    Make(4, 2, 4);
    const struct {
        dword progress;
        int32_t opacity; // -1: "to" opaque
    } cases[] = {{65536, -1}, {65535, 254}, {32768, 127}, {0, 0}};
    for (const auto& c : cases) {
        Q2DSurface ref;
        ref.LinkQCD(&core.qcd);
        ASSERT_EQ(0, ref.Create(4, 2, QFMT_RGB565, 1));
        ref.BltFast(0, 0, &from, nullptr, 0, 0);
        if (c.opacity < 0)
            ref.BltFast(0, 0, &to, nullptr, 0, 0);
        else
            ref.BltFast(0, 0, &to, nullptr, 0x08, dword(c.opacity));
        core.display.Wipe(&dst, &from, &to, c.progress, 6, nullptr, 0);
        EXPECT_TRUE(Same(dst, ref)) << c.progress;
    }
}

// The spiral runs along row 0 to step 15, down column 15 to step 30, back along row 15 to 45, up
// column 0 to 59 at row 1, then starts the next ring at (1, 1) with 60; step 255 ends at row 8,
// column 7. The count afterwards proves each step appears exactly once.
TEST_F(WipeTest, DefaultOrderIsAnInwardClockwiseSpiral) {
    const unsigned char* order = QDisplay_DefaultWipeOrder();
    const struct {
        int row, col, step;
    } cells[] = {{0, 0, 0}, {0, 15, 15}, {15, 15, 30}, {15, 0, 45}, {1, 0, 59}, {1, 1, 60}, {8, 7, 255}};
    for (const auto& c : cells)
        EXPECT_EQ(c.step, order[c.row * 16 + c.col]) << c.row << "," << c.col;
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i)
        ++seen[order[i]];
    for (int n : seen)
        EXPECT_EQ(1, n);
}

TEST_F(WipeTest, DissolveCellsAndTheirOrigin) {
    Make(320, 240, 4);
    // Cell size 0 means 320 / 15 = 21: a pattern of 336 pixels from (-8, -48). At progress 0
    // only step 0 changes: the grid's top-left cell, of which 13 x 21 pixels show.
    for (int32_t parameter : {0, 0x10000}) {
        core.display.Wipe(&dst, &from, &to, 0, 4, nullptr, parameter);
        int changed = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                changed += IsTo(dst, x, y);
        EXPECT_EQ(0, changed) << "the top-left cell lies above the surface";
        // Progress 65536 is level 256, above every step, so the whole surface shows to; both
        // parameter values give the same result here.
        core.display.Wipe(&dst, &from, &to, 65536, 4, nullptr, parameter);
        EXPECT_TRUE(Same(dst, to)) << "level 256 completes every cell";
    }
    // Cells of one pixel repeat every 16 pixels from (0, 0).
    core.display.Wipe(&dst, &from, &to, 0, 4, nullptr, 1);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            EXPECT_EQ(x % 16 == 0 && y % 16 == 0, IsTo(dst, x, y)) << x << "," << y;
    // Without "to" the cells turn black.
    core.display.Wipe(&dst, &from, nullptr, 65536, 4, nullptr, 0);
    EXPECT_EQ(0u, RawAt(dst, 100, 100));
}

// Progress is the step shifted left by 8, so the level equals the step exactly. Each sampled
// pixel's cell is ((y + 48) / 21, (x + 8) / 21): (13, 15) gives (63 / 21, 21 / 21), row 3, column
// 1, and so does (33, 35), giving (83 / 21, 41 / 21), the cell's far corner.
TEST_F(WipeTest, DissolveGridStartsAtMinusEightMinusFortyEight) {
    Make(320, 240, 4);
    // Grid row 3, column 1 lies on screen at x 13..33, y 15..35; drawn into a separate surface
    // every cell up to its step shows.
    const unsigned char* order = QDisplay_DefaultWipeOrder();
    const unsigned step = order[3 * 16 + 1];
    core.display.Wipe(&dst, &from, &to, step << 8, 4, nullptr, 0);
    for (int32_t y = 0; y < 240; y += 2)
        for (int32_t x = 0; x < 320; x += 2)
            EXPECT_EQ(order[((y + 48) / 21) * 16 + (x + 8) / 21] <= step, IsTo(dst, x, y)) << x << "," << y;
    EXPECT_TRUE(IsTo(dst, 13, 15));
    EXPECT_TRUE(IsTo(dst, 33, 35));
}

// MapScreenWipe fills the map from std::rand, so srand fixes it. For each type, the in-place run
// and a separate destination drawn from from at every step must match; progress goes past 65536 to
// check that the end holds. wipeProgress is saved before the separate call and put back after it,
// so the in-place sequence keeps its own state.
TEST_F(WipeTest, InPlaceAndSeparateGiveTheSamePictureAtEveryStep) {
    std::vector<unsigned char> map(40 * 30);
    std::srand(5);
    core.display.MapScreenWipe(map.data(), 40, 30, 0);
    for (byte type : {0, 1, 2, 3, 4, 7}) {
        Q2DSurface inPlace;
        inPlace.LinkQCD(&core.qcd);
        ASSERT_EQ(0, inPlace.Create(40, 30, QFMT_XRGB8888, 1));
        inPlace.BltFast(0, 0, &from, nullptr, 0, 0);
        core.display.StartWipe(type, &inPlace);
        for (dword p = 0; p <= 65536 + 4096; p += 2048) {
            const void* data = type == 7 ? map.data() : nullptr;
            core.display.Wipe(&inPlace, &inPlace, &to, p, type, data, 2);
            const dword kept = core.display.wipeProgress;
            core.display.Wipe(&dst, &from, &to, p, type, data, 2);
            core.display.wipeProgress = kept;
            ASSERT_TRUE(Same(inPlace, dst)) << "type " << int(type) << " progress " << p;
        }
    }
}

// Each step clears to to a new grey, 0x010101 times the step number plus one, so a pixel's final
// low byte says which step drew it. Steps come every 3000 up to 63000, then 65536. The expected
// step is the first whose level p >> 8 reaches the threshold: a threshold of 20 is first reached
// at 6000, the third step, so that pixel must read 3.
TEST_F(WipeTest, InPlaceDissolvesDrawEachPixelOnce) {
    std::vector<unsigned char> map(40 * 30);
    std::srand(9);
    core.display.MapScreenWipe(map.data(), 40, 30, 0);
    for (byte type : {4, 7}) {
        dst.BltFast(0, 0, &from, nullptr, 0, 0);
        core.display.StartWipe(type, &dst);
        // A new "to" colour at each step: a pixel drawn again would take the later colour.
        std::vector<dword> steps;
        for (dword p = 0; p < 65536; p += 3000)
            steps.push_back(p);
        steps.push_back(65536);
        for (size_t step = 0; step < steps.size(); ++step) {
            to.Clear(0x010101 * dword(step + 1));
            core.display.Wipe(&dst, &dst, &to, steps[step], type, type == 7 ? map.data() : nullptr, 3);
        }
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const dword level = QxNativeToColor(RawAt(dst, x, y), 6) & 0xFF;
                // The step that first reached the pixel's threshold drew it, and none after.
                // Cells of 3 from the grid origin (-4, -9).
                const unsigned threshold =
                    type == 7 ? map[size_t(y * 40 + x)]
                              : QDisplay_DefaultWipeOrder()[((y + 9) / 3) * 16 + (x + 4) / 3];
                int first = 0;
                while ((steps[size_t(first)] >> 8) < threshold)
                    ++first;
                EXPECT_EQ(dword(first + 1), level) << int(type) << " at " << x << "," << y;
            }
    }
}

// Mosaic type 5 at full progress fills the surface with from's pixel at (160, 160). Every call
// after dst.Clear must leave dst alone: type 8 is unknown, type 7 has no map, and then the
// destination or from is null. MapScreenWipe with 1 leaves the map as it was; with 0 it refills it
// from std::rand, so reseeding gives the first entry as the first rand's low byte.
TEST_F(WipeTest, MosaicNullSurfacesAndUnknownTypes) {
    Make(320, 240, 6);
    core.display.Wipe(&dst, &from, &to, 65536, 5, nullptr, 0);
    const uint32_t centre = RawAt(from, 160, 160);
    EXPECT_EQ(centre, RawAt(dst, 0, 0));
    EXPECT_EQ(centre, RawAt(dst, 319, 239));
    dst.Clear(0x123456);
    const uint32_t before = RawAt(dst, 5, 5);
    core.display.Wipe(&dst, &from, &to, 300, 5, nullptr, 0); // blocks below 2 pixels
    core.display.Wipe(&dst, &from, &to, 30000, 8, nullptr, 0);
    core.display.Wipe(&dst, &from, &to, 30000, 7, nullptr, 0); // no map
    core.display.Wipe(nullptr, &from, &to, 30000, 0, nullptr, 0);
    for (byte type = 0; type <= 7; ++type)
        core.display.Wipe(&dst, nullptr, &to, 30000, type, type == 7 ? "" : nullptr, 0);
    EXPECT_EQ(before, RawAt(dst, 5, 5));
    std::vector<unsigned char> map(4, 0xAA);
    core.display.MapScreenWipe(map.data(), 2, 2, 1);
    EXPECT_EQ(0xAA, map[0]);
    std::srand(3);
    core.display.MapScreenWipe(map.data(), 2, 2, 0);
    std::srand(3);
    EXPECT_EQ(uint8_t(std::rand()), map[0]);
}

// Each threshold-map step against its pixels, in every format and turn, inside a clipper that
// cuts rows and columns (a width that is no whole number of the scan's blocks).
TEST(WipeMapTest, StepsCopyTheDuePixelsInEveryFormatAndTurn) {
    // Surfaces are 77 by 45 in every format and turn; dst starts as a copy of from, and the map,
    // indexed in logical coordinates, holds random thresholds. A pixel is due when its stored
    // position, found with VirtualPos, lies inside the clipper and its threshold is at most p >>
    // 8. Progress 5000 and 5100 both give level 19, so the second call must add nothing.
    for (int format = 1; format <= 6; ++format)
        for (int turn = 0; turn < 4; ++turn) {
            TestCore core;
            core.Turn(turn);
            Q2DSurface from, to, dst;
            std::mt19937 rng(uint32_t(format * 4 + turn));
            for (Q2DSurface* s : {&from, &to, &dst}) {
                s->LinkQCD(&core.qcd);
                ASSERT_EQ(0, s->Create(77, 45, byte(format), 1));
            }
            for (int32_t y = 0; y < from.height; ++y)
                for (int32_t x = 0; x < from.width; ++x) {
                    SetRawAt(from, x, y, RandomPixel(rng, format));
                    SetRawAt(to, x, y, RandomPixel(rng, format));
                }
            dst.BltFast(0, 0, &from, nullptr, 0, 0);
            // The clipper is written directly in stored coordinates, so it trims 3 and 5 columns
            // and 2 and 4 rows of the stored surface whatever the turn.
            dst.clipper = tagRECT{3, 2, dst.width - 5, dst.height - 4};
            const int32_t W = dst.GetWidth(), H = dst.GetHeight();
            std::vector<unsigned char> map(size_t(W) * size_t(H));
            for (unsigned char& m : map)
                m = uint8_t(rng());
            core.display.StartWipe(7, &dst);
            for (dword p : {0u, 5000u, 5100u, 40000u, 65536u}) {
                core.display.Wipe(&dst, &dst, &to, p, 7, map.data(), 0);
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t x = 0; x < W; ++x) {
                        int32_t px = x, py = y;
                        core.display.VirtualPos(px, py, dst.width, dst.height);
                        const tagRECT& c = dst.clipper;
                        const bool inside = px >= c.left && px < c.right && py >= c.top && py < c.bottom;
                        const bool due = inside && map[size_t(y) * size_t(W) + size_t(x)] <= (p >> 8);
                        ASSERT_EQ(RawAt(due ? to : from, px, py), RawAt(dst, px, py))
                            << "format " << format << " turn " << turn << " progress " << p << " at " << x
                            << "," << y;
                    }
            }
        }
}

} // namespace
