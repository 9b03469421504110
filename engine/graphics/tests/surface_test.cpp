// Surface core: lifecycle, colour words, single pixels, clipping and the logical/physical
// mapping under every rotation.
#include <gtest/gtest.h>

#include <vector>

#include "surface_fixture.h"

namespace {

// Each test gets its own TestCore and a surface linked to it in SetUp, so every Create in a test
// body runs against that core's configuration, which the memory-type test changes before creating.
class SurfaceTest : public ::testing::Test {
  protected:
    TestCore core;
    Q2DSurface s;
    void SetUp() override { s.LinkQCD(&core.qcd); }
};

// A 1 by 1 RGB565 surface: pitch counts pixels, not bytes, and rounds the width up to a multiple
// of 4 (1 gives 4, and 9 gives 12 further down), so each row holds 4 pixels.
TEST_F(SurfaceTest, CreateGivesPitchSizeAndBlackPixels) {
    ASSERT_EQ(0, s.Create(1, 1, QFMT_RGB565, 1));
    EXPECT_EQ(16, s.bpp);
    EXPECT_EQ(4, s.pitch);
    EXPECT_EQ(1, s.width);
    EXPECT_EQ(1, s.height);
    EXPECT_EQ(1, s.GetWidth());
    EXPECT_EQ(1, s.GetHeight());
    // Reads past the logical width across the whole pitch: the padding pixels come back zero as
    // well as the visible one.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(0u, RawAt(s, x, 0));
    EXPECT_EQ(0u, s.GetPixel(0, 0));
}

// Each row names the code a refused Create returns: 1 for a format that does not exist, 4 for a
// bad memory type or size; 0 marks the one row that succeeds.
TEST_F(SurfaceTest, CreateRefusesBadArguments) {
    struct Case {
        dword w, h;
        byte format;
        dword flags;
        int result;
    } cases[] = {
        {10, 10, 4, 4, 4},         // memory type 4
        {0, 10, 4, 1, 4},          // zero width
        {10, 0, 4, 1, 4},          // zero height
        {10, 10, 7, 1, 1},         // no such format
        {10, 10, 0, 1, 1},         // format 0
        {16385, 1, 4, 1, 4},       // wider than the span tables hold
        {1, 16385, 4, 1, 4},       // taller
        {0xFFFFFFFFu, 2, 6, 1, 4}, // size from a hostile file
        {10, 10, 1, 0x0601, 0},    // format from the flags wins
    };
    // A fresh surface per case, so IsCreated reports only what that one call left behind; a
    // refused Create must leave nothing created.
    for (const Case& c : cases) {
        Q2DSurface t;
        t.LinkQCD(&core.qcd);
        EXPECT_EQ(c.result, t.Create(c.w, c.h, c.format, c.flags))
            << c.w << "x" << c.h << " format " << int(c.format);
        EXPECT_EQ(c.result == 0, t.IsCreated());
    }
    // Flags 0x0601 override the QFMT_INDEX8 argument: the surface comes out as format 6 at 32 bits
    // per pixel.
    Q2DSurface t;
    t.LinkQCD(&core.qcd);
    ASSERT_EQ(0, t.Create(3, 3, QFMT_INDEX8, 0x0601));
    EXPECT_EQ(6, t.format);
    EXPECT_EQ(32, t.bpp);
}

// Flags whose low nibble is 0 take the memory type from the core's configuration: a configured 0
// is refused with 4, and a configured 2 succeeds and is recorded in the low nibble of createFlags.
TEST_F(SurfaceTest, DefaultMemoryTypeZeroIsRefusedNotReportedAsSuccess) {
    core.config.memoryType = 0;
    EXPECT_EQ(4, s.Create(8, 8, QFMT_RGB565, 0));
    EXPECT_FALSE(s.IsCreated());
    core.config.memoryType = 2;
    EXPECT_EQ(0, s.Create(8, 8, QFMT_RGB565, 0));
    EXPECT_EQ(2u, s.createFlags & 0xF);
}

// Recreating at the same size and format keeps the same pixel buffer and clears only the clipper's
// area; a new width makes a new buffer and everything reads zero.
TEST_F(SurfaceTest, SecondCreateKeepsOrReplacesTheBuffer) {
    ASSERT_EQ(0, s.Create(8, 4, QFMT_RGB565, 1));
    unsigned char* first = s.pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            SetRawAt(s, x, y, 0xFFFF);
    // Right and bottom are exclusive: the clipper covers columns 2 to 4 and rows 1 to 2, so (1,
    // 1), (5, 2) and (2, 0) keep their white.
    tagRECT clip{2, 1, 5, 3};
    s.SetClipper(&clip);
    ASSERT_EQ(0, s.Create(8, 4, QFMT_RGB565, 1));
    EXPECT_EQ(first, s.pixels);
    // Cleared only inside the current clipper.
    EXPECT_EQ(0u, RawAt(s, 2, 1));
    EXPECT_EQ(0u, RawAt(s, 4, 2));
    EXPECT_EQ(0xFFFFu, RawAt(s, 1, 1));
    EXPECT_EQ(0xFFFFu, RawAt(s, 5, 2));
    EXPECT_EQ(0xFFFFu, RawAt(s, 2, 0));

    // Width 9 changes the pitch from 8 to 12, so (1, 1), which stayed white above, now reads 0.
    ASSERT_EQ(0, s.Create(9, 4, QFMT_RGB565, 1));
    EXPECT_EQ(9, s.width);
    EXPECT_EQ(12, s.pitch);
    EXPECT_EQ(0u, RawAt(s, 1, 1));
}

// A second Create with another format changes format and bpp; writing and reading the last pixel
// (7, 3) shows the buffer holds 32 bits per pixel.
TEST_F(SurfaceTest, SecondCreateWithAnotherFormatMakesThatFormat) {
    ASSERT_EQ(0, s.Create(8, 4, QFMT_RGB565, 1));
    ASSERT_EQ(0, s.Create(8, 4, QFMT_XRGB8888, 1));
    EXPECT_EQ(6, s.format);
    EXPECT_EQ(32, s.bpp);
    s.PutPixel(7, 3, 0x00123456, 0, 0);
    EXPECT_EQ(0x00123456u, s.GetPixel(7, 3));
}

// The baseline is read after one Create and Free cycle, so the final equality shows the second
// Free gives back exactly what the second Create took.
TEST_F(SurfaceTest, FreeLeavesNothingCreatedAndReleasesTrackedMemory) {
    ASSERT_EQ(0, s.Create(64, 32, QFMT_XRGB8888, 1));
    s.Free();
    dword before = core.memory.InUse();
    ASSERT_EQ(0, s.Create(64, 32, QFMT_XRGB8888, 1));
    EXPECT_GT(core.memory.InUse(), before);
    EXPECT_NE(nullptr, s.Lock(nullptr));
    // After Free the surface acts as never created: Lock gives null, size and pixel reads give 0,
    // and PutPixel allocates nothing, as the final memory check shows.
    s.Free();
    EXPECT_FALSE(s.IsCreated());
    EXPECT_EQ(0, s.lockCount);
    EXPECT_EQ(nullptr, s.Lock(nullptr));
    EXPECT_EQ(0, s.GetWidth());
    EXPECT_EQ(0u, s.GetPixel(0, 0));
    s.PutPixel(0, 0, 0xFFFFFF, 0, 0);
    EXPECT_EQ(before, core.memory.InUse());
}

// Each Lock returns the pixel pointer and counts up, with or without an info block; extra Unlocks
// stop at 0, and single-pixel reads and writes leave the counter where it is.
TEST_F(SurfaceTest, LockCounterNeverGoesBelowZero) {
    ASSERT_EQ(0, s.Create(4, 4, QFMT_RGB565, 1));
    Q2DSURFACEINFO info;
    EXPECT_EQ(s.pixels, s.Lock(&info));
    EXPECT_EQ(s.pixels, s.Lock(nullptr));
    EXPECT_EQ(2, s.lockCount);
    s.Unlock();
    s.Unlock();
    s.Unlock();
    EXPECT_EQ(0, s.lockCount);
    s.GetPixel(1, 1);
    s.PutPixel(1, 1, 0xFFFFFF, 0x08, 100);
    EXPECT_EQ(0, s.lockCount);
}

// Colour words through every 16-bit value: stored -> colour word -> stored is the identity.
TEST(ColourWord, EverySixteenBitValueRoundTrips) {
    // Formats 2, 3 and 4 hold 12, 15 and 16 bits, hence limits 0x1000, 0x8000 and 0x10000; a 256
    // by 256 surface gives every value its own pixel at column v & 255, row v >> 8, so 0x1234 sits
    // at (0x34, 0x12).
    TestCore core;
    for (int f : {2, 3, 4}) {
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(0, s.Create(256, 256, uint8_t(f), 1));
        uint32_t limit = f == 2 ? 0x1000 : f == 3 ? 0x8000 : 0x10000;
        for (uint32_t v = 0; v < limit; ++v)
            SetRawAt(s, v & 255, v >> 8, v);
        int bad = 0;
        // Checks both directions per value: the colour word read back converts to the same native
        // value, and writing that colour through PutPixel stores the same bits.
        for (uint32_t v = 0; v < limit; ++v) {
            dword c = s.GetPixelV(v & 255, v >> 8);
            if (QxColorToNative(c, f) != v) ++bad;
            s.PutPixel(v & 255, v >> 8, c, 0, 0);
            if (RawAt(s, v & 255, v >> 8) != v) ++bad;
        }
        EXPECT_EQ(0, bad) << "format " << f;
    }
}

// The colour word keeps red in its low byte. Narrowing drops low bits per channel: on 5:6:5 grey
// 0x08 gives red 1, green 0x08 >> 2 = 2 and blue 1, so 0x800 + 0x40 + 1 = 0x0841, while 0x07 and
// 0x03 fall to 0. Widening shifts back with zero low bits, so white returns as 0x00F8FCF8. Formats
// 5 and 6 store the three bytes in reverse order.
TEST(ColourWord, NarrowsByTruncationAndWidensWithZeroLowBits) {
    struct Case {
        dword colour;
        int format;
        dword native;
        dword back;
    } cases[] = {
        {0x00FF00FF, 3, 0x7C1F, 0x00F800F8}, // magenta key on 15-bit
        {0x00FFFFFF, 4, 0xFFFF, 0x00F8FCF8}, // 5:6:5 white reads back with zero low bits
        {0x00080808, 4, 0x0841, 0x00080808}, // the smallest non-black grey
        {0x00070307, 4, 0x0000, 0x00000000}, // truncates to black
        {0x000000FF, 2, 0x0F00, 0x000000F0}, // red is the high nibble of 0x0RGB
        {0x00AA5500, 2, 0x005A, 0x00A05000},     {0x00123456, 5, 0x563412, 0x00123456},
        {0xFF123456, 6, 0x563412, 0x00123456},   // top byte dropped
        {0x000000AB, 1, 0x000000AB, 0x000000AB}, // an index stays an index
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.native, QxColorToNative(c.colour, c.format))
            << std::hex << c.colour << " format " << c.format;
        EXPECT_EQ(c.back, QxNativeToColor(c.native, c.format))
            << std::hex << c.native << " format " << c.format;
    }
}

