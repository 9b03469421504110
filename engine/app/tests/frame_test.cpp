// The application frame: configuration check, start-up, status machine, frame limiter, average,
// button poll, log file and rectangle helpers.
#include "files_support.h"
#include "qarn.h"
#include "qarn_startup.h"
#include "qloader.h"
#include "qloader_3ds.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include "host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs during static initialisation, before any test, and exports GP2X_CLOCK=virtual; the flag
// only records whether setenv succeeded, and the timing tests assert it together with
// host_virtual_clock() before relying on exact microsecond spans.
const bool kVirtualClock = [] { return setenv("GP2X_CLOCK", "virtual", 1) == 0; }();

// Copies each 16-bit unit into a char by plain truncation and stops at the first zero, so a null
// pointer gives an empty string; this is only faithful for ASCII text, which is all the tests
// compare.
std::string narrow(const wchar16* s) {
    std::string out;
    while (s && *s)
        out += char(*s++);
    return out;
}

// An application that records its callbacks and can be told what to answer.
class Recorder : public ClassQarn {
  public:
    explicit Recorder(const QARNDATA* d = nullptr) : ClassQarn(d) {}

    // Each lifecycle callback appends its name and a ';', so a test can check the whole order of
    // calls as one string.
    std::ostringstream calls;
    // Kept apart so that the start-up and status tests can compare the lifecycle order without the
    // button ups that the frame's own poll raises.
    std::ostringstream buttons; // button callbacks, apart from the rest
    // frameMs holds the millisecond delta passed to each OnNextFrame, in order; frameUs holds the
    // host clock in microseconds at the same moment, used to measure real spans between frames.
    std::vector<dword> frameMs;
    std::vector<uint64_t> frameUs;
    // Each value is returned by the callback of the same name; a nonzero value makes
    // StartFramework stop at that step and return it, as StartUpEndsEarly checks.
    int createResult = 0, initResult = 0, displayInitResult = 0, pluginResult = 0;
    // OnNextFrame calls Quit once this many frames have run, so the default of 1 ends the run on
    // the first frame.
    int quitAtFrame = 1;
    // Copied over the whole configuration only when setConfig is true; otherwise OnCreate leaves
    // the framework's defaults.
    QARNCONFIG wanted; // what OnCreate installs
    bool setConfig = false;
    bool quitInButton = false;

    // The assignment replaces every field, so a test that sets one field of wanted gets
    // QARNCONFIG's defaults for all the others.
    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        calls << "create;";
        if (setConfig) *c = wanted;
        return createResult;
    }
    int OnPluginLoad(ClassQDisplay*) override {
        calls << "plugin;";
        return pluginResult;
    }
    int OnInit(dword) override {
        calls << "init;";
        return initResult;
    }
    int OnDisplayInit(dword, ClassQDisplay* d) override {
        // Records whether the display is already open when this callback runs; every start-up row
        // expects "open".
        calls << "displayinit(" << (d->IsOpen() ? "open" : "closed") << ");";
        return displayInitResult;
    }
    int OnNextFrame(ClassQDisplay*, dword ms) override {
        frameMs.push_back(ms);
        frameUs.push_back(host_time_us());
        // Quit is requested from inside the frame, and the frame still returns normally, so the
        // quitting frame is counted.
        if (int(frameMs.size()) >= quitAtFrame) Quit();
        return 0;
    }
    int OnMinimize() override {
        calls << "minimize;";
        return 0;
    }
    int OnRestore() override {
        calls << "restore;";
        return 0;
    }
    // Records the display state at exit; the tests expect "open", so OnExit runs before the
    // framework closes the display.
    void OnExit(dword) override { calls << "exit(" << (display.IsOpen() ? "open" : "closed") << ");"; }
    void OnButtonDown(dword key, QBUTTONLIST* list) override {
        // A '?' marks a callback that was handed a list other than the application's own
        // buttonList.
        buttons << "down" << key << (list == &buttonList ? "" : "?") << ";";
        if (quitInButton) Quit();
    }
    void OnButtonUp(dword key, QBUTTONLIST*) override { buttons << "up" << key << ";"; }
};

// ---- Configuration check
// -------------------------------------------------------------------------------------

struct CheckCase {
    // The configuration fed to Check, followed by the expected return value and error text.
    dword width, height, fps;
    byte rotation;
    int result;
    const char* message;
};

