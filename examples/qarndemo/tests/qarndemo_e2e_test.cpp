// qarndemo end to end: the program run headless through all its scenes with an input script, a
// virtual clock and a fixed seed; screenshots checked at the points its README names.
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[size_t(y * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Frames of the script: scene 1 from frame 1, R pressed at 3 (scene 2 from 4), at 6 (scene 3,
// the transitions, from 7, its frame s shown as frame 7 + s), at 520 (scene 4 from 521), at 530
// (scene 5 from 531), START at 760.
const char kScript[] = "3 R+\n4 R-\n6 R+\n7 R-\n520 R+\n521 R-\n530 R+\n531 R-\n760 START+\n";
const int kTransitionStart = 7;
const std::vector<int> kShots = {2, 5, 7, 39, 70, 7 + 4 * 64 + 32, 7 + 7 * 64 + 40, 525, 540, 646};

// Pixels of the collision mark's yellow from a row on.
int Yellow(const Shot& s, int fromRow = 0) {
    int n = 0;
    for (int y = fromRow; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            n += s.At(x, y) == 0xFFFF00;
    return n;
}

class QarnDemoRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("qarndemo-e2e");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { testsupport::removeTree(dir); }

    // Runs the program once into shots/<run>; false when it did not end cleanly.
    bool Run(const std::string& name, const char* script = kScript, const std::vector<int>& frames = kShots) {
        testsupport::writeText(dir + "/input.txt", script);
        std::string list;
        for (int f : frames)
            list += (list.empty() ? "" : ",") + std::to_string(f);
        const std::string shots = dir + "/" + name;
        const auto r = testsupport::run(QARN_DIST_DIR "/qarndemo/qarndemo", {},
                                        {{"GP2X_HEADLESS", "1"},
                                         {"GP2X_CLOCK", "virtual"},
                                         {"GP2X_SEED", "1234"},
                                         {"GP2X_INPUT", dir + "/input.txt"},
                                         {"GP2X_MAX_FRAMES", "800"},
                                         {"GP2X_MENU", "/bin/true"},
                                         {"GP2X_SHOT_DIR", shots},
                                         {"GP2X_SHOTS", list}},
                                        QARN_DIST_DIR "/qarndemo");
        EXPECT_EQ(0, r.status) << r.output;
        return r.status == 0;
    }
    Shot Load(const std::string& name, int frame) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%06d.png", frame);
        Shot s;
        EXPECT_TRUE(testsupport::readPng(dir + "/" + name + file, s.w, s.h, s.rgb)) << file;
        if (s.rgb.size() != size_t(320 * 240 * 3)) s.rgb.assign(320 * 240 * 3, 0), s.w = 320, s.h = 240;
        return s;
    }

    std::string dir;
};

TEST_F(QarnDemoRun, EveryScenePassesTheChecksOfItsReadme) {
    ASSERT_TRUE(Run("a"));

    // Scene 1: the flat white triangle with 60-pixel legs lights 1770 pixels of its box.
    const Shot prim = Load("a", 2);
    int white = 0;
    for (int y = 30; y < 90; ++y)
        for (int x = 196; x < 256; ++x)
            white += prim.At(x, y) == 0xFFFFFF;
    EXPECT_EQ(1770, white);

    // Scene 2: built-in text is white inside a black outline: no white pixel touches anything
    // but white or black, and there is text.
    const Shot fonts = Load("a", 5);
    int letters = 0;
    for (int y = 16; y < 70; ++y)
        for (int x = 1; x < 319; ++x) {
            if (fonts.At(x, y) != 0xFFFFFF) continue;
            ++letters;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint32_t n = fonts.At(x + dx, y + dy);
                    ASSERT_TRUE(n == 0xFFFFFF || n == 0) << x << "," << y << " beside " << std::hex << n;
                }
        }
    EXPECT_GT(letters, 400);

    // Scene 3: a slide from the right at progress 32768 puts the boundary at x = 160; left of it
    // the first picture (frame 0 of the scene), right of it the second, which at frame 63 of the
    // slide starts at x = 5.
    const Shot first = Load("a", kTransitionStart), half = Load("a", kTransitionStart + 32),
               late = Load("a", 70);
    int same = 0, differ = 0;
    for (int y = 0; y < 240; y += 3) {
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(first.At(x, y), half.At(x, y)) << x << "," << y;
        for (int x = 160; x < 320; ++x) {
            ASSERT_EQ(late.At(x - 155, y), half.At(x, y)) << x << "," << y;
            (first.At(x, y) == half.At(x, y) ? same : differ)++;
        }
    }
    EXPECT_GT(differ, same); // the two pictures do differ there

    // The dissolve half way and the threshold map late on show both pictures.
    for (int frame : {kTransitionStart + 4 * 64 + 32, kTransitionStart + 7 * 64 + 40}) {
        const Shot mix = Load("a", frame);
        int fromFirst = 0;
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 320; x += 2)
                fromFirst += mix.At(x, y) == first.At(x, y);
        EXPECT_GT(fromFirst, 1000) << frame;
        EXPECT_LT(fromFirst, 18000) << frame;
    }

    // Scene 5: apart at its start, colliding near the middle of the pass with the mark drawn.
    EXPECT_EQ(0, Yellow(Load("a", 540)));
    EXPECT_GT(Yellow(Load("a", 646)), 10);

    // A second run draws the same pictures.
    ASSERT_TRUE(Run("b"));
    for (int f : kShots)
        EXPECT_EQ(Load("a", f).rgb, Load("b", f).rgb) << "frame " << f;
}