// 15-bit magenta keeps 31 in red and blue, stored as 0x7C1F and answered as 0x00F800F8.
// AutoSetColorKey takes the key from a pixel and answers it widened: 0x336699 is stored truncated
// and reads back 0x306098. An off-surface position answers 0 and sets the key to 0.
TEST_F(SurfaceTest, ColourKeyIsStoredNative) {
    ASSERT_EQ(0, s.Create(4, 4, QFMT_RGB555, 1));
    s.SetColorKey(0x00FF00FF);
    EXPECT_EQ(0x7C1Fu, s.colorKey);
    EXPECT_EQ(0x00F800F8u, s.GetColorKey());
    s.PutPixel(2, 1, 0x00336699, 0, 0);
    EXPECT_EQ(0x00306098u, s.AutoSetColorKey(2, 1));
    EXPECT_EQ(QxColorToNative(0x00336699, 3), s.colorKey);
    EXPECT_EQ(0u, s.AutoSetColorKey(-1, 0));
    EXPECT_EQ(0u, s.colorKey);
}

// A key word wider than the format: the stored word keeps what the format stores (all of it on an
// 8-bit surface), the answer and every use of the key see what a pixel can hold.
TEST_F(SurfaceTest, KeysAboveTheFormatsRangeAnswerWhatAPixelHolds) {
    // Narrowing works as for pixels: on 5:6:5, 0xFE >> 3 = 31, 0x34 >> 2 = 13 and 0x12 >> 3 = 2
    // give 0xF800 + 0x1A0 + 2 = 0xF9A2, answered as 0x001034F8. On format 1 the stored word keeps
    // even the bits above the index, while the answer is only its low byte.
    struct Case {
        int format;
        dword set, stored, answer;
    } cases[] = {
        {1, 0x000001FE, 0x000001FE, 0x000000FE}, {1, 0x12345600, 0x12345600, 0x00000000},
        {2, 0xFF1234FE, 0x00000F31, 0x001030F0}, {3, 0xFF1234FE, 0x00007CC2, 0x001030F8},
        {4, 0xFF1234FE, 0x0000F9A2, 0x001034F8}, {5, 0xFF1234FE, 0x00FE3412, 0x001234FE},
        {6, 0xFF1234FE, 0x00FE3412, 0x001234FE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " key " << std::hex << c.set);
        Q2DSurface k;
        k.LinkQCD(&core.qcd);
        ASSERT_EQ(0, k.Create(2, 1, c.format, 1));
        k.SetColorKey(c.set);
        EXPECT_EQ(c.stored, k.colorKey);
        EXPECT_EQ(c.answer, k.GetColorKey());
        // A pixel of the answered colour is the key: clear in the collision mask, its neighbour solid.
        k.PutPixel(0, 0, c.answer, 0, 0);
        // Flipping bit 7 changes the index on format 1 and the top bit of red elsewhere, which
        // every format keeps, so the neighbour never matches the key.
        k.PutPixel(1, 0, c.answer ^ 0x80, 0, 0);
        k.BuildTableMask(0);
        ASSERT_NE(nullptr, k.mask);
        // Pixel 0, the key, leaves bit 31 clear; pixel 1, solid, sets bit 30.
        EXPECT_EQ(0x40000000u, k.mask[0]);
    }
}

