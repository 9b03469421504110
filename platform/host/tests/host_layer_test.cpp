// The host layer's contract, driven from outside as the programs' tests drive it: environment,
// input scripts, frames, screenshots, registers, clock, battery and the start of the device menu.
#include "host_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Traces one script through pad and registers. Frame 2 holds A, shown as 0x1000 in pad and as C =
// ~0x1000 = efff. Frame 4's diagonal gives pad 2 and M = fffd. At frame 5, UPLEFT lets go while
// VOLUP (0x10000) goes down and appears as bit 7 of D, ff7f. Frame 6 adds START 0x100, so C =
// feff.
TEST_F(HostLayer, ScriptedInputReachesPadAndRegistersInTheFrameItNames) {
    auto env = baseEnv();
    env["GP2X_INPUT"] =
        script("# presses\n2 A+\n3 A-\n\n4 UPLEFT+   # a diagonal\n5 UPLEFT-\n5 VOLUP+\n6 START+\n");
    RunResult r = run(HOST_PROBE, {"fb", "6"}, env);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frame 1 pad=00000 m=ffff c=ffff d=ffff"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 2 pad=01000 m=ffff c=efff d=ffff"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 3 pad=00000 m=ffff c=ffff d=ffff"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 4 pad=00002 m=fffd c=ffff d=ffff"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 5 pad=10000 m=ffff c=ffff d=ff7f"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 6 pad=10100 m=ffff c=feff d=ff7f"), std::string::npos) << r.output;
}

// A script of exactly the largest size taken is read whole: its last line counts.
TEST_F(HostLayer, AScriptOfTheLargestSizeIsTaken) {
    const std::string event = "3 B+\n";
    // The sizes add up to 4194304: 5 for "2 A+\n", 2 for "#" and its newline, the filler, and 5
    // for the event. The last line is the one that must still count.
    std::string text = "2 A+\n#" + std::string(4194304 - 5 - 2 - event.size(), 'x') + "\n" + event;
    ASSERT_EQ(text.size(), 4194304u);
    auto env = baseEnv();
    env["GP2X_INPUT"] = script(text);
    RunResult r = run(HOST_PROBE, {"fb", "3"}, env);
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 500);
    EXPECT_NE(r.output.find("frame 2 pad=01000"), std::string::npos) << r.output;
    // A is still held when B goes down, so the pad shows 0x1000 | 0x2000 = 03000.
    EXPECT_NE(r.output.find("frame 3 pad=03000"), std::string::npos) << r.output;
}

