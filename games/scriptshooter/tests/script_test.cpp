// The script language and the script interface: integer numbers, conversions, events, replays,
// instances and the frame step, driven through scripts as the game drives them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files_support.h"
#include "host_sdl.h"
#include "runtime_fixture.h"
#include "ss_event.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_video.h"
#include "test_support.h"

namespace {

using sstest::RuntimeTest;

// Each typedef only gives a group of tests its own name over the shared runtime fixture.
typedef RuntimeTest SsIntegerLua;

TEST_F(SsIntegerLua, NumbersAreIntegers) {
    struct {
        const char* expr;
        const char* value;
    } cases[] = {{"7/2", "3"},
                 {"-7/2", "-3"},
                 {"1.9", "1"},
                 {"-1.9", "-1"},
                 {"tostring(10/3)", "3"},
                 {"2^10", "1024"},
                 {"7 % 3", "1"},
                 {"-7 % 3", "2"},
                 {"0x10", "16"},
                 {"tonumber('2.7')", "2"},
                 {"2147483647 + 1", "-2147483648"},
                 {"string.format('%d', 42)", "42"},
                 {"1e12", "2147483647"},
                 {"3 * 7 - 1", "20"}};
    for (const auto& c : cases) {
        // Each expression is assigned to v and read back as text through Global.
        Run(std::string("v = ") + c.expr);
        EXPECT_EQ(Global("v"), c.value) << c.expr;
    }
}

// Every case must raise an error whose message contains the given text. Only the minimum integer
// divided by -1 overflows.
TEST_F(SsIntegerLua, DivisionFaultsAreScriptErrors) {
    struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"v = 1 / 0", "division by zero"},           {"local z = 0 v = 5 / z", "division by zero"},
        {"local z = 0 v = 5 % z", "modulo by zero"}, {"local m = -2147483647 - 1 v = m / -1", "overflow"},
        {"v = (-2147483647 - 1) / -1", "overflow"},  {"v = Mod(3, 0)", "division by zero"}};
    for (const auto& c : cases) {
        std::string err = RunError(c.code);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.code << " gave: " << err;
    }
    // The remainder of the minimum integer by -1 is 0 and raises no error.
    Run("local m = -2147483647 - 1 v = m % -1");
    EXPECT_EQ(Global("v"), "0");
}

// math, table and debug are absent, while io, os, string and coroutine are present.
TEST_F(SsIntegerLua, OnlyTheRuntimeLibrariesAreOpen) {
    Run("v = tostring(math) .. tostring(table) .. tostring(debug) .. tostring(io ~= nil) .. "
        "tostring(os ~= nil) .. tostring(string ~= nil) .. tostring(coroutine ~= nil)");
    EXPECT_EQ(Global("v"), "nilnilniltruetruetruetrue");
}

typedef RuntimeTest SsInterface;

TEST_F(SsInterface, ArgumentConversionsAndRefusals) {
    // Byte fields wrap: a dir of 256 reads 0, -1 reads 255, and a delay of 300 reads 44 (300 -
    // 256). GetHP(j) answers the object's 7, while j.hp is the reference's own 3.
    Run("o = NewObject() o.hp = 7 o:SetAnimSize(1) "
        "i = AddLayer0(o, nil, 1, 2, 0, 256, 0, -1) d256 = i.dir "
        "j = AddLayer0(o, nil, 1, 2, 0, -1, 0, -1) dm1 = j.dir "
        "j.hp = 3 hp = GetHP(j) own = j.hp "
        "o.delay = 300 delay = o.delay "
        "p = GetScriptPath('a.lua') p2 = p .. 'x' q = GetScriptPath('a.lua')");
    EXPECT_EQ(Global("d256"), "0");
    EXPECT_EQ(Global("dm1"), "255");
    EXPECT_EQ(Global("hp"), "7");
    EXPECT_EQ(Global("own"), "3");
    EXPECT_EQ(Global("delay"), "44");
    // q is asked for after p was extended, so a script building on one answer must not change the
    // next one.
    EXPECT_EQ(Global("q"), folder_ + "/script/a.lua");
    // Each call passes a wrong type or a wrong count (a string for a number, a table for an
    // instance, one argument to ToFIXED), and each must raise an error.
    for (const char* bad : {"PlaySound('x', nil, 0, -1)", "AddLayer0(o, nil, 'a', 2, 0, 0, 0, -1)",
                            "GetX({})", "ToFIXED(1)", "SetX(i, 'q')"}) {
        std::string err = RunError(bad);
        EXPECT_NE(err, "") << bad << " was accepted";
    }
    // Null instances are answered with fixed values.
    Run("v = GetX(nil) .. ',' .. GetY(nil) .. ',' .. GetDist(nil, i) .. ',' .. GetDir(i, nil) .. ',' .. "
        "GetHP(nil)");
    // Null instances answer fixed values: x 160, y 120, distance 99999, direction 30 and hp 0.
    EXPECT_EQ(Global("v"), "160,120,99999,30,0");
}

// The script text with every % replaced by the name of a reference.
std::string WithReference(std::string text, const char* ref) {
    // Each pass replaces the first % left in the text until none remains.
    for (size_t at; (at = text.find('%')) != std::string::npos;)
        text.replace(at, 1, ref);
    return text;
}