// PutPixel honours the clipper, GetPixel only the surface bounds: (5, 5), written before the
// clipper was set, still reads back, and coordinates off any side read 0.
TEST_F(SurfaceTest, PixelReadsIgnoreTheClipperButNotTheSurfaceBounds) {
    ASSERT_EQ(0, s.Create(6, 6, QFMT_XRGB8888, 1));
    s.PutPixel(5, 5, 0x00ABCDEF, 0, 0);
    tagRECT clip{0, 0, 2, 2};
    s.SetClipper(&clip);
    EXPECT_EQ(0x00ABCDEFu, s.GetPixel(5, 5));
    s.PutPixel(4, 4, 0x00FFFFFF, 0, 0); // outside the clipper: not written
    EXPECT_EQ(0u, s.GetPixel(4, 4));
    EXPECT_EQ(0u, s.GetPixel(-1, 0));
    EXPECT_EQ(0u, s.GetPixel(6, 0));
    EXPECT_EQ(0u, s.GetPixel(0, 6));
}

// PutPixel applies the flag word at 8-bit precision before converting.
TEST_F(SurfaceTest, PutPixelEffectsAtEightBitPrecision) {
    // Each case writes dst plainly, then colour with the flags and property, on a fresh 2 by 2
    // surface. Worked: tint gives (0x20 + 0x60) / 2 = 0x40 per channel; with 0x18, 0x80 * 128 >> 8
    // = 0x40 is added to 0x10 for 0x50; the last row colourises 0x80 by white to 0x7F, scales it
    // by the property's top byte 0x80 to 0x3F, blends the old 0x10 in at half, 0x08, and sums to
    // 0x47.
    struct Case {
        int format;
        dword dst; // colour word already there
        dword colour;
        int32_t flags;
        dword property;
        dword want; // colour word read back
    } cases[] = {
        {6, 0x00A0A0A0, 0x00808080, 0x10, 0, 0x00FFFFFF},          // additive saturates
        {6, 0x00A0A0A0, 0x00808080, 0x20, 0, 0x00202020},          // subtractive
        {6, 0x00402010, 0x00808080, 0x20, 0, 0x00000000},          // clamps at 0
        {6, 0x00A0A0A0, 0x00808080, 0x30, 0, 0x00808080},          // both: plain write
        {4, 0x00F8FCF8, 0x00000000, 0x08, 7, 0x00F8FCF8},          // 7 quantises to 0: nothing
        {4, 0x00F8FCF8, 0x00000000, 0x08, 255, 0x00000000},        // 255: opaque
        {6, 0x00000000, 0x00FFFFFF, 0x08, 100, 0x00636363},        // (255 * 100) >> 8 = 99
        {6, 0x00102030, 0x00000000, 0x02, 0x00445566, 0x00445566}, // solid takes the property
        {6, 0x00000000, 0x00204060, 0x04, 0x00604020, 0x00404040}, // tint: half plus half
        {6, 0x00000000, 0x00000080, 0x06, 0x00FF8040, 0x007F4020}, // colourise by the brightest channel
        {6, 0x00101010, 0x00808080, 0x18, 128, 0x00505050},        // opacity scales the added colour
        {6, 0x00101010, 0x00808080, 0x0E, 0x80FFFFFF, 0x00474747}, // colourise at half opacity
    };
    for (const Case& c : cases) {
        Q2DSurface t;
        t.LinkQCD(&core.qcd);
        ASSERT_EQ(0, t.Create(2, 2, uint8_t(c.format), 1));
        t.PutPixel(1, 1, c.dst, 0, 0);
        t.PutPixel(1, 1, c.colour, c.flags, c.property);
        EXPECT_EQ(c.want, t.GetPixel(1, 1))
            << std::hex << "flags 0x" << c.flags << " property 0x" << c.property;
    }
}