// Every bad setting must end the program with status 2 and a message naming the problem, before
// frame 1 is shown.
TEST_F(HostLayer, BadSettingsAreNamedAndEndTheProgram) {
    std::string file = dir + "/plainfile";
    testsupport::writeText(file, "x");
    struct Case {
        const char* var;
        std::string value;
        std::string mentions;
    } cases[] = {
        {"GP2X_INPUT", "2 FOO+\n", "unknown button \"FOO\""},
        {"GP2X_INPUT", "# ok\n2 A\n", "line 2"},
        {"GP2X_INPUT", "x2 A+\n", "bad frame number"},
        {"GP2X_INPUT", "2 A+ B+\n", "line 1"},
        {"GP2X_FB", "320x240", "GP2X_FB"},
        {"GP2X_FB", "320x240x12", "GP2X_FB"},
        {"GP2X_FB", "0x240x16", "GP2X_FB"},
        {"GP2X_SHOT_DIR", file + "/sub", "GP2X_SHOT_DIR"},
        {"GP2X_MENU", "relative/menu", "GP2X_MENU"},
        {"GP2X_SEED", "12abc", "GP2X_SEED"},
        {"GP2X_MAX_FRAMES", "-1", "GP2X_MAX_FRAMES"},
        {"GP2X_SCALE", "9", "GP2X_SCALE"},
        // Numbers are whole and in range: no wrap past 32 bits, no sign, no spaces.
        {"GP2X_FB", "4294967616x240x16", "GP2X_FB"},
        {"GP2X_FB", "320x240x16x", "GP2X_FB"},
        {"GP2X_FB", "+320x240x16", "GP2X_FB"},
        {"GP2X_SEED", "99999999999999999999999", "GP2X_SEED"},
        {"GP2X_SEED", " 5", "GP2X_SEED"},
        {"GP2X_MAX_FRAMES", "+3", "GP2X_MAX_FRAMES"},
        {"GP2X_SHOT_DIR", dir + "/shots", "GP2X_SHOTS"}, // with GP2X_SHOTS=1,,2 below
        {"GP2X_CLOCK", "fast", "expected \"virtual\" or \"real\""},
        {"GP2X_INPUT",
         "\xEF\xBB\xBF"
         "2 A+\n",
         "byte-order mark"},
        {"GP2X_INPUT", "@folder", "is a folder"},
        {"GP2X_INPUT", "@missing", "cannot read"},
        // Only a plain file of at most 4 MB: a FIFO is not waited on, a device or a huge (even
        // sparse) file is not read into memory.
        {"GP2X_INPUT", "@fifo", "cannot read \"" + dir + "/fifo\": not a plain file"},
        {"GP2X_INPUT", "/dev/zero", "cannot read \"/dev/zero\": not a plain file"},
        {"GP2X_INPUT", "@1073741824", "larger than 4194304 bytes"},
        {"GP2X_INPUT", "@4194305", "larger than 4194304 bytes"},
    };
    // This is the FIFO the "@fifo" case points at.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        auto env = baseEnv();
        // Values starting with '@' are markers, turned here into the paths they stand for.
        if (c.value == "@folder")
            env["GP2X_INPUT"] = dir;
        else if (c.value == "@missing")
            env["GP2X_INPUT"] = dir + "/no-such-script";
        else if (c.value == "@fifo")
            env["GP2X_INPUT"] = dir + "/fifo";
        else if (c.value[0] == '@') { // a sparse file of that size
            // The empty script is stretched with truncate into a sparse file, so even a 1 GiB case
            // uses no disk space. The size limit must refuse it without reading it.
            const std::string sparse = script("");
            ASSERT_EQ(truncate(sparse.c_str(), off_t(std::stoll(c.value.substr(1)))), 0);
            env["GP2X_INPUT"] = sparse;
        } else if (std::string(c.var) == "GP2X_INPUT")
            env["GP2X_INPUT"] = c.value[0] == '/' ? c.value : script(c.value);
        else
            env[c.var] = c.value;
        // The shot folder is only looked at when shots are asked for. The "/shots" case pairs a
        // valid folder with the list "1,,2", which has an empty item.
        if (std::string(c.var) == "GP2X_SHOT_DIR")
            env["GP2X_SHOTS"] = c.value == dir + "/shots" ? "1,,2" : "1";
        RunResult r = run(HOST_PROBE, {"fb", "1"}, env);
        EXPECT_EQ(r.status, 2) << c.var << "=" << c.value << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.var << "=" << c.value << "\n"
                                                                << r.output;
        EXPECT_EQ(r.output.find("frame 1"), std::string::npos) << "ran despite a bad setting";
    }
}

// Each signal mode must stop after frame 2 with status 0 and must never reach the probe's "still
// running" line.
TEST_F(HostLayer, CtrlCAndSigtermSwitchTheProgramOff) {
    for (const char* mode : {"sigint", "sigterm"}) {
        RunResult r = run(HOST_PROBE, {mode}, baseEnv());
        EXPECT_EQ(r.status, 0) << mode << "\n" << r.output;
        EXPECT_NE(r.output.find("frame 2 "), std::string::npos) << mode << "\n" << r.output;
        EXPECT_EQ(r.output.find("frame 3 "), std::string::npos) << mode << "\n" << r.output;
        EXPECT_EQ(r.output.find("still running"), std::string::npos) << mode;
    }
}

