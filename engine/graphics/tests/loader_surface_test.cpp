// Loading images into surfaces through the display's loader slots, and the BMP export.
#include "files_support.h"
#include "loader_support.h"
#include "surface_fixture.h"
#include "surface_load_fixture.h"

#include "qdither.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A loader that counts its calls and answers a fixed result.
struct CountingLoader : ClassQLoaderBase {
    int32_t answer;
    // Points at a counter the test owns, one element per slot, so each loader's calls are counted
    // apart.
    int* calls;
    CountingLoader(int32_t a, int* c) : answer(a), calls(c) {}
    using ClassQLoaderBase::Start;
    // Ignores every argument, adds one to the test's counter and returns the fixed answer, so the
    // expected call vectors show exactly which slots were asked.
    int32_t Start(Q2DSurfaceBase*, const void*, dword, byte, dword) override {
        ++*calls;
        return answer;
    }
};

TEST(LoaderSurface, SlotsAreTriedInOrderUntilOneAnswers) {
    // Traced: {3, -1, 0, 3} asks slot 0, which answers 3 (not this format), skips the empty slot
    // 1, stops at slot 2's 0 and never asks slot 3. {-1, 7, 0} shows that any answer other than 3,
    // error or not, ends the search and is returned. With no slots at all the result is 3.
    struct Case {
        std::vector<int32_t> answers; // -1: empty slot
        int32_t result;
        std::vector<int> calls;
    } cases[] = {
        {{}, 3, {}},
        {{3, 3}, 3, {1, 1}},
        {{3, -1, 0, 3}, 0, {1, 0, 1, 0}},
        {{-1, 7, 0}, 7, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        TestCore core;
        std::vector<int> calls(c.answers.size(), 0);
        for (size_t i = 0; i < c.answers.size(); i++)
            if (c.answers[i] >= 0) core.display.loaders[i] = new CountingLoader(c.answers[i], &calls[i]);
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        // These bytes are never read, because each counting loader ignores its data.
        unsigned char data[4] = {1, 2, 3, 4};
        EXPECT_EQ(s.LoadImage(data, 4, QFMT_XRGB8888, 0), c.result);
        EXPECT_EQ(calls, c.calls);
        // A memory type above 3 is refused before any loader is asked.
        std::fill(calls.begin(), calls.end(), 0);
        // The refusal answers 4, whatever the slots would have said.
        EXPECT_EQ(s.LoadImage(data, 4, QFMT_XRGB8888, 0x4), 4);
        EXPECT_EQ(calls, std::vector<int>(c.answers.size(), 0));
    }
}

// Text with no image signature comes back as 3, the same answer as a load with no loader at all.
TEST(LoaderSurface, UnknownDataIsNotThisFormat) {
    LoadCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    Bytes text(100, 'q');
    EXPECT_EQ(s.LoadImage(text.data(), (dword)text.size(), QFMT_XRGB8888, 0), 3);
}

TEST(LoaderSurface, TransparentPixelsBecomeTheKeyAndBlackStaysVisible) {
    // Transparent red, opaque black, opaque grey.
    Bytes png = RgbaPng(3, 1, {0x000000FF, 0xFF000000, 0xFF808080});
    // Expected raw words per surface format. Black is stored as the lowest nonzero step of each
    // channel, so it cannot equal the key 0: 0x0841 is red 1, green 2, blue 1 in 5-6-5 bits. Grey
    // 0x80 cut to 16, 32, 16 gives 0x8410; cut to 5-5-5 it gives 0x4210, and to four bits 0x888.
    struct Case {
        int format;
        uint32_t black;
        uint32_t grey;
    } cases[] = {{4, 0x0841, 0x8410},
                 {3, 0x0421, 0x4210},
                 {2, 0x111, 0x888},
                 {5, 0x010101, 0x808080},
                 {6, 0x010101, 0x808080}};
    for (const Case& c : cases) {
        LoadCore core;
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.LoadImage(png.data(), (dword)png.size(), (byte)c.format, 0), 0) << c.format;
        EXPECT_EQ(s.GetWidth(), 3);
        // The transparent red pixel becomes 0, which is also the surface's colour key checked
        // below.
        EXPECT_EQ(RawAt(s, 0, 0), 0u) << c.format;
        EXPECT_EQ(RawAt(s, 1, 0), c.black) << c.format;
        EXPECT_EQ(RawAt(s, 2, 0), c.grey) << c.format;
        EXPECT_EQ(s.colorKey, 0u);
    }
}