// The references handed to updaters and callbacks serve their fields themselves; the ones the
// interface returns go through the binding. Both must read, write, convert and refuse alike.
TEST_F(SsInterface, CallbackReferencesActAsTheBindingsOwn) {
    // The grab updater saves its own reference in f the first time it runs and then clears its
    // updater. That gives a callback reference next to a, which AddLayer0 returned, for the same
    // kind of instance.
    Run("o = NewObject() o:SetAnimSize(1) "
        "a = AddLayer0(o, nil, 3, 4, 0, 0, 0, -1) "
        "AddLayer0(o, 'grab', 3, 4, 0, 0, 0, -1) "
        "function grab(me) if f == nil then f = me SetUpdater(me, nil) end end "
        "Update()");
    ASSERT_EQ(Global("f"), "userdata");
    const char* const fields[] = {"hit", "anim", "age", "state", "dir", "hp", "vel"};
    // The values go outside the byte range and reach both 32-bit limits, so wrapping and clamping
    // must match between the two kinds of reference.
    const char* const values[] = {"0", "1", "-1", "255", "256", "70000", "-2147483647 - 1", "2147483647"};
    for (const char* field : fields)
        for (const char* value : values) {
            // For field hp and value 70000, this runs "f.hp = 70000 r = f.hp" and then the same
            // with a, and the two r values must be equal.
            std::string set = std::string("%.") + field + " = " + value + " r = %." + field;
            auto run = [&](const char* ref) {
                Run(WithReference(set, ref));
                return Global("r");
            };
            EXPECT_EQ(run("f"), run("a")) << field << " = " << value;
        }
    // dir is stored as a byte, so 300 reads 44, and vel keeps -5. GetHP reads the object o, whose
    // hp was never set, so it answers 0.
    Run("f.hp = 9 f.dir = 300 f.vel = -5 own = GetHP(f) .. ' ' .. f.hp .. ' ' .. f.dir .. ' ' .. f.vel");
    EXPECT_EQ(Global("own"), "0 9 44 -5") << "the field, not the template's";
    // Refusals and everything that is not one of the fields go to the binding.
    for (const char* lua : {"%.state = 'x'", "%.hp = {}", "%.vel = nil", "%.dir = true", "%.age = '7'",
                            "%[1] = 2", "%.size = 3", "r = %.nothing", "r = %[1]", "%.mine = 5 r = %.mine",
                            "r = tostring(%):sub(1, 16)", "r = (% == %)", "r = GetX(%) .. GetY(%)"}) {
        auto run = [&](const char* ref) {
            // Resetting r first keeps a value left by the previous reference from passing for this
            // one's.
            Run("r = nil");
            std::string err = RunError(WithReference(lua, ref));
            return err + "|" + Global("r");
        };
        EXPECT_EQ(run("f"), run("a")) << lua;
    }
    // A script may replace a field in the class itself; from then on both kinds read the class's
    // value, and writes become the reference's own.
    Run("f.hp = 1 a.hp = 1 Instance.hp = 77 r1 = f.hp r2 = a.hp f.hp = 5 a.hp = 6 r3 = f.hp r4 = a.hp "
        "Instance.hp = nil");
    EXPECT_EQ(Global("r1") + Global("r2") + Global("r3") + Global("r4"), "777756");
}

TEST_F(SsInterface, LifeAsShortAndPoolExhaustion) {
    // 65535 is taken as a signed short, -1, and that instance survives both steps. The one with
    // life 1 goes at the second step and the one with life 0 at the first.
    Run("o = NewObject() o:SetAnimSize(1) "
        "a = AddEnemy0(o, nil, 0, 0, 0, 0, 0, 65535) b = AddEnemy0(o, nil, 0, 0, 0, 0, 0, 1) "
        "c = AddEnemy0(o, nil, 0, 0, 0, 0, 0, 0)");
    EXPECT_EQ(ss::CountList(ss::ENEMY0), 3);
    Run("Update()");
    EXPECT_EQ(ss::CountList(ss::ENEMY0), 2) << "life 0 goes at its first step";
    Run("Update()");
    EXPECT_EQ(ss::CountList(ss::ENEMY0), 1) << "life 1 lasts one full step";
    // The pool holds 1000 instances. The 1001st spawn answers nil instead of raising an error.
    Run("ClearInstance() n = 0 for k = 1, 1000 do if AddLayer1(o, nil, 0, 0, 0, 0, 0, -1) then n = n + 1 end "
        "end "
        "extra = AddLayer1(o, nil, 0, 0, 0, 0, 0, -1)");
    EXPECT_EQ(Global("n"), "1000");
    EXPECT_EQ(Global("extra"), "nil");
    // A nil object spawns nothing. After ClearInstance all 1000 instances are back in the pool.
    Run("ClearInstance() none = AddLayer1(nil, nil, 0, 0, 0, 0, 0, -1)");
    EXPECT_EQ(Global("none"), "nil");
    EXPECT_EQ(ss::CountList(ss::POOL), 1000);
}

typedef RuntimeTest SsEvents;

TEST_F(SsEvents, OrderAndTiming) {
    // c (time 0) runs in the first step. a and b (time 1) run in the order they were queued. d
    // (time 2) queues e for time 0, which has passed, so e runs in the same step. Each mark('|')
    // shows the counter after its step.
    Run("log = '' function mark(t) log = log .. t .. GetTime() .. ' ' end "
        "function a() mark('a') end function b() mark('b') end function c() mark('c') end "
        "function d() mark('d') AddTimeEvent(0, 'e') end function e() mark('e') end "
        "ClearEvent() AddTimeEvent(1, 'a') AddTimeEvent(1, 'b') AddTimeEvent(0, 'c') AddTimeEvent(2, 'd') "
        "Update() mark('|') Update() mark('|') Update() mark('|') Update() mark('|')");
    // Events run before the counter advances; an event queued for the running frame runs in it.
    EXPECT_EQ(Global("log"), "c0 |1 a1 b1 |2 d2 e2 |3 |4 ");
}

