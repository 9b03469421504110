// The drawing helpers, checked pixel for pixel: the sheet's every pixel holds its own position
// as its colour, so each pixel drawn tells where on the sheet it came from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_sdl.h"
#include "tq3.h"
#include "tq3_glyphs.h"

namespace {

// The same sheet size as the game's graphics sheet in the start-up tests.
constexpr int kSheetW = 731, kSheetH = 404;
// The largest position code is 730 << 12 | 403, which is 0x2DA193, well below this value.
constexpr Uint32 kBlank = 0xFFFFFF; // no sheet position has this colour

// y stays below 4096, so it never spills into x's bits. For example, code(101, 204) is 0x650CC.
Uint32 code(int x, int y) {
    return Uint32(x) << 12 | Uint32(y);
}

// Every surface shares one 32-bit format without alpha, so blits between them copy pixel values
// unchanged.
SDL_Surface* surface(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}
Uint32& pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

struct Blit {
    int sx, sy, w, h, dx, dy;
};

// The sheet, the target and the picture the target should show.
class Tq3Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = surface(kSheetW, kSheetH);
        target = surface(320, 200);
        for (int y = 0; y < kSheetH; ++y)
            for (int x = 0; x < kSheetW; ++x)
                pixel(sheet, x, y) = code(x, y);
        clear();
    }
    // A blank target and nothing expected on it.
    void clear() {
        SDL_FillRect(target, nullptr, kBlank);
        expected.assign(320 * 200, kBlank);
    }
    void TearDown() override {
        SDL_FreeSurface(sheet);
        SDL_FreeSurface(target);
    }
    // Writes into expected the codes that blit b would leave. Pixels whose source lies off the
    // sheet, or whose target lies off the 320 by 200 screen, are skipped, mirroring clipping pixel
    // by pixel.
    void expect(const Blit& b) {
        for (int j = 0; j < b.h; ++j)
            for (int i = 0; i < b.w; ++i) {
                int sx = b.sx + i, sy = b.sy + j, x = b.dx + i, y = b.dy + j;
                if (sx < 0 || sy < 0 || sx >= kSheetW || sy >= kSheetH) continue;
                if (x < 0 || y < 0 || x >= 320 || y >= 200) continue;
                expected[size_t(y) * 320 + x] = code(sx, sy);
            }
    }
    // Compares the whole target; names the first wrong pixel and what it shows.
    void check(const std::string& what) {
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                Uint32 got = pixel(target, x, y), want = expected[size_t(y) * 320 + x];
                if (got == want) continue;
                if (wrong++ == 0)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") shows sheet ("
                                  << (got == kBlank ? -1 : int(got >> 12)) << ", " << int(got & 0xFFF)
                                  << "), expected (" << (want == kBlank ? -1 : int(want >> 12)) << ", "
                                  << int(want & 0xFFF) << ")";
            }
        EXPECT_EQ(wrong, 0) << what;
    }
    // Digits and the minus sign as writeNumber draws them.
    void expectNumber(const std::string& text, int x, int y) {
        for (size_t k = 0; k < text.size(); ++k)
            expect({9 * text[k] - 331, 73, 8, 12, x + 8 * int(k), y});
    }

    SDL_Surface* sheet = nullptr;
    SDL_Surface* target = nullptr;
    std::vector<Uint32> expected;
};