// The rows show the accepted range: 8 is refused and 12 accepted, 2000 accepted and 2004 refused.
// An fps of 0 is accepted, 1 to 4 are refused and 5 is accepted. Rotation 4 is accepted and 5
// refused. A bad rotation is reported ahead of any size or fps fault.
TEST(Frame, CheckRefusesBadConfigurations) {
    const CheckCase cases[] = {
        {240, 320, 60, 0, 0, ""},
        {320, 240, 60, 1, 0, ""},
        {322, 240, 60, 0, 1, "Wrong display size: width not divisible by 4"},
        {320, 242, 60, 0, 1, "Wrong display size: width not divisible by 4"},
        {8, 240, 60, 0, 1, "Obscure display sizes not supported"},
        {240, 8, 60, 0, 1, "Obscure display sizes not supported"},
        {2000, 2000, 60, 0, 0, ""},
        {2004, 240, 60, 0, 1, "Obscure display sizes not supported"},
        {12, 12, 60, 3, 0, ""},
        {240, 320, 4, 0, 1, "Locking FPS below 5 is disabled"},
        {240, 320, 1, 0, 1, "Locking FPS below 5 is disabled"},
        {240, 320, 0, 0, 0, ""},
        {240, 320, 5, 0, 0, ""},
        {240, 320, 60, 5, 1, "Unknown display rotation"},
        {322, 8, 2, 5, 1, "Unknown display rotation"}, // the rotation is checked first
        {240, 320, 60, 4, 0, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " r" +
                     std::to_string(c.rotation));
        Recorder app;
        app.config.width = c.width;
        app.config.height = c.height;
        app.config.fpsLimit = c.fps;
        app.config.rotation = c.rotation;
        // Cleared first so that the test can see Check itself set option8 to 1 on success.
        app.config.option8 = 0;
        EXPECT_EQ(app.Check(), c.result);
        EXPECT_EQ(narrow(app.GetErrorMsg()), c.message);
        if (c.result == 0) {
            EXPECT_EQ(app.config.option8, 1);
            // Check accepts rotation 4 and stores it as 0; other accepted rotations are kept as
            // given.
            EXPECT_EQ(app.config.rotation, c.rotation == 4 ? 0 : c.rotation);
            EXPECT_EQ(app.config.width, c.width); // the check itself never swaps
        }
    }
}

// fpsLimit is preset to 7 before Init, and Init replaces it with 60, so Init overwrites the
// configuration rather than keeping values set before it.
TEST(Frame, ConfigurationDefaults) {
    Recorder app;
    app.config.fpsLimit = 7;
    app.Init();
    const QARNCONFIG& c = app.config;
    EXPECT_EQ(c.fpsLimit, 60u);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_EQ(c.width, 240u);
    EXPECT_EQ(c.height, 320u);
    EXPECT_EQ(c.screenMode, 32);
    EXPECT_EQ(c.displayMode, 32);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_EQ(c.connections, 1);
    EXPECT_EQ(c.memoryType, 1);
    EXPECT_EQ(c.idleSleep, 1);
    EXPECT_EQ(c.suspendInBackground, 1);
    EXPECT_EQ(c.option9, 0);
    EXPECT_EQ(c.option12, 1);
    EXPECT_EQ(app.GetAppStatus(), QSTATUS_STARTING);
    // All ones means every button counts as held before the first poll, so that poll raises no
    // down for a button already pressed and one up for each released code.
    EXPECT_EQ(app.previousButtons, 0xFFFFFFFFu);
    // The qcd table points back into the application's own modules and configuration; reserved
    // stays null.
    EXPECT_EQ(app.qcd.display, &app.display);
    EXPECT_EQ(app.qcd.input, &app.input);
    EXPECT_EQ(app.qcd.vtimer, &app.vtimer);
    EXPECT_EQ(app.qcd.math, &app.math);
    EXPECT_EQ(app.qcd.reserved, nullptr);
    EXPECT_EQ(app.qcd.config, &app.config);
    EXPECT_EQ(app.qcd.connectionTable, &app.connections);
    // These pin the layouts: QCD is exactly 28 pointer slots, and QBUTTONLIST is 31 four-byte key
    // codes.
    static_assert(sizeof(QCD) == 28 * sizeof(void*), "28 pointers");
    static_assert(sizeof(QBUTTONLIST) == 31 * 4, "31 key codes");
}

// ---- Start-up
// ------------------------------------------------------------------------------------------------

TEST(Frame, StartUpWithDefaultsRunsAndEnds) {
    Recorder app;
    app.quitAtFrame = 3;
    // Zero from StartFramework means every step passed and the frames ran until Quit; the calls
    // string shows the order create, plugin load, init, display init, exit.
    EXPECT_EQ(app.StartFramework(0), 0);
    EXPECT_EQ(app.calls.str(), "create;plugin;init;displayinit(open);exit(open);");
    EXPECT_EQ(app.frameMs.size(), 3u); // the quitting frame still ran to its end
    EXPECT_EQ(app.GetAppStatus(), QSTATUS_EXITED);
    EXPECT_FALSE(app.display.IsOpen());
    EXPECT_EQ(app.config.width, 240u);
    EXPECT_EQ(app.config.height, 320u);
    // By default one connection is made with ID 0; qcd mirrors the connection table, and the
    // unused slots are null.
    EXPECT_EQ(app.connections.connection[0]->GetConnectID(), 0);
    EXPECT_EQ(app.qcd.connection[0], app.connections.connection[0]);
    EXPECT_EQ(app.qcd.connection[1], nullptr);
    // The button list places A in slot 0, up in 4, right in 7 and R in 11, and leaves slot 8 at
    // zero.
    EXPECT_EQ(app.buttonList.key[0], dword(QK_A));
    EXPECT_EQ(app.buttonList.key[4], dword(QK_UP));
    EXPECT_EQ(app.buttonList.key[7], dword(QK_RIGHT));
    EXPECT_EQ(app.buttonList.key[11], dword(QK_R));
    EXPECT_EQ(app.buttonList.key[8], 0u);
    // Start-up installs the 33 default mappings that DefaultMappingsInstallThirtyThreeInTableOrder
    // checks on the input module alone.
    EXPECT_EQ(app.input.GetMappingCount(), 33u);
    EXPECT_EQ(app.math.Sin(1024), 65536);
    EXPECT_EQ(app.tilt.y, 675 * 32);
    // Start returns the application itself, and a second full run on the same object succeeds and
    // ends the same way.
    EXPECT_EQ(app.Start(), &app); // a second run ends the same way
}

