// Ordered dithering against the tables written out by hand: the engine's tables and level rows,
// and every conversion that dithers (picture runs into 2D surfaces, straight and turned, the RGBA
// surface, the dithered gradient) in the formats that dither, with the formats that do not
// alongside. The references here read only the written tables, never the engine's, so a changed
// entry anywhere shows.
#include <gtest/gtest.h>

#include <vector>

#include "format_layout.h"
#include "q2dsurface_rgba.h"
#include "qdither.h"
#include "qloader.h"
#include "surface_fixture.h"

namespace {

// Rows by row index, each listing for the dropped fraction 0, 1, 2, ... whether one step of the
// target precision is added ('1').
const char* const kTable4[4] = {"0011", "0001", "0110", "0001"};
const char* const kTable8[8] = {"00001111", "00010011", "00001111", "00100101",
                                "00011011", "01000110", "00001111", "00110001"};
const char* const kTable16[16] = {
    "0000001011011111", "0000100100110111", "0000010011101111", "0010001100011101",
    "0000000011111111", "0001100100110011", "0000011011001111", "0100000100111110",
    "0000001011011111", "0000110001100111", "0001000110111011", "0010001001011101",
    "0000010110101111", "0000100001110111", "0000001110011111", "0001010001101011"};

struct WrittenTable {
    const char* const* rows;
    uint32_t size;  // rows, fractions and the step
    uint32_t limit; // channels from here up are left alone
};
const WrittenTable kWritten4{kTable4, 4, 251}, kWritten8{kTable8, 8, 248}, kWritten16{kTable16, 16, 240};

// One 8-bit channel dithered at row index r: the step where the table says so, below the limit.
uint32_t RefChannel(uint32_t c, const WrittenTable& t, uint32_t r) {
    if (c >= t.limit) return c;
    return c + (t.rows[r % t.size][c % t.size] == '1' ? t.size : 0);
}

// The stored pixel of a colour word 0x00BBGGRR at row index r: 12-bit surfaces dither by the 16
// table, 15-bit by the 8 table, 16-bit by the 8 table with green by the 4 table; the byte formats
// and the palette format are not dithered (an 8-bit gradient stores the OR of the channels).
uint32_t RefPixel(uint32_t colour, int format, uint32_t r) {
    uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    if (format == QFMT_INDEX8) return red | green | blue;
    if (format == QFMT_RGB444) {
        red = RefChannel(red, kWritten16, r);
        green = RefChannel(green, kWritten16, r);
        blue = RefChannel(blue, kWritten16, r);
    } else if (format == QFMT_RGB555 || format == QFMT_RGB565) {
        red = RefChannel(red, kWritten8, r);
        green = RefChannel(green, format == QFMT_RGB565 ? kWritten4 : kWritten8, r);
        blue = RefChannel(blue, kWritten8, r);
    }
    return formatlayout::Pack(red, green, blue, format);
}

// Two sets of sixteen colours, colour f having the fraction f in every channel: one low in red
// and high in green and blue, one the other way round, so that between them every channel meets
// every fraction below and above each table's limit.
uint32_t SweepColour(int set, uint32_t f) {
    return set == 0 ? (0xE0 + f) << 16 | (0xF0 + f) << 8 | (0x40 + f)
                    : (0x30 + f) << 16 | (0x70 + f) << 8 | (0xF0 + f);
}

// Colour words as hand-worked pixels below: one fraction for all channels, and one with a
// different fraction in each.
const uint32_t kGrey81 = 0x818181, kMixed = 0x8D8386;

// The stored pixels of a colour at row indices 0 to 7, worked out from the written rows.
struct WorkedRow {
    int format;
    uint32_t colour;
    uint32_t stored[8];
};
const WorkedRow kWorked[] = {
    // Fraction 1: only row 7 of the 16 table steps.
    {QFMT_RGB444, kGrey81, {0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x888, 0x999}},
    // Red fraction 6 (rows 0, 3, 6 step), green 3 (row 5), blue 13 (all but row 5).
    {QFMT_RGB444, kMixed, {0x989, 0x889, 0x889, 0x989, 0x889, 0x898, 0x989, 0x889}},
    // Fraction 1 of the 8 table steps in row 5 only: 0x81 stays 16 at row 1.
    {QFMT_RGB555, kGrey81, {0x4210, 0x4210, 0x4210, 0x4210, 0x4210, 0x4631, 0x4210, 0x4210}},
    // Red fraction 6 (all but rows 3 and 7), green 3 (rows 1, 4, 7), blue 5 (rows 0, 2, 3, 5, 6).
    {QFMT_RGB555, kMixed, {0x4612, 0x4631, 0x4612, 0x4212, 0x4631, 0x4612, 0x4612, 0x4231}},
    // Red and blue as in 15 bits; green fraction 1 of the 4 table steps in row 2 (and 6).
    {QFMT_RGB565, kGrey81, {0x8410, 0x8410, 0x8430, 0x8410, 0x8410, 0x8C11, 0x8430, 0x8410}},
    // Green fraction 3 of the 4 table: all rows but 2 (and 6).
    {QFMT_RGB565, kMixed, {0x8C32, 0x8C31, 0x8C12, 0x8432, 0x8C31, 0x8C32, 0x8C12, 0x8431}},
};

TEST(Dither, TablesHoldTheWrittenSteps) {
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(qdithertable4[r][c], kTable4[r][c] == '1' ? 4 : 0) << r << "," << c;
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c)
            EXPECT_EQ(qdithertable8[r][c], kTable8[r][c] == '1' ? 8 : 0) << r << "," << c;
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 16; ++c)
            EXPECT_EQ(qdithertable16[r][c], kTable16[r][c] == '1' ? 16 : 0) << r << "," << c;

    // The level rows: the dithered channel at the format's precision, for all 16 phases (the
    // smaller tables repeat) and every channel value.
    const struct {
        const QxDitherLevels& levels;
        const WrittenTable& table;
        int dropped;
    } levels[] = {
        {qditherlevels4, kWritten4, 2}, {qditherlevels8, kWritten8, 3}, {qditherlevels16, kWritten16, 4}};
    for (const auto& l : levels)
        for (uint32_t phase = 0; phase < 16; ++phase)
            for (uint32_t c = 0; c < 256; ++c)
                ASSERT_EQ(l.levels.level[phase][c], RefChannel(c, l.table, phase) >> l.dropped)
                    << "table " << l.table.size << " phase " << phase << " channel " << c;
    // Hand-worked: 0x81 at phase 5 of the 8 table takes a step (17), at phase 1 it does not (16);
    // 0xF7 at phase 0 steps to 0xFF (31), 0xF8 is past the limit (31 without a step).
    EXPECT_EQ(qditherlevels8.level[5][0x81], 17);
    EXPECT_EQ(qditherlevels8.level[1][0x81], 16);
    EXPECT_EQ(qditherlevels8.level[0][0xF7], 31);
    EXPECT_EQ(qditherlevels8.level[13][0x81], 17);
}