// ReplaceColor takes the new colour first and the old second. With false it rewrites exact matches
// inside the clipper: (1, 0) differs by one byte and (3, 0) lies outside, so both stay. With true
// it rewrites every pixel inside the clipper that does not match: only (1, 0) is not white, so
// only it becomes 1. An uncreated surface answers false.
TEST_F(SurfaceTest, ReplaceColorInsideTheClipper) {
    ASSERT_EQ(0, s.Create(4, 1, QFMT_RGB888, 1));
    s.PutPixel(0, 0, 0x00112233, 0, 0);
    s.PutPixel(1, 0, 0x00112234, 0, 0); // differs in one byte only
    s.PutPixel(2, 0, 0x00112233, 0, 0);
    s.PutPixel(3, 0, 0x00112233, 0, 0);
    tagRECT clip{0, 0, 3, 1};
    s.SetClipper(&clip);
    EXPECT_TRUE(s.ReplaceColor(0x00FFFFFF, 0x00112233, false));
    EXPECT_EQ(0x00FFFFFFu, s.GetPixel(0, 0));
    EXPECT_EQ(0x00112234u, s.GetPixel(1, 0));
    EXPECT_EQ(0x00FFFFFFu, s.GetPixel(2, 0));
    EXPECT_EQ(0x00112233u, s.GetPixel(3, 0));
    EXPECT_TRUE(s.ReplaceColor(0x00000001, 0x00FFFFFF, true));
    EXPECT_EQ(0x00000001u, s.GetPixel(1, 0));
    EXPECT_EQ(0x00FFFFFFu, s.GetPixel(0, 0));
    Q2DSurface none;
    EXPECT_FALSE(none.ReplaceColor(0, 0, false));
}