TEST(Frame, RotationSwapsTheSizeAfterTheCheck) {
    Recorder app;
    app.setConfig = true;
    app.wanted.rotation = 1;
    app.wanted.width = 320;
    app.wanted.height = 240;
    app.wanted.flags = QCFG_NOTILT;
    EXPECT_EQ(app.StartFramework(0), 0);
    EXPECT_EQ(app.config.width, 240u);
    EXPECT_EQ(app.config.height, 320u);
    EXPECT_EQ(app.tilt.on, 0);
}

TEST(Frame, ConnectionCountIsCappedAtSixteen) {
    for (int asked : {20, 0, 16}) {
        SCOPED_TRACE(asked);
        Recorder app;
        app.setConfig = true;
        app.wanted.connections = byte(asked);
        EXPECT_EQ(app.StartFramework(0), 0);
        // The expected count is min(asked, 16): 20 gives 16, 0 gives none, and 16 gives 16.
        const int made = asked > 16 ? 16 : asked;
        EXPECT_EQ(app.config.connections, made);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(app.connections.connection[i] != nullptr, i < made) << i;
            EXPECT_EQ(app.qcd.connection[i], app.connections.connection[i]) << i;
            if (i < made) {
                // Each connection's ID equals its slot index.
                EXPECT_EQ(app.connections.connection[i]->GetConnectID(), i);
            }
        }
    }
}

// One row per start-up step that can stop the run: a nonzero callback result, or a configuration
// that Check refuses.
struct EarlyEndCase {
    const char* name;
    int create, plugin, init, displayInit;
    QARNCONFIG config;
    int result;
    const char* calls;
    const char* message;
};

TEST(Frame, StartUpEndsEarly) {
    // Only the width is changed, so this configuration fails Check on its width alone.
    QARNCONFIG badSize;
    badSize.width = 322;
    // Each row expects StartFramework to return the failing step's own code, with Check returning
    // 1, and to record calls only up to that step. A failing OnDisplayInit comes after the display
    // was opened.
    const EarlyEndCase cases[] = {
        {"OnCreate", 7, 0, 0, 0, QARNCONFIG(), 7, "create;", ""},
        {"Check", 0, 0, 0, 0, badSize, 1, "create;", "Wrong display size: width not divisible by 4"},
        {"OnPluginLoad", 0, 5, 0, 0, QARNCONFIG(), 5, "create;plugin;", ""},
        {"OnInit", 0, 0, 9, 0, QARNCONFIG(), 9, "create;plugin;init;", ""},
        {"OnDisplayInit", 0, 0, 0, 2, QARNCONFIG(), 2, "create;plugin;init;displayinit(open);", ""},
    };
    for (const EarlyEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder app;
        app.createResult = c.create;
        app.pluginResult = c.plugin;
        app.initResult = c.init;
        app.displayInitResult = c.displayInit;
        app.setConfig = true;
        app.wanted = c.config;
        EXPECT_EQ(app.StartFramework(0), c.result);
        EXPECT_EQ(app.calls.str(), c.calls); // never OnExit
        EXPECT_EQ(narrow(app.GetErrorMsg()), c.message);
        // An early end leaves the status at QSTATUS_STARTING and runs no frame.
        EXPECT_EQ(app.GetAppStatus(), QSTATUS_STARTING);
        EXPECT_TRUE(app.frameMs.empty());
    }
}

// The override does not call Recorder::OnInit, so "init;" is missing from the calls. Quit during
// init still lets display init and exit run, and the result is 0 with no frames.
TEST(Frame, QuitDuringStartUpSkipsTheFrames) {
    class QuitEarly : public Recorder {
        int OnInit(dword) override {
            Quit();
            return 0;
        }
    } app;
    EXPECT_EQ(app.StartFramework(0), 0);
    EXPECT_TRUE(app.frameMs.empty());
    EXPECT_EQ(app.GetAppStatus(), QSTATUS_EXITED);
    EXPECT_EQ(app.calls.str(), "create;plugin;displayinit(open);exit(open);");
}

// ---- Status machine
// --------------------------------------------------------------------------------------------

struct StatusCase {
    byte from, request, suspendInBackground;
    byte to;
    const char* calls;
    bool displaySuspended, timerSuspended, inputReset, displayOpen;
};

