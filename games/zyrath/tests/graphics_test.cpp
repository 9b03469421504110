// The graphics helper on a headless display with the game's own pack: each loading step fails
// exactly when its entry is missing, and the background is cached by name and brightened.
#include "files_support.h"
#include "headless_display.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        mkdir("res", 0755);
        ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old) != 0) std::abort();
        std::free(old);
    }
    // The first step that fails, or 32 when all succeed.
    static dword FailingStep() {
        ClassGraphics g;
        g.Init(&TheDisplay().display, &TheDisplay().data);
        for (dword step = 0; step < 32; ++step)
            if (!g.ScriptLoad(u"", step)) return step;
        return 32;
    }
    qarn_files_test::TempDir dir;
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

// All a later caller can see of a surface made by a load: its make-up, its key and every stored
// byte of its rows.
struct Picture {
    int32_t width, height, pitch;
    int format;
    dword key;
    std::vector<unsigned char> bytes;
    bool operator==(const Picture& o) const {
        return width == o.width && height == o.height && pitch == o.pitch && format == o.format &&
               key == o.key && bytes == o.bytes;
    }
};

Picture PictureOf(const Q2DSurface& s) {
    Picture p{s.width, s.height, s.pitch, s.format, s.colorKey, {}};
    if (s.IsCreated() && s.pixels)
        p.bytes.assign(s.pixels, s.pixels + size_t(s.pitch) * size_t(s.height) * (s.bpp / 8));
    return p;
}

// The pack changed after the loading steps: an entry replaced by another picture, stored another
// way, deleted, or the pack gone.
void Replace(const char* entry, const char* by, byte compression) {
    ClassQFile f;
    ASSERT_TRUE(f.Open("res/gfx.qpk", 3));
    byte* data = nullptr;
    dword size = 0;
    ASSERT_EQ(f.PackGetFileData(&data, &size, by), 0) << by;
    ASSERT_EQ(f.PackAddFileData(entry, data, size, true, compression, 0), 0) << entry;
    ClassQMemory::DeAlloc(data);
    f.Close();
}

void Delete(const char* entry) {
    ClassQFile f;
    ASSERT_TRUE(f.Open("res/gfx.qpk", 3));
    ASSERT_EQ(f.PackDeleteFile(entry), 0) << entry;
    f.Close();
}

TEST_F(GraphicsPack, BackgroundsMadeWhileLoadingShowWhatALoadAtTheTimeShows) {
    struct Case {
        const char* what;
        void (*change)();
    } cases[] = {
        {"unchanged", [] {}},
        {"title replaced by another picture", [] { Replace("title.bmp", "logo.bmp", QPK_METHOD_ZLIB); }},
        {"level picture stored unpacked",
         [] { Replace("background.bmp", "background.bmp", QPK_METHOD_RAW); }},
        {"title deleted", [] { Delete("title.bmp"); }},
        {"level picture deleted", [] { Delete("background.bmp"); }},
        {"pack gone", [] { std::remove("res/gfx.qpk"); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);
        ClassGraphics g;
        g.Init(&TheDisplay().display, &TheDisplay().data);
        for (dword step = 0; step < 32; ++step)
            ASSERT_EQ(g.ScriptLoad(u"", step), 1) << step;
        ASSERT_TRUE(g.prepared[0].ready && g.prepared[1].ready) << "both pictures made while loading";
        c.change();
        // The same calls on a helper that never ran the loading steps load each picture there and
        // then.
        ClassGraphics plain;
        plain.Init(&TheDisplay().display, &TheDisplay().data);
        for (const char* name : {"title.bmp", "background.bmp", "title.bmp", "background.bmp", "title.bmp"}) {
            g.LoadBackGround(u"", name);
            plain.LoadBackGround(u"", name);
            EXPECT_TRUE(PictureOf(g.GetBackGround()) == PictureOf(plain.GetBackGround()))
                << c.what << ", " << name;
            EXPECT_STREQ(g.backgroundName, plain.backgroundName) << c.what << ", " << name;
        }
    }
    // The pictures differ, and the level one is brightened: the comparison above is not of
    // blanks.
    ASSERT_EQ(std::system(("cp '" + kPack + "' res/gfx.qpk").c_str()), 0);
    ClassGraphics g;
    g.Init(&TheDisplay().display, &TheDisplay().data);
    g.LoadBackGround(u"", "title.bmp");
    const Picture title = PictureOf(g.GetBackGround());
    g.LoadBackGround(u"", "background.bmp");
    EXPECT_FALSE(title == PictureOf(g.GetBackGround()));
}

} // namespace