TEST_F(SsEvents, ReplayKeysAndOddFrames) {
    // rep(frame, key) sets the replay key when its frame comes, and the key holds until a later
    // record: frame 2 still reads 28 and frame 4 still reads 31. IsOdd alternates, starting at
    // true after the first step.
    Run("ClearEvent() rep(1, 28) rep(3, 31) rep(0, 5) odd = '' keys = '' "
        "for k = 1, 4 do Update() odd = odd .. tostring(IsOdd()) .. ' ' "
        "keys = keys .. GetTime() .. ':' .. GetRkey() .. IsRU() .. IsRL() .. IsRA() .. IsRX() .. ' ' end");
    EXPECT_EQ(Global("keys"), "1:281000 2:281000 3:311011 4:311011 ");
    EXPECT_EQ(Global("odd"), "true false true false ");
}

TEST_F(SsEvents, MissingFunctionIsReportedOnce) {
    Run("ClearEvent() ran = 0 function after() ran = ran + 1 end "
        "AddTimeEvent(0, 'nowhere') AddTimeEvent(0, 'after')");
    // The missing function name raises an error from this step only.
    EXPECT_NE(RunError("Update()"), "");
    // t1 is 0, so the step that failed did not advance the counter. The later steps run cleanly,
    // and "after" runs once in all.
    Run("t1 = GetTime() Update() t2 = GetTime() Update()");
    EXPECT_EQ(Global("ran"), "1");
    EXPECT_EQ(Global("t1"), "0");
    EXPECT_EQ(Global("t2"), "1");
}

TEST_F(SsEvents, SpawnAndInstanceEvents) {
    // The enemy spawned by the time-0 event is updated at (11, 22) in both steps. In the second
    // step the instance event for time 1 runs before that update.
    Run("o = NewObject() o:SetAnimSize(1) seen = '' "
        "function upd(me) seen = seen .. 'u' .. GetX(me) .. ',' .. GetY(me) .. ' ' end "
        "function ie(me) seen = seen .. 'i' .. GetX(me) .. ' ' end "
        "ClearEvent() AddEnemy1Event(0, o, 'upd', 11, 22, 0, 0, 0, -1) "
        "inst = AddLayer1(o, nil, 7, 7, 0, 0, 0, -1) AddInstanceEvent(1, 'ie', inst) "
        "Update() Update()");
    EXPECT_EQ(Global("seen"), "u11,22 i7 u11,22 ");
}

typedef RuntimeTest SsReplays;

TEST_F(SsReplays, FileFormat) {
    // The file is named by the first and last arguments joined with "_" (p_b). It holds one
    // RunScript line for each script, the three VAR lines and then every recorded frame.
    Run("ClearEvent() SaveReplay(1, 28) SaveReplay(2, 0) SaveReplayFile('p', 'a', 'b', 3, 1500)");
    EXPECT_EQ(
        testsupport::readText(folder_ + "/replay/p_b"),
        "RunScript('a')\nRunScript('b')\nVAR_replay=true\nVAR_life=3\nVAR_score=1500\nrep(1,28)\nrep(2,0)\n");
    // A second save writes no rep lines, so saving consumes the records it wrote.
    Run("SaveReplayFile('p', 'a', 'b', 3, 1500)");
    EXPECT_EQ(testsupport::readText(folder_ + "/replay/p_b"),
              "RunScript('a')\nRunScript('b')\nVAR_replay=true\nVAR_life=3\nVAR_score=1500\n");
    // A name that climbs out of its folder, or a quote that would break the RunScript line, must
    // raise an error. No file may appear outside the replay folder.
    for (const char* bad :
         {"SaveReplayFile('../p', 'a', 'b', 0, 0)", "SaveReplayFile('p', 'a/../../x', 'b', 0, 0)",
          "SaveReplayFile('p', 'a', '..', 0, 0)", "SaveReplayFile('p', \"a')os.exit()--\", 'b', 0, 0)"})
        EXPECT_NE(RunError(bad), "") << bad;
    EXPECT_FALSE(testsupport::fileExists(folder_ + "/p"));
}

TEST_F(SsReplays, ListingKeepsLongNamesInOrder) {
    // Only two of the four files are listed, in name order. An index outside the list answers nil,
    // and a missing folder makes the count -1.
    for (const char* n : {"abcd", "b_1", "b_long", "a_run"})
        testsupport::writeText(folder_ + "/replay/" + n, "");
    Run("n = GetReplayFiles() first = GetReplayFile(0) second = GetReplayFile(1) none = GetReplayFile(2) "
        "neg = GetReplayFile(-1)");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("first"), "a_run");
    EXPECT_EQ(Global("second"), "b_long");
    EXPECT_EQ(Global("none"), "nil");
    EXPECT_EQ(Global("neg"), "nil");
    testsupport::removeTree(folder_ + "/replay");
    Run("gone = GetReplayFiles()");
    EXPECT_EQ(Global("gone"), "-1");
}