TEST(LoaderSurface, OrderedDitheringOnSixteenBitSurfaces) {
    // 0x878787 at (0, 0) and (3, 0): both fall on a step for red/blue (fraction 7) and green
    // (fraction 3); at (1, 0) green's row 1 (0001) also steps, so every position rounds up here.
    Bytes png = RgbaPng(4, 1, {0xFF878787, 0xFF878787, 0xFF838383, 0xFF878787});
    LoadCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    // Flag 0x10 asks for the ordered dithering; the plain surface further down loads without it.
    ASSERT_EQ(s.LoadImage(png.data(), (dword)png.size(), QFMT_RGB565, 0x10), 0);
    // 0x87 is 135. Red and blue: 135 >> 3 = 16 with fraction 7. Green: 135 >> 2 = 33 with fraction
    // 3. Each steps up by one, giving 17, 34, 17.
    const uint32_t up = 17u << 11 | 34u << 5 | 17u;
    EXPECT_EQ(RawAt(s, 0, 0), up);
    EXPECT_EQ(RawAt(s, 3, 0), up);
    // 0x83 at row index 2: red/blue fraction 3 of row 2 (00001111) stays, green 0x83 fraction 3
    // of row 2 (0110) stays too.
    EXPECT_EQ(RawAt(s, 2, 0), 16u << 11 | 32u << 5 | 16u);
    // Without the flag the channels are cut.
    Q2DSurface plain;
    plain.LinkQCD(&core.qcd);
    ASSERT_EQ(plain.LoadImage(png.data(), (dword)png.size(), QFMT_RGB565, 0), 0);
    // Without dithering, 135 is cut to 16 and 33 and the fractions are dropped.
    EXPECT_EQ(RawAt(plain, 0, 0), 16u << 11 | 33u << 5 | 16u);
    // The tables themselves: row 0 of the 8-step table adds for fractions 4 to 7.
    EXPECT_EQ(qdithertable8[0][3], 0);
    EXPECT_EQ(qdithertable8[0][4], 8);
    EXPECT_EQ(qdithertable4[3][3], 4);
    EXPECT_EQ(qdithertable16[4][8], 16);
}

TEST(LoaderSurface, PaletteRunsAreCutAt256) {
    TestCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(4, 4, QFMT_INDEX8, 1), 0);
    std::vector<dword> entries(300);
    for (dword i = 0; i < 300; i++)
        entries[i] = 0xFF000000u | i;
    QLDR_2DCALLBACKINFO info{};
    info.data = entries.data();
    info.bytes = 300 * 4;
    info.paletteIndex = 0;
    // 300 entries are offered from index 0. Only 256 are stored, yet the call still answers 0, and
    // the running index stops at 256.
    EXPECT_EQ(s.LdrOnPaletteStream(&info), 0);
    EXPECT_EQ(info.paletteIndex, 256u);
    // Entry 255 holds the word sent at position 255, stored as given.
    EXPECT_EQ(s.palette[255], 0xFF0000FFu);
    // With the index already at 256 nothing fits, and the call answers 10.
    EXPECT_EQ(s.LdrOnPaletteStream(&info), 10);
    info.paletteIndex = 250;
    info.bytes = 40;
    // 40 bytes are 10 entries from index 250. Six fit, the other four are dropped without an
    // error, and entry 250 receives the first word sent.
    EXPECT_EQ(s.LdrOnPaletteStream(&info), 0);
    EXPECT_EQ(info.paletteIndex, 256u);
    EXPECT_EQ(s.palette[250], 0xFF000000u);
}