// Every way the layer switches a program off runs the program's hook once, in its own flow, after
// the last frame shown; ending by itself or through host_power_off does not.
TEST_F(HostLayer, SwitchingOffRunsThePowerOffHookOnce) {
    struct Case {
        const char* how;
        const char* maxFrames;
        bool window;
        const char* expected; // the hook's line, or nullptr when it must not run
        const char* lastFrame;
        const char* notShown;
    } cases[] = {
        {"frames", "3", false, "hook 1 after frame 3 clock runs\n", "frame 3 ", "frame 4 "},
        {"sigterm", "", false, "hook 1 after frame 2 clock runs\n", "frame 2 ", "frame 3 "},
        {"escape", "", true, "hook 1 after frame 2 clock runs\n", "frame 2 ", "frame 3 "},
        {"poweroff", "", false, nullptr, "frame 2 ", "frame 3 "},
        {"return", "", false, nullptr, "frame 3 ", "frame 4 "},
    };
    for (const Case& c : cases) {
        auto env = baseEnv();
        env["GP2X_MAX_FRAMES"] = c.maxFrames;
        // The escape case needs the window backend, run on SDL's dummy drivers.
        if (c.window) {
            env["GP2X_HEADLESS"] = "";
            env["DISPLAY"] = ":0";
            env["SDL_VIDEODRIVER"] = "dummy";
            env["SDL_AUDIODRIVER"] = "dummy";
        }
        RunResult r = run(HOST_PROBE, {"hooked", c.how}, env);
        EXPECT_EQ(r.status, 0) << c.how << "\n" << r.output;
        const size_t last = r.output.find(c.lastFrame);
        EXPECT_NE(last, std::string::npos) << c.how << "\n" << r.output;
        EXPECT_EQ(r.output.find(c.notShown), std::string::npos) << c.how << "\n" << r.output;
        EXPECT_EQ(r.output.find("still running"), std::string::npos) << c.how;
        if (c.expected) {
            // Once, and only after the last frame was shown.
            const size_t hook = r.output.find(c.expected);
            EXPECT_NE(hook, std::string::npos) << c.how << "\n" << r.output;
            // The hook's line must come after the last frame's line.
            EXPECT_GT(hook, last) << c.how << "\n" << r.output;
            EXPECT_EQ(r.output.find("hook 2"), std::string::npos) << c.how << "\n" << r.output;
        } else {
            // With no expected hook, no line may even mention one.
            EXPECT_EQ(r.output.find("hook"), std::string::npos) << c.how << "\n" << r.output;
        }
    }
}

// The window backend on SDL's dummy video driver: a display is named, nothing is shown.
TEST_F(HostLayer, AKeyTappedBetweenTwoFramesCountsForTheNextFrame) {
    auto env = baseEnv();
    env["GP2X_HEADLESS"] = "";
    env["DISPLAY"] = ":0";
    env["SDL_VIDEODRIVER"] = "dummy";
    env["SDL_AUDIODRIVER"] = "dummy";
    RunResult r = run(HOST_PROBE, {"taps", "4"}, env);
    ASSERT_EQ(r.status, 0) << r.output;
    // The tap lands in frame 3 alone, because keyboardTaps is cleared after each frame is shown.
    EXPECT_NE(r.output.find("frame 2 pad=00000 headless=0\nframe 3 pad=01000 headless=0\n"
                            "frame 4 pad=00000 headless=0\n"),
              std::string::npos)
        << r.output;
}

// The window bears the program's name: the first line of the name file in its folder, read as
// the menu reads it, else the program's file name.
TEST_F(HostLayer, TheWindowBearsTheProgramsName) {
    const std::string folder = dir + "/blaster";
    mkdir(folder.c_str(), 0755);
    // The probe is copied into a folder named blaster, so the file-name fallback reads "blaster".
    ASSERT_EQ(run("/bin/cp", {HOST_PROBE, folder + "/blaster"}, {}).status, 0);
    auto env = baseEnv();
    env["GP2X_HEADLESS"] = "";
    env["DISPLAY"] = ":0";
    env["SDL_VIDEODRIVER"] = "dummy";
    env["SDL_AUDIODRIVER"] = "dummy";
    const struct {
        const char* nameFile; // nullptr: none
        const char* caption;
    } cases[] = {
        {nullptr, "blaster"},
        {"Star Blaster 2\r\nby nobody\n", "Star Blaster 2"},
        {"Star\x1b[2J Blaster\n", "Star[2J Blaster"},
        {" \t \n", "blaster"},
        {"A name far longer than any line of the menu holds\n", "A name far longer than any line of the m"},
    };
    for (const auto& c : cases) {
        // name.txt is never removed, so the case without a name file must stay first; each later
        // case overwrites the file.
        if (c.nameFile) testsupport::writeText(folder + "/name.txt", c.nameFile);
        RunResult r = run(folder + "/blaster", {"caption"}, env);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("caption \"") + c.caption + "\"\n"), std::string::npos)
            << (c.nameFile ? c.nameFile : "no name file") << "\n"
            << r.output;
    }
}