// ClipRect trims a rectangle to the clipper in place and answers false when nothing is left,
// including a rectangle that only shares an edge; {6, 4, 8, 6} has its top raised from 4 to 5. A
// null pointer answers false.
TEST_F(SurfaceTest, ClipRectTreatsTouchingAsOutside) {
    ASSERT_EQ(0, s.Create(20, 20, QFMT_RGB565, 1));
    tagRECT clip{5, 5, 10, 10};
    s.SetClipper(&clip);
    struct Case {
        tagRECT in;
        bool result;
        tagRECT out;
    } cases[] = {
        {{0, 0, 5, 20}, false, {}},   // touches the left side
        {{10, 0, 12, 20}, false, {}}, // starts at the right side
        {{0, 10, 20, 12}, false, {}}, // starts at the bottom
        {{0, 0, 20, 5}, false, {}},   // ends at the top
        {{7, 7, 7, 9}, false, {}},    // empty
        {{0, 0, 20, 20}, true, {5, 5, 10, 10}},
        {{6, 4, 8, 6}, true, {6, 5, 8, 6}},
        {{9, 9, 30, 30}, true, {9, 9, 10, 10}},
    };
    for (const Case& c : cases) {
        tagRECT r = c.in;
        EXPECT_EQ(c.result, s.ClipRect(&r))
            << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
        if (c.result) {
            EXPECT_EQ(c.out.left, r.left);
            EXPECT_EQ(c.out.top, r.top);
            EXPECT_EQ(c.out.right, r.right);
            EXPECT_EQ(c.out.bottom, r.bottom);
        }
    }
    EXPECT_FALSE(s.ClipRect(nullptr));
}

