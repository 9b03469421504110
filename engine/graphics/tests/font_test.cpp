// Bitmap fonts: glyph layout (fixed, character set, variable width), measuring, line breaks and
// alignment against a model of where each glyph lands, and the display's built-in font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qinternalfont.h"
#include "surface_fixture.h"

namespace {

// A font strip whose glyph g is a block of colour 0x10 * (g + 1) in every channel, so each drawn
// glyph can be told apart; rows 0-1 of a variable-width strip hold the width runs.
class FontTest : public ::testing::Test {
  protected:
    // Each surface below is linked to this core in SetUp; declared first, the core is destroyed
    // after them.
    TestCore core;
    // The target is drawn by the code under test and the ref is built from the model with plain
    // blits; Diff compares the two.
    Q2DSurface font, target, ref;

    void SetUp() override {
        for (Q2DSurface* s : {&font, &target, &ref})
            s->LinkQCD(&core.qcd);
    }
    // Both surfaces get the same size and format, because Diff compares stored values pixel for
    // pixel.
    void Targets(int format = 6) {
        ASSERT_EQ(0, target.Create(96, 48, byte(format), 1));
        ASSERT_EQ(0, ref.Create(96, 48, byte(format), 1));
    }
    // Variable-width strip: glyph widths given, one key pixel before each glyph.
    void VariableFont(const std::vector<int>& widths, int height) {
        // One key pixel leads the strip and each glyph adds its width plus one key pixel after it:
        // widths {3, 2, 5} give 1 + 4 + 3 + 6 = 14 columns.
        int w = 1;
        for (int gw : widths)
            w += gw + 1;
        ASSERT_EQ(0, font.Create(dword(w), dword(height), QFMT_XRGB8888, 1));
        // The whole strip starts as the key colour, so every column not filled below separates
        // glyphs, and row 1 stays key throughout.
        font.Clear(0xFF00FF);
        font.SetColorKey(0xFF00FF);
        int x = 1;
        for (size_t g = 0; g < widths.size(); ++g) {
            // Glyph 0 is 0x101010, glyph 2 is 0x303030, so a read-back pixel names its glyph.
            const dword c = 0x101010 * dword(g + 1);
            // Row 0 carries the white width run and the glyph body fills rows 2 to height, so a
            // glyph is two rows shorter than the strip.
            tagRECT run{x, 0, x + widths[g], 1};
            font.FillRect(&run, 0xFFFFFF, 0, 0);
            tagRECT body{x, 2, x + widths[g], height};
            font.FillRect(&body, c, 0, 0);
            // Steps past the glyph and the key pixel that ends it.
            x += widths[g] + 1;
        }
    }
    // Scans row by row and returns the first differing coordinate, or an empty string when the
    // surfaces match, so a failed assertion shows where.
    std::string Diff() const {
        for (int32_t y = 0; y < target.height; ++y)
            for (int32_t x = 0; x < target.width; ++x)
                if (RawAt(target, x, y) != RawAt(ref, x, y))
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return "";
    }
};

TEST_F(FontTest, FixedWidthGlyphsDivideTheStrip) {
    ASSERT_EQ(0, font.Create(128, 8, QFMT_XRGB8888, 1));
    EXPECT_EQ(2, font.GetFontWidth("ab")); // 128 characters of one pixel
    // With 96 characters the two-letter text still measures 2, one pixel a glyph, and a character
    // below the first measures nothing.
    font.SetFontCharacters(32, 127);
    EXPECT_EQ(2, font.GetFontWidth("ab"));
    EXPECT_EQ(0, font.GetFontWidth("\x1F"));
    font.SetFontCharacters(40, 30); // last raised to first
    EXPECT_EQ(40, font.firstChar);
    EXPECT_EQ(40, font.lastChar);
    // The single remaining glyph spans the whole 128-pixel strip, and the x padding of 3 then adds
    // to it.
    EXPECT_EQ(128, font.GetFontWidth("("));
    font.SetFontPadding(3, 1);
    EXPECT_EQ(131, font.GetFontWidth("("));
}

TEST_F(FontTest, CharacterSetPicksGlyphsByPosition) {
    ASSERT_EQ(0, font.Create(100, 6, QFMT_XRGB8888, 1));
    for (int g = 0; g < 10; ++g) {
        tagRECT r{g * 10, 0, g * 10 + 10, 6};
        font.FillRect(&r, 0x101010 * dword(g + 1), 0, 0);
    }
    font.SetFontCharacterSet("0123456789");
    // Ten glyphs of 10 pixels; 'x' is not in the set, so it neither measures nor advances: 10 + 0
    // + 10.
    EXPECT_EQ(20, font.GetFontWidth("4x2"));
    Targets();
    // '4' lands at columns 5 to 14 and rows 7 to 12 in 0x505050, then '2' starts at column 15 in
    // 0x303030, and column 25 stays empty.
    target.DrawFont(5, 7, &font, "4x2", 0, 0);
    EXPECT_EQ(0x505050u, RawAt(target, 5, 7));
    EXPECT_EQ(0x505050u, RawAt(target, 14, 12));
    EXPECT_EQ(0x303030u, RawAt(target, 15, 7));
    EXPECT_EQ(0u, RawAt(target, 25, 7));
    // A 16-bit set and its removal.
    const wchar16 digits[] = {u'9', u'8', 0};
    // A two-character set splits the 100-pixel strip into two glyphs of 50.
    font.SetFontCharacterSet(digits);
    EXPECT_EQ(50, font.GetFontWidth("9")); // two glyphs: 50 pixels each
    font.SetFontCharacterSet(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullptr, font.charSet);
}

// An empty character set, and a variable-width table of no glyphs, must both measure 0 and leave
// the target equal to the untouched ref.
TEST_F(FontTest, FontsWithoutGlyphsDrawAndMeasureNothing) {
    Targets();
    ASSERT_EQ(0, font.Create(50, 6, QFMT_XRGB8888, 1));
    font.Clear(0xFFFFFF);
    font.SetFontCharacterSet("");
    EXPECT_EQ(0, font.GetFontWidth("abc"));
    target.DrawFont(0, 0, &font, "abc", 0, 0);
    font.SetFontCharacterSet(static_cast<const char*>(nullptr));
    font.BuildTableVwf(0);
    EXPECT_EQ(0, font.GetFontWidth("abc"));
    target.DrawFont(0, 0, &font, "abc", 0, 0);
    EXPECT_EQ("", Diff());
}

TEST_F(FontTest, GlyphsOfNoWidthStillTakeTheirPadding) {
    // A strip narrower than its 128 glyphs: each glyph is 0 pixels wide plus the x padding.
    Targets();
    ASSERT_EQ(0, font.Create(50, 6, QFMT_XRGB8888, 1));
    font.Clear(0xFFFFFF);
    font.SetFontPadding(3, 1);
    // A 50-pixel strip over 128 glyphs leaves each 0 wide, so every width below is 3 per drawn
    // glyph: "ab" 6, the wider line "abcd" 12, its first line alone 6.
    const struct {
        const char* text;
        bool firstLineOnly;
        int32_t width;
    } cases[] = {
        {"ab", false, 6}, {"ab\nabcd", false, 12}, {"ab\nabcd", true, 6}, {"", false, 0}, {"\x80", false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.width, font.GetFontWidthV(c.text, c.firstLineOnly)) << c.text;
    const wchar16 wide[] = {u'a', u'b', u'c', 0};
    EXPECT_EQ(9, font.GetFontWidth(wide));
    target.DrawFont(0, 0, &font, "abc", 0, 0);
    EXPECT_EQ("", Diff());
}

TEST_F(FontTest, VariableWidthTableFromTheTopRow) {
    VariableFont({3, 2, 5}, 9);
    // The table holds the three glyph offsets, then the three widths: offsets 1, 1 + 3 + 1 = 5, 5
    // + 2 + 1 = 8.
    font.BuildTableVwf(3);
    ASSERT_NE(nullptr, font.vwfTable);
    const uint16_t expected[6] = {1, 5, 8, 3, 2, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], font.vwfTable[i]) << i;
    EXPECT_EQ(2, font.lastChar);
    // The strip's 9 rows less the width-run row and the empty row.
    EXPECT_EQ(7, font.GetFontHeight("x"));
    Targets();
    font.SetFontCharacters(65, 200); // lowered to the three glyphs
    EXPECT_EQ(67, font.lastChar);
    // A at columns 0 to 2, C at 3 to 7 (its last row is y 6), B at 8 and 9; nothing at column 10
    // or below row 6.
    target.DrawFont(0, 0, &font, "ACB", 0, 0);
    EXPECT_EQ(0x101010u, RawAt(target, 0, 0)); // glyph rows start at strip row 2
    EXPECT_EQ(0x303030u, RawAt(target, 3, 6));
    EXPECT_EQ(0x202020u, RawAt(target, 8, 0));
    EXPECT_EQ(0u, RawAt(target, 10, 0));
    EXPECT_EQ(0u, RawAt(target, 0, 7));

    // A run reaching the strip's right side keeps width 0.
    ASSERT_EQ(0, font.Create(6, 4, QFMT_XRGB8888, 1));
    font.Clear(0xFFFFFF);
    font.SetColorKey(0xFF00FF);
    font.PutPixel(0, 0, 0xFF00FF, 0, 0);
    font.PutPixel(3, 0, 0xFF00FF, 0, 0);
    // Key pixels at columns 0 and 3: glyph 0 starts at 1 with width 2, glyph 1 starts at 4 and its
    // run never ends, so its width entry (index 3) is 0.
    font.BuildTableVwf(2);
    EXPECT_EQ(1, font.vwfTable[0]);
    EXPECT_EQ(2, font.vwfTable[2]);
    EXPECT_EQ(0, font.vwfTable[3]);
}

// Where the rules put each glyph: (x, y, glyph index) for a text on the variable font.
struct Placed {
    // The glyph index counts from 'A'.
    int32_t x, y, g;
};

std::vector<Placed> ModelText(const std::string& text, int32_t x, int32_t y, int32_t flags,
                              const std::vector<int>& widths, int lineHeight, int padX, int padY) {
    // Sums width plus x padding of each known glyph up to the next line feed or carriage return;
    // other characters add nothing.
    auto lineWidth = [&](size_t from) {
        int32_t w = 0;
        for (size_t i = from; i < text.size() && text[i] != '\n' && text[i] != '\r'; ++i)
            if (text[i] >= 'A' && text[i] < 'A' + int(widths.size()))
                w += widths[size_t(text[i] - 'A')] + padX;
        return w;
    };
    // Flag 0x100 ends the line at x, 0x200 centres it on x with the half rounded toward zero,
    // otherwise the line starts at x.
    auto start = [&](size_t from) {
        return (flags & 0x100) ? x - lineWidth(from) : (flags & 0x200) ? x - lineWidth(from) / 2 : x;
    };
    // A line begins at the first character and after each line feed, so a trailing line feed opens
    // no line: "A\n" is one line, "\nA" two.
    int lines = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (i == 0 || text[i - 1] == '\n') ++lines;
    const int32_t height = lines * lineHeight;
    // The block height counts no y padding; 0x400 puts its bottom at y, 0x800 centres it,
    // otherwise its top is at y.
    int32_t cy = (flags & 0x400) ? y - height : (flags & 0x800) ? y - height / 2 : y;
    int32_t cx = start(0);
    std::vector<Placed> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Every character that follows a line feed opens a line, a line feed included.
        if (i > 0 && text[i - 1] == '\n') {
            cx = start(i);
            cy += lineHeight + padY;
        }
        // A carriage return breaks nothing and takes no space.
        if (c == '\n' || c == '\r') continue;
        // Characters outside the glyph range are skipped without advancing.
        if (c < 'A' || c >= 'A' + int(widths.size())) continue;
        out.push_back({cx, cy, c - 'A'});
        cx += widths[size_t(c - 'A')] + padX;
    }
    return out;
}