// Readings from the rows: request 0 from 1 or 2 resets input and resumes the display. It calls
// OnRestore and resumes the timer only when suspendInBackground is 1, or always when coming from
// 2. From 3 the request moves to 0 quietly, but from 4 it is refused. Request 255 calls OnExit and
// closes the display only from 4. Request 9 changes nothing.
TEST(Frame, StatusMachine) {
    // Coming from the background or minimised, the display and timer start out suspended.
    const StatusCase cases[] = {
        {1, 0, 1, 0, "restore;", false, false, true, true},
        {1, 0, 0, 0, "", false, true, true, true},
        {2, 0, 0, 0, "restore;", false, false, true, true},
        {3, 0, 1, 0, "", false, false, false, true},
        {0, 0, 1, 0, "", false, false, false, true},
        {4, 0, 1, 4, "", false, false, false, true},
        {0, 1, 1, 1, "", true, false, false, true},
        {0, 1, 0, 1, "", false, false, false, true},
        {2, 1, 1, 2, "", true, true, false, true},
        {0, 2, 1, 2, "minimize;", true, true, false, true},
        {1, 2, 0, 2, "minimize;", true, true, false, true},
        {3, 2, 1, 3, "", false, false, false, true},
        {4, 3, 1, 3, "", false, false, false, true},
        {255, 3, 1, 3, "", false, false, false, true},
        {2, 4, 1, 4, "", true, true, false, true},
        {3, 4, 1, 4, "", false, false, false, true},
        {255, 4, 1, 255, "", false, false, false, true},
        {4, 255, 1, 255, "exit(open);", false, false, false, false},
        {3, 255, 1, 255, "", false, false, false, true},
        {0, 255, 1, 0, "", false, false, false, true},
        {0, 9, 1, 0, "", false, false, false, true},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.request) + " sib " +
                     std::to_string(c.suspendInBackground));
        Recorder app;
        app.Init();
        ASSERT_EQ(app.display.Open(nullptr, &app.qcd, 32, 240, 320, true), 0);
        app.config.suspendInBackground = c.suspendInBackground;
        if (c.from == QSTATUS_BACKGROUND || c.from == QSTATUS_MINIMIZED) {
            app.display.Suspend();
            app.vtimer.Suspend();
        }
        // A key is held before the change, so the KeyHold check afterwards shows whether the
        // change reset input.
        app.input.AddKeyMapping(1, QK_A);
        app.input.OnKeyDown(QK_A);
        // Written directly, so that a row can start from any status without going through the
        // transitions.
        app.status = c.from;
        app.ChangeAppStatus(c.request);
        EXPECT_EQ(app.GetAppStatus(), c.to);
        EXPECT_EQ(app.calls.str(), c.calls);
        EXPECT_EQ(app.display.suspended != 0, c.displaySuspended);
        EXPECT_EQ(app.vtimer.IsSuspended(), c.timerSuspended);
        EXPECT_EQ(!app.input.KeyHold(1), c.inputReset);
        EXPECT_EQ(app.display.IsOpen(), c.displayOpen);
    }
    // Going to the background or minimised from running suspends what was running.
    Recorder app;
    app.Init();
    ASSERT_EQ(app.display.Open(nullptr, &app.qcd, 32, 240, 320, true), 0);
    // Running first, then background, then minimised: the first step suspends only the display,
    // the second also suspends the timer, and returning to running resumes both.
    app.ChangeAppStatus(QSTATUS_RUNNING);
    app.ChangeAppStatus(QSTATUS_BACKGROUND);
    EXPECT_TRUE(app.display.suspended);
    EXPECT_FALSE(app.vtimer.IsSuspended());
    app.ChangeAppStatus(QSTATUS_MINIMIZED);
    EXPECT_TRUE(app.vtimer.IsSuspended());
    app.ChangeAppStatus(QSTATUS_RUNNING);
    EXPECT_FALSE(app.display.suspended);
    EXPECT_FALSE(app.vtimer.IsSuspended());
    app.display.Close();
}

// In the background with suspendInBackground set, one MainLoop pass runs no frame and sleeps
// exactly 100000 us. Without the setting, a frame runs. Minimised, starting and quitting never run
// a frame, whatever the setting.
TEST(Frame, GatedStatusOnlySleeps) {
    for (byte sib : {1, 0}) {
        Recorder app;
        app.Init();
        app.config.suspendInBackground = sib;
        app.status = QSTATUS_BACKGROUND;
        const uint64_t before = host_time_us();
        app.MainLoop(false);
        const uint64_t slept = host_time_us() - before;
        if (sib) {
            EXPECT_TRUE(app.frameMs.empty());
            EXPECT_EQ(slept, 100000u);
        } else {
            EXPECT_EQ(app.frameMs.size(), 1u); // frames keep running in the background
        }
    }
    for (byte s : {QSTATUS_MINIMIZED, QSTATUS_STARTING, QSTATUS_QUITTING}) {
        Recorder app;
        app.Init();
        app.config.suspendInBackground = 0;
        app.status = s;
        app.MainLoop(false);
        EXPECT_TRUE(app.frameMs.empty()) << int(s);
    }
}

// ---- Frame limiter
// ---------------------------------------------------------------------------------------------

TEST(Frame, LimiterSplitsASecondExactly) {
    // 1000000 / 60 is 16666 rest 40. Carrying 40 each step gives 40 (+0), 80 (+1, rest 20) and 60
    // (+1, rest 0), then the cycle repeats. This is the 16666, 16667, 16667 pattern, and 60 steps
    // add up to exactly one second.
    QFrameLimiter s;
    std::vector<dword> steps;
    for (int i = 0; i < 6; ++i) {
        dword before = s.deadline;
        s.Step(16, 60, false);
        steps.push_back(s.deadline - before);
    }
    EXPECT_EQ(steps, (std::vector<dword>{16666, 16667, 16667, 16666, 16667, 16667}));
    QFrameLimiter t;
    for (int i = 0; i < 60; ++i)
        t.Step(0, 60, false);
    EXPECT_EQ(t.deadline - t.elapsed, 1000000u);
    QFrameLimiter u;
    // 1000000 / 7 is 142857 rest 1; the seven carried remainders add exactly one microsecond, so
    // the deadline ends on 1000000 with no remainder left.
    for (int i = 0; i < 7; ++i)
        u.Step(0, 7, false); // a limit that does not divide a second
    EXPECT_EQ(u.deadline, 1000000u);
    EXPECT_EQ(u.remainder, 0u);
}