TEST_F(SsReplays, PlaybackRunsOnlyReplayText) {
    testsupport::writeText(folder_ + "/script/a.lua", "ran_a = (ran_a or 0) + 1\n");
    testsupport::writeText(
        folder_ + "/replay/good_a.lua",
        "RunScript('a.lua')\nVAR_replay=true\nVAR_life=3\nVAR_score=-20\nrep(1,28)\nrep(3,0)\n");
    // A well-formed replay runs its script once, sets the three VAR globals and queues its keys,
    // so the first step reads 28.
    Run("ClearEvent() RunReplay('good_a.lua') Update() k1 = GetRkey()");
    EXPECT_EQ(Global("ran_a"), "1");
    EXPECT_EQ(Global("VAR_replay"), "true");
    EXPECT_EQ(Global("VAR_life"), "3");
    EXPECT_EQ(Global("VAR_score"), "-20");
    EXPECT_EQ(Global("k1"), "28");

    const std::string marker = folder_ + "/marker";
    struct {
        const char* name;
        std::string text;
    } hostile[] = {
        {"x_exec", "os.execute('touch " + marker + "')\n"},
        {"x_open", "io.open('" + marker + "', 'w')\n"},
        {"x_after", "VAR_life=1\nio.open('" + marker + "', 'w'):write('x')\n"},
        {"x_dotdot", "RunScript('../replay/x_open')\n"},
        {"x_slash", "RunScript('/etc/passwd')\n"},
        {"x_global", "VAR_life=1\nRunScript=1\n"},
        {"x_string", "VAR_s='x'\n"},
        {"x_bytecode", std::string("\x1bLua\x51\x00", 6) + "rest"},
        {"x_loop", "rep(1,2) while true do end\n"},
    };
    for (const auto& h : hostile) {
        testsupport::writeText(folder_ + "/replay/" + h.name, h.text);
        // VAR_life is set to 9 first, so any line that ran, even in part, would show as a changed
        // value.
        Run("VAR_life = 9 ClearEvent() RunReplay('" + std::string(h.name) + "') Update() k = GetRkey()");
        EXPECT_FALSE(testsupport::fileExists(marker)) << h.name;
        EXPECT_EQ(Global("VAR_life"), "9") << h.name << " ran in part";
        EXPECT_EQ(Global("k"), "0") << h.name;
        EXPECT_EQ(Global("ran_a"), "1") << h.name;
    }
    // A name that leaves the replay folder is refused before anything is read.
    testsupport::writeText(folder_ + "/script/r_ok", "VAR_life=5\n");
    Run("VAR_life = 9 RunReplay('../script/r_ok')");
    EXPECT_EQ(Global("VAR_life"), "9");
}

// A replay is bounded by what the writer makes for one game, and its RunScript runs only the
// game's own script texts. Each hostile replay is refused with one alert and runs nothing.
TEST_F(SsReplays, OnlyWhatTheWriterMakesIsPlayed) {
    testsupport::writeText(folder_ + "/script/a.lua", "ran_a = (ran_a or 0) + 1\n");
    testsupport::writeText(folder_ + "/script/log.txt", "ran_log = true\n");
    testsupport::writeText(folder_ + "/script/notes", "ran_notes = true\n");
    // io is open in this runtime, so the script can write a binary chunk from string.dump into the
    // script folder as pre.lua.
    Run("local f = io.open('" + folder_ +
        "/script/pre.lua', 'wb') "
        "f:write(string.dump(function() ran_pre = true end)) f:close()");
    std::string reps;
    // Together with the VAR_life line this makes kMaxReplayLines + 1 lines, one more than allowed.
    for (int i = 0; i < ss::kMaxReplayLines; ++i)
        reps += "rep(1,4)\n";
    ASSERT_EQ(mkfifo((folder_ + "/replay/x_fifo").c_str(), 0600), 0); // no writer will ever come
    struct {
        const char* name;
        std::string text;
        const char* alert; // part of the one alert
    } cases[] = {
        {"x_scripts", "RunScript('a.lua')\nRunScript('a.lua')\nRunScript('a.lua')\nVAR_life=1\n", "scripts"},
        {"x_lines", "VAR_life=1\n" + reps, "lines"},
        {"x_log", "RunScript('log.txt')\n", "log.txt"},
        {"x_notes", "RunScript('notes')\n", "notes"},
        {"x_pre", "RunScript('pre.lua')\n", "pre.lua"},
        {"x_fifo", "", "x_fifo"},
    };
    for (const auto& c : cases) {
        // The FIFO is left as made, since writing to it would block.
        if (std::string(c.name) != "x_fifo") testsupport::writeText(folder_ + "/replay/" + c.name, c.text);
        // _ALERT collects every alert, so the count shows that each refusal reports exactly once.
        Run("VAR_life = 9 ClearEvent() alerts = {} function _ALERT(m) alerts[#alerts + 1] = m end "
            "RunReplay('" +
            std::string(c.name) +
            "') Update() k = GetRkey() n = #alerts alert = alerts[1] "
            "_ALERT = nil");
        EXPECT_EQ(Global("n"), "1") << c.name;
        EXPECT_NE(Global("alert").find(c.alert), std::string::npos) << c.name << ": " << Global("alert");
        EXPECT_EQ(Global("VAR_life"), "9") << c.name;
        EXPECT_EQ(Global("k"), "0") << c.name;
        EXPECT_EQ(Global("ran_a"), "nil") << c.name;
        EXPECT_EQ(Global("ran_log"), "nil") << c.name;
        EXPECT_EQ(Global("ran_notes"), "nil") << c.name;
        EXPECT_EQ(Global("ran_pre"), "nil") << c.name;
    }
    // The writer's own two scripts still run.
    testsupport::writeText(folder_ + "/replay/ok_a.lua",
                           "RunScript('a.lua')\nRunScript('a.lua')\nVAR_life=2\n");
    // Two RunScript lines are allowed, so ran_a, which was nil, becomes 2.
    Run("RunReplay('ok_a.lua')");
    EXPECT_EQ(Global("ran_a"), "2");
    EXPECT_EQ(Global("VAR_life"), "2");
}