TEST_F(FontTest, LineBreaksAndAlignmentPlaceEveryGlyph) {
    const std::vector<int> widths = {3, 2, 5, 4};
    VariableFont(widths, 8);
    font.BuildTableVwf(4);
    font.SetFontCharacters('A', 'D');
    Targets();
    const struct {
        const char* text;
        int lines;
    } texts[] = {{"AB", 1},  {"A\r\nB", 2}, {"A\nB", 2}, {"A\rB", 1},   {"A\n\nB", 3},  {"AD\nBCC\nA", 3},
                 {"A\n", 1}, {"\nA", 2},    {"CxB", 1},  {"A\r\rB", 1}, {"B\n\r\nA", 3}};
    const int32_t aligns[] = {0, 0x100, 0x200, 0x400, 0x800, 0x500, 0x600, 0x900, 0xA00};
    for (int pad = 0; pad < 2; ++pad) {
        font.SetFontPadding(pad, pad * 2);
        for (const auto& t : texts) {
            // The strip is 8 rows, so each line is 6 high, and the y padding never enters the
            // measured height.
            EXPECT_EQ(t.lines * 6, font.GetFontHeight(t.text)) << t.text;
            for (int32_t a : aligns) {
                target.Clear(0);
                ref.Clear(0);
                // The same 0x01 flag is passed to the reference blits, so both sides copy glyph
                // pixels alike.
                target.DrawFont(40, 20, &font, t.text, a | 0x01, 0);
                for (const Placed& p : ModelText(t.text, 40, 20, a, widths, 6, pad, pad * 2)) {
                    // The source rectangle is the glyph's offset and width from the table, rows 2
                    // to 8 of the strip.
                    tagRECT r{int32_t(font.vwfTable[p.g]), 2,
                              int32_t(font.vwfTable[p.g] + font.vwfTable[4 + p.g]), 8};
                    ref.BltFast(p.x, p.y, &font, &r, 0x01, 0);
                }
                ASSERT_EQ("", Diff()) << "text " << t.text << " align " << std::hex << a << " pad " << pad;
            }
        }
    }
    // An empty text has no lines, while a null text is expected to measure as one line.
    EXPECT_EQ(0, font.GetFontHeight(""));
    EXPECT_EQ(6, font.GetFontHeight(static_cast<const char*>(nullptr)));
    const wchar16 wide[] = {u'A', u'\n', u'B', 0};
    EXPECT_EQ(12, font.GetFontHeight(wide));
    EXPECT_EQ(4, font.GetFontWidth(wide)); // the wider line: A (3) and padding 1
}