struct LimiterCase {
    const char* name;
    QFrameLimiter before;
    dword deltaMs, fps;
    bool idle;
    dword wait, elapsed, deadline;
};

TEST(Frame, LimiterWaits) {
    // The rows only balance with elapsed, deadline, remainder as the order. First row: elapsed
    // 5000, deadline 16666, wait 11666 floored to 11000. Folding: 9995000 + 5000 = 10000000, and
    // 9999000 + 16667 = 10015667 (the remainder 40 + 40 passes 60); both are past ten seconds, so
    // each drops 10000000, giving 0 and 15667 with a wait of 15000. A late frame restarts the
    // deadline at elapsed. Idle sleep turns a zero wait into 1000.
    const LimiterCase cases[] = {
        {"first frame 5 ms in", {0, 0, 0}, 5, 60, false, 11000, 5000, 16666},
        {"first frame 5 ms in, idle sleep", {0, 0, 0}, 5, 60, true, 11000, 5000, 16666},
        {"late frame restarts the schedule", {0, 0, 0}, 40, 60, false, 0, 40000, 40000},
        {"late frame sleeps 1 ms with idle sleep", {0, 0, 0}, 40, 60, true, 1000, 40000, 40000},
        {"exactly on time", {0, 0, 0}, 20, 50, false, 0, 20000, 20000},
        {"under a millisecond left", {16000, 16000, 0}, 16, 60, false, 0, 32000, 32666},
        {"under a millisecond left, idle sleep", {16000, 16000, 0}, 16, 60, true, 1000, 32000, 32666},
        {"no limit", {5000, 9000, 3}, 50, 0, false, 0, 5000, 5000},
        {"no limit, idle sleep", {5000, 9000, 3}, 50, 0, true, 1000, 5000, 5000},
        {"both past ten seconds fold together", {9995000, 9999000, 40}, 5, 60, false, 15000, 0, 15667},
        {"only one past ten seconds: no fold", {9990000, 9990000, 0}, 5, 60, false, 11000, 9995000, 10006666},
    };
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFrameLimiter l = c.before;
        EXPECT_EQ(l.Step(c.deltaMs, c.fps, c.idle), c.wait);
        EXPECT_EQ(l.elapsed, c.elapsed);
        EXPECT_EQ(l.deadline, c.deadline);
    }
}

