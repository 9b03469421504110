// The RGBA surface: creation, both representations through the loaders, pixel access in every
// orientation, colour replacement, alpha masks, the font width and its blit onto a 2D surface.
#include "files_support.h"
#include "format_layout.h"
#include "loader_support.h"
#include "surface_fixture.h"
#include "surface_load_fixture.h"

#include "q2dsurface_rgba.h"
#include "qdither.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A colour word 0x00BBGGRR to the native colour bits of a format; an 8-bit surface's words hold
// the colour itself.
uint32_t Native(uint32_t c, int f) {
    // Only the low 24 bits survive, so any alpha byte in c is dropped and the caller ORs its own
    // alpha above them.
    if (f == QFMT_INDEX8) return c & 0xFFFFFF;
    // Red comes from the low byte and blue from bits 16-23; in QFMT_RGB565 a full blue 0x00FF0000
    // packs to 0x1F, the low bits the first test expects.
    return formatlayout::Pack(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, f);
}

// Scales each of the three channels by a/256 with truncation, one channel at a time so no carry
// crosses bytes: 0xFFFFFF at a = 128 gives 0x7F7F7F. The blit test feeds PutPixel with it to build
// premultiplied colours.
uint32_t ScaleColorForTest(uint32_t c, uint32_t a) {
    return ((c & 0xFF) * a) >> 8 | (((c >> 8) & 0xFF) * a) >> 8 << 8 | (((c >> 16) & 0xFF) * a) >> 8 << 16;
}

// Reads the stored 32-bit word with no bounds check; pitch counts words here, not bytes, because
// pixels is indexed as uint32_t.
uint32_t Word(const Q2DSurfaceRGBA& s, int32_t x, int32_t y) {
    return s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
}

TEST(Rgba, PartExamplesOfOneBluePixel) {
    LoadCore core;
    // One PNG pixel written as alpha << 24 | 0x00BBGGRR: alpha 0x80 (128) over full blue.
    Bytes png = RgbaPng(1, 1, {0x80FF0000});
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    // Flags 0 load the plain representation: alpha 128 stays in bits 24-31 and blue drops to 5
    // bits, 255 >> 3 = 31 = 0x1F.
    ASSERT_EQ(s.LoadImage(png.data(), dword(png.size()), QFMT_RGB565, 0), 0);
    EXPECT_EQ(Word(s, 0, 0), 0x8000001Fu);
    dword c, a;
    s.GetPixel(0, 0, c, a);
    // Reading back widens the 5-bit blue by shifting, 31 << 3 = 0xF8, so the low bits lost in the
    // load stay lost.
    EXPECT_EQ(c, 0x00F80000u);
    EXPECT_EQ(a, 128u);

    // Flag 0x20 reloads premultiplied: each channel becomes channel * alpha >> 8, 255 * 128 >> 8 =
    // 127, and alpha is kept as 255 - alpha.
    ASSERT_EQ(s.LoadImage(png.data(), dword(png.size()), QFMT_RGB565, 0x20), 0);
    EXPECT_TRUE(s.IsPremultiplied());
    EXPECT_EQ(Word(s, 0, 0), 0x7F00000Fu); // blue 127 -> 5-bit 15, alpha stored inverted
    s.GetPixel(0, 0, c, a);
    // GetPixel undoes the inversion, 255 - 127 = 128, so callers see the same alpha in both
    // representations.
    EXPECT_EQ(a, 128u);
    EXPECT_EQ(c, 238u << 16); // 120 * 256 / 129
}