// The 3D scene, reached with L from the first scene (from frame 4, its frame s shown as frame
// 4 + s): solid at frames 4 and 60, the sprites colliding at 116, wire frames from 131 (shot at
// 140), solid again from 151 (shot at 160).
const char k3DScript[] = "3 L+\n4 L-\n130 A+\n131 A-\n150 A+\n151 A-\n200 START+\n";
const std::vector<int> k3DShots = {4, 60, 116, 140, 160};

// A colour word as the 16-bit display stores it and the screenshot widens it again.
uint32_t Shown565(uint32_t r, uint32_t g, uint32_t b) {
    r >>= 3, g >>= 2, b >>= 3;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

int Channel(uint32_t c, int shift) {
    return int(c >> shift & 0xFF);
}

TEST_F(QarnDemoRun, The3DSceneShowsLitModelsWireFramesABlendedBannerAndACollision) {
    ASSERT_TRUE(Run("a", k3DScript, k3DShots));
    const Shot solid = Load("a", 4), turned = Load("a", 60), hit = Load("a", 116), wire = Load("a", 140),
               again = Load("a", 160);
    const uint32_t space = Shown565(6, 8, 24);
    ASSERT_EQ(space, solid.At(316, 236)); // the background, clear of everything

    // The ship flat-lit by the game's light: every pixel of the ship's colours is one of its
    // base colours times a level from the ambient 48 to 256, over 256; faces turned to the light
    // and away from it show several levels, some near full.
    const uint32_t bases[] = {0xD2D6DE, 0x828896, 0xDC3C28, 0x96281E, 0xFF9628, 0x325AC8};
    std::map<uint32_t, int> levelOf;
    for (uint32_t base : bases)
        for (uint32_t level = 48; level <= 256; ++level)
            levelOf.emplace(Shown565((Channel(base, 16) * level) >> 8, (Channel(base, 8) * level) >> 8,
                                     (Channel(base, 0) * level) >> 8),
                            int(level));
    auto shipPixels = [&](const Shot& s, std::set<int>* levels) {
        int n = 0;
        for (int y = 14; y < 126; ++y)
            for (int x = 0; x < 216; ++x) {
                const auto it = levelOf.find(s.At(x, y));
                if (it == levelOf.end()) continue;
                ++n;
                if (levels) levels->insert(it->second);
            }
        return n;
    };
    std::set<int> levels;
    const int solidShip = shipPixels(solid, &levels);
    EXPECT_GT(solidShip, 4000);
    EXPECT_GE(levels.size(), 5u);
    EXPECT_GE(*levels.rbegin(), 220);
    EXPECT_LE(*levels.begin(), 120);
    // Nothing of its bright hull, wings and stripes right of its place, where the crate turns
    // (the crate's browns may match the dim orange or grey).
    std::set<uint32_t> bright;
    for (uint32_t base : {0xD2D6DEu, 0xDC3C28u, 0x325AC8u})
        for (uint32_t level = 128; level <= 256; ++level)
            bright.insert(Shown565((Channel(base, 16) * level) >> 8, (Channel(base, 8) * level) >> 8,
                                   (Channel(base, 0) * level) >> 8));
    int brightShip = 0, stray = 0;
    for (int y = 14; y < 126; ++y)
        for (int x = 0; x < 320; ++x)
            (x < 216 ? brightShip : stray) += bright.count(solid.At(x, y)) != 0;
    EXPECT_GT(brightShip, 2000);
    EXPECT_LT(stray, 10);

    // The crate: planks blended over the light per vertex give many shades; its faces differ.
    std::set<uint32_t> crateShades;
    for (int y = 30; y < 110; ++y)
        for (int x = 228; x < 300; ++x)
            crateShades.insert(turned.At(x, y));
    EXPECT_GT(crateShades.size(), 60u);

    // A turns both into wire frames: where the solid models fill areas the lines leave most
    // pixels beside them empty; the ship's lines in its lit colours. A again fills them.
    auto drawn = [&](const Shot& s, int x0, int y0, int x1, int y1, bool inside) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                bool filled = s.At(x, y) != space;
                for (int d = 0; inside && d < 4; ++d)
                    filled = filled && s.At(x + (d == 0) - (d == 1), y + (d == 2) - (d == 3)) != space;
                n += filled;
            }
        return n;
    };
    for (const auto& area : {std::array<int, 4>{1, 14, 216, 126}, std::array<int, 4>{224, 14, 319, 126}}) {
        const int wireDrawn = drawn(wire, area[0], area[1], area[2], area[3], false),
                  wireInside = drawn(wire, area[0], area[1], area[2], area[3], true),
                  solidInside = drawn(again, area[0], area[1], area[2], area[3], true);
        EXPECT_GT(wireDrawn, 250) << area[0];
        EXPECT_LT(wireInside * 3, wireDrawn) << area[0];
        EXPECT_GT(solidInside, 2500) << area[0];
        EXPECT_LT(wireInside * 4, solidInside) << area[0];
    }
    EXPECT_GT(shipPixels(wire, nullptr), 300);
    EXPECT_GT(shipPixels(again, nullptr), 4000);

    // The banner at (32, 126): where it is opaque it shows the same in every shot; where it is
    // partly clear over empty space it is its colour mixed with the space by its alpha.
    int bw = 0, bh = 0;
    std::vector<uint8_t> banner;
    ASSERT_TRUE(testsupport::readPngRgba(QARN_DIST_DIR "/qarndemo/banner.png", bw, bh, banner));
    ASSERT_EQ(256, bw);
    int opaque = 0, mixed = 0, asMixed = 0, overShip = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            const uint8_t* p = &banner[size_t(y * bw + x) * 4];
            const int sx = 32 + x, sy = 126 + y;
            if (p[3] == 255) {
                ++opaque;
                for (const Shot* s : {&turned, &hit, &wire, &again})
                    ASSERT_EQ(solid.At(sx, sy), s->At(sx, sy)) << sx << "," << sy;
            } else if (p[3] >= 48 && p[3] <= 208) {
                overShip += solid.At(sx, sy) != wire.At(sx, sy);
                if (x < 192) continue; // right of the ship
                ++mixed;
                bool near = true;
                for (int k = 0; k < 3; ++k) {
                    const int under = Channel(space, 16 - 8 * k);
                    const int want = (p[k] * p[3] + under * (255 - p[3])) / 255;
                    near = near && std::abs(Channel(solid.At(sx, sy), 16 - 8 * k) - want) <= 12;
                }
                asMixed += near;
            }
        }
    EXPECT_GT(opaque, 500);
    EXPECT_GT(mixed, 200);
    EXPECT_GT(asMixed * 10, mixed * 9);
    EXPECT_GT(overShip, 50); // what lies under shows through

    // The ship sprite and the plasma ball: apart early, colliding at 116 with the mark drawn.
    EXPECT_EQ(0, Yellow(turned, 160));
    EXPECT_GT(Yellow(hit, 160), 10);

    ASSERT_TRUE(Run("b", k3DScript, k3DShots));
    for (int f : k3DShots)
        EXPECT_EQ(Load("a", f).rgb, Load("b", f).rgb) << "frame " << f;
}

