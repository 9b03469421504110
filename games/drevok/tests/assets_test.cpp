// The data folder the build makes: every file the game loads, at the size the game draws it,
// keyed where the game keys it, and a background whose ends meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

namespace {

// QARN_DIST_DIR comes from the build; every path below is relative to the game's data folder in
// it.
const std::string kData = std::string(QARN_DIST_DIR) + "/drevok/";

// Holds a 32-bit copy of a loaded picture with alpha in the top byte, red, green and blue below
// it, or null when loading failed.
struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load((kData + path).c_str());
        if (loaded) {
            // One known layout for reading pixels.
            s = SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0xFF0000, 0xFF00, 0xFF,
                                     0xFF000000);
            // Clearing source alpha makes the blit copy each pixel's alpha instead of blending
            // onto the empty surface, so the shots' per-pixel alpha survives for the tests below.
            SDL_SetAlpha(loaded, 0, 255);
            SDL_BlitSurface(loaded, nullptr, s, nullptr);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() {
        if (s) SDL_FreeSurface(s);
    }
    // pitch counts bytes, so dividing by 4 gives pixels per row. Positions are not checked against
    // the size.
    Uint32 at(int x, int y) const { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; }
    // Shift 0 picks blue, 8 green and 16 red in this layout.
    int channel(int x, int y, int shift) const { return int((at(x, y) >> shift) & 0xFF); }
};

bool IsKey(Uint32 p) {
    // Only the colour bits are compared; the alpha byte is ignored.
    return (p & 0xFFFFFF) == 0xFE66FE;
}

// The shots are drawn as rectangles of 70 by 50 and 50 by 50 that SDL clips to their pictures.
bool IsShot(const std::string& path) {
    // Only these two are checked against their rectangles as upper limits; every other picture
    // must match its size exactly.
    return path == "sprites/goodbullet.png" || path == "sprites/badbullet.png";
}

TEST(DrevokData, PicturesHaveTheirSizesAndKeys) {
    // keyed says whether the game treats the picture's key colour as transparent.
    const struct {
        const char* path;
        int w, h;
        bool keyed;
    } pictures[] = {
        {"sprites/avatar.bmp", 45, 20, true},         {"sprites/invavatar.bmp", 45, 20, true},
        {"sprites/classic.bmp", 45, 20, true},        {"sprites/dart.bmp", 45, 20, true},
        {"sprites/arrow.bmp", 45, 20, true},          {"sprites/saucer.bmp", 45, 20, true},
        {"sprites/iron.bmp", 45, 20, true},           {"sprites/shuttle.bmp", 45, 20, true},
        {"sprites/reptile.bmp", 45, 20, true},        {"sprites/largeen1.bmp", 90, 40, true},
        {"sprites/classic_white.bmp", 45, 20, true},  {"sprites/dart_white.bmp", 45, 20, true},
        {"sprites/arrow_white.bmp", 45, 20, true},    {"sprites/saucer_white.bmp", 45, 20, true},
        {"sprites/iron_white.bmp", 45, 20, true},     {"sprites/shuttle_white.bmp", 45, 20, true},
        {"sprites/reptile_white.bmp", 45, 20, true},  {"sprites/largeen1_white.bmp", 90, 40, true},
        {"sprites/exp1.bmp", 45, 20, true},           {"sprites/exp2.bmp", 45, 20, true},
        {"sprites/exp3.bmp", 45, 20, true},           {"sprites/exp4.bmp", 45, 20, true},
        {"sprites/exp5.bmp", 45, 20, true},           {"sprites/exp6.bmp", 45, 20, true},
        {"sprites/firepower.bmp", 20, 20, false},     {"sprites/healthpower.bmp", 20, 20, false},
        {"sprites/P_100points.bmp", 20, 20, false},   {"sprites/P_500points.bmp", 20, 20, false},
        {"sprites/goodbullet.png", 70, 50, false},    {"sprites/badbullet.png", 50, 50, false},
        {"backgrounds/bg1.bmp", 966, 240, false},     {"backgrounds/star1.bmp", 20, 20, false},
        {"backgrounds/splash1.bmp", 320, 240, false}, {"backgrounds/inst1.bmp", 320, 240, false},
    };
    for (const auto& p : pictures) {
        Picture pic(p.path);
        // ASSERT stops the whole test at the first picture that will not load.
        ASSERT_NE(pic.s, nullptr) << p.path;
        if (IsShot(p.path)) {
            EXPECT_LE(pic.s->w, p.w) << p.path;
            EXPECT_LE(pic.s->h, p.h) << p.path;
        } else {
            EXPECT_EQ(pic.s->w, p.w) << p.path;
            EXPECT_EQ(pic.s->h, p.h) << p.path;
        }
        int keyed = 0;
        // Counts key-coloured pixels over the whole picture.
        for (int y = 0; y < pic.s->h; ++y)
            for (int x = 0; x < pic.s->w; ++x)
                keyed += IsKey(pic.at(x, y));
        const int total = pic.s->w * pic.s->h;
        if (p.keyed) {
            // A shape on a keyed ground: both must be there in fair measure.
            EXPECT_GT(keyed, total / 10) << p.path;
            EXPECT_LT(keyed, total * 9 / 10) << p.path;
        } else {
            // A picture that is not keyed must have no pixel of the key colour at all.
            EXPECT_EQ(keyed, 0) << p.path;
        }
    }
}