// Every pixel of the PngSuite alpha files in formats 2 to 6, plain and premultiplied, against
// libpng and the stored-word rules.
TEST(Rgba, PngSuiteAlphaFilesInEveryFormat) {
    // Three PngSuite files with alpha, each also decoded by RefDecodePng as the reference the
    // stored words are checked against.
    for (const char* name : {"basn6a08.png", "basn4a08.png", "basn3p08-trns.png"}) {
        Bytes file = ReadFileBytes(std::string(QARN_CORPUS_DIR) + "/png/" + name);
        RefImage ref = RefDecodePng(file);
        ASSERT_TRUE(ref.ok) << name;
        // Formats 2 through 6 under both flags, 0 plain and 0x20 premultiplied; each combination
        // loads into a fresh core and surface.
        for (int f = 2; f <= 6; ++f)
            for (dword flags : {0u, 0x20u}) {
                SCOPED_TRACE(std::string(name) + " format " + std::to_string(f) + " flags " +
                             std::to_string(flags));
                LoadCore core;
                Q2DSurfaceRGBA s;
                s.LinkQCD(&core.qcd);
                ASSERT_EQ(s.LoadImage(file.data(), dword(file.size()), byte(f), flags), 0);
                ASSERT_EQ(dword(s.GetWidth()), ref.width);
                int bad = 0;
                for (dword y = 0; y < ref.height; ++y)
                    for (dword x = 0; x < ref.width; ++x) {
                        // Reference words are alpha << 24 | 0x00BBGGRR, the colour word Native
                        // expects once alpha is split off.
                        uint32_t px = ref.px[y * ref.width + x], alpha = px >> 24, colour = px & 0xFFFFFF;
                        if (flags) {
                            // The premultiplied expectation truncates per channel and inverts
                            // alpha: red 200 at alpha 64 gives 200 * 64 >> 8 = 50 with stored
                            // alpha 191.
                            uint32_t r = ((colour & 0xFF) * alpha) >> 8,
                                     g = (((colour >> 8) & 0xFF) * alpha) >> 8,
                                     b = (((colour >> 16) & 0xFF) * alpha) >> 8;
                            colour = b << 16 | g << 8 | r;
                            alpha = 255 - alpha;
                        }
                        // Colour bits of the format under the alpha byte, the layout every stored
                        // word has in either representation.
                        uint32_t want = Native(colour, f) | alpha << 24;
                        // ++bad runs only on a mismatch, so at most four mismatches per
                        // combination are reported while the count keeps going.
                        if (Word(s, int32_t(x), int32_t(y)) != want && ++bad < 5)
                            ADD_FAILURE()
                                << x << "," << y << std::hex << " got " << Word(s, x, y) << " want " << want;
                        // Reading back: plain gives the colour at the format's precision.
                        if (!flags) {
                            dword c, a;
                            s.GetPixel(int32_t(x), int32_t(y), c, a);
                            // Alpha must come back exactly in the plain representation.
                            EXPECT_EQ(a, px >> 24);
                            // Both sides go through Native because the format drops low bits;
                            // comparing packed values accepts any read-back that packs the same.
                            EXPECT_EQ(Native(c, f), Native(px & 0xFFFFFF, f));
                        }
                    }
            }
    }
}

// Flag 0x10 asks the loader to dither; the expected words come from QxDitherColour with row index
// x + y, then are premultiplied as the load does.
TEST(Rgba, DitherUsesTheImagePositionBeforePremultiplyingDifferential) {
    // Row index x + y of the image position, as 2D surfaces dither: the engine's own per-pixel
    // dither is the model here, dither_test holds it to the written tables.
    std::vector<dword> px(8 * 3);
    // Opaque pixels whose three channels each rise by one per pixel in raster order; the highest
    // is blue at 0x87 + 23 = 0x9E, so no channel wraps.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | uint32_t(0x87 + i) << 16 | uint32_t(0x83 + i) << 8 | uint32_t(0x85 + i);
    Bytes png = RgbaPng(8, 3, px);
    for (int f = 2; f <= 4; ++f)
        for (dword premul : {0u, 0x20u}) {
            LoadCore core;
            Q2DSurfaceRGBA s;
            s.LinkQCD(&core.qcd);
            ASSERT_EQ(s.LoadImage(png.data(), dword(png.size()), byte(f), 0x10 | premul), 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Dither comes before premultiplying, so the premultiplied case scales the
                    // already dithered colour.
                    uint32_t c = QxDitherColour(px[y * 8 + x] & 0xFFFFFF, f, uint32_t(x + y));
                    uint32_t alpha = 255;
                    if (premul) {
                        // Even at alpha 255 premultiplying truncates, 255 * 255 >> 8 = 254, and
                        // the stored alpha becomes 255 - 255 = 0.
                        c = ((c & 0xFF) * 255 >> 8) | (((c >> 8) & 0xFF) * 255 >> 8) << 8 |
                            (((c >> 16) & 0xFF) * 255 >> 8) << 16;
                        alpha = 0;
                    }
                    EXPECT_EQ(Word(s, x, y), Native(c, f) | alpha << 24) << f << " " << x << "," << y;
                }
        }
}