// At 60 fps, 61 frames span 60 intervals, one second; 31 frames at 30 fps do the same. With no
// limit but idle sleep, 11 frames span 10 ms of 1 ms sleeps. The first frame's delta is skipped
// because it covers time before the first timestamp.
TEST(Frame, FramesHoldTheRateOnTheVirtualClock) {
    ASSERT_TRUE(kVirtualClock && host_virtual_clock());
    struct {
        dword fps;
        byte idle;
        int frames;
        uint64_t spanUs; // from the first frame to the last
    } cases[] = {{60, 1, 61, 1000000}, {30, 0, 31, 1000000}, {0, 1, 11, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        Recorder app;
        app.setConfig = true;
        app.wanted.fpsLimit = c.fps;
        app.wanted.idleSleep = c.idle;
        app.quitAtFrame = c.frames;
        ASSERT_EQ(app.StartFramework(0), 0);
        ASSERT_EQ(app.frameUs.size(), size_t(c.frames));
        const uint64_t span = app.frameUs.back() - app.frameUs.front();
        EXPECT_NEAR(double(span), double(c.spanUs), 1000.0);
        dword ms = 0;
        for (size_t i = 1; i < app.frameMs.size(); ++i)
            ms += app.frameMs[i];
        EXPECT_NEAR(double(ms), double(c.spanUs / 1000), 1.0);
    }
}

TEST(Frame, KeyRepeatIsSeenInTheFrameWhoseTimeRaisedIt) {
    ASSERT_TRUE(kVirtualClock && host_virtual_clock());
    // Repeats come from this frame's virtual milliseconds before OnNextFrame, and what the
    // frame did not read is gone by the next one.
    class Repeats : public Recorder {
      public:
        std::vector<int> seen; // repeat events read by each frame
        int OnNextFrame(ClassQDisplay* d, dword ms) override {
            Recorder::OnNextFrame(d, ms);
            int n = 0;
            Q_INPUTEVENT e;
            while (input.GetKeyEvent(&e))
                n += e.type == QINPUT_EVENT_REPEAT && e.code == 1;
            seen.push_back(n);
            return 0;
        }
    } app;
    app.Init();
    app.quitAtFrame = 1000;
    app.previousButtons = 0; // nothing held on the pad: the polls raise nothing
    app.input.AddKeyMapping(1, QK_A);
    app.input.OnKeyDown(QK_A);
    // Drops the key's down event, so the frames count only repeat events.
    app.input.ResetEvents();
    app.ChangeAppStatus(QSTATUS_RUNNING);
    app.vtimer.Reset();
    for (int i = 0; i < 40; ++i)
        app.MainLoop(false);
    ASSERT_EQ(app.seen.size(), 40u);
    std::vector<int> expected;
    // Rebuilds the expected repeats from the frames' own deltas: the hold adds each frame's ms and
    // must reach the delay for the first repeat and the interval after that, and it restarts at
    // zero when a repeat is due.
    dword hold = 0, repeats = 0;
    for (dword ms : app.frameMs) {
        hold += ms;
        const bool due = hold >= (repeats ? app.input.GetRepeatInterval() : app.input.GetRepeatDelay());
        if (due) {
            hold = 0;
            ++repeats;
        }
        expected.push_back(due ? 1 : 0);
    }
    // At least three repeats, so the interval path is exercised and not only the first delay.
    EXPECT_GE(repeats, 3u);
    EXPECT_EQ(app.seen, expected);
}

// ---- Frames per second
// -----------------------------------------------------------------------------------------

TEST(Frame, FramesPerSecondAverage) {
    Recorder app;
    // The window opens at 1000; calls less than 500 ms later only count frames.
    app.fpsTime = 1000;
    app.frameCounter = 0;
    for (int i = 0; i < 30; ++i)
        app.UpdateFPS(1000 + dword(i) * 16); // within 500 ms: counting
    EXPECT_EQ(app.fpsAverage, 0u);
    // 1501 - 1000 = 501 ms for 30 frames, and 30 * 100000 / 501 = 5988, the average in hundredths
    // of a frame per second; GetFPS gives the whole part, 59.
    app.UpdateFPS(1501); // 30 frames over 501 ms
    EXPECT_EQ(app.fpsAverage, 5988u);
    EXPECT_EQ(app.GetFPS(), 59u);
    // The call that closes a window is counted as the first frame of the next window.
    EXPECT_EQ(app.frameCounter, 1);
    app.fpsAverage = 5998;
    dword whole = 0, hundredths = 0;
    app.GetFPS(whole, hundredths);
    EXPECT_EQ(whole, 59u);
    EXPECT_EQ(hundredths, 98u);
    // 2001 - 1501 is exactly 500, which does not close the window, so the average stays.
    app.UpdateFPS(2001); // exactly 500 ms: not yet
    EXPECT_EQ(app.fpsAverage, 5998u);
    app.fpsTime = 0xFFFFFF00u; // the clock wrapped: the span is still unsigned
    app.frameCounter = 10;
    app.UpdateFPS(0x100u + 300);
    // In 32-bit arithmetic, 0x100 + 300 - 0xFFFFFF00 is 0x200 + 300 = 812 ms, so 10 frames give
    // 1000000 / 812.
    EXPECT_EQ(app.fpsAverage, 10u * 100000u / 812u);
}

// ---- Button poll
// -----------------------------------------------------------------------------------------------

struct WordCase {
    // Three 16-bit registers in which a cleared bit is pressed, and the 32-bit button word
    // expected from them.
    word dpad, c, d;
    dword buttons;
};

// Bit n of the word is button code n + 1. The d-pad's low byte maps to bits 0 to 7, where a
// diagonal alone becomes its two neighbouring directions and a diagonal next to a direction keeps
// its own bit. The second register's high byte maps to bits 8 to 15, and the third register's bit
// n maps to bit 16 + n.
TEST(Frame, ButtonWordFromRegisters) {
    const WordCase cases[] = {
        {0xFFFF, 0xFFFF, 0xFFFF, 0},
        {0xFFFE, 0xFFFF, 0xFFFF, 1u << 0},           // up
        {0xFFFD, 0xFFFF, 0xFFFF, 1u << 0 | 1u << 2}, // up-left alone: up and left
        {0xFFFC, 0xFFFF, 0xFFFF, 1u << 0 | 1u << 1}, // up with up-left stays
        {0xFFF7, 0xFFFF, 0xFFFF, 1u << 2 | 1u << 4}, // down-left alone: left and down
        {0xFFDF, 0xFFFF, 0xFFFF, 1u << 4 | 1u << 6}, // down-right alone: down and right
        {0xFF7F, 0xFFFF, 0xFFFF, 1u << 0 | 1u << 6}, // up-right alone: up and right
        {0x00FF, 0xFFFF, 0xFFFF, 0},                 // the d-pad's high byte is not read
        {0xFFFF, 0xFEFF, 0xFFFF, 1u << 8},           // START
        {0xFFFF, 0x7FFF, 0xFFFF, 1u << 15},          // Y
        {0xFFFF, 0xFF00, 0xFFFF, 0},                 // the low byte of 0x1184 is not read
        {0xFFFF, 0xFFFF, 0xFFBF, 1u << 22},          // volume down: code 23
        {0xFFFF, 0xFFFF, 0xFF7F, 1u << 23},          // volume up: code 24
        {0xFFFF, 0xFFFF, 0xF7FF, 1u << 27},          // stick press: code 28
        {0xFF00, 0x00FF, 0x0000, 0xFFFFFFFFu},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(ClassQarn::ButtonWord(c.dpad, c.c, c.d), c.buttons)
            << std::hex << c.dpad << " " << c.c << " " << c.d;
}

// Lists an up for each code (bit + 1) whose bit is clear in the mask, in ascending order, which is
// what the first poll raises from the all-ones start.
std::string firstPollUps(dword heldMask) {
    std::string s;
    for (dword bit = 0; bit < 32; ++bit)
        if (!(heldMask & (1u << bit))) s += "up" + std::to_string(bit + 1) + ";";
    return s;
}

TEST(Frame, ButtonPollRaisesChangesInBitOrder) {
    Recorder app;
    app.Init();
    app.SetButtonList();
    app.input.SetDefaultMappings();
    // B held since start-up: no down for it; every other code reports up once.
    app.ProcessButtons(1u << 13);
    EXPECT_EQ(app.buttons.str(), firstPollUps(1u << 13));
    app.buttons.str("");
    app.input.ResetEvents();
    app.ProcessButtons(1u << 13);
    // A word equal to the previous one raises nothing.
    EXPECT_EQ(app.buttons.str(), "");
    app.ProcessButtons(1u << 0 | 1u << 2 | 1u << 12); // up, left and A pressed, B released
    EXPECT_EQ(app.buttons.str(), "down1;down3;down13;up14;");
    EXPECT_TRUE(app.input.KeyHold(160));
    EXPECT_TRUE(app.input.KeyHold(197));
    EXPECT_FALSE(app.input.KeyHold(200));
    // The last key follows the presses (A) and is not changed by the release of B, which is
    // processed after it.
    EXPECT_EQ(app.input.GetLastKey(), dword(QK_A));
    // The input module hears the same changes in the same order.
    std::vector<int> codes, types;
    Q_INPUTEVENT e;
    while (app.input.GetKeyEvent(&e)) {
        codes.push_back(e.code);
        types.push_back(e.type);
    }
    // Downs for up (160, 192, 208), left (162, 194, 210) and A (197, 213), then ups for B (196,
    // 200, 212); type 1 is down and 4 is up.
    EXPECT_EQ(codes, (std::vector<int>{160, 192, 208, 162, 194, 210, 197, 213, 196, 200, 212}));
    EXPECT_EQ(types, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4}));
}