// A picture's runs into a surface through the loader callbacks, dithered (load flag 0x10), as
// colour words or as palette indices; one run a row.
void StreamPicture(Q2DSurfaceBase& s, const std::vector<dword>& colours, dword width, int format,
                   bool indexed, dword flags) {
    QLDR_2DCALLBACKINFO info{};
    info.width = width;
    info.height = dword(colours.size()) / width;
    info.indexed = indexed ? 1 : 0;
    info.format = byte(format);
    info.flags = flags;
    ASSERT_EQ(s.LdrOnCreate(&info), 0);
    std::vector<dword> palette(256, 0);
    std::vector<byte> index(colours.size());
    if (indexed) {
        ASSERT_LE(colours.size(), 256u);
        for (size_t i = 0; i < colours.size(); ++i) {
            palette[i] = colours[i];
            index[i] = byte(i);
        }
        info.data = palette.data();
        info.bytes = 256 * 4;
        info.paletteIndex = 0;
        ASSERT_EQ(s.LdrOnPaletteStream(&info), 0);
    }
    for (dword at = 0; at < colours.size(); at += width) {
        info.pixelIndex = at;
        info.data = indexed ? static_cast<const void*>(index.data() + at) : colours.data() + at;
        info.bytes = indexed ? width : width * 4;
        ASSERT_EQ(s.LdrOnPixelStream(&info), 0);
    }
}

// The sweep as a 16 x 16 picture: row y holds colour y of the set in every column, so that along
// a row the row index x + y runs through all sixteen phases.
std::vector<dword> SweepPicture(int set) {
    std::vector<dword> px;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            px.push_back(0xFF000000u | SweepColour(set, y));
    return px;
}

// A colour word as GetPixel answers it for a stored value: each channel's bits at the top of its
// byte, red in the low byte.
uint32_t ReadBack(uint32_t stored, int format) {
    const uint32_t rgb = formatlayout::Unpack(stored, format);
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
}

TEST(Dither, PictureRunsTakeTheStepOfTheirImagePosition) {
    // The worked rows as an 8 x 1 picture: the row index is x.
    for (const WorkedRow& w : kWorked) {
        const std::vector<dword> row(8, 0xFF000000u | w.colour);
        for (bool indexed : {false, true}) {
            TestCore core;
            Q2DSurface s;
            s.LinkQCD(&core.qcd);
            StreamPicture(s, row, 8, w.format, indexed, 1 | 0x10);
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(RawAt(s, x, 0), w.stored[x])
                    << "format " << w.format << " colour " << std::hex << w.colour << " x " << x;
        }
    }
    // Every phase and fraction in every format, on the unturned display (whole rows at once) and
    // the turned ones (pixel by pixel); the flag changes nothing where the format does not dither.
    for (int set = 0; set < 2; ++set) {
        const std::vector<dword> picture = SweepPicture(set);
        for (int format = QFMT_RGB444; format <= QFMT_XRGB8888; ++format)
            for (int rotation = 0; rotation < 4; ++rotation)
                for (bool indexed : {false, true}) {
                    TestCore core;
                    core.Turn(rotation);
                    Q2DSurface s;
                    s.LinkQCD(&core.qcd);
                    StreamPicture(s, picture, 16, format, indexed, 1 | 0x10);
                    for (int32_t y = 0; y < 16; ++y)
                        for (int32_t x = 0; x < 16; ++x)
                            ASSERT_EQ(s.GetPixel(x, y), ReadBack(RefPixel(SweepColour(set, uint32_t(y)),
                                                                          format, uint32_t(x + y)),
                                                                 format))
                                << "format " << format << " rotation " << rotation << " indexed " << indexed
                                << " at " << x << "," << y;
                }
    }
}