TEST(Rgba, CreateKeepsOrRemakesTheBuffer) {
    TestCore core;
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(10, 6, QFMT_RGB565, 0x30), 0);
    EXPECT_EQ(s.state, 0x31); // memory type forced to 1, flags' bits 4-7 kept
    // QFMT_RGB565 maps to native format 4 here.
    EXPECT_EQ(s.nativeFormat, 4);
    // pitch is counted in words and may exceed the width: 12 for a width of 10.
    EXPECT_EQ(s.pitch, 12);
    EXPECT_EQ(Word(s, 3, 3), 0xFFFFFFFFu); // premultiplied empty pixel
    // A drawn pixel and a built mask are set up so the next Create can be seen to reset both.
    s.PutPixel(3, 3, 0xFFFFFF, 0);
    s.BuildTableMask(0);
    uint32_t* kept = s.pixels;
    ASSERT_EQ(s.Create(10, 6, QFMT_RGB565, 0x32), 0); // the same once the memory type is forced
    // Same size, format and state keep the buffer address, yet its pixels are refilled and the
    // mask released.
    EXPECT_EQ(s.pixels, kept);
    EXPECT_EQ(Word(s, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(s.mask, nullptr);
    // A new width needs a new buffer.
    ASSERT_EQ(s.Create(11, 6, QFMT_RGB565, 0x31), 0);
    EXPECT_EQ(s.width, 11);
    ASSERT_EQ(s.Create(11, 6, QFMT_RGB444, 0x0601), 0); // flags bits 8-15 choose the format
    EXPECT_EQ(s.nativeFormat, 6);
    EXPECT_EQ(Word(s, 0, 0), 0u); // plain empty pixel

    // Each refused request returns 2: zero width or height, a side above 16384, format 0 or 7, or
    // flags whose bits 8-15 select format 9.
    struct Refused {
        dword w, h;
        byte f;
        dword flags;
    } refused[] = {{0, 5, 4, 0}, {5, 0, 4, 0}, {16385, 1, 4, 0}, {1, 16385, 6, 0},
                   {4, 4, 0, 0}, {4, 4, 7, 0}, {4, 4, 4, 0x0900}};
    for (const Refused& r : refused) {
        EXPECT_EQ(s.Create(r.w, r.h, r.f, r.flags), 2) << r.w << "x" << r.h << " " << int(r.f);
        // A refused Create leaves even a previously created surface without pixels, so a failure
        // is not a no-op.
        EXPECT_FALSE(s.IsCreated());
        EXPECT_EQ(s.pixels, nullptr);
    }
    // 16384 is the largest side accepted.
    EXPECT_EQ(s.Create(16384, 1, QFMT_RGB565, 0), 0);

    Q2DSurfaceRGBA unlinked;
    // A surface never linked to a core is refused with 2 as well.
    EXPECT_EQ(unlinked.Create(4, 4, QFMT_RGB565, 0), 2);
}

TEST(Rgba, NotCreatedReadsNothingAndRefusesWrites) {
    TestCore core;
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    // Outputs start at 7 to show GetPixel writes zeros rather than leaving them untouched.
    dword c = 7, a = 7;
    s.GetPixel(0, 0, c, a);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(a, 0u);
    s.PutPixel(0, 0, 1, 1);
    EXPECT_EQ(s.Lock(nullptr), nullptr);
    EXPECT_FALSE(s.ReplaceColor(1, 2, false));
    EXPECT_EQ(s.GetFontWidth("abc"), 0);
    QLDR_2DCALLBACKINFO info{};
    // The pixel-stream callback signals refusal with 1.
    EXPECT_EQ(s.LdrOnPixelStream(&info), 1);
    Q2DSURFACEINFO si;
    EXPECT_FALSE(s.GetInfo(&si));
}

TEST(Rgba, PremultipliedClearAndReplace) {
    TestCore core;
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(4, 4, QFMT_XRGB8888, 0x20), 0);
    s.PutPixel(1, 1, 0x102030, 10);
    // Clear on a premultiplied surface ignores the colour: afterwards every pixel reads zero
    // colour and zero alpha.
    s.Clear(0x123456);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            dword c, a;
            s.GetPixel(x, y, c, a);
            EXPECT_EQ(c | a, 0u);
        }
    // ReplaceColor is refused on a premultiplied surface.
    EXPECT_FALSE(s.ReplaceColor(0xFF, 0, false));

    ASSERT_EQ(s.Create(4, 4, QFMT_RGB565, 0), 0);
    // Alphas 40, 200 and 90 are 0x28, 0xC8 and 0x5A in the word tops checked below.
    s.PutPixel(0, 0, 0x0000FF, 40);
    s.PutPixel(1, 0, 0x0000FF, 200);
    s.PutPixel(2, 0, 0x00FF00, 90);
    tagRECT clip{0, 0, 4, 1};
    s.SetClipper(&clip);
    // The first argument is the new colour and the second the one matched: both red pixels become
    // blue (0x1F) with their alphas kept, and the green one is untouched.
    EXPECT_TRUE(s.ReplaceColor(0xFF0000, 0x0000FF, false));
    EXPECT_EQ(Word(s, 0, 0), 0x28000000u | 0x1F);
    EXPECT_EQ(Word(s, 1, 0), 0xC8000000u | 0x1F);
    EXPECT_EQ(Word(s, 2, 0), 0x5A000000u | 0x07E0);
    EXPECT_TRUE(s.ReplaceColor(0x00FFFF, 0xFF0000, true)); // all others, within the clipper
    // Inverted, every pixel that is not blue becomes yellow (0xFFE0), the empty one at (3, 0)
    // included with its alpha 0; the blue pixel is kept.
    EXPECT_EQ(Word(s, 0, 0), 0x28000000u | 0x1F);
    EXPECT_EQ(Word(s, 2, 0), 0x5A000000u | 0xFFE0);
    EXPECT_EQ(Word(s, 3, 0), 0xFFE0u);
    EXPECT_EQ(Word(s, 3, 1), 0u); // outside the clipper
}

