// The stand-in for the device menu, run headless on the host layer: what it starts, how, and what
// it shows.
#include "host_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST_F(HostLayer, MenuStandInStartsTheChosenProgramInItsFolder) {
    // An installation: the menu and two programs with their data folders.
    std::string menu = dir + "/gp2xmenu";
    ASSERT_EQ(run("/bin/cp", {GP2XMENU, menu}, {}).status, 0);
    for (const char* name : {"alpha", "beta"}) {
        std::string folder = dir + "/" + name;
        mkdir(folder.c_str(), 0755);
        std::string prog = folder + "/" + name;
        testsupport::writeText(prog, std::string("#!/bin/sh\necho \"") + name +
                                         " in $(pwd) menu=$GP2X_MENU\" > \"$RECORD\"\n");
        chmod(prog.c_str(), 0755);
    }
    auto env = baseEnv();
    env["RECORD"] = dir + "/record.txt";
    env["GP2X_INPUT"] = script("3 DOWN+\n4 DOWN-\n5 A+\n");
    env["GP2X_SHOT_DIR"] = dir + "/shots";
    env["GP2X_SHOTS"] = "4";
    RunResult r = run(menu, {}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/record.txt"), "beta in " + dir + "/beta menu=" + menu + "\n");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000004.png", w, h, rgb));

    env["GP2X_INPUT"] = script("2 SELECT+\n");
    testsupport::writeText(dir + "/record.txt", "");
    r = run(menu, {}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testsupport::readText(dir + "/record.txt"), "");
}

// What the menu starts is not driven by the menu's test controls and inherits no open file:
// the first program must not replay the menu's input script from frame 1.
TEST_F(HostLayer, ProgramsTheMenuStartsGetNoTestControlsAndNoOpenFiles) {
    std::string menu = dir + "/gp2xmenu";
    ASSERT_EQ(run("/bin/cp", {GP2XMENU, menu}, {}).status, 0);
    std::string folder = dir + "/lister";
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(run("/bin/cp", {HOST_PROBE, folder + "/lister"}, {}).status, 0);
    auto env = baseEnv();
    env["PROBE_RECORD"] = dir + "/record.txt";
    env["GP2X_INPUT"] = script("3 A+\n");
    env["GP2X_MAX_FRAMES"] = "100";
    env["GP2X_SHOT_DIR"] = dir + "/shots";
    env["GP2X_SHOTS"] = "all";
    env["GP2X_SEED"] = "5";
    env["GP2X_OFFLINE"] = "1";
    RunResult r = run(menu, {}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/record.txt"), "fd 0\nfd 1\nfd 2\nenv GP2X_CLOCK=virtual\n"
                                                          "env GP2X_HEADLESS=1\nenv GP2X_MENU=" +
                                                              menu +
                                                              "\nenv GP2X_OFFLINE=1\nenv GP2X_SEED=5\n");
}

// The menu comes back with the program it started selected, shows each program by the name in
// its name file, and draws only when the selection moves.
TEST_F(HostLayer, MenuKeepsItsSelectionAndShowsNames) {
    std::string menu = dir + "/gp2xmenu";
    ASSERT_EQ(run("/bin/cp", {GP2XMENU, menu}, {}).status, 0);
    for (const char* name : {"alpha", "beta", "gamma"}) {
        std::string folder = dir + "/" + name;
        mkdir(folder.c_str(), 0755);
        testsupport::writeText(folder + "/" + name, "#!/bin/sh\nexit 0\n");
        chmod((folder + "/" + name).c_str(), 0755);
    }
    auto env = baseEnv();
    env["GP2X_MAX_FRAMES"] = "3";
    env["GP2X_SHOT_DIR"] = dir + "/shots";
    env["GP2X_SHOTS"] = "1,3";
    std::vector<uint8_t> first, again;
    int w = 0, h = 0;
    ASSERT_EQ(run(menu, {}, env).status, 0);
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000001.png", w, h, first));
    std::vector<uint8_t> third;
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000003.png", w, h, third));
    EXPECT_EQ(first, third);
    // The highlighted row's band: the selection starts on the first program.
    auto selectedRow = [&](const std::vector<uint8_t>& rgb) {
        for (int i = 0; i < 3; ++i) {
            const uint8_t* p = &rgb[(size_t(46 + i * 22 + 8) * w + 12) * 3];
            if (p[0] > 0xF0 && p[1] > 0xC0 && p[1] < 0xE0 && p[2] < 0x70) return i; // the yellow edge
        }
        return -1;
    };
    EXPECT_EQ(selectedRow(first), 0);
    testsupport::writeText(dir + "/beta/name.txt", "BETA \x01WAVE\r\nsecond line\n");
    env["GP2XMENU_LAST"] = "gamma";
    ASSERT_EQ(run(menu, {}, env).status, 0);
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000001.png", w, h, again));
    EXPECT_EQ(selectedRow(again), 2);
    // Beta's row (unselected both times) now shows the name from its name file.
    auto rowText = [&](const std::vector<uint8_t>& rgb, int row) {
        std::vector<uint8_t> out;
        for (int y = 46 + row * 22; y < 46 + row * 22 + 17; ++y)
            out.insert(out.end(), &rgb[(size_t(y) * w + 24) * 3], &rgb[(size_t(y) * w + 200) * 3]);
        return out;
    };
    EXPECT_NE(rowText(first, 1), rowText(again, 1));
    env["GP2XMENU_LAST"] = "";

    // Starting beta: beta returns to the menu, which comes back on beta.
    testsupport::writeText(dir + "/beta/beta", "#!/bin/sh\nexec \"$GP2X_MENU\"\n");
    env["GP2X_INPUT"] = script("2 DOWN+\n3 DOWN-\n4 A+\n");
    env["GP2X_MAX_FRAMES"] = "";
    env["GP2X_SHOTS"] = "";
    env["GP2X_SHOT_DIR"] = "";
    env["RESULT"] = dir + "/result.txt";
    // The second menu has no script: it would wait for ever, so the test gives it one through
    // a name the layer does not strip, and a wrapper turns it back into a script.
    std::string wrapper = dir + "/menu-again";
    testsupport::writeText(wrapper, "#!/bin/sh\nGP2X_INPUT=\"$AGAIN_INPUT\" GP2X_SHOT_DIR=\"$AGAIN_SHOTS\" "
                                    "GP2X_SHOTS=1 GP2X_MAX_FRAMES=1 exec \"$REAL_MENU\"\n");
    chmod(wrapper.c_str(), 0755);
    testsupport::writeText(dir + "/beta/beta", "#!/bin/sh\nGP2X_MENU=\"$WRAPPER\" exec \"$WRAPPER\"\n");
    env["WRAPPER"] = wrapper;
    env["REAL_MENU"] = menu;
    env["AGAIN_INPUT"] = dir + "/again.txt";
    testsupport::writeText(dir + "/again.txt", "# nothing pressed\n");
    env["AGAIN_SHOTS"] = dir + "/again";
    RunResult r = run(menu, {}, env);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(testsupport::readPng(dir + "/again/frame-000001.png", w, h, again));
    EXPECT_EQ(selectedRow(again), 1);
}

} // namespace