// A display number no X server answers on: no socket in /tmp/.X11-unix, nor an abstract one.
std::string displayWithoutServer() {
    // /proc/net/unix lists abstract sockets with a leading "@", so a display counts as free only
    // if it has no file socket, no lock file and no abstract socket.
    const std::string sockets = testsupport::readText("/proc/net/unix");
    for (int n = 99; n < 1000; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!testsupport::fileExists(socket) &&
            !testsupport::fileExists("/tmp/.X" + std::to_string(n) + "-lock") &&
            sockets.find("@" + socket + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
    // This is empty when every number from 99 to 999 is taken; the test then fails its assertion.
    return "";
}

// Whether the user names SDL's driver or leaves it to the layer, a named display that cannot be
// opened ends the program, for the framebuffer and the SDL programs alike: SDL left to itself
// would fall back to drawing on the terminal.
TEST_F(HostLayer, ANamedDisplayThatCannotBeOpenedIsAnError) {
    const std::string display = displayWithoutServer();
    ASSERT_FALSE(display.empty());
    auto env = baseEnv();
    env["GP2X_HEADLESS"] = "";
    env["DISPLAY"] = display;
    // WAYLAND_DISPLAY is cleared so that the unanswered X display is the only one named.
    env["WAYLAND_DISPLAY"] = "";
    RunResult r;
    // Four runs: SDL's x11 driver named explicitly or left unset, each with the framebuffer and
    // the SDL mode.
    for (const char* driver : {"x11", ""})
        for (const char* mode : {"fb", "sdl"}) {
            env["SDL_VIDEODRIVER"] = driver;
            r = run(HOST_PROBE, {mode, "2"}, env);
            EXPECT_EQ(r.status, 2) << mode << " driver \"" << driver << "\"\n" << r.output;
            EXPECT_NE(r.output.find("gp2x: cannot open the display \"" + display + "\""), std::string::npos)
                << mode << " driver \"" << driver << "\"\n"
                << r.output;
            EXPECT_EQ(r.output.find("frame 1"), std::string::npos) << r.output;
        }

    // No display named at all: headless by itself, and it says so.
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    env["SDL_VIDEODRIVER"] = "";
    r = run(HOST_PROBE, {"fb", "2"}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no display available, running headless"), std::string::npos) << r.output;
}

TEST_F(HostLayer, MaxFramesEndsRightAfterThatFrameIsShown) {
    auto env = baseEnv();
    env["GP2X_MAX_FRAMES"] = "3";
    // The probe asks for 100 frames, but the limit of 3 ends it first.
    RunResult r = run(HOST_PROBE, {"fb", "100"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("frame 3 "), std::string::npos);
    EXPECT_EQ(r.output.find("frame 4 "), std::string::npos) << r.output;
}

TEST_F(HostLayer, ScreenshotsShowEveryFramebufferFormatAsSeen) {
    struct Case {
        const char* fb;
        uint8_t top[3], bottomLeft[3], bottomRight[3];
    } cases[] = {
        {"320x240x16", {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {"320x240x15", {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {"320x240x24", {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {"320x240x32", {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        // 8-bit: indices 0, 100, 200 through the palette written to the palette port.
        {"320x240x8", {0, 0, 255}, {50, 100, 155}, {100, 200, 55}},
    };
    for (const Case& c : cases) {
        auto env = baseEnv();
        std::string shots = dir + "/shots-" + c.fb;
        env["GP2X_FB"] = c.fb;
        env["GP2X_SHOT_DIR"] = shots;
        env["GP2X_SHOTS"] = "2,3";
        RunResult r = run(HOST_PROBE, {"fb", "3"}, env);
        ASSERT_EQ(r.status, 0) << r.output;
        // Only frames 2 and 3 are listed, so frame 1 must leave no file.
        EXPECT_FALSE(testsupport::fileExists(shots + "/frame-000001.png"));
        EXPECT_TRUE(testsupport::fileExists(shots + "/frame-000003.png"));
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(testsupport::readPng(shots + "/frame-000002.png", w, h, rgb)) << c.fb;
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        auto at = [&](int x, int y) {
            // Pixel (x, y) starts at byte (y * w + x) * 3, so (10, 200) starts at byte 192030.
            return std::vector<uint8_t>(&rgb[(y * w + x) * 3], &rgb[(y * w + x) * 3 + 3]);
        };
        EXPECT_EQ(at(10, 10), std::vector<uint8_t>(c.top, c.top + 3)) << c.fb;
        EXPECT_EQ(at(10, 200), std::vector<uint8_t>(c.bottomLeft, c.bottomLeft + 3)) << c.fb;
        EXPECT_EQ(at(300, 200), std::vector<uint8_t>(c.bottomRight, c.bottomRight + 3)) << c.fb;
    }
}

TEST_F(HostLayer, SdlProgramsGetJoystickEventsInOrder) {
    auto env = baseEnv();
    // Both of frame 2's events are applied before the probe reads, so B reads as released at each
    // of them; X stays held through frame 3.
    env["GP2X_INPUT"] = script("2 B+\n2 B-\n3 X+\n4 X-\n");
    env["GP2X_SHOT_DIR"] = dir + "/sdlshots";
    env["GP2X_SHOTS"] = "all";
    RunResult r = run(HOST_PROBE, {"sdl", "4"}, env);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(
                  "frame 2 B down held=0\nframe 2 B up held=0\nframe 3 X down held=1\nframe 4 X up held=0\n"),
              std::string::npos)
        << r.output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(testsupport::readPng(dir + "/sdlshots/frame-000004.png", w, h, rgb));
    // rgb[2] is the blue of pixel (0, 0).
    EXPECT_EQ(rgb[2], (5 << 3) | (5 >> 2)); // frame 4 fills blue 40: 5 in 5 bits, widened as seen
}

TEST_F(HostLayer, VirtualClockFollowsSleepsAndSeedIsTaken) {
    auto env = baseEnv();
    env["GP2X_SEED"] = "42";
    RunResult r = run(HOST_PROBE, {"clock"}, env);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("slept 16667 then 21 ms virtual=1 seed=42 set=1 time=1767225600"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("busy wait ended"), std::string::npos);

    env["GP2X_SEED"] = "";
    r = run(HOST_PROBE, {"clock"}, env);
    // Without GP2X_SEED, the probe reports seed 7 and that no seed was set.
    EXPECT_NE(r.output.find("seed=7 set=0"), std::string::npos) << r.output;
}

TEST_F(HostLayer, BatteryComesFromTheEnvironment) {
    auto env = baseEnv();
    // With GP2X_BATTERY unset, there is no battery and a read fails.
    EXPECT_NE(run(HOST_PROBE, {"battery"}, env).output.find("present=0 read=0"), std::string::npos);
    env["GP2X_BATTERY"] = "1234";
    EXPECT_NE(run(HOST_PROBE, {"battery"}, env).output.find("present=1 read=1 value=1234"),
              std::string::npos);
}

TEST_F(HostLayer, VsyncWaitsEndAndOtherRegistersKeepWhatWasWritten) {
    RunResult r = run(HOST_PROBE, {"vsync"}, baseEnv());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("vsync ok, other register beef"), std::string::npos) << r.output;
}

TEST_F(HostLayer, ExitStartsTheMenuInItsFolder) {
    std::string menuDir = dir + "/menu";
    mkdir(menuDir.c_str(), 0755);
    std::string recorder = menuDir + "/recorder";
    // The menu is the probe under another name; it writes the folder it was started in to
    // PROBE_RECORD.
    ASSERT_EQ(symlink(HOST_PROBE, recorder.c_str()), 0);
    auto env = baseEnv();
    env["GP2X_MENU"] = recorder;
    env["PROBE_RECORD"] = dir + "/record.txt";
    RunResult r = run(HOST_PROBE, {"menu"}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/record.txt"), "started in " + menuDir + "\n");

    // A menu that cannot be started: the call returns and says why.
    env["GP2X_MENU"] = menuDir + "/missing";
    r = run(HOST_PROBE, {"menu"}, env);
    // Exit status 5 means the probe went on after the menu call returned.
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("cannot start the menu"), std::string::npos) << r.output;
}

TEST_F(HostLayer, WithoutAMenuTheProgramEnds) {
    // The test is skipped where a real device menu is installed, since the layer could start that
    // menu instead of ending.
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0) GTEST_SKIP() << "this machine has a device menu";
    RunResult r = run(HOST_PROBE, {"menu"}, baseEnv());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("menu=(none)"), std::string::npos);
    EXPECT_EQ(r.output.find("exec failed"), std::string::npos);
}

} // namespace
