// zyrath started on data or a display it cannot use: each pack that cannot be read whole is named
// with the reason; without its pictures, or on an 8-bit framebuffer, the game does not run and its
// status says so (1 for its data, 2 for the display setting).
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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

} // namespace