TEST(LoaderSurface, PixelRunsNeedACreatedSurfaceAndAWidth) {
    TestCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    dword px[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    QLDR_2DCALLBACKINFO info{};
    info.width = 2;
    info.height = 1;
    info.data = px;
    info.bytes = 8;
    // Before Create there is no surface to write to, so the run answers 1.
    EXPECT_EQ(s.LdrOnPixelStream(&info), 1);
    ASSERT_EQ(s.Create(2, 1, QFMT_XRGB8888, 1), 0);
    info.width = 0;
    // A created surface still refuses a run whose info claims width 0.
    EXPECT_EQ(s.LdrOnPixelStream(&info), 1);
    info.width = 2;
    info.pixelIndex = 1;
    // Two pixels from index 1 on a 2x1 surface: the first lands at (1, 0), and the second, at
    // index 2, is beyond the picture and dropped.
    EXPECT_EQ(s.LdrOnPixelStream(&info), 0);
    EXPECT_EQ(info.pixelIndex, 3u) << "the target advances the running position";
    // The XRGB8888 surface keeps only the low 24 bits of 0xFFFFFFFF.
    EXPECT_EQ(RawAt(s, 1, 0), 0xFFFFFFu);
    // Any lock the run took has been released again.
    EXPECT_EQ(s.lockCount, 0);
}

TEST(LoaderSurface, EightBitSurfacesKeepIndicesAndMatchColours) {
    // A palette GIF with a transparent entry into an 8-bit surface: indices as in the file, the
    // transparent one as 0.
    GifFrameSpec f;
    f.width = 4;
    f.height = 1;
    f.indices = {1, 2, 3, 2};
    f.transparent = 3;
    // Four RGB entries: 0 black, 1 red 250, 2 green 250, 3 blue 250.
    Bytes table = {0, 0, 0, 250, 0, 0, 0, 250, 0, 0, 0, 250};
    Bytes gif = EncodeGif(4, 1, table, f);
    LoadCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.LoadImage(gif.data(), (dword)gif.size(), QFMT_INDEX8, 0), 0);
    EXPECT_EQ(RawAt(s, 0, 0), 1u);
    EXPECT_EQ(RawAt(s, 1, 0), 2u);
    // Index 3 is the transparent entry and is stored as 0.
    EXPECT_EQ(RawAt(s, 2, 0), 0u);
    // With palette matching the display's nearest colours are taken.
    for (int i = 0; i < 256; i++)
        core.display.palette[i] = 0x7F7F7F;
    // Every other display entry is mid grey, farther from the pure colours than these three
    // entries are.
    core.display.palette[10] = 0xFA0000; // 0x00RRGGBB: red
    core.display.palette[20] = 0x00FA00;
    core.display.palette[30] = 0x0000FA;
    Q2DSurface m;
    m.LinkQCD(&core.qcd);
    // Flag 0x40 turns on matching. File entry 1 (red 250) maps to display entry 10 and entry 2
    // maps to 20; the transparent index still becomes 0.
    ASSERT_EQ(m.LoadImage(gif.data(), (dword)gif.size(), QFMT_INDEX8, 0x40), 0);
    EXPECT_EQ(RawAt(m, 0, 0), 10u);
    EXPECT_EQ(RawAt(m, 1, 0), 20u);
    EXPECT_EQ(RawAt(m, 2, 0), 0u);
    // The matched load keeps a remapping table on the surface.
    EXPECT_NE(m.indexRemap, nullptr);
}

TEST(LoaderSurface, TurnedDisplayStoresPixelsPhysically) {
    std::vector<dword> px;
    for (dword i = 1; i <= 6 * 4; i++)
        px.push_back(0xFF000000u | (i * 10) << 8 | i);
    Bytes png = RgbaPng(6, 4, px);
    // Each of the four turns gets a fresh core, so no rotation carries over into the next case.
    for (int rotation = 0; rotation < 4; rotation++) {
        LoadCore core;
        core.Turn(rotation);
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.LoadImage(png.data(), (dword)png.size(), QFMT_XRGB8888, 0), 0);
        // Under every turn the logical width stays 6, and GetPixel at logical coordinates returns
        // the file's colour with alpha dropped.
        EXPECT_EQ(s.GetWidth(), 6);
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 6; x++)
                EXPECT_EQ(s.GetPixel(x, y), px[y * 6 + x] & 0xFFFFFF) << rotation;
    }
}

// Names carry the process id and sit in the build folder, so concurrent test runs do not share
// files.
std::string TempName(const char* leaf) {
    return std::string(QARN_BINARY_DIR) + "/loader_surface_" + std::to_string(getpid()) + "_" + leaf;
}

// Each byte becomes one UTF-16 unit, so only ASCII paths convert correctly.
std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