// Records arrive in any order and are queued in O(log n): a replay of late records followed by
// early ones loads at once (a linear walk per record took minutes), and plays by frame, then
// in the order queued.
TEST_F(SsReplays, OutOfOrderRecordsQueueQuickly) {
    // The 200000 records put frame 9 first and frame 1 after it. The last record for each frame (i
    // = 99999, an odd number) carries 8 and 4, and the keys show those values.
    std::string text = "VAR_life=3\n";
    const int half = 100000;
    for (int i = 0; i < half; ++i)
        text += "rep(9," + std::to_string(i % 2 ? 8 : 12) + ")\n";
    for (int i = 0; i < half; ++i)
        text += "rep(1," + std::to_string(i % 2 ? 4 : 28) + ")\n";
    testsupport::writeText(folder_ + "/replay/flood_a", text);
    Run("ClearEvent() RunReplay('flood_a') keys = '' for f = 1, 10 do Update() keys = keys .. GetRkey() .. ' "
        "' end");
    // Frame 0 takes the last of the rep(1, ...) records, frame 8 the last of the rep(9, ...).
    EXPECT_EQ(Global("keys"), "4 4 4 4 4 4 4 4 8 8 ");
}

// A replay that cannot be written whole (a full disk: here a child whose files cannot grow
// beyond 200 bytes) is not left cut, and the failure is logged.
TEST_F(SsReplays, ReplayThatCannotBeWrittenIsNotLeftCut) {
    std::string records;
    for (int i = 1; i <= 100; ++i)
        records += "SaveReplay(" + std::to_string(i) + ", 4) ";
    // The lambda runs in a child process limited to 200 bytes per file. It answers 0 when the
    // script raised no error. A hundred rep lines exceed that limit, so the failed save must stay
    // out of the script's errors and only reach the log.
    EXPECT_EQ(qarn_files_test::InChild(
                  [&] {
                      return RunError("ClearEvent() " + records +
                                      "SaveReplayFile('p', 'a.lua', 'b.lua', 3, 0)")
                                     .empty()
                                 ? 0
                                 : 1;
                  },
                  200),
              0);
    EXPECT_FALSE(testsupport::fileExists(folder_ + "/replay/p_b.lua"));
    EXPECT_NE(testsupport::readText(folder_ + "/script/log.txt").find("p_b.lua"), std::string::npos);
}

typedef RuntimeTest SsInstances;

TEST_F(SsInstances, DisposalOfFamiliesAndDisposers) {
    Run("o = NewObject() o:SetAnimSize(1) log = '' "
        "function gone(me) log = log .. me.state .. ' ' end "
        "function mk(n) local i = AddLayer1(o, nil, 0, 0, 0, 0, 0, -1) i.state = n SetDisposer(i, 'gone') "
        "return i end "
        "p = mk(1) c = mk(2) g = mk(3) SetParent(c, p) SetParent(g, c) SetX(p, 10) SetX(c, 5) SetX(g, 1) "
        "gx = GetX(g) Dispose(p) "
        "q = mk(4) k = mk(5) SetParent(k, q) Dispose(k) qp = GetParent(k) "
        "SetParent(q, q) selfx = GetX(q)");
    EXPECT_EQ(Global("gx"), "16");
    EXPECT_EQ(Global("log"), "1 2 3 5 ");
    EXPECT_EQ(Global("qp"), "nil");
    EXPECT_EQ(Global("selfx"), "0") << "a loop in the parent chain is refused";
    // Once the step has walked the list, only q is left in Layer1.
    Run("Update()");
    EXPECT_EQ(ss::CountList(ss::LAYER1), 1);
}

TEST_F(SsInstances, StepMovesAndAnimates) {
    ss::Object o;
    // Anim 0 counts down from 5 to 2 and loops. Anim 1 is the same but stops at 2. Anim 2 holds
    // each frame for four ticks. Slot 7 is outside the three slots and is ignored.
    o.SetAnimSize(3);
    o.SetAnim(0, 5, 2, 0, true);
    o.SetAnim(1, 5, 2, 0, false);
    o.SetAnim(2, 0, 2, 3, true);
    o.SetAnim(7, 1, 1, 1, true); // no such slot: ignored
    struct {
        int anim;
        const char* frames;
    } cases[] = {{0, "5432543"}, {1, "5432222"}, {2, "0000111"}};
    for (const auto& c : cases) {
        ss::Instance* i = ss::AddLayer0(&o, nullptr, 0, 0, 0, 0, byte(c.anim), -1);
        std::string got;
        for (int k = 0; k < 7; k++) {
            // The frame is read before each tick, so the first character is the starting frame.
            got += char('0' + i->frame);
            i->Tick();
        }
        EXPECT_EQ(got, c.frames) << "anim " << c.anim;
    }
    ss::Instance* m = ss::AddLayer0(&o, nullptr, 10, 10, ss::ToFIXED(2, 0), 130, 0, -1);
    m->Tick();
    ss::Instance* n = ss::AddLayer0(&o, nullptr, 10, 10, ss::ToFIXED(2, 0), -1, 0, -1);
    n->Tick();
    EXPECT_EQ(ss::GetX(m), 11); // 130 moves as 10
    EXPECT_EQ(ss::GetY(m), 11);
    EXPECT_EQ(n->dir, 255);
    EXPECT_EQ(ss::GetX(n), 11); // 255 moves as 15
    EXPECT_EQ(ss::GetY(n), 11);
    ss::ClearInstance();
}