TEST(Frame, DpadTurnsWithTheScreen) {
    Recorder app;
    app.Init();
    app.SetButtonList();
    app.config.rotation = 1;
    ASSERT_EQ(app.display.Open(nullptr, &app.qcd, 32, 320, 240, true), 0);
    // Zero as the previous word, so only the new press raises a callback.
    app.previousButtons = 0;
    app.ProcessButtons(1u << 0);            // up
    EXPECT_EQ(app.buttons.str(), "down7;"); // arrives as right
    app.display.Close();
}

TEST(Frame, PollReadsTheRegisters) {
    Recorder app;
    app.Init();
    // With nothing held, the registers give a zero word, so every code reports up once and the
    // stored word becomes 0.
    app.CheckInput(); // nothing held: 32 ups
    EXPECT_EQ(app.buttons.str(), firstPollUps(0));
    EXPECT_EQ(app.previousButtons, 0u);
}

TEST(Frame, EveryFrameFlipsUnlessTheApplicationFlipsItself) {
    for (dword flags : {0u, dword(QCFG_NOAUTOFLIP)}) {
        Recorder app;
        app.setConfig = true;
        app.wanted.flags = flags;
        app.quitAtFrame = 4; // the quitting frame is still shown
        const uint32_t before = host_frame_count();
        ASSERT_EQ(app.StartFramework(0), 0);
        // host_frame_count rises once per flip: four frames give four flips, and QCFG_NOAUTOFLIP
        // gives none.
        EXPECT_EQ(host_frame_count() - before, flags ? 0u : 4u);
    }
}

// ---- Log file
// ----------------------------------------------------------------------------------------------------

std::string readFile(const std::string& path) {
    // Binary mode keeps "\r\n" as written; a missing file yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Log writes log.txt in startData.path, so the path is given its trailing '/' and zero terminator
// by hand.
TEST(Frame, LogFileAppendsInTheProgramFolder) {
    qarn_files_test::TempDir temp;
    const std::string dir = temp.path;
    Recorder app;
    std::u16string path(dir.begin(), dir.end());
    path += u"/";
    std::copy(path.begin(), path.end(), app.startData.path);
    app.startData.path[path.size()] = 0;
    // A true second argument ends the text with "\r\n", so an empty text with true adds only the
    // line end. Unlike the error text, all 300 characters of a long line are written. NewLogFile
    // empties the file.
    app.Log("first", true);
    EXPECT_EQ(readFile(dir + "/log.txt"), "first\r\n");
    app.Log(u"second", false);
    app.Log("", true);
    EXPECT_EQ(readFile(dir + "/log.txt"), "first\r\nsecond\r\n");
    app.NewLogFile();
    EXPECT_EQ(readFile(dir + "/log.txt"), "");
    std::string lengthy(300, 'x');
    std::u16string lengthy16(lengthy.begin(), lengthy.end());
    app.Log(lengthy16.c_str(), false);
    EXPECT_EQ(readFile(dir + "/log.txt"), lengthy);
    std::remove((dir + "/log.txt").c_str());
    // A folder that cannot hold the file: nothing happens.
    std::u16string missing = path + u"missing/";
    std::copy(missing.begin(), missing.end(), app.startData.path);
    app.startData.path[missing.size()] = 0;
    app.Log("lost", true);
    EXPECT_NE(access((dir + "/missing/log.txt").c_str(), F_OK), 0);
}

// ---- Messages, start-up pieces and rectangles
// ---------------------------------------------------------------------

TEST(Frame, ErrorTextKeeps255Characters) {
    // The error text starts empty, keeps at most the first 255 characters, and takes 8-bit and
    // 16-bit text alike.
    Recorder app;
    EXPECT_EQ(narrow(app.GetErrorMsg()), "");
    std::string lengthy(400, 'e');
    app.SetErrorMsg(lengthy.c_str());
    EXPECT_EQ(narrow(app.GetErrorMsg()), std::string(255, 'e'));
    app.SetErrorMsg(u"wide");
    EXPECT_EQ(narrow(app.GetErrorMsg()), "wide");
}

// GetPath gives the working folder with a trailing '/'. When the folder does not fit in the
// buffer, only "/" is written.
TEST(Frame, GetPathAddsTheSlash) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    wchar16 path[512];
    GetPath(path, 512);
    EXPECT_EQ(narrow(path), std::string(cwd) + "/");
    wchar16 tiny[3];
    GetPath(tiny, 3); // no room for the folder: the root stands in
    EXPECT_EQ(narrow(tiny), "/");
}