TEST_F(FontTest, NumbersAreDrawnAsSignedDecimalText) {
    // Eleven glyphs of 16 pixels in the order of the set, so each digit and the sign draw a
    // distinct colour.
    ASSERT_EQ(0, font.Create(16 * 11, 4, QFMT_XRGB8888, 1));
    const char set[] = "-0123456789";
    for (int g = 0; g < 11; ++g) {
        tagRECT r{g * 16, 0, g * 16 + 16, 4};
        font.FillRect(&r, 0x0F0F0F * dword(g + 1), 0, 0);
    }
    font.SetFontCharacterSet(set);
    ASSERT_EQ(0, target.Create(16 * 12, 4, QFMT_XRGB8888, 1));
    const struct {
        int32_t number;
        const char* text;
    } cases[] = {{-305, "-305"}, {0, "0"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& c : cases) {
        target.Clear(0);
        target.DrawFont(0, 0, &font, c.number, 0, 0);
        const std::string text = c.text;
        for (size_t i = 0; i < 12; ++i) {
            const dword expected = i < text.size() ? 0x0F0F0F * dword(std::string(set).find(text[i]) + 1) : 0;
            // Sampling each slot's centre column shows which glyph was drawn there, or 0 past the
            // text.
            EXPECT_EQ(expected, RawAt(target, int32_t(i * 16 + 8), 2)) << c.text << " at " << i;
        }
    }
}

// ---- The built-in font ------------------------------------------------------------------------

TEST(InternalFont, PackedStripAndItsHeader) {
    // The header is eight zero bytes, the packed length and the unpacked length, both
    // little-endian 32-bit words.
    ASSERT_GT(qinternalfontLength, 16u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, qinternalfont[i]) << i;
    auto load32 = [](const unsigned char* p) {
        // The top byte is widened before the shift, so a byte of 0x80 or more does not overflow a
        // signed int.
        return dword(p[0] | p[1] << 8 | p[2] << 16 | dword(p[3]) << 24);
    };
    EXPECT_EQ(qinternalfontLength, load32(qinternalfont + 8));
    EXPECT_EQ(4956u, load32(qinternalfont + 12));
    // Round trip: unpacking gives the 4956-byte strip, and packing it again, with 64 spare bytes
    // of room, must reproduce the stored bytes from offset 8 on.
    ClassQMemory memory;
    std::vector<unsigned char> strip(4956), again(4956 + 64, 0);
    dword size = 4956;
    ASSERT_TRUE(memory.UnCompress(strip.data(), &size, qinternalfont, qinternalfontLength));
    EXPECT_EQ(4956u, size);
    dword packed = dword(again.size());
    ASSERT_TRUE(memory.Compress(again.data(), &packed, strip.data(), 4956));
    ASSERT_EQ(qinternalfontLength, packed);
    EXPECT_EQ(0, std::memcmp(again.data() + 8, qinternalfont + 8, packed - 8));
}

TEST(InternalFont, DisplayMakesNinetySixOutlinedGlyphs) {
    TestCore core;
    core.display.core = &core.qcd;
    for (int format : {1, 2, 3, 4, 5, 6}) {
        core.display.format = uint8_t(format);
        Q2DSurface font;
        ASSERT_EQ(0, QDisplay_CreateInternalFont(&core.display, &font, &core.memory, 1)) << format;
        // The strip has the same size in every format.
        EXPECT_EQ(708, font.GetWidth());
        EXPECT_EQ(14, font.GetHeight());
        if (format == 1) continue; // white and the key share index 0xFF
        font.SetColorKey(0xFF00FF);
        // White as the format stores and reads it back, so it can be compared with GetPixel.
        const dword white = QxNativeToColor(QxColorToNative(0xFFFFFF, format), format);
        const dword key = font.GetColorKey();
        // With 128 entries the widths sit at 128 + g; characters 32 to 127 give 96 glyphs of 3 to
        // 9 pixels, and the 32 entries after them are 0.
        font.BuildTableVwf(128);
        font.SetFontCharacters(32, 127);
        int total = 0;
        for (int g = 0; g < 96; ++g) {
            const int w = font.vwfTable[128 + g];
            EXPECT_GE(w, 3) << g;
            EXPECT_LE(w, 9) << g;
            total += w;
        }
        for (int g = 96; g < 128; ++g)
            EXPECT_EQ(0, font.vwfTable[128 + g]);
        EXPECT_LE(total, 612);
        // Every white pixel of a glyph has no key pixel beside it: the outline closes it in.
        for (int32_t y = 2; y < 14; ++y)
            for (int32_t x = 0; x < 708; ++x) {
                if (font.GetPixel(x, y) != white) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        ASSERT_NE(key, font.GetPixel(x + dx, y + dy)) << format << " " << x << "," << y;
            }
        // Rows 0 and 1: width runs and an empty row; rows 2 and 13 are outline or key only.
        for (int32_t x = 0; x < 708; ++x) {
            EXPECT_EQ(key, font.GetPixel(x, 1));
            EXPECT_NE(white, font.GetPixel(x, 2));
            EXPECT_NE(white, font.GetPixel(x, 13));
        }
        // The first width run starts at column 0.
        EXPECT_EQ(white, font.GetPixel(0, 0));
    }
}

} // namespace