TEST_F(SsInstances, CollisionPassOrderAndCulling) {
    // All three enemies overlap bullet b. The hits come in the order Enemy0 (newest first, 2 then
    // 1) and then Enemy1 (3).
    Run("o = NewObject() o.size = 5 o:SetAnimSize(1) log = '' "
        "function e_col(e, b) log = log .. 'hit' .. e.state .. ' ' end "
        "function gone(me) log = log .. 'gone' .. me.state .. ' ' end "
        "e1 = AddEnemy0(o, nil, 100, 100, 0, 0, 0, -1) e1.state = 1 "
        "e2 = AddEnemy0(o, nil, 101, 100, 0, 0, 0, -1) e2.state = 2 "
        "e3 = AddEnemy1(o, nil, 100, 101, 0, 0, 0, -1) e3.state = 3 "
        "b = AddPBullet(o, nil, 100, 100, 0, 0, 0, -1) "
        "Update() log = log .. '| ' "
        "ClearInstance() "
        "x = AddEnemy0(o, nil, 330, 100, 0, 0, 0, -1) x.state = 7 "
        "c = AddPBullet(o, nil, 326, 100, 0, 0, 0, -1) c.state = 8 SetDisposer(c, 'gone') "
        "s = AddEBullet(o, nil, 325, 100, 0, 0, 0, -1) s.state = 5 SetDisposer(s, 'gone') "
        "t = AddEBullet(o, nil, 326, 100, 0, 0, 0, -1) t.state = 6 SetDisposer(t, 'gone') "
        "far = AddPBullet(o, nil, 100, 1000, 0, 0, 0, -1) "
        "Update()");
    EXPECT_EQ(Global("log"), "hit2 hit1 hit3 | gone6 gone8 hit7 ");
    EXPECT_EQ(ss::CountList(ss::EBULLET), 1);
    EXPECT_EQ(ss::CountList(ss::PBULLET), 1) << "no bottom bound for player bullets";
}

// The collision pass visits only the enemies near each bullet while nothing changes, and must still
// report exactly the hits of the plain walk, in its order, whatever the callbacks do: dispose,
// move, spawn, resize. An enemy hung on a parent makes the pass walk every enemy plainly, so the
// same scenes run once with a far enemy on a parent at (0, 0) and once with it free.
TEST_F(SsInstances, CollisionPassReportsThePlainWalksHitsWhateverCallbacksDo) {
    // Each random callback may dispose the enemy or the bullet, move either, spawn an enemy beside
    // a bullet, resize the big object or hang the enemy on the anchor. The fly updater also moves
    // bullets and disposes enemies.
    Run("function e_col(e, b) "
        "  log = log .. e.state .. ':' .. b.state .. ' ' "
        "  local r = GetRand(0, calm) "
        "  if r == 0 then Dispose(e) "
        "  elseif r == 1 then Dispose(b) "
        "  elseif r == 2 then SetX(b, GetX(b) + GetRand(-9, 10)) "
        "  elseif r == 3 then SetY(e, GetRand(0, 240)) "
        "  elseif r == 4 then local at = bullets[GetRand(1, 51)] "
        "    local n = AddEnemy0(big, nil, GetX(at), GetY(at), 0, 0, 0, -1) made = made + 1 n.state = made "
        "  elseif r == 5 then big.size = GetRand(0, 20) "
        "  elseif r == 6 and GetRand(0, 9) == 0 then SetParent(e, anchor) "
        "  end "
        "end "
        "function fly(me) "
        "  local r = GetRand(0, 40) "
        "  if r == 0 then SetX(me, GetRand(0, 320)) elseif r == 1 then Dispose(enemies[GetRand(1, 121)]) end "
        "end "
        "function scene(seed, chained) "
        "  ClearInstance() SetSeed(seed) log = '' made = 1000 enemies = {} bullets = {} calm = 12 + "
        "Mod(seed, 3) * 20 "
        "  small = NewObject() small.size = 4 small:SetAnimSize(1) "
        "  big = NewObject() big.size = 11 big:SetAnimSize(1) "
        "  anchor = AddLayer3(small, nil, 0, 0, 0, 0, 0, -1) "
        "  local far = AddEnemy1(small, nil, 30000, 30000, 0, 0, 0, -1) far.state = 999 "
        "  if chained then SetParent(far, anchor) end "
        "  for k = 1, 120 do "
        "    local o = GetRand(0, 3) == 0 and big or small "
        "    local add = GetRand(0, 2) == 0 and AddEnemy1 or AddEnemy0 "
        "    local e = add(o, nil, GetRand(0, 320), GetRand(0, 240), GetRand(0, 2), GetRand(0, 120), 0, -1) "
        "    e.state = k enemies[k] = e "
        "  end "
        "  for k = 1, 50 do "
        "    local o = GetRand(0, 4) == 0 and big or small "
        "    local b = AddPBullet(o, 'fly', GetRand(0, 320), GetRand(0, 240), ToFIXED(GetRand(0, 4), 0), "
        "      GetRand(0, 120), 0, -1) "
        "    b.state = k bullets[k] = b "
        "  end "
        "  for f = 1, 8 do Update() end "
        "  return log "
        "end");
    size_t hits = 0;
    for (int seed = 1; seed <= 12; seed++) {
        const std::string s = std::to_string(seed);
        // Each seed builds the same scene twice, once with the far enemy chained and once with it
        // free. The two hit logs must be the same.
        Run("plain = scene(" + s + ", true) indexed = scene(" + s + ", false)");
        const std::string plain = Global("plain");
        EXPECT_EQ(Global("indexed"), plain) << "seed " << seed;
        // Every hit adds one ':' to the log, so this counts the hits across all seeds.
        hits += size_t(std::count(plain.begin(), plain.end(), ':'));
    }
    EXPECT_GT(hits, 600u) << "the scenes must collide often";
}

