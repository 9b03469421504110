// The sound front end against a recording stand-in of the sound kit: what reaches the kit for each
// sequence of tune changes, frame updates, volume and mute changes, and the effect guard.
#include "sound.h"
#include "files_support.h"

#include "hss.h"
#include "host.h"
#include "qfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs once during static initialisation, so both variables are set before any test builds a
// ClassSound or calls host_sleep_us. The lambda's return value exists only so the setenv calls can
// run at namespace scope.
const bool kVirtualClock = [] {
    setenv("GP2X_CLOCK", "virtual", 1);
    setenv("GP2X_HEADLESS", "1", 1);
    return true;
}();

// host_sleep_us takes microseconds. The widening to uint64_t keeps ms * 1000 from wrapping. Under
// the virtual clock chosen above, the timing tests step time with this call to exact points such
// as 79 and 80 ms.
void advance(dword ms) {
    host_sleep_us(uint64_t(ms) * 1000u);
}

// A pack of count entries whose first bytes are the given ids ('X' is refused by the stand-in).
void writePack(const char* name, const std::string& ids) {
    // Each entry holds 8 bytes, with the id as its first byte. A failing ASSERT here returns only
    // from writePack, not from the calling test.
    ClassQFile f;
    ASSERT_EQ(f.PackNew(name), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string entry = "e" + std::to_string(i);
        char data[8] = {ids[i], 1, 2, 3, 4, 5, 6, 7};
        ASSERT_EQ(f.PackAddFileData(entry.c_str(), data, sizeof data, false, 0, 0), 0);
    }
    f.Close();
}

class SoundFrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // getcwd(nullptr, 0) allocates the buffer that TearDown frees. Changing into the temporary
        // directory makes the relative paths res/sfx.qpk and res/bgm.qpk land there. The recorded
        // calls and queued open answers are emptied so nothing carries over from an earlier test.
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        mkdir("res", 0755);
        fakekit::calls().clear();
        fakekit::openAnswers().clear();
    }
    void TearDown() override {
        // Aborting is preferred to letting later tests run in the wrong working directory.
        if (chdir(old) != 0) std::abort();
        std::free(old);
    }
    // A front end opened with both packs loaded: effects "abcdef...", tunes "1234".
    void openWithPacks(ClassSound& s, byte music = 64, bool mute = false) {
        writePack("res/sfx.qpk", "abcdefghijklmnopqrstuvwx");
        writePack("res/bgm.qpk", "1234");
        ASSERT_TRUE(s.Initialize(mute, 64, music, nullptr));
        ASSERT_TRUE(s.LoadSfxFiles(u""));
        ASSERT_TRUE(s.LoadBgmFiles(u""));
        // Waiting 100 ms and dropping the recorded calls means each test starts with no open or
        // load traffic left, and with any effect guard already expired.
        advance(100);
        fakekit::calls().clear();
    }
    // Returns the calls recorded since the previous take and empties the record, so each
    // expectation sees only what the last step caused.
    std::vector<std::string> take() {
        auto c = fakekit::calls();
        fakekit::calls().clear();
        return c;
    }
    qarn_files_test::TempDir dir;
    char* old = nullptr;
};

using Calls = std::vector<std::string>;

// The front end keeps at most 24 effects and 4 tunes. Effects are numbered from 1: PlaySfx(24)
// plays the 24th id 'x', and 25 is past the count. Tune 2 is the refused entry, so asking for it
// leaves the kit untouched.
TEST_F(SoundFrontEnd, CountsAreLimitedAndRefusedEntriesStaySilent) {
    writePack("res/sfx.qpk", "abcdefghijklmnopqrstuvwxyz01"); // 28 entries
    writePack("res/bgm.qpk", "1X3456");                       // 6 entries, the second refused
    ClassSound s;
    ASSERT_TRUE(s.Initialize(false, 64, 64, nullptr));
    EXPECT_TRUE(s.LoadSfxFiles(u""));
    EXPECT_TRUE(s.LoadBgmFiles(u""));
    EXPECT_EQ(s.SfxFound(), 24u);
    EXPECT_EQ(s.BgmFound(), 4u);
    advance(100);
    take();
    s.PlayBgm(2);
    EXPECT_EQ(take(), Calls{}) << "a refused tune never plays";
    s.PlaySfx(24);
    s.PlaySfx(25);
    EXPECT_EQ(take(), Calls{"playSound x"});
}

