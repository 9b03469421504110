// qarndemo end to end: the program run headless through all its scenes with an input script, a
// virtual clock and a fixed seed; screenshots checked at the points its README names.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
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

class QarnDemoRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("qarndemo-e2e");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { testsupport::removeTree(dir); }

    // Runs the program once into shots/<run>; false when it did not end cleanly.
    bool Run(const std::string& name) {
        testsupport::writeText(dir + "/input.txt", kScript);
        std::string list;
        for (int f : kShots)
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
    auto yellow = [](const Shot& s) {
        int n = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x)
                n += s.At(int(x), int(y)) == 0xFFFF00;
        return n;
    };
    EXPECT_EQ(0, yellow(Load("a", 540)));
    EXPECT_GT(yellow(Load("a", 646)), 10);

    // A second run draws the same pictures.
    ASSERT_TRUE(Run("b"));
    for (int f : kShots)
        EXPECT_EQ(Load("a", f).rgb, Load("b", f).rgb) << "frame " << f;
}

} // namespace
