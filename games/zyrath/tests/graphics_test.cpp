// The graphics helper on a headless display with the game's own pack: each loading step fails
// exactly when its entry is missing, and the background is cached by name and brightened.
#include "headless_display.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kPack = std::string(QARN_DIST_DIR) + "/zyrath/res/gfx.qpk";

// The shared headless display and a shared block that names its modules.
struct Display {
    headless::Display& host = headless::TheDisplay();
    ClassQDisplay& display = host.display;
    MAINDATA data{};
    bool open = host.open;
    Display() { data.core = &host.qcd; }
};

Display& TheDisplay() {
    static Display d;
    return d;
}

class GraphicsPack : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TheDisplay().open);
        char pattern[] = "/tmp/zyrath-gfx-XXXXXX";
        dir = mkdtemp(pattern);
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("res", 0755);
        ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old) != 0) std::abort();
        std::free(old);
        std::system(("rm -rf " + dir).c_str());
    }
    // The first step that fails, or 32 when all succeed.
    static dword FailingStep() {
        ClassGraphics g;
        g.Init(&TheDisplay().display, &TheDisplay().data);
        for (dword step = 0; step < 32; ++step)
            if (!g.ScriptLoad(u"", step)) return step;
        return 32;
    }
    std::string dir;
    char* old = nullptr;
};

TEST_F(GraphicsPack, EachStepFailsWhenItsEntryIsMissing) {
    EXPECT_EQ(FailingStep(), 32u) << "the whole pack loads";
    struct Case {
        const char* entry;
        dword step;
    } cases[] = {{"logo.bmp", 2},      {"qarnlogo.3ds", 4}, {"qarnbanner.png", 4}, {"font.bmp", 5},
                 {"smallfont.bmp", 5}, {"keyfont.bmp", 5},  {"kbkey.png", 6},      {"sheet.bmp", 7},
                 {"hudpic.bmp", 8},    {"tiles.bmp", 9}};
    for (const Case& c : cases) {
        ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);
        ClassQFile f;
        ASSERT_TRUE(f.Open("res/gfx.qpk", 3));
        ASSERT_EQ(f.PackDeleteFile(c.entry), 0) << c.entry;
        f.Close();
        EXPECT_EQ(FailingStep(), c.step) << c.entry;
    }
    std::remove("res/gfx.qpk");
    EXPECT_EQ(FailingStep(), 1u) << "no pack";
}

TEST_F(GraphicsPack, BackgroundIsLoadedOncePerNameAndTheLevelPictureBrightened) {
    ClassGraphics g;
    g.Init(&TheDisplay().display, &TheDisplay().data);
    g.LoadBackGround(u"", "title.bmp");
    ASSERT_EQ(g.GetBackGround().GetWidth(), 320);
    const dword titlePixel = g.GetBackGround().GetPixel(10, 230);
    std::remove("res/gfx.qpk");
    g.LoadBackGround(u"", "title.bmp"); // cached: the missing pack is not needed
    EXPECT_EQ(g.GetBackGround().GetPixel(10, 230), titlePixel);
    ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);

    ClassGraphics plain;
    plain.Init(&TheDisplay().display, &TheDisplay().data);
    ASSERT_TRUE(plain.file.Open("res\\gfx.qpk", 1));
    ASSERT_TRUE(plain.QuickLoadFileSurface("background.bmp", &plain.GetBackGround()));
    plain.file.Close();
    g.LoadBackGround(u"", "background.bmp");
    int brighter = 0, samples = 0;
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 7, ++samples) {
            const dword a = plain.GetBackGround().GetPixel(x, y), b = g.GetBackGround().GetPixel(x, y);
            brighter += (b & 0xFF) >= (a & 0xFF) + 0x18 || (a & 0xFF) > 0xE0;
        }
    EXPECT_GT(brighter, samples * 9 / 10) << "about 0x20 more per channel";
    g.LoadBackGround(u"", "title.bmp");
    EXPECT_EQ(g.GetBackGround().GetPixel(10, 230), titlePixel) << "the title picture is loaded again";
}

} // namespace
