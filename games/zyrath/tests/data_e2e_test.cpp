// zyrath started on data or a display it cannot use: each pack that cannot be read whole is named
// with the reason; without its pictures, or on an 8-bit framebuffer, the game does not run and its
// status says so (1 for its data, 2 for the display setting). A title or level picture that does not
// load is named and shows black, not the picture drawn before it.
#include "e2e_support.h"
#include "qfile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string kProgram = std::string(QARN_DIST_DIR) + "/zyrath/zyrath";
const std::string kRes = std::string(QARN_DIST_DIR) + "/zyrath/res";

TEST(ZyrathData, WhatItCannotRunWithIsNamed) {
    const std::string dir = testsupport::makeTempDir("zyrath-data");
    const struct {
        const char* name;
        const char* damage; // a shell command run in the game's folder, beside its res folder
        const char* fb;
        int status;
        std::string message;
    } cases[] = {
        {"no data folder", "rm -r res", "", 1, "zyrath: cannot load res/gfx.qpk: No such file or directory"},
        {"pictures cut short", "head -c 3000 res/gfx.qpk > cut && mv cut res/gfx.qpk", "", 1,
         "zyrath: cannot load res/gfx.qpk: "},
        {"pictures unreadable", "rm res/gfx.qpk && mkfifo res/gfx.qpk", "", 1,
         "zyrath: cannot load res/gfx.qpk: is not a plain file"},
        {"tunes missing", "rm res/bgm.qpk", "", 0,
         "zyrath: cannot load res/bgm.qpk: No such file or directory; the game goes on without it"},
        {"effects cut short", "head -c 2000 res/sfx.qpk > cut && mv cut res/sfx.qpk", "", 0,
         "zyrath: cannot load res/sfx.qpk: "},
        {"8-bit framebuffer", "true", "320x240x8", 2, "zyrath: the framebuffer has 8 bits per pixel"},
    };
    for (const auto& c : cases) {
        const std::string game = dir + "/game";
        testsupport::removeTree(game);
        ASSERT_EQ(testsupport::run("/bin/mkdir", {game}, {}).status, 0);
        ASSERT_EQ(testsupport::run("/bin/cp", {"-r", kRes, game + "/res"}, {}).status, 0);
        ASSERT_EQ(testsupport::run("/bin/sh", {"-c", c.damage}, {}, game).status, 0) << c.name;
        std::map<std::string, std::string> env = {
            {"GP2X_HEADLESS", "1"}, {"GP2X_CLOCK", "virtual"}, {"GP2X_MAX_FRAMES", "30"}, {"GP2X_MENU", ""}};
        if (*c.fb) env["GP2X_FB"] = c.fb;
        const auto r = testsupport::run(kProgram, {}, env, game);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
    }
    // Whole data: not a word about it.
    const std::string game = dir + "/game";
    testsupport::removeTree(game);
    testsupport::run("/bin/mkdir", {game}, {});
    testsupport::run("/bin/cp", {"-r", kRes, game + "/res"}, {});
    const auto r = testsupport::run(
        kProgram, {},
        {{"GP2X_HEADLESS", "1"}, {"GP2X_CLOCK", "virtual"}, {"GP2X_MAX_FRAMES", "30"}, {"GP2X_MENU", ""}},
        game);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("zyrath:"), std::string::npos) << r.output;
    testsupport::removeTree(dir);
}

// The pack's entry replaced by the bytes given, or taken out when there are none.
bool Damage(const std::string& pack, const char* entry, const std::vector<uint8_t>& bytes) {
    ClassQFile file;
    if (!file.Open(pack.c_str(), QFILE_MODE_READWRITE) || !file.PackValid()) return false;
    if (bytes.empty()) return file.PackDeleteFile(entry) == QPK_OK;
    return file.PackAddFileData(entry, bytes.data(), dword(bytes.size()), true, QPK_METHOD_RAW, 0) == QPK_OK;
}