// Linear search of tq3_glyphs. Returns nullptr for characters with no glyph, such as capitals,
// blanks and tabs.
const Tq3Glyph* findGlyph(char c) {
    for (const Tq3Glyph& g : tq3_glyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// A nonzero row selects the glyphs 19 pixels lower on the sheet.
struct TextCase {
    const char* text;
    int x, y, row;
};

// The expected picture is rebuilt from the glyph table alone. Each known glyph is 17 rows high and
// advances the pen by its own width. Each unknown character advances the pen 12 pixels. In the
// clipped case, the two unknown characters move the pen from 300 to 324, past the right edge.
TEST_F(Tq3Drawing, TextDrawsEachKnownGlyphAndSkipsTwelvePixelsForOthers) {
    const TextCase cases[] = {
        {"game paused", 98, 20, 0},
        {"game paused", 98, 20, 1},
        {"abcdefghijklm", 0, 0, 0},
        {"nopqrstuvwxyz", 0, 100, 1},
        {"0123456789+.", 4, 150, 0},
        {"0123456789+.", 4, 150, 1},
        {"GAME x", 10, 10, 0},     // capitals and blanks draw nothing
        {"\xe9\t.z", 300, 190, 1}, // clipped at the right and bottom edges
        {"w", -5, -3, 0},          // clipped at the left and top edges
        {"", 50, 50, 0},
    };
    for (const TextCase& tc : cases) {
        clear();
        writeCString(sheet, target, tc.x, tc.y, tc.text, tc.row);
        int x = tc.x;
        for (const char* p = tc.text; *p; ++p) {
            const Tq3Glyph* g = findGlyph(*p);
            if (!g) {
                x += 12;
                continue;
            }
            expect({g->x, g->y + (tc.row ? 19 : 0), g->w, 17, x, tc.y});
            x += g->w;
        }
        check(std::string("text \"") + tc.text + "\" row " + std::to_string(tc.row));
    }
}

// Four capitals and a blank advance the pen 5 × 12 = 60 pixels. The 'x' glyph therefore starts at
// x 70, and pixel 69 stays blank.
TEST_F(Tq3Drawing, UnknownCharactersAdvanceTwelvePixels) {
    writeCString(sheet, target, 10, 10, "GAME x", 0);
    const Tq3Glyph* x = findGlyph('x');
    // Four capitals and a blank: the x is 60 pixels on.
    EXPECT_EQ(pixel(target, 70, 10), code(x->x, 0));
    EXPECT_EQ(pixel(target, 69, 10), kBlank);
}

struct NumberCase {
    int value, digits;
    const char* shown;
};

// The digit count acts as printf precision: zeros are padded after the sign, so -5 with 3 digits
// shows "-005". Zero with precision 0 prints nothing. A negative count is treated as 0. INT_MIN is
// written as -2147483647 - 1 because 2147483648 does not fit in an int.
TEST_F(Tq3Drawing, NumbersAreZeroPaddedToTheDigitCount) {
    const NumberCase cases[] = {
        {42, 6, "000042"}, {1234567, 6, "1234567"}, {0, 1, "0"}, {9, 1, "9"},
        {10, 1, "10"},     {-5, 3, "-005"},         {0, 0, ""},  {-2147483647 - 1, 6, "-2147483648"},
        {5, -4, "5"},      {123, 3, "123"},
    };
    for (const NumberCase& nc : cases) {
        clear();
        writeNumber(sheet, target, 20, 30, nc.value, nc.digits);
        expectNumber(nc.shown, 20, 30);
        check("number " + std::to_string(nc.value) + " with " + std::to_string(nc.digits) + " digits");
    }
}

// The count is clamped to 32 places: 32 characters of 8 pixels each, 256 pixels from x 0.
TEST_F(Tq3Drawing, HugeDigitCountsStayWithinTheFormatBuffer) {
    writeNumber(sheet, target, 0, 0, 7, 100000);
    // Bounded to 32 places: 31 zeros and the seven, the last ones past the right edge.
    expectNumber(std::string(31, '0') + "7", 0, 0);
    check("number with a huge digit count");
}

// The seventh digit starts at 100 + 6 × 8 = 148 and comes from sheet x 9 × 55 - 331 = 164. Nothing
// is drawn from x 156 onward.
TEST_F(Tq3Drawing, SevenDigitScoreEndsFortyEightPixelsOn) {
    writeNumber(sheet, target, 100, 50, 1234567, 6);
    EXPECT_EQ(pixel(target, 148, 50), code(9 * '7' - 331, 73));
    EXPECT_EQ(pixel(target, 156, 50), kBlank);
}

struct PanelCase {
    const char* name;
    int energy[2], weapon[2], lives[2], score[2];
};

// Both frame pieces are always drawn. With no energy on either side, only the banner at (90, 90)
// is added. Otherwise, each player with energy shows lives + 1, a six-digit score, the weapon icon
// for kinds 0 to 2, and an energy bar 38 × energy / 10 wide. Energy 5 gives 19 pixels. Player 1's
// bar grows right from x 54; player 2's grows left and ends before x 266.
TEST_F(Tq3Drawing, PanelShowsEachActivePlayerOrTheEndBanner) {
    const PanelCase cases[] = {
        {"both out", {0, 0}, {1, 2}, {3, 4}, {500, 600}},
        {"player 1 full", {10, 0}, {0, 0}, {2, 0}, {1234, 0}},
        {"player 2 nearly out", {0, 1}, {0, 2}, {0, 8}, {0, 987654}},
        {"both, mid energy", {5, 7}, {1, 0}, {0, 1}, {42, 1000000}},
        {"unknown kind has no icon", {3, 9}, {3, 200}, {1, 1}, {7, 8}},
    };
    for (const PanelCase& pc : cases) {
        clear();
        Player players[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The values are narrowed to uint8_t, as in Player; weapon 200 still fits.
            players[i].energy = uint8_t(pc.energy[i]);
            players[i].weapon = uint8_t(pc.weapon[i]);
            players[i].lives = uint8_t(pc.lives[i]);
            players[i].score = pc.score[i];
        }
        drawPanel(sheet, target, players);
        expect({2, 83, 95, 34, 0, 0});
        expect({2, 47, 95, 34, 225, 0});
        if (!pc.energy[0] && !pc.energy[1]) {
            expect({100, 89, 140, 19, 90, 90});
        } else {
            for (int i = 0; i < 2; ++i) {
                if (!pc.energy[i]) continue;
                char text[16];
                std::snprintf(text, sizeof text, "%d", pc.lives[i] + 1);
                expectNumber(text, i == 0 ? 37 : 275, 5);
                std::snprintf(text, sizeof text, "%06d", pc.score[i]);
                expectNumber(text, i == 0 ? 2 : 270, 20);
                if (pc.weapon[i] < 3) expect({47 + 6 * pc.weapon[i], 24, 5, 10, i == 0 ? 30 : 285, 6});
                int w = 38 * pc.energy[i] / 10;
                if (i == 0)
                    expect({100, 62, w, 9, 54, 4});
                else
                    expect({139, 62, w, 9, 266 - w, 4});
            }
        }
        check(pc.name);
    }
}

// Energy 10 gives 38 pixels: sheet columns 100 to 137 at screen x 54 to 91. Energy 1 gives 38 / 10
// = 3 pixels: columns 139 to 141 at screen x 263 to 265. Screen row 12 is bar row 8, taken from
// sheet row 70.
TEST_F(Tq3Drawing, EnergyBarWidths) {
    Player players[2] = {};
    players[0].energy = 10;
    players[1].energy = 1;
    drawPanel(sheet, target, players);
    // Player 1: 38 pixels from x 54; player 2: 3 pixels ending at x 266.
    EXPECT_EQ(pixel(target, 54 + 37, 4), code(137, 62));
    EXPECT_EQ(pixel(target, 263, 4), code(139, 62));
    EXPECT_EQ(pixel(target, 265, 12), code(141, 70));
    EXPECT_NE(pixel(target, 266, 4) >> 12, 142u);
}

// The SDL key symbols for '0' to '9' and 'a' to 'z' share their ASCII codes. 47, 58, 96 and 123
// are the neighbours just outside those ranges, and 65 is a capital.
TEST(Tq3KeyToCharacter, DigitsAndLettersMapToThemselvesEverythingElseToBlank) {
    struct {
        int key;
        char c;
    } const cases[] = {
        {SDLK_0, '0'},  {SDLK_5, '5'},      {57, '9'},
        {97, 'a'},      {SDLK_m, 'm'},      {122, 'z'},
        {47, ' '},      {58, ' '},          {96, ' '},
        {123, ' '},     {SDLK_RETURN, ' '}, {SDLK_SPACE, ' '},
        {65, ' '},      {SDLK_KP0, ' '},    {SDLK_LSHIFT, ' '},
        {0, ' '},       {SDLK_DELETE, ' '}, {SDLK_BACKSPACE, ' '},
        {SDLK_UP, ' '}, {SDLK_F1, ' '},
    };
    for (const auto& kc : cases)
        EXPECT_EQ(SDLK2ascii(SDLKey(kc.key)), kc.c) << "key " << kc.key;
}

// SDL_DisplayFormat converts to the video surface's format, so the suite opens a 32-bit video mode
// once. temp prefixes each name with "tq3_" inside the test temporary folder.
class Tq3LoadImage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(host_SDL_Init(SDL_INIT_VIDEO), 0);
        ASSERT_NE(host_SDL_SetVideoMode(320, 200, 32, SDL_SWSURFACE), nullptr);
    }
    static void TearDownTestSuite() { host_SDL_Quit(); }
    std::string temp(const char* name) { return std::string(::testing::TempDir()) + "tq3_" + name; }
};

