// Palette operations reach the display only through AdjustPalette and the palette port.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host.h"
#include "runtime_fixture.h"
#include "ss_host.h"
#include "ss_video.h"

namespace {

// Each test starts from the same palette file. SetUp writes it into the sprite folder, loads it
// and calls AdjustPalette once, so the display port holds whatever the loaded state shows before
// any script runs.
class SsPalette : public sstest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(host_regs_open());
        // The file is 768 palette bytes (256 RGB triples) followed by the blend table. Entry i is
        // (i, 255 - i, i / 2), so entry 9 is (9, 246, 4).
        std::vector<unsigned char> file(ss::PALETTE_FILE_SIZE, 0);
        for (int i = 0; i < 256; i++) {
            file[size_t(i) * 3] = (unsigned char)i;
            file[size_t(i) * 3 + 1] = (unsigned char)(255 - i);
            file[size_t(i) * 3 + 2] = (unsigned char)(i / 2);
        }
        // Entry 5 is set apart from its neighbours so that the nearest-colour lookup for (10, 200,
        // 30) has one exact answer.
        file[5 * 3] = 10;
        file[5 * 3 + 1] = 200;
        file[5 * 3 + 2] = 30;
        // This puts one marked byte in the blend table, at offset 40 * 768 + 7 * 3 + 2 past the
        // palette bytes, so the table read can be checked.
        file[768 + 40 * 768 + 7 * 3 + 2] = 99;
        std::string path = ss::GetSpritePath("pal.pal");
        FILE* fp = fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        fwrite(file.data(), 1, file.size(), fp);
        fclose(fp);
        ASSERT_TRUE(ss::LoadPalette(path));
        ss::AdjustPalette();
    }
    // Shown reads a displayed entry as 0xRRGGBB; Rgb packs the same way for comparison.
    static uint32_t Shown(int i) { return host_palette()[i]; }
    static uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
};

TEST_F(SsPalette, StartsBlackAndFadesThroughThePort) {
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(Shown(i), 0u) << i;
    EXPECT_EQ(ss::blend_table[40 * 768 + 7 * 3 + 2], 99);

    Run("FadeIn(20)");
    EXPECT_EQ(Shown(5), 0u) << "a change without AdjustPalette is never seen";
    Run("AdjustPalette()");
    // FadeIn(20) caps each channel at 20, so entry 5's (10, 200, 30) shows as (10, 20, 20).
    // FadeIn(0) then leaves it there.
    EXPECT_EQ(Shown(5), Rgb(10, 20, 20));
    Run("FadeIn(0) AdjustPalette()");
    EXPECT_EQ(Shown(5), Rgb(10, 20, 20));
    Run("FadeIn(255) AdjustPalette()");
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(Shown(i), i == 5 ? Rgb(10, 200, 30) : Rgb(i, 255 - i, i / 2)) << i;

    Run("FadeOutWhite(255) AdjustPalette()");
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(Shown(i), Rgb(255, 255, 255)) << i;
    Run("FadeIn(255) AdjustPalette()");
    EXPECT_EQ(Shown(5), Rgb(10, 200, 30));

    Run("FadeOutBlack(8) AdjustPalette()");
    // FadeOutBlack(8) takes 8 from each channel of the full colour, so (10, 200, 30) becomes (2,
    // 192, 22). FadeOutBlack(0) changes nothing.
    EXPECT_EQ(Shown(5), Rgb(2, 192, 22));
    Run("FadeOutBlack(0) AdjustPalette()");
    EXPECT_EQ(Shown(5), Rgb(2, 192, 22));
    Run("FadeOutBlack(255) AdjustPalette()");
    // Entry 200 is (200, 55, 100), and 255 takes every channel to zero.
    EXPECT_EQ(Shown(200), 0u);
}

TEST_F(SsPalette, SetAndResetAndNearestColour) {
    Run("SetPalette(255, 0, 0) AdjustPalette()");
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(Shown(i), Rgb(255, 0, 0)) << i;
    Run("ResetPalette()");
    // ResetPalette alone leaves the display red. Only the AdjustPalette that follows shows the
    // file's entry 9 again.
    EXPECT_EQ(Shown(9), Rgb(255, 0, 0));
    Run("AdjustPalette()");
    EXPECT_EQ(Shown(9), Rgb(9, 246, 4));
    EXPECT_EQ(ss::FindNearestColor(10, 200, 30), 5);
    EXPECT_EQ(ss::FindNearestColor(9, 246, 4), 9);
    // SetGamma has no display to act on and must not reach SDL's video.
    Run("g = SetGamma(1, 1, 1)");
    EXPECT_EQ(Global("g"), "-1");
}

TEST_F(SsPalette, MissingOrShortFileIsReported) {
    std::string why;
    EXPECT_FALSE(ss::LoadPalette(folder_ + "/none.pal", &why));
    EXPECT_EQ(why, "cannot open the palette " + folder_ + "/none.pal: No such file or directory");
    FILE* fp = fopen((folder_ + "/short.pal").c_str(), "wb");
    fputs("abc", fp);
    fclose(fp);
    EXPECT_FALSE(ss::LoadPalette(folder_ + "/short.pal", &why));
    // 197376 is 768 + 256 * 768. After this failed load, the blend byte no longer holds the 99
    // that SetUp wrote.
    EXPECT_EQ(why, "the palette " + folder_ + "/short.pal holds 3 of its 197376 bytes");
    // Without a table, blends draw the source colour.
    EXPECT_EQ(ss::blend_table[40 * 768 + 7 * 3 + 2], 7);
}

} // namespace