TEST(Rgba, MaskFromAlphaOutsideTheClipperClear) {
    TestCore core;
    for (bool premul : {false, true}) {
        Q2DSurfaceRGBA s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.Create(40, 3, QFMT_XRGB8888, premul ? 0x20 : 0), 0);
        // A fixed seed makes the alphas, and any failure, repeat from run to run.
        std::mt19937 rng(5);
        std::vector<uint32_t> alpha(40 * 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x) {
                uint32_t a = rng() & 0xFF;
                alpha[y * 40 + x] = a;
                // The premultiplied surface is given 255 - a so both surfaces hold the same true
                // alpha.
                s.PutPixel(x, y, 0x808080, premul ? 255 - a : a);
            }
        tagRECT clip{0, 0, 38, 3};
        s.SetClipper(&clip);
        // Threshold 128 sets a bit where the true alpha is at least 128, in either representation.
        s.BuildTableMask(128);
        ASSERT_NE(s.mask, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x) {
                // Each row holds two 32-bit mask words for 40 columns, most significant bit first:
                // column 33 is bit 30 of word 1.
                bool bit = (s.mask[y * 2 + x / 32] >> (31 - x % 32)) & 1;
                // Columns 38 and 39 lie outside the clipper and stay clear whatever their alpha.
                EXPECT_EQ(bit, x < 38 && alpha[y * 40 + x] >= 128) << x << "," << y;
            }
        // Bits 0-23 of word 1 are columns 40 to 63, past the surface.
        EXPECT_EQ(s.mask[1] & 0x00FFFFFFu, 0u); // beyond the width
        s.Clear(0);
        // Clear releases the mask.
        EXPECT_EQ(s.mask, nullptr);
    }
}