// With no packs, both loads report false and both counts stay 0. Play requests then reach the kit
// not at all.
TEST_F(SoundFrontEnd, MissingPacksLeaveCountsAtZero) {
    ClassSound s;
    ASSERT_TRUE(s.Initialize(false, 64, 64, nullptr));
    EXPECT_FALSE(s.LoadSfxFiles(u""));
    EXPECT_FALSE(s.LoadBgmFiles(u""));
    EXPECT_EQ(s.SfxFound(), 0u);
    EXPECT_EQ(s.BgmFound(), 0u);
    advance(100);
    take();
    s.PlaySfx(1);
    s.PlayBgm(1);
    EXPECT_EQ(take(), Calls{});
}

// The guard applies per effect. At 79 ms, effect 3 is held back while effect 4 still plays. At 80
// ms, effect 3 plays again. Effect 0 plays nothing. Once the effect volume is 0, only the volume
// call reaches the kit.
TEST_F(SoundFrontEnd, EffectGuardOf80Ms) {
    ClassSound s;
    openWithPacks(s);
    s.PlaySfx(3);
    advance(79);
    s.PlaySfx(3);
    s.PlaySfx(4);
    advance(1);
    s.PlaySfx(3);
    s.PlaySfx(0);
    EXPECT_EQ(take(), (Calls{"playSound c", "playSound d", "playSound c"}));
    s.VolumeSfx(0);
    advance(200);
    s.PlaySfx(3);
    EXPECT_EQ(take(), Calls{"volumeSounds 0"}) << "volume 0 plays nothing";
}

// The number after "->" is the channel, and the volumes follow elapsed time. Tune 1 fades in on
// channel 0: 500 ms gives 64*500/1000 = 32, capped at 64. Tune 2 then starts on channel 1 while
// channel 0 fades over 2000 ms: 32 at 1000 ms, 0 at 1998 ms, stopped at 2000 ms. PlayBgm(0) only
// fades channel 1 out.
TEST_F(SoundFrontEnd, SwitchingTunesFadesInOverOneSecondAndOutOverTwo) {
    ClassSound s;
    openWithPacks(s);
    s.Update(false);
    take();
    s.PlayBgm(1);
    EXPECT_EQ(take(), (Calls{"loop 1 on", "playMusic 1 -> 0"}));
    s.PlayBgm(1);
    EXPECT_EQ(take(), Calls{}) << "the sounding tune again";
    advance(500);
    s.Update(false);
    EXPECT_EQ(take(), Calls{"volume 0 32"});
    advance(600);
    s.Update(false);
    EXPECT_EQ(take(), Calls{"volume 0 64"}) << "the fade-in stops at 1000 ms";

    s.PlayBgm(2);
    EXPECT_EQ(take(), (Calls{"loop 2 on", "playMusic 2 -> 1"}));
    advance(1000);
    s.Update(false);
    EXPECT_EQ(take(), (Calls{"volume 1 64", "volume 0 32"})) << "in at full, out at half";
    advance(998);
    s.Update(false);
    EXPECT_EQ(take(), (Calls{"volume 1 64", "volume 0 0"}));
    advance(2);
    s.Update(false);
    EXPECT_EQ(take(), (Calls{"volume 1 64", "stop 0"}));
    EXPECT_EQ(s.MusicPlaying(), 2);

    s.PlayBgm(0);
    EXPECT_EQ(take(), Calls{}) << "nothing new starts; the tune fades out";
    advance(1000);
    s.Update(false);
    EXPECT_EQ(take(), Calls{"volume 1 32"});
    EXPECT_EQ(s.MusicPlaying(), 0);
}