// Pixel (x, y) of the 7 by 5, 24-bit picture gets the colour (30x, 50y, 200). The corner (6, 4)
// must come back as (180, 200, 200) in the 32-bit display format.
TEST_F(Tq3LoadImage, ConvertsToTheDisplayFormat) {
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 7, 5, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            SDL_Rect r = {Sint16(x), Sint16(y), 1, 1};
            SDL_FillRect(picture, &r, SDL_MapRGB(picture->format, Uint8(x * 30), Uint8(y * 50), 200));
        }
    const std::string path = temp("picture.bmp");
    ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0);
    SDL_FreeSurface(picture);

    SDL_Surface* loaded = loadBMP(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* display = SDL_GetVideoSurface();
    EXPECT_EQ(loaded->format->BitsPerPixel, display->format->BitsPerPixel);
    EXPECT_EQ(loaded->format->Rmask, display->format->Rmask);
    ASSERT_EQ(loaded->w, 7);
    ASSERT_EQ(loaded->h, 5);
    Uint8 r, g, b;
    SDL_GetRGB(pixel(loaded, 6, 4), loaded->format, &r, &g, &b);
    EXPECT_EQ(r, 180);
    EXPECT_EQ(g, 200);
    EXPECT_EQ(b, 200);
    SDL_FreeSurface(loaded);
    std::remove(path.c_str());
}

// A missing file fails at opening. The second file starts with the "BM" signature but has no valid
// header, so the load step returns null.
TEST_F(Tq3LoadImage, MissingOrBrokenFilesGiveNull) {
    EXPECT_EQ(loadBMP(temp("no-such-file.bmp").c_str()), nullptr);
    const std::string path = temp("broken.bmp");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM this is not a picture", f);
    std::fclose(f);
    EXPECT_EQ(loadBMP(path.c_str()), nullptr);
    std::remove(path.c_str());
}

} // namespace