// Five loaders are registered. When every loader slot is already taken, the call returns false,
// and a null display also returns false.
TEST(Frame, LoaderRegistrationDeletesARefusedLoader) {
    ClassQDisplay display;
    EXPECT_TRUE(RegisterDisplayLoaders(&display));
    int taken = 0;
    for (ClassQLoaderBase* l : display.loaders)
        taken += l != nullptr;
    EXPECT_EQ(taken, 5);
    // In the order BMP, GIF, PNG, JPEG, 3DS.
    EXPECT_NE(dynamic_cast<QLoader_BMP*>(display.loaders[0]), nullptr);
    EXPECT_NE(dynamic_cast<QLoader_GIF*>(display.loaders[1]), nullptr);
    EXPECT_NE(dynamic_cast<QLoader_PNG*>(display.loaders[2]), nullptr);
    EXPECT_NE(dynamic_cast<QLoader_JPG*>(display.loaders[3]), nullptr);
    EXPECT_NE(dynamic_cast<QLoader_3DS*>(display.loaders[4]), nullptr);
    ClassQDisplay full;
    for (int i = 0; i < QDISPLAY_LOADER_SLOTS; ++i)
        ASSERT_TRUE(full.RegisterLoader(new ClassQLoaderBase()));
    EXPECT_EQ(RegisterDisplayLoaders(&full), taken == 0); // with loaders, the first is refused
    EXPECT_FALSE(RegisterDisplayLoaders(nullptr));
}

struct RectCase {
    tagRECT a, b;
    int result;
    tagRECT out;
};

// Right and bottom are exclusive: rectangles that only touch do not intersect, and a zero width or
// height is empty. On no intersection, out keeps its old contents, and a null out only suppresses
// the copy.
TEST(Frame, RectangleHelpers) {
    const RectCase cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {}}, // touching only
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {5, -5, 8, 20}, 1, {5, 0, 8, 10}},
        {{-4, -4, 4, 4}, {0, 0, 100, 100}, 1, {0, 0, 4, 4}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, 0, {}}, // empty a
        {{0, 0, 10, 10}, {3, 5, 3, 9}, 0, {}},  // empty b
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 0, {}},
        {{5, 5, 10, 10}, {0, 0, 5, 5}, 0, {}},
    };
    for (const RectCase& c : cases) {
        tagRECT out{99, 99, 99, 99};
        EXPECT_EQ(RectIntersect(&c.a, &c.b, &out), c.result);
        if (c.result) {
            EXPECT_EQ(out.left, c.out.left);
            EXPECT_EQ(out.top, c.out.top);
            EXPECT_EQ(out.right, c.out.right);
            EXPECT_EQ(out.bottom, c.out.bottom);
        } else {
            EXPECT_EQ(out.left, 99);
        }
        EXPECT_EQ(RectIntersect(&c.a, &c.b, nullptr), c.result);
    }
    tagRECT r;
    EXPECT_EQ(SetRect(&r, 1, 2, 3, 4), &r);
    // A null first rectangle returns 0 and leaves r untouched; the 4321 sum checks the four fields
    // 1, 2, 3 and 4 in place.
    EXPECT_EQ(RectIntersect(nullptr, &r, &r), 0);
    EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
    SetRect(&r, 0, 0, 10, 20);
    const tagPOINT inside[] = {{0, 0}, {9, 19}, {5, 5}};
    const tagPOINT outside[] = {{10, 5}, {5, 20}, {-1, 0}, {0, -1}};
    // Half-open bounds again: (9, 19) is inside a 0..10 by 0..20 rectangle, while x 10 or y 20 is
    // outside.
    for (const tagPOINT& p : inside)
        EXPECT_EQ(InRect(&r, &p), 1);
    for (const tagPOINT& p : outside)
        EXPECT_EQ(InRect(&r, &p), 0);
    EXPECT_EQ(InRect(nullptr, &inside[0]), 0);
    EXPECT_EQ(InRect(&r, nullptr), 0);
}

} // namespace