TEST_F(SsInstances, AnEnemyDisposedDuringThePassIsGoneForLaterBullets) {
    // Bullets in list order: b0, b1 (its updater disposes the enemy), b3 (touches the enemy). The
    // walk of b1 returns the enemy to the pool, so b3 must not find it.
    Run("o = NewObject() o.size = 4 o:SetAnimSize(1) log = '' "
        "function e_col(e, b) log = log .. e.state .. ':' .. b.state .. ' ' end "
        "function kill(me) Dispose(e) end "
        "e = AddEnemy0(o, nil, 100, 100, 0, 0, 0, -1) e.state = 1 "
        "b3 = AddPBullet(o, nil, 101, 100, 0, 0, 0, -1) b3.state = 3 "
        "b1 = AddPBullet(o, 'kill', 10, 10, 0, 0, 0, -1) b1.state = 2 "
        "b0 = AddPBullet(o, nil, 10, 200, 0, 0, 0, -1) b0.state = 1 "
        "Update()");
    // The log is empty because bullet b3 does not hit the enemy that b1's updater disposed, and
    // the enemy's list is then empty.
    EXPECT_EQ(Global("log"), "");
    EXPECT_EQ(ss::CountList(ss::ENEMY0), 0);
}

TEST_F(SsInstances, CheckEBulletTakesTheNewerAndDisposesIt) {
    Run("o = NewObject() o.size = 4 o:SetAnimSize(1) log = '' "
        "function got(b) log = log .. 'got' .. b.state .. ' ' end "
        "function gone(me) log = log .. 'gone' .. me.state .. ' ' end "
        "p = AddLayer2(o, nil, 50, 50, 0, 0, 0, -1) "
        "a = AddEBullet(o, nil, 50, 50, 0, 0, 0, -1) a.state = 1 SetDisposer(a, 'gone') "
        "b = AddEBullet(o, nil, 51, 50, 0, 0, 0, -1) b.state = 2 SetDisposer(b, 'gone') "
        "CheckEBullet(p, 'got') CheckEnemy(nil, 'got') CheckEBullet(nil, 'got')");
    EXPECT_EQ(Global("log"), "got2 gone2 ");
    EXPECT_EQ(ss::CountList(ss::EBULLET), 1);
}

TEST_F(SsInstances, WalksSurviveCallbacksThatClearOrHit) {
    Run("o = NewObject() o.size = 6 o:SetAnimSize(1) calls = 0 "
        "function e_col(e, b) calls = calls + 1 ClearInstance() end "
        "function damage(e) Dispose(e) CheckEnemy(e, 'noop') end function noop(e) end "
        "function upd(me) CheckEBullet(me, 'eat') end function eat(b) Dispose(me_other) end "
        "for k = 1, 5 do AddEnemy0(o, nil, 100, 100, 0, 0, 0, -1) AddPBullet(o, nil, 100, 100, 0, 0, 0, -1) "
        "end "
        "for k = 1, 5 do AddEBullet(o, 'upd', 100, 100, 0, 0, 0, -1) end "
        "Update() Update()");
    EXPECT_EQ(Global("calls"), "1");
    EXPECT_EQ(ss::CountList(ss::POOL), 1000);
    // A damage area covering the whole 320x240 screen removes all four Enemy1 instances.
    Run("for k = 1, 4 do AddEnemy1(o, nil, 20 * k, 20, 0, 0, 0, -1) end SetDamage(0, 0, 320, 240) Update()");
    EXPECT_EQ(ss::CountList(ss::ENEMY1), 0);
    EXPECT_EQ(ss::CountList(ss::POOL), 1000);
}

TEST_F(SsInstances, DisposedInstancesReturnAtTheNextWalkAndTheFirstReturnedIsReusedFirst) {
    ss::Object o;
    std::vector<ss::Instance*> spawned;
    // The loop spawns until the pool answers nullptr.
    while (ss::Instance* i = ss::AddLayer1(&o, nullptr, 0, 0, 0, 0, 0, -1))
        spawned.push_back(i);
    ASSERT_EQ(spawned.size(), 1000u);
    ss::Dispose(spawned[10]);
    ss::Dispose(spawned[20]);
    EXPECT_EQ(ss::AddLayer2(&o, nullptr, 0, 0, 0, 0, 0, -1), nullptr)
        << "disposed instances stay in their list until it is walked";
    ss::UpdateInstances();
    // The walk goes newest first, so the later spawn reaches the pool first and is taken first.
    EXPECT_EQ(ss::AddLayer2(&o, nullptr, 0, 0, 0, 0, 0, -1), spawned[20]);
    EXPECT_EQ(ss::AddLayer2(&o, nullptr, 0, 0, 0, 0, 0, -1), spawned[10]);
    EXPECT_EQ(ss::AddLayer2(&o, nullptr, 0, 0, 0, 0, 0, -1), nullptr);
    EXPECT_EQ(ss::CountList(ss::LAYER1), 998);
    ss::ClearInstance();
}

TEST_F(SsInstances, PacingDrawsOnTimeFramesAndDropsLateOnes) {
    // A frame is drawn when the back buffer is cleared; 0x55 marks one that was not.
    const byte* px = ss::back_surface->pixels;
    auto update = [&](uint32_t* waited) {
        memset(ss::back_surface->pixels, 0x55, size_t(ss::back_surface->size));
        const uint32_t before = host_SDL_GetTicks();
        ss::Update();
        *waited = host_SDL_GetTicks() - before;
        return px[0] == 0 && px[320 * 240 - 1] == 0;
    };
    uint32_t waited = 0;
    ss::ResetFrameDeadline();
    // The deadline starts at 0, so after 1 ms the first frame is already late. It is stepped but
    // not drawn, and it waits 0 ms.
    host_SDL_Delay(1); // the clock is past the first deadline, 0
    EXPECT_FALSE(update(&waited)) << "the first frame is late";
    EXPECT_EQ(waited, 0u);
    EXPECT_TRUE(update(&waited)) << "on time: waits for its deadline and draws";
    // The next deadline is 16 ms after the last one, so the on-time frame waits the whole 16 ms.
    EXPECT_EQ(waited, 16u);
    host_SDL_Delay(16);
    EXPECT_TRUE(update(&waited)) << "exactly at the deadline";
    EXPECT_EQ(waited, 0u);
    // Sleeping 17 ms passes the 16 ms deadline by one, so this frame is dropped and does not wait.
    host_SDL_Delay(17);
    EXPECT_FALSE(update(&waited)) << "one millisecond late";
    EXPECT_EQ(waited, 0u);
    // The next deadline is 16 ms after that late moment: no catching up.
    EXPECT_TRUE(update(&waited));
    EXPECT_EQ(waited, 16u);
}