TEST(LoaderSurface, FilesLoadAndSurfacesExportAsBmp) {
    LoadCore core;
    std::vector<dword> px;
    for (dword i = 0; i < 10 * 3; i++)
        px.push_back(0xFF000000u | (i * 7) << 16 | (255 - i) << 8 | i * 3);
    Bytes png = RgbaPng(10, 3, px);
    std::string pngName = TempName("in.png"), bmpName = TempName("out.bmp"), emptyName = TempName("empty");
    FILE* f = fopen(pngName.c_str(), "wb");
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    // An existing but empty file.
    fclose(fopen(emptyName.c_str(), "wb"));

    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    // The path overload takes format 6; a missing file and an empty file both give 1.
    EXPECT_EQ(s.LoadImage(Wide(TempName("missing")).c_str(), 6, 0), 1);
    EXPECT_EQ(s.LoadImage(Wide(emptyName).c_str(), 6, 0), 1);
    // Memory type 4 is refused with 4 even though the file is a valid PNG.
    EXPECT_EQ(s.LoadImage(Wide(pngName).c_str(), 6, 0x4), 4);
    ASSERT_EQ(s.LoadImage(Wide(pngName).c_str(), 6, 0), 0);

    s.WriteBmp(bmpName.c_str(), nullptr);
    Bytes bmp = ReadFileBytes(bmpName);
    // A 10-pixel row is 30 bytes padded to 32, and there are three rows after the 54-byte header.
    ASSERT_EQ(bmp.size(), 54u + 3 * 32);
    // Bytes 18 and 22 are the low bytes of the header's width and height.
    EXPECT_EQ(bmp[18], 10);
    EXPECT_EQ(bmp[22], 3);
    Q2DSurface back;
    back.LinkQCD(&core.qcd);
    // Reading the exported BMP back gives the original colours.
    ASSERT_EQ(back.LoadImage(bmp.data(), (dword)bmp.size(), QFMT_XRGB8888, 0), 0);
    for (int32_t y = 0; y < 3; y++)
        for (int32_t x = 0; x < 10; x++)
            EXPECT_EQ(back.GetPixel(x, y), px[y * 10 + x] & 0xFFFFFF);

    // An area: its own size, its own pixels; areas off the surface write nothing.
    tagRECT area{2, 1, 5, 3};
    // Removing the old file first means the size read below describes only this write.
    remove(bmpName.c_str());
    s.WriteBmp(Wide(bmpName).c_str(), &area);
    bmp = ReadFileBytes(bmpName);
    // A 3x2 area: 9-byte rows padded to 12, two of them.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    ASSERT_EQ(back.LoadImage(bmp.data(), (dword)bmp.size(), QFMT_XRGB8888, 0), 0);
    EXPECT_EQ(back.GetWidth(), 3);
    // Area pixel (0, 0) is surface pixel (2, 1), and area (2, 1) is surface (4, 2).
    EXPECT_EQ(back.GetPixel(0, 0), px[1 * 10 + 2] & 0xFFFFFF);
    EXPECT_EQ(back.GetPixel(2, 1), px[2 * 10 + 4] & 0xFFFFFF);
    // Right edge 11 lies past the surface width of 10, so no file is made.
    tagRECT outside{5, 0, 11, 3};
    remove(bmpName.c_str());
    s.WriteBmp(bmpName.c_str(), &outside);
    EXPECT_TRUE(ReadFileBytes(bmpName).empty());
    remove(pngName.c_str());
    remove(emptyName.c_str());
    remove(bmpName.c_str());
}

// The writer answers whether the file holds what its header says; a file it could not write whole
// (a full disk: here a child whose files cannot grow beyond 4 KiB) is not left behind.
TEST(LoaderSurface, BmpThatCannotBeWrittenWholeIsAFailure) {
    LoadCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(64, 64, QFMT_XRGB8888, 0), 0);
    std::string name = TempName("full.bmp");
    remove(name.c_str());
    // InChild runs the write in a child limited to 4096-byte files. A 64x64 export needs 54 +
    // 12288 bytes, so the write is cut, and the child answers 0 when WriteBmp reported failure.
    EXPECT_EQ(qarn_files_test::InChild([&] { return s.WriteBmp(name.c_str(), nullptr) ? 1 : 0; }, 4096), 0)
        << "the cut file was reported written";
    // The cut file is gone afterwards.
    EXPECT_TRUE(ReadFileBytes(name).empty());
    // With room it is written whole.
    EXPECT_TRUE(s.WriteBmp(name.c_str(), nullptr));
    // 54 + 64 * 64 * 3 bytes: 192-byte rows need no padding.
    EXPECT_EQ(ReadFileBytes(name).size(), 54u + 64 * 64 * 3);
    remove(name.c_str());
}

TEST(LoaderSurface, EveryFormatLoadsIntoAThirtyTwoBitSurface) {
    LoadCore core;
    const std::string c = QARN_CORPUS_DIR;
    const char* files[] = {"/bmp/video-001.bmp", "/gif/video-001.gif", "/png/basn6a08.png",
                           "/jpeg/video-001.jpeg"};
    for (const char* name : files) {
        Bytes data = ReadFileBytes(c + name);
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        // One corpus file per loader, each into an XRGB8888 surface.
        ASSERT_EQ(s.LoadImage(data.data(), (dword)data.size(), QFMT_XRGB8888, 0), 0) << name;
        EXPECT_GT(s.GetWidth(), 0) << name;
    }
}

} // namespace