// GetBltFastPositions moves x and y and fills out with the part of the source that lands,
// answering 0, or 4 when nothing lands. At (0, 0) the clipper's corner moves the position to (2,
// 1) and cuts the same 2 by 1 off the source; a source rectangle from (-2, -1) placed at (5, 5)
// starts at (7, 6) with the source from (0, 0).
TEST_F(SurfaceTest, BltFastPositionsClipToSourceAndClipper) {
    Q2DSurface src;
    src.LinkQCD(&core.qcd);
    ASSERT_EQ(0, s.Create(20, 10, QFMT_RGB565, 1));
    ASSERT_EQ(0, src.Create(8, 6, QFMT_RGB565, 1));
    tagRECT clip{2, 1, 18, 9};
    s.SetClipper(&clip);
    struct Case {
        int32_t x, y;
        bool whole;
        tagRECT rect;
        int result;
        int32_t ox, oy;
        tagRECT out;
    } cases[] = {
        {4, 3, true, {}, 0, 4, 3, {0, 0, 8, 6}},
        {0, 0, true, {}, 0, 2, 1, {2, 1, 8, 6}},              // clipped by the clipper's top-left
        {15, 7, true, {}, 0, 15, 7, {0, 0, 3, 2}},            // and its bottom-right
        {5, 5, false, {-2, -1, 3, 2}, 0, 7, 6, {0, 0, 3, 2}}, // negative source corner moves the position
        {5, 5, false, {6, 4, 12, 9}, 0, 5, 5, {6, 4, 8, 6}},  // cut to the source's size
        {18, 5, true, {}, 4, 0, 0, {}},                       // at the clipper's right side
        {5, 9, true, {}, 4, 0, 0, {}},                        // at its bottom
        {5, 5, false, {8, 0, 10, 2}, 4, 0, 0, {}},            // left beyond the source
        {5, 5, false, {0, 0, 0, 2}, 4, 0, 0, {}},             // empty
        {-8, 3, true, {}, 4, 0, 0, {}},                       // nothing left after clipping
        {5, 5, false, {-4, 0, -1, 2}, 4, 0, 0, {}},           // right below 0
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        tagRECT out{};
        // A null source rectangle stands for the whole source.
        int r = s.GetBltFastPositions(x, y, &out, c.whole ? nullptr : &c.rect, &src);
        EXPECT_EQ(c.result, r) << c.x << "," << c.y;
        // Outputs are compared only when success was both expected and returned.
        if (r == 0 && c.result == 0) {
            EXPECT_EQ(c.ox, x);
            EXPECT_EQ(c.oy, y);
            EXPECT_EQ(c.out.left, out.left);
            EXPECT_EQ(c.out.top, out.top);
            EXPECT_EQ(c.out.right, out.right);
            EXPECT_EQ(c.out.bottom, out.bottom);
        }
    }
    // An uncreated source or an uncreated destination answers 1 rather than 4.
    Q2DSurface none;
    int32_t x = 0, y = 0;
    tagRECT out;
    EXPECT_EQ(1, s.GetBltFastPositions(x, y, &out, nullptr, &none));
    EXPECT_EQ(1, none.GetBltFastPositions(x, y, &out, nullptr, &src));
}

// The parameter is the turn, 0 to 3, handed to TestCore::Turn.
class RotationTest : public ::testing::TestWithParam<int> {};