// With music volume 0, PlayBgm only sets the loop and remembers the tune. Raising the volume
// starts the remembered tune on channel 0, and lowering it to 0 again stops that channel.
TEST_F(SoundFrontEnd, MusicVolumeZeroRemembersTheTune) {
    ClassSound s;
    openWithPacks(s, 0);
    s.PlayBgm(2);
    EXPECT_EQ(take(), Calls{"loop 2 on"});
    s.PlayBgm(0);
    EXPECT_EQ(take(), Calls{}) << "no-op while the asked tune is silent";
    EXPECT_EQ(s.MusicPlaying(), 2);
    s.VolumeBgm(24);
    EXPECT_EQ(take(), (Calls{"playMusic 2 -> 0", "volumeMusics 24"}));
    s.VolumeBgm(0);
    EXPECT_EQ(take(), (Calls{"stop 0", "volumeMusics 0"}));
}

// Muting stops channel 0 and suspends the kit. While muted, effects and fades produce no calls.
// Unmuting resumes the kit and restarts tune 1 on channel 1.
TEST_F(SoundFrontEnd, MuteStopsMusicAndSuspendsAndUnmuteRestarts) {
    ClassSound s;
    openWithPacks(s);
    s.PlayBgm(1);
    take();
    s.Update(true);
    EXPECT_EQ(take(), (Calls{"stop 0", "suspend"}));
    s.PlaySfx(1);
    s.Update(true);
    EXPECT_EQ(take(), Calls{}) << "muted: no effects, no fades";
    s.Update(false);
    auto calls = take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "resume");
    EXPECT_EQ(calls[1], "playMusic 1 -> 1");
}

// Each open attempt consumes one queued answer, and the expected strings show 1 as failure. The
// first unmuted Update tries 16 bits, then 8 bits, and both fail. The next Update succeeds at 16
// bits. The tune asked for while muted (3) is then looped and played on channel 0.
TEST_F(SoundFrontEnd, StartedMutedOpensOnlyWhenMuteIsCleared) {
    writePack("res/bgm.qpk", "1234");
    ClassSound s;
    ASSERT_TRUE(s.Initialize(true, 64, 64, nullptr));
    s.LoadBgmFiles(u"");
    s.PlayBgm(3);
    s.Update(true);
    EXPECT_EQ(take(), Calls{}) << "never opened while muted";
    EXPECT_FALSE(s.IsOpen());
    fakekit::openAnswers() = {1, 1, 0};
    s.Update(false);
    EXPECT_EQ(take(), (Calls{"open 44100 16 stereo 2 8 -> 1", "open 44100 8 stereo 2 8 -> 1"}));
    s.Update(false);
    auto calls = take();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "open 44100 16 stereo 2 8 -> 0");
    EXPECT_EQ(calls[3], "loop 3 on");
    EXPECT_EQ(calls[4], "playMusic 3 -> 0");
}

// Both open attempts at start fail. Later updates and requests then produce no calls, and a second
// Initialize still returns false.
TEST_F(SoundFrontEnd, ADeviceThatFailsAtStartIsNeverTriedAgain) {
    fakekit::openAnswers() = {1, 1};
    ClassSound s;
    EXPECT_FALSE(s.Initialize(false, 64, 64, nullptr));
    EXPECT_TRUE(s.HasFailed());
    take();
    s.Update(false);
    s.PlayBgm(1);
    s.VolumeBgm(10);
    EXPECT_EQ(take(), Calls{});
    EXPECT_FALSE(s.Initialize(false, 64, 64, nullptr));
}

TEST_F(SoundFrontEnd, CleanupClosesOnceAndFreesEveryBlockOnce) {
    auto s = std::make_unique<ClassSound>();
    openWithPacks(*s);
    s->PlayBgm(1);
    s->Suspend();
    take();
    // Cleanup on a suspended front end resumes the kit before closing it, and resets the effect
    // count to 0.
    s->Cleanup();
    EXPECT_EQ(take(), (Calls{"resume", "close"}));
    EXPECT_EQ(s->SfxFound(), 0u);
    s.reset(); // the destructor cleans up again: nothing is closed or freed twice
    EXPECT_EQ(take(), Calls{});
}

} // namespace