TEST(Rgba, TurnedDisplaysMapPixelsInfoAndClipper) {
    for (int rot = 0; rot < 4; ++rot) {
        SCOPED_TRACE(rot);
        TestCore core;
        // Turn sets the display's swap and directions for that rotation, while the surface keeps
        // its logical size.
        core.Turn(rot);
        Q2DSurfaceRGBA s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.Create(6, 4, QFMT_XRGB8888, 0), 0);
        EXPECT_EQ(s.GetWidth(), 6);
        EXPECT_EQ(s.GetHeight(), 4);
        s.PutPixel(0, 0, 0x0000FF, 255);
        s.PutPixel(5, 1, 0x00FF00, 9);
        Q2DSURFACEINFO info;
        // GetInfo describes the physical buffer: logical (x, y) lies at origin + x * xStep + y *
        // yStep bytes.
        ASSERT_TRUE(s.GetInfo(&info));
        EXPECT_EQ(info.bitsPerPixel, 32);
        EXPECT_EQ(info.pitchBytes, s.pitch * 4);
        const unsigned char* base = static_cast<unsigned char*>(s.Lock(nullptr));
        uint32_t w0, w1;
        std::memcpy(&w0, base + info.origin, 4);
        std::memcpy(&w1, base + info.origin + 5 * info.xStep + info.yStep, 4);
        s.Unlock();
        // Red 0x0000FF is stored as 0x00FF0000 in the XRGB word, with alpha 255 above it.
        EXPECT_EQ(w0, 0xFF000000u | 0xFF0000);
        EXPECT_EQ(w1, 0x09000000u | 0x00FF00);
        dword c, a;
        s.GetPixel(5, 1, c, a);
        EXPECT_EQ(c, 0x00FF00u);
        EXPECT_EQ(a, 9u);

        tagRECT r{1, 1, 9, 3};
        s.SetClipper(&r);
        tagRECT back;
        s.GetClipper(&back);
        EXPECT_EQ(back.left, 1);
        EXPECT_EQ(back.top, 1);
        // The right edge 9 is clamped to the width 6 when read back.
        EXPECT_EQ(back.right, 6);
        EXPECT_EQ(back.bottom, 3);
        s.GetPixel(0, 0, c, a);
        EXPECT_EQ(a, 0u); // outside the clipper reads clear
        s.SetClipper(nullptr);
        // Removing the clipper makes the stored alpha 255 readable again.
        s.GetPixel(0, 0, c, a);
        EXPECT_EQ(a, 255u);
    }
}

TEST(Rgba, FontWidthCountsLinesOfVisibleCharacters) {
    TestCore core;
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(256, 8, QFMT_RGB565, 0), 0);
    struct Case {
        const char* text;
        int32_t width;
    } cases[] = {{"ab\ncde", 6},
                 {"abcd\r\nx", 8},
                 {"a\x01\x0F"
                  "b",
                  4},
                 {"", 0},
                 {"\n\n", 0}};
    // Each visible character adds 2 and the widest line wins: 'ab' and 'cde' give 3 * 2 = 6; CR
    // and control codes 1 and 15 add nothing.
    for (const Case& c : cases)
        EXPECT_EQ(s.GetFontWidth(c.text), c.width) << c.text;
    std::string longText(20000, 'x');
    // The count stops at 16384 characters, so 20000 of them give 16384 * 2.
    EXPECT_EQ(s.GetFontWidth(longText.c_str()), 16384 * 2);
}

TEST(Rgba, PaletteRunsAndIndexedPixels) {
    TestCore core;
    Q2DSurfaceRGBA s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(3, 1, QFMT_XRGB8888, 0), 0);
    dword entries[10];
    for (int i = 0; i < 10; ++i)
        entries[i] = 0x10000000u * dword(i) | dword(i);
    QLDR_2DCALLBACKINFO info{};
    info.width = 3;
    info.data = entries;
    info.bytes = sizeof entries;
    // Starting at 250 only six entries fit: 250 to 255 take entries 0 to 5 and the index stops at
    // 256.
    info.paletteIndex = 250;
    EXPECT_EQ(s.LdrOnPaletteStream(&info), 0);
    EXPECT_EQ(info.paletteIndex, 256u);
    EXPECT_EQ(s.palette[255], 0x50000005u);
    // With the palette full the same call returns 10, not 0.
    EXPECT_EQ(s.LdrOnPaletteStream(&info), 10);
    unsigned char idx[3] = {251, 255, 0};
    info.indexed = 1;
    info.data = idx;
    info.bytes = 3;
    // Indexed bytes pick palette words: 251 is entry 1, whose low byte 0x01 moves to bits 16-23 as
    // a native XRGB colour under alpha 0x10.
    EXPECT_EQ(s.LdrOnPixelStream(&info), 0);
    EXPECT_EQ(info.pixelIndex, 3u);
    EXPECT_EQ(Word(s, 0, 0), 0x10010000u);
    EXPECT_EQ(Word(s, 1, 0), 0x50050000u);
    // A non-indexed run below one word carries nothing; a zero width is refused.
    info.indexed = 0;
    info.bytes = 3;
    EXPECT_EQ(s.LdrOnPixelStream(&info), 0);
    // Three bytes are less than one 32-bit word, so pixelIndex stays at 3.
    EXPECT_EQ(info.pixelIndex, 3u);
    info.width = 0;
    info.bytes = 4;
    EXPECT_EQ(s.LdrOnPixelStream(&info), 1);
}