TEST(Dither, RgbaSurfacesDitherBeforePremultiplying) {
    for (const WorkedRow& w : kWorked) {
        const std::vector<dword> row(8, 0xFF000000u | w.colour);
        TestCore core;
        Q2DSurfaceRGBA s;
        s.LinkQCD(&core.qcd);
        StreamPicture(s, row, 8, w.format, false, 0x10);
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(s.pixels[x], 0xFF000000u | w.stored[x])
                << "format " << w.format << " colour " << std::hex << w.colour << " x " << x;
    }
    // Premultiplied: 0x81 dithers to 0x80 or 0x88 (green 0x80 or 0x84), which times 255 >> 8 is
    // 0x7F or 0x87 (green 0x83): 15 or 16 (31 or 32); the stored alpha is 255 - 255.
    {
        const uint32_t premultiplied[8] = {0x7BEF, 0x7BEF, 0x7C0F, 0x7BEF, 0x7BEF, 0x83F0, 0x7C0F, 0x7BEF};
        TestCore core;
        Q2DSurfaceRGBA s;
        s.LinkQCD(&core.qcd);
        StreamPicture(s, std::vector<dword>(8, 0xFF000000u | kGrey81), 8, QFMT_RGB565, false, 0x10 | 0x20);
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(s.pixels[x], premultiplied[x]) << x;
    }
    for (int set = 0; set < 2; ++set) {
        const std::vector<dword> picture = SweepPicture(set);
        for (int format = QFMT_RGB444; format <= QFMT_XRGB8888; ++format) {
            TestCore core;
            Q2DSurfaceRGBA s;
            s.LinkQCD(&core.qcd);
            StreamPicture(s, picture, 16, format, true, 0x10);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    ASSERT_EQ(s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)],
                              0xFF000000u | RefPixel(SweepColour(set, uint32_t(y)), format, uint32_t(x + y)))
                        << "format " << format << " at " << x << "," << y;
        }
    }
}

TEST(Dither, GradientsStepByRowAndOffsetInTheSpan) {
    // Flat triangles (0, 0), (20, 0), (0, 20): every row's span starts at column 0, so the row
    // index of pixel (x, y) is x + y, and row y is lit from column 0 to 18 - y.
    const int32_t kSide = 20;
    auto draw = [&](Q2DSurface& s, uint32_t colour) {
        s.Clear(0);
        s.GradientPoly(0, 0, colour, kSide, 0, colour, 0, kSide, colour, 0x40);
    };
    for (const WorkedRow& w : kWorked) {
        TestCore core;
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.Create(kSide, kSide, byte(w.format), 1), 0);
        draw(s, w.colour);
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(RawAt(s, x, 0), w.stored[x])
                << "format " << w.format << " colour " << std::hex << w.colour << " x " << x;
        // The next row starts one phase on.
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(RawAt(s, x, 1), w.stored[x + 1]) << "format " << w.format << " x " << x;
    }
    for (int format = QFMT_INDEX8; format <= QFMT_XRGB8888; ++format) {
        TestCore core;
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        ASSERT_EQ(s.Create(kSide, kSide, byte(format), 1), 0);
        for (int set = 0; set < 2; ++set)
            for (uint32_t f = 0; f < 16; ++f) {
                const uint32_t colour = SweepColour(set, f);
                draw(s, colour);
                for (int32_t y = 0; y < kSide; ++y)
                    for (int32_t x = 0; x < kSide; ++x) {
                        const uint32_t want =
                            x + y <= kSide - 2 ? RefPixel(colour, format, uint32_t(x + y)) : 0;
                        ASSERT_EQ(RawAt(s, x, y), want) << "format " << format << " colour " << std::hex
                                                        << colour << std::dec << " at " << x << "," << y;
                    }
            }
    }
    // Without the flag nothing steps: 0x8D8386 on 15 bits is 16, 16, 17 everywhere.
    TestCore core;
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(s.Create(kSide, kSide, QFMT_RGB555, 1), 0);
    s.GradientPoly(0, 0, kMixed, kSide, 0, kMixed, 0, kSide, kMixed, 0);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(RawAt(s, x, 0), 0x4211u) << x;
}

} // namespace