TEST_F(SsInstances, DrawOrderAndHitFlash) {
    // A 2x2 sprite set whose sprite k is filled with index k + 1.
    std::string file;
    auto put = [&](uint32_t v, int n) {
        for (int k = 0; k < n; k++)
            file += char((v >> (8 * k)) & 255);
    };
    // The file starts with a 2-byte count of 3. Each sprite follows as 4-byte words 2, 2 and 12,
    // and then two rows of a 2-byte 4, a 2-byte 2 and two pixels of index k + 1.
    put(3, 2);
    for (int k = 0; k < 3; k++) {
        put(2, 4);
        put(2, 4);
        put(12, 4);
        for (int line = 0; line < 2; line++) {
            put(4, 2);
            put(2, 2);
            file += char(k + 1);
            file += char(k + 1);
        }
    }
    testsupport::writeText(folder_ + "/sprite/t.spr", file);
    ss::ResetFrameDeadline();
    Run("set = LoadSpriteSet('t.spr') "
        "function obj(f) local o = NewObject() o:SetSpriteSet(set) o:SetAnimSize(1) o:SetAnim(0, f, f, 0, "
        "false) return o end "
        "top = AddLayer3(obj(2), nil, 10, 10, 0, 0, 0, -1) "
        "low = AddLayer0(obj(0), nil, 10, 10, 0, 0, 0, -1) "
        "mid = AddEnemy1(obj(1), nil, 20, 10, 0, 0, 0, -1) mid.hit = 9 "
        "Update()");
    const byte* px = ss::back_surface->pixels;
    bool drawn = px[10 * 320 + 10] != 0;
    if (!drawn) Run("Update()"); // a frame late for its deadline is simulated but not drawn
    // Layer3 and Layer0 share the pixel at (10, 10), and the Layer3 sprite's index 3 wins.
    EXPECT_EQ(px[10 * 320 + 10], 3) << "Layer3 over Layer0";
    // mid.hit is 9, and its pixel reads 9 instead of its sprite's index 2.
    EXPECT_EQ(px[10 * 320 + 20], 9) << "flash";
    Run("Update()");
    EXPECT_EQ(px[10 * 320 + 20], 2) << "the flash lasts one drawn frame";
    // The error text of a missing sprite file names SpriteSet::SpriteSet.
    EXPECT_NE(RunError("LoadSpriteSet('missing.spr')").find("SpriteSet::SpriteSet"), std::string::npos);
}

} // namespace

namespace {

TEST(SsReplayText, LinesAReplayMayHold) {
    struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"RunScript('game.lua')\nVAR_replay=true\nVAR_life=3\nVAR_score=-5\nrep(1,28)\n", true},
        {"rep( 10 , 2 );\r\n\n  \n", true},
        {"", true},
        {";", false},
        {"rep(1,2)--x", false},
        {"rep(1,2) rep(3,4)", false},
        {"RunScript('../x')", false},
        {"RunScript('a b')", false},
        {"RunScript(x)", false},
        {"VAR_x=y", false},
        {"VAR_=1", false},
        {"VAR_x='s'", false},
        {"rep(1,)", false},
        {"rep(12345678901,1)", false},
        {"os.exit()", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ss::IsReplayText(c.text, nullptr), c.ok) << c.text;
    }
    // The explicit length of 9 keeps the zero byte inside the string.
    EXPECT_FALSE(ss::IsReplayText(std::string("rep(1,2)\0", 9), nullptr)) << "a zero byte";
}

} // namespace

namespace {

typedef sstest::RuntimeTest SsHost;

TEST_F(SsHost, LogLinesAndFailedFilesReported) {
    ss::WriteLog("x");
    ss::WriteLog("y");
    // Each log line is written as the text followed by a space and a newline.
    EXPECT_EQ(testsupport::readText(folder_ + "/script/log.txt"), "x \ny \n");
    testsupport::writeText(folder_ + "/script/bad.lua", "v = 1 error('inside')\n");
    testsupport::writeText(folder_ + "/script/worse.lua", "v = = 2\n");
    // A missing file, a runtime error and a syntax error each reach _ALERT, and the script that
    // called them goes on to set "after".
    Run("alerts = '' function _ALERT(m) alerts = alerts .. '[' .. m .. ']' end "
        "RunScript('missing.lua') RunScript('bad.lua') RunScript('worse.lua') after = true");
    std::string alerts = Global("alerts");
    EXPECT_NE(alerts.find("missing.lua"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("inside"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("worse.lua:1"), std::string::npos) << alerts;
    EXPECT_EQ(Global("v"), "1") << "a failing file ends only itself";
    EXPECT_EQ(Global("after"), "true");
    // SpriteFolder ends with a slash, and GetScriptPath joins the script folder and the name. The
    // base folder is restored so TearDown removes the right tree.
    ss::SetBaseFolder("/mnt/sd/game");
    EXPECT_EQ(ss::SpriteFolder(), "/mnt/sd/game/sprite/");
    EXPECT_EQ(ss::GetScriptPath("a.lua"), "/mnt/sd/game/script/a.lua");
    ss::SetBaseFolder(folder_);
}

} // namespace