TEST(Rgba, BlitBlendsByAlphaInBothRepresentations) {
    TestCore core;
    for (int f = 2; f <= 6; ++f)
        for (bool premul : {false, true}) {
            SCOPED_TRACE(f * 10 + premul);
            Q2DSurface dst;
            dst.LinkQCD(&core.qcd);
            // The destination is a plain 2D surface of the same format, cleared to black.
            ASSERT_EQ(dst.Create(4, 1, byte(f), 1), 0);
            dst.Clear(0x000000);
            Q2DSurfaceRGBA s;
            s.LinkQCD(&core.qcd);
            ASSERT_EQ(s.Create(4, 1, byte(f), premul ? 0x20 : 0), 0);
            // In the premultiplied case the colour is scaled by alpha and the alpha inverted, as
            // the loader stores them.
            auto put = [&](int x, dword colour, dword alpha) {
                if (premul)
                    s.PutPixel(x, 0, ScaleColorForTest(colour, alpha), 255 - alpha);
                else
                    s.PutPixel(x, 0, colour, alpha);
            };
            // Opaque, transparent and half-alpha white; pixel 3 stays empty.
            put(0, 0xFFFFFF, 255);
            put(1, 0xFFFFFF, 0);
            put(2, 0xFFFFFF, 128);
            EXPECT_EQ(dst.BltFast(0, 0, &s, nullptr, 0, 0), 0);
            // The blit leaves the source's lock count where it found it.
            EXPECT_EQ(s.lockCount, 0);
            // Premultiplied, 255 * 255 >> 8 leaves 254 of white.
            EXPECT_EQ(dst.GetPixel(0, 0), QxNativeToColor(Native(premul ? 0xFEFEFE : 0xFFFFFF, f), f));
            // Alpha 0 leaves the black destination as it was.
            EXPECT_EQ(dst.GetPixel(1, 0), 0u);
            // Half white over black gives about 0x80 in the low channel; the range allows for
            // format precision and the >> 8 truncations.
            uint32_t half = dst.GetPixel(2, 0) & 0xFF;
            EXPECT_GE(half, 0x60u);
            EXPECT_LE(half, 0x80u);
            EXPECT_EQ(dst.GetPixel(3, 0), 0u); // empty pixel of either representation
        }
    Q2DSurface dst;
    dst.LinkQCD(&core.qcd);
    ASSERT_EQ(dst.Create(4, 1, QFMT_RGB565, 1), 0);
    // A null source is refused with 1, and a never created one with a nonzero result.
    EXPECT_EQ(dst.BltFast(0, 0, static_cast<Q2DSurfaceRGBA*>(nullptr), nullptr, 0, 0), 1);
    Q2DSurfaceRGBA notCreated;
    EXPECT_NE(dst.BltFast(0, 0, &notCreated, nullptr, 0, 0), 0);
}