// Under every rotation, GetInfo's origin and steps address the same pixels as PutPixel, the
// clipper round-trips, and a blit lands where the game put it.
TEST_P(RotationTest, LogicalCoordinatesReachTheSamePixelsEveryWay) {
    const int rot = GetParam();
    TestCore core;
    core.Turn(rot);
    // For every format, a 13 by 7 logical surface: GetWidth and GetHeight keep the logical size
    // while the stored width becomes 7 on odd turns. GetInfo reports the logical size, the byte
    // pitch as pitch * bpp / 8, and an origin with byte steps per logical x and y.
    for (int f = 1; f <= 6; ++f) {
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(0, s.Create(13, 7, uint8_t(f), 1));
        EXPECT_EQ(13, s.GetWidth());
        EXPECT_EQ(7, s.GetHeight());
        EXPECT_EQ(rot & 1 ? 7 : 13, s.width);
        Q2DSURFACEINFO info;
        ASSERT_TRUE(s.GetInfo(&info));
        EXPECT_EQ(13u, info.width);
        EXPECT_EQ(7u, info.height);
        EXPECT_EQ(uint32_t(s.pitch * s.bpp / 8), uint32_t(info.pitchBytes));
        const int bytes = s.bpp / 8;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                // Distinct values per pixel: format 1 uses indices x * 7 + y, at most 90; the
                // others convert native values (x * 7 + y + 1) * 97 to colour words so they
                // survive the round trip exactly.
                dword c = f == 1 ? dword(x * 7 + y) : QxNativeToColor(uint32_t(x * 7 + y + 1) * 97, f);
                s.PutPixel(x, y, c, 0, 0);
                // The byte address from origin and steps is read low byte first; the mask keeps
                // only the bytes the format stores, 0xFFFFFF for three.
                const unsigned char* p = s.pixels + info.origin + x * info.xStep + y * info.yStep;
                uint32_t v = 0;
                for (int b = 0; b < bytes; ++b)
                    v |= uint32_t(p[b]) << (8 * b);
                ASSERT_EQ(QxColorToNative(c, f) & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1), v)
                    << "rotation " << rot << " format " << f << " at " << x << "," << y;
                ASSERT_EQ(c, s.GetPixel(x, y));
            }
        // The clipper is given in logical coordinates and must come back unchanged whatever the
        // turn.
        tagRECT clip{2, 1, 9, 5}, back;
        s.SetClipper(&clip);
        s.GetClipper(&back);
        EXPECT_EQ(2, back.left);
        EXPECT_EQ(1, back.top);
        EXPECT_EQ(9, back.right);
        EXPECT_EQ(5, back.bottom);

        // A 4 by 3 source blitted at logical (6, 2) with key and without.
        Q2DSurface src;
        src.LinkQCD(&core.qcd);
        ASSERT_EQ(0, src.Create(4, 3, uint8_t(f), 1));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                src.PutPixel(
                    x, y, f == 1 ? dword(x + 4 * y + 1) : QxNativeToColor(uint32_t(x + 4 * y + 1) * 0x111, f),
                    0, 0);
        // The clipper is dropped first so the Clear and both blits reach the whole surface.
        s.SetClipper(nullptr);
        s.Clear(0);
        ASSERT_EQ(0, s.BltFast(6, 2, &src, nullptr, 0, 0));
        tagRECT part{1, 1, 3, 3};
        // The 2 by 2 part from (1, 1) lands at logical (0, 0); the expected picture shows all four
        // of its pixels.
        ASSERT_EQ(0, s.BltFast(0, 0, &src, &part, 1, 0));
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                dword want = 0;
                if (x >= 6 && x < 10 && y >= 2 && y < 5) want = src.GetPixel(x - 6, y - 2);
                if (x < 2 && y < 2) want = src.GetPixel(x + 1, y + 1);
                ASSERT_EQ(want, s.GetPixel(x, y))
                    << "rotation " << rot << " format " << f << " at " << x << "," << y;
            }
    }
}

// Blits that hang over any edge of the destination, the clipper or the source land exactly
// where the logical picture says, under every rotation.
TEST_P(RotationTest, ClippedBlitsMatchTheLogicalPicture) {
    // Each source pixel encodes its own position, 0x00010000 * (x + 1) + 0x100 * (y + 1) + 7, and
    // the destination starts white, so a pixel taken from the wrong place or drawn outside the
    // clipper shows. The rectangles hang over every edge of the 5 by 4 source, and positions run
    // from off the top-left to past the bottom-right.
    const int rot = GetParam();
    TestCore core;
    core.Turn(rot);
    Q2DSurface dst, src;
    dst.LinkQCD(&core.qcd);
    src.LinkQCD(&core.qcd);
    ASSERT_EQ(0, dst.Create(13, 7, QFMT_XRGB8888, 1));
    ASSERT_EQ(0, src.Create(5, 4, QFMT_XRGB8888, 1));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            src.PutPixel(x, y, 0x00010000u * dword(x + 1) + 0x100u * dword(y + 1) + 7, 0, 0);
    const tagRECT rects[] = {{0, 0, 5, 4}, {1, 1, 4, 3}, {-2, -1, 3, 2}, {3, 2, 9, 7}, {-3, -3, 8, 7}};
    const tagRECT clip{2, 1, 11, 6};
    int bad = 0;
    for (const tagRECT& sr : rects)
        for (int32_t y = -6; y <= 8; y += 2)
            for (int32_t x = -7; x <= 14; x += 3) {
                // The clipper is dropped to whiten the whole destination, then set again for the
                // blit.
                dst.SetClipper(nullptr);
                dst.Clear(0x00FFFFFF);
                dst.SetClipper(&clip);
                tagRECT r = sr;
                dst.BltFast(x, y, &src, &r, 0, 0);
                for (int32_t dy = 0; dy < 7; ++dy)
                    for (int32_t dx = 0; dx < 13; ++dx) {
                        dword want = 0x00FFFFFF;
                        // The reference model: destination (dx, dy) shows source (sr.left + dx -
                        // x, sr.top + dy - y) when that point lies inside the clipper, the
                        // rectangle and the source. With rect {-2, -1, 3, 2} at x = 5, dx = 5 maps
                        // to sx = -2 and stays white, and dx = 7 maps to sx = 0.
                        int32_t sx = sr.left + dx - x, sy = sr.top + dy - y;
                        bool inClip =
                            dx >= clip.left && dx < clip.right && dy >= clip.top && dy < clip.bottom;
                        bool inRect = sx >= sr.left && sx < sr.right && sy >= sr.top && sy < sr.bottom;
                        bool inSource = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
                        if (inClip && inRect && inSource) want = src.GetPixel(sx, sy);
                        // Every mismatch is counted; only the first three are reported.
                        if (dst.GetPixel(dx, dy) != want && ++bad <= 3)
                            ADD_FAILURE() << "rotation " << rot << " rect " << sr.left << "," << sr.top << ","
                                          << sr.right << "," << sr.bottom << " at " << x << "," << y
                                          << ": pixel " << dx << "," << dy;
                    }
            }
    EXPECT_EQ(0, bad);
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotationTest, ::testing::Values(0, 1, 2, 3));