TEST(ZyrathData, APictureThatDoesNotLoadIsNamedOnceAndShowsBlack) {
    const std::string dir = testsupport::makeTempDir("zyrath-picture");
    const struct {
        const char* entry;
        std::vector<uint8_t> bytes; // none: the entry is taken out
        std::string reason;
    } cases[] = {
        {"title.bmp", {}, "the pack does not hold it"},
        {"title.bmp", std::vector<uint8_t>(600, 0), "damaged, or a picture of a kind the engine cannot read"},
        {"background.bmp",
         {'B', 'M', 0x36, 0, 1, 0},
         "damaged, or a picture of a kind the engine cannot read"},
    };
    // The main menu, a game started, left through the pause menu's Quit, and the main menu again
    // (the title picture is loaded anew after the level's).
    e2e::Script script;
    script.tap(620, "B");
    script.tap(700, "START");
    script.tap(760, "UP");
    script.tap(770, "B");
    testsupport::writeText(dir + "/input.txt", script.text);
    for (const auto& c : cases) {
        const std::string name = std::string(c.entry) + (c.bytes.empty() ? " taken out" : " damaged");
        const std::string game = dir + "/game";
        testsupport::removeTree(game);
        ASSERT_EQ(testsupport::run("/bin/mkdir", {game}, {}).status, 0);
        ASSERT_EQ(testsupport::run("/bin/cp", {"-r", kRes, game + "/res"}, {}).status, 0);
        ASSERT_TRUE(Damage(game + "/res/gfx.qpk", c.entry, c.bytes)) << name;
        const auto r = testsupport::run(kProgram, {},
                                        {{"GP2X_HEADLESS", "1"},
                                         {"GP2X_CLOCK", "virtual"},
                                         {"GP2X_SEED", "5"},
                                         {"GP2X_MENU", ""},
                                         {"GP2X_INPUT", dir + "/input.txt"},
                                         {"GP2X_MAX_FRAMES", "1000"},
                                         {"GP2X_SHOT_DIR", game + "/shots"},
                                         {"GP2X_SHOTS", "600,690,990"}},
                                        game);
        EXPECT_EQ(r.status, 0) << name << "\n" << r.output;
        const std::string message = "zyrath: cannot load " + std::string(c.entry) +
                                    " in res/gfx.qpk: " + c.reason + "; the game goes on without it\n";
        const size_t at = r.output.find(message);
        EXPECT_NE(at, std::string::npos) << name << "\n" << r.output;
        EXPECT_EQ(r.output.find(message, at + 1), std::string::npos) << name << ": named once\n" << r.output;

        const bool noTitle = std::string(c.entry) == "title.bmp";
        auto black = [](int r, int g, int b) { return r == 0 && g == 0 && b == 0; };
        for (int frame : {600, 990}) {
            const e2e::Picture menu = e2e::Shot(game + "/shots", frame);
            ASSERT_TRUE(menu.ok) << name << " " << frame;
            // Above the menu's items lies the title's logo; below them, before the title, the
            // intro's banner.
            const int plain = menu.Count(0, 0, 320, 37, black) + menu.Count(0, 200, 320, 240, black);
            if (noTitle)
                EXPECT_EQ(plain, 320 * 77) << name << ": black around the menu at frame " << frame;
            else
                EXPECT_LT(plain, 320 * 10) << name << ": the title picture at frame " << frame;
        }
        const e2e::Picture play = e2e::Shot(game + "/shots", 690);
        ASSERT_TRUE(play.ok) << name;
        const int plain = play.Count(0, 0, 320, 168, black);
        if (noTitle)
            EXPECT_LT(plain, 320 * 168 / 10) << name << ": the level's picture";
        else
            EXPECT_GT(plain, 320 * 168 * 9 / 10) << name << ": black behind the play, not the title picture";
    }
    testsupport::removeTree(dir);
}

} // namespace