// Data it cannot load, or a framebuffer it cannot draw on: each file named with the reason, and
// a status that says the demo did not run (1 for its data, 2 for the display setting).
TEST_F(QarnDemoRun, WhatItCannotRunWithIsNamed) {
    const std::string data = dir + "/data";
    const struct {
        const char* name;
        const char* damage; // a shell command run in the data copy
        const char* fb;
        int status;
        std::string message;
    } cases[] = {
        {"missing picture", "rm dusk.bmp", "", 1,
         "qarndemo: cannot load dusk.bmp: No such file or directory"},
        {"cut model", "head -c 10 ship.3ds > cut && mv cut ship.3ds", "", 1,
         "qarndemo: cannot load ship.3ds: the data is damaged, cut short or of a kind the engine cannot "
         "read"},
        {"empty picture", ": > plasma.png", "", 1, "qarndemo: cannot load plasma.png: is empty"},
        {"FIFO", "rm city.bmp && mkfifo city.bmp", "", 1,
         "qarndemo: cannot load city.bmp: is not a plain file"},
        {"folder", "rm font.bmp && mkdir font.bmp", "", 1, "qarndemo: cannot load font.bmp: is a folder"},
        {"8-bit framebuffer", "true", "320x240x8", 2, "qarndemo: the framebuffer has 8 bits per pixel"},
    };
    for (const auto& c : cases) {
        testsupport::removeTree(data);
        ASSERT_EQ(testsupport::run("/bin/cp", {"-r", QARN_DIST_DIR "/qarndemo", data}, {}).status, 0);
        ASSERT_EQ(testsupport::run("/bin/sh", {"-c", c.damage}, {}, data).status, 0) << c.name;
        std::map<std::string, std::string> env = {
            {"GP2X_HEADLESS", "1"}, {"GP2X_CLOCK", "virtual"}, {"GP2X_MAX_FRAMES", "5"}, {"GP2X_MENU", ""}};
        if (*c.fb) env["GP2X_FB"] = c.fb;
        const auto r = testsupport::run(data + "/qarndemo", {}, env, data);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
    }
}

} // namespace