// Collision between a keyed 2D surface and an RGBA one goes through the base class both ways:
// the RGBA side by its mask from alpha (threshold chosen when it is built); while it has none the
// rectangles decide.
TEST(Rgba, IntersectsA2DSurfaceByItsAlphaMask) {
    TestCore core;
    Q2DSurface two;
    two.LinkQCD(&core.qcd);
    ASSERT_EQ(two.Create(8, 8, QFMT_RGB565, 1), 0);
    two.Clear(0xFF00FF);
    two.SetColorKey(0xFF00FF);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            two.PutPixel(x, y, 0xFFFFFF, 0, 0); // solid at (12..15, 12..15) when placed at (10, 10)
    // The keyed surface's mask is built once, for all cases below.
    two.BuildTableMask(0);
    for (bool premul : {false, true}) {
        SCOPED_TRACE(premul ? "premultiplied" : "plain");
        Q2DSurfaceRGBA sprite;
        sprite.LinkQCD(&core.qcd);
        ASSERT_EQ(sprite.Create(8, 8, QFMT_RGB565, premul ? 0x20 : 0), 0);
        auto put = [&](int x, int y, dword alpha) {
            sprite.PutPixel(x, y, 0x40C0FF, premul ? 255 - alpha : alpha);
        };
        // Sprite pixels with alpha 200 at (1, 1) and 100 at (6, 6); the rest of the sprite is
        // empty.
        put(1, 1, 200);
        put(6, 6, 100);
        struct Case {
            int threshold; // -1: no mask
            int32_t x, y;  // where the sprite is placed
            bool hit;
            int32_t px, py;
        } cases[] = {
            {-1, 16, 16, true, 16, 16},  // without its mask the rectangles decide: the overlap's corner
            {-1, 18, 18, false, -1, -1}, // touching only
            {128, 11, 11, true, 12, 12}, // (1, 1) on the block's corner
            {128, 10, 10, false, -1, -1},
            {128, 8, 8, false, -1, -1}, // (6, 6) on the block, but its alpha is below the threshold
            {100, 8, 8, true, 14, 14},  // and at or above this one
            {100, 3, 3, false, -1, -1}, // (1, 1) and (6, 6) both beside the block
        };
        // Cases run in order on one sprite: the two without a mask come first because no later
        // case removes a built mask, and each later case rebuilds it at its threshold.
        for (const Case& c : cases) {
            if (c.threshold >= 0) sprite.BuildTableMask(static_cast<unsigned char>(c.threshold));
            ASSERT_EQ(sprite.mask != nullptr, c.threshold >= 0);
            Q2DSurfaceBase* a = &two;
            Q2DSurfaceBase* b = &sprite;
            // Points start at 99 so a miss must write -1, -1 and a hit the overlap point.
            tagPOINT p1{99, 99}, p2{99, 99};
            // Both call orders must agree and report the same point in absolute coordinates.
            EXPECT_EQ(a->Intersect(10, 10, nullptr, c.x, c.y, nullptr, b, &p1), c.hit) << c.x << "," << c.y;
            EXPECT_EQ(b->Intersect(c.x, c.y, nullptr, 10, 10, nullptr, a, &p2), c.hit) << c.x << "," << c.y;
            EXPECT_EQ(p1.x, c.px);
            EXPECT_EQ(p1.y, c.py);
            EXPECT_EQ(p2.x, c.px);
            EXPECT_EQ(p2.y, c.py);
        }
    }
}

TEST(Rgba, DisplayCreatesInItsFormatFromSizeMemoryAndFiles) {
    LoadCore core;
    // The display's format 3 is the one every CreateSurface below produces.
    core.display.format = 3;
    core.display.core = &core.qcd;
    Q2DSurfaceRGBA s;
    EXPECT_EQ(core.display.CreateSurface(&s, 5, 7, 0), 0);
    EXPECT_EQ(s.nativeFormat, 3);
    EXPECT_EQ(s.GetHeight(), 7);
    Bytes png = RgbaPng(2, 2, {0xFF0000FF, 0x00000000, 0x80FFFFFF, 0xFF00FF00});
    // The memory overload passes flags 0x20 through, so the surface is premultiplied.
    EXPECT_EQ(core.display.CreateSurface(&s, png.data(), dword(png.size()), 0x20), 0);
    EXPECT_TRUE(s.IsPremultiplied());
    EXPECT_EQ(s.GetWidth(), 2);
    qarn_files_test::TempDir temp;
    const std::string file = temp.At("rgba.png");
    const char* path = file.c_str();
    // O_EXCL in a fresh temporary directory makes sure the file read below is the one written
    // here.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, png.data(), png.size()), ssize_t(png.size()));
    close(fd);
    Q2DSurfaceRGBA t;
    EXPECT_EQ(core.display.CreateSurface(&t, path, 0), 0);
    dword c, a;
    t.GetPixel(0, 0, c, a);
    // The first PNG pixel is opaque red, read back as 0xF8 at the format's 5-bit red.
    EXPECT_EQ(c, 0xF8u);
    EXPECT_EQ(a, 255u);
    t.GetPixel(0, 1, c, a);
    // Pixel (0, 1) is the third PNG word, with alpha 0x80.
    EXPECT_EQ(a, 0x80u);
    // A missing file returns 1.
    EXPECT_EQ(core.display.CreateSurface(&t, "/nonexistent/qarn.png", 0), 1);
    // A null surface returns 4.
    EXPECT_EQ(core.display.CreateSurface(static_cast<Q2DSurfaceRGBA*>(nullptr), 1, 1, 0), 4);
    // An empty file is refused like a missing one.
    FILE* empty = std::fopen(path, "wb");
    std::fclose(empty);
    EXPECT_EQ(core.display.CreateSurface(&t, path, 0), 1);
}

} // namespace