// On turn 1 the stored surface is 240 wide and 320 high for a logical 320 by 240, and the line
// table has one row per stored row.
TEST(SurfaceTurned, SwappedDisplayStoresTheSurfaceUpright) {
    TestCore core;
    core.Turn(1);
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(0, s.Create(320, 240, QFMT_RGB565, 1));
    EXPECT_EQ(240, s.width);
    EXPECT_EQ(320, s.height);
    EXPECT_EQ(320, s.GetWidth());
    EXPECT_EQ(240, s.GetHeight());
    EXPECT_EQ(320, s.LineTableRows());
}

// The rectangle fill's golden values.
TEST_F(SurfaceTest, FillRectOpacityRules) {
    // The surface is first filled plainly, then with white at opacity 0x80 over {0, 0, 2, 2}: the
    // result is the premultiplied colour plus the old pixel halved per field, where 0x7BEF clears
    // the bits the shift moves from red into green and from green into blue. (2, 2) lies outside
    // the rectangle and keeps the first fill.
    ASSERT_EQ(0, s.Create(4, 4, QFMT_RGB565, 1));
    s.FillRect(nullptr, 0x00C08040, 0, 0);
    uint32_t d = RawAt(s, 0, 0);
    tagRECT r{0, 0, 2, 2};
    s.FillRect(&r, 0x00FFFFFF, 0x08, 0x80);
    uint32_t c = QxColorToNative(0x007F7F7F, 4); // premultiplied by 128
    EXPECT_EQ(c + ((d >> 1) & 0x7BEF), RawAt(s, 1, 1));
    EXPECT_EQ(d, RawAt(s, 2, 2));

    Q2DSurface t;
    t.LinkQCD(&core.qcd);
    ASSERT_EQ(0, t.Create(4, 4, QFMT_RGB555, 1));
    t.FillRect(nullptr, 0x00FFFFFF, 0x08, 4); // quantises to 0
    // The RGB555 surface starts black, so 0 here shows the opacity-4 fill wrote nothing, while 255
    // writes full white.
    EXPECT_EQ(0u, RawAt(t, 0, 0));
    t.FillRect(nullptr, 0x00FFFFFF, 0x08, 255);
    EXPECT_EQ(0x7FFFu, RawAt(t, 3, 3));
}

// Plain fills store whole words of pixels where they can: rows of every length from every
// starting column, and whole surfaces, change their own pixels and no others.
TEST_F(SurfaceTest, PlainFillsOfEveryLengthAndStartTouchOnlyTheirPixels) {
    // For formats 2 to 6 the surface is refilled with one colour before every rectangle, so each
    // case starts from a known picture; rectangles in row 1 start at columns 0 to 5 and run from 0
    // to 41 pixels, and width 0 must change nothing.
    for (int format : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(0, s.Create(48, 3, byte(format), 1));
        const uint32_t before = QxColorToNative(0x00102030, format),
                       fill = QxColorToNative(0x00C08040, format);
        for (int32_t left = 0; left < 6; ++left)
            for (int32_t width = 0; width <= 41; ++width) {
                s.FillRect(nullptr, 0x00102030, 0, 0);
                tagRECT r{left, 1, left + width, 2};
                s.FillRect(&r, 0x00C08040, 0, 0);
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 48; ++x) {
                        const bool inside = y == 1 && x >= left && x < left + width;
                        ASSERT_EQ(inside ? fill : before, RawAt(s, x, y))
                            << "left " << left << " width " << width << " at " << x << "," << y;
                    }
            }
        // A final fill with a null rectangle must reach every pixel of all three rows.
        s.FillRect(nullptr, 0x00C08040, 0, 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 48; ++x)
                ASSERT_EQ(fill, RawAt(s, x, y)) << x << "," << y;
    }
}

} // namespace