TEST(DrevokData, ShotsAreDrawnInsideTheirCollisionBoxes) {
    // The bright core of each shot lies in its box: 30 by 10 at (20, 20), and 10 by 10 at (20, 20).
    const struct {
        const char* path;
        int bx, by, bw, bh;
    } shots[] = {{"sprites/goodbullet.png", 20, 20, 30, 10}, {"sprites/badbullet.png", 20, 20, 10, 10}};
    // The core is taken as the pixels at alpha 200 or more. All of them must lie in the box, and
    // there must be more than 8 so that an empty picture cannot pass.
    for (const auto& s : shots) {
        Picture pic(s.path);
        ASSERT_NE(pic.s, nullptr) << s.path;
        int inside = 0, outside = 0;
        for (int y = 0; y < pic.s->h; ++y)
            for (int x = 0; x < pic.s->w; ++x) {
                // Pixels below alpha 200 count as glow and may lie outside the box.
                if (((pic.at(x, y) >> 24) & 0xFF) < 200) continue;
                // The box is half-open: the good shot's core may span x 20 to 49 and y 20 to 29.
                const bool in = x >= s.bx && x < s.bx + s.bw && y >= s.by && y < s.by + s.bh;
                (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 8) << s.path;
        EXPECT_EQ(outside, 0) << s.path;
    }
}

TEST(DrevokData, ShotPicturesEndWhereTheirGlowEnds) {
    // The per-pixel alpha blit of a shot costs for every pixel it visits, clear or not: the last
    // column and the last row each hold a visible pixel.
    for (const char* path : {"sprites/goodbullet.png", "sprites/badbullet.png"}) {
        Picture pic(path);
        ASSERT_NE(pic.s, nullptr) << path;
        int lastColumn = 0, lastRow = 0;
        // The rightmost column; the loop after it scans the bottom row. Any alpha above 0 counts
        // as visible.
        for (int y = 0; y < pic.s->h; ++y)
            lastColumn += (pic.at(pic.s->w - 1, y) >> 24) != 0;
        for (int x = 0; x < pic.s->w; ++x)
            lastRow += (pic.at(x, pic.s->h - 1) >> 24) != 0;
        EXPECT_GT(lastColumn, 0) << path;
        EXPECT_GT(lastRow, 0) << path;
    }
}

TEST(DrevokData, TheBackgroundJoinsItsOwnStart) {
    Picture bg("backgrounds/bg1.bmp");
    ASSERT_NE(bg.s, nullptr);
    // The step from the last column to the first is like any step between neighbouring columns.
    auto step = [&](int a, int b) {
        // The mean, over rows, of the summed red, green and blue differences between two columns.
        double sum = 0;
        for (int y = 0; y < bg.s->h; ++y)
            for (int shift : {0, 8, 16})
                sum += std::abs(bg.channel(a, y, shift) - bg.channel(b, y, shift));
        return sum / bg.s->h;
    };
    double typical = 0;
    // A picture w wide has w - 1 neighbouring pairs; for bg1's 966 columns that is 965.
    for (int x = 0; x + 1 < bg.s->w; ++x)
        typical += step(x, x + 1);
    typical /= bg.s->w - 1;
    // The wrap may differ by up to twice the typical step plus 1. A typical step of 4.0 allows
    // anything below 9.0, and the plus 1 leaves room when the picture is nearly flat.
    EXPECT_LT(step(bg.s->w - 1, 0), typical * 2 + 1) << "typical step " << typical;
}

TEST(DrevokData, SoundsTunesAndFont) {
    const char* effects[] = {"toggle_sound", "affirm_sound",  "avatar_gun",  "avatar_explode",
                             "enemy_gun",    "enemy_explode", "double_fire", "triple_fire",
                             "points_500",   "points_100",    "health_pack"};
    for (const char* name : effects) {
        const std::string path = kData + "sounds/" + name + ".wav";
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &buffer, &length), nullptr) << path;
        EXPECT_EQ(spec.channels, 1) << path;
        // Two bytes per sample at one channel. For example, 48000 bytes at 24000 Hz is one second,
        // inside the allowed range of 0.04 to 1.5.
        const double seconds = double(length) / 2 / spec.freq;
        EXPECT_GT(seconds, 0.04) << path;
        EXPECT_LT(seconds, 1.5) << path;
        // Not silent.
        const Sint16* samples = reinterpret_cast<const Sint16*>(buffer);
        int peak = 0;
        // The data is read as signed 16-bit samples, and the largest magnitude must exceed 3000.
        for (Uint32 i = 0; i < length / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        EXPECT_GT(peak, 3000) << path;
        SDL_FreeWAV(buffer);
    }
    for (const char* tune : {"oo", "echohall", "sfd"}) {
        std::ifstream in(kData + "music/" + tune + ".ogg", std::ios::binary);
        // The whole file is read; a missing file gives an empty string, which fails the size
        // check.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), 20000u) << tune;
        // Every Ogg page begins with "OggS", and Vorbis streams carry the word "vorbis" in their
        // headers.
        EXPECT_EQ(bytes.substr(0, 4), "OggS") << tune;
        EXPECT_NE(bytes.find("vorbis"), std::string::npos) << tune;
    }
    std::ifstream font(kData + "fonts/xirod.ttf", std::ios::binary | std::ios::ate);
    // Opened at the end, so tellg gives the size; a missing file gives -1 and fails.
    EXPECT_GT(int(font.tellg()), 100000);
    // The records folder must exist as a directory.
    EXPECT_TRUE(std::filesystem::is_directory(kData + "records")) << "records/ is missing";
}

} // namespace
