// "game.cfg": defaults, round trip, damaged and odd-sized files, values out of range, long names,
// a save that cannot complete and links put in place of its temporary file.
#include "config.h"
#include "link_racer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const void* data, size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(n));
}

// A block as the game writes it: the fields set, checksums filled in.
void Seal(byte* block) {
    zcfg::Set32(block, CFG_CHECK_A, 0);
    zcfg::Set32(block, CFG_CHECK_B, 0);
    dword a, b;
    zcfg::Checksums(block, a, b);
    zcfg::Set32(block, CFG_CHECK_A, a);
    zcfg::Set32(block, CFG_CHECK_B, b);
}

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zyrath-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old) != 0) std::abort();
        std::free(old);
        std::system(("rm -rf " + dir).c_str());
    }
    // A custom block: every field away from its default, reserved bytes and name tails marked.
    static void Custom(byte* block) {
        std::memset(block, 0, CFG_SIZE);
        zcfg::Reset(block);
        for (int i = 0; i < CFG_NAMES; ++i)
            block[i] = byte(i * 7 + 1);
        block[CFG_NAMES + 20] = 'T'; // tail of the first name slot, after its terminator
        std::strcpy(reinterpret_cast<char*>(block + CFG_NAMES), "Ada");
        zcfg::Set32(block, CFG_SCORES, 123456);
        zcfg::Set32(block, CFG_KEY_FIRE, QK_A);
        block[CFG_MUSIC_VOLUME] = 40;
        block[CFG_SOUND_VOLUME] = 8;
        block[CFG_SPEED] = 2;
        block[CFG_AUTOSHOT] = 1;
        block[CFG_MUTE] = 1;
        block[301] = 0xEE;
        Seal(block);
    }
    std::string dir;
    char* old = nullptr;
};

TEST_F(Settings, NoFileGivesTheDefaults) {
    byte block[CFG_SIZE] = {};
    zcfg::Load(block);
    char name[CFG_NAME_SIZE];
    zcfg::Name(block, 0, name);
    EXPECT_STREQ(name, "Halvo");
    zcfg::Name(block, 4, name);
    EXPECT_STREQ(name, "Teon");
    EXPECT_EQ(zcfg::Get32(block, CFG_SCORES), 10000u);
    EXPECT_EQ(zcfg::Get32(block, CFG_SCORES + 16), 2000u);
    EXPECT_EQ(zcfg::Get32(block, CFG_KEY_FIRE), 14u);
    EXPECT_EQ(zcfg::Get32(block, CFG_KEY_PAUSE), 9u);
    EXPECT_EQ(zcfg::Get32(block, CFG_KEY_AUTO), 10u);
    EXPECT_EQ(block[CFG_MUSIC_VOLUME], 24);
    EXPECT_EQ(block[CFG_SOUND_VOLUME], 24);
    EXPECT_EQ(block[CFG_SPEED], 1);
}

TEST_F(Settings, RoundTripKeepsEveryByte) {
    byte block[CFG_SIZE];
    Custom(block);
    byte saved[CFG_SIZE];
    std::memcpy(saved, block, CFG_SIZE);
    ASSERT_TRUE(zcfg::Save(block));
    EXPECT_EQ(ReadAll("game.cfg"), std::vector<uint8_t>(saved, saved + CFG_SIZE));
    EXPECT_FALSE(std::ifstream("game.cfg.tmp").good()) << "the temporary file is renamed away";
    byte loaded[CFG_SIZE] = {};
    zcfg::Load(loaded);
    zcfg::Set32(saved, CFG_CHECK_A, 0); // the checksum words stay 0 in memory after a load
    zcfg::Set32(saved, CFG_CHECK_B, 0);
    EXPECT_EQ(std::memcmp(loaded, saved, CFG_SIZE), 0);
}

TEST_F(Settings, OneFlippedByteInAnyRegionGivesTheDefaultsButKeepsReservedBytesAndNameTails) {
    struct Region {
        const char* what;
        int offset;
    } regions[] = {{"reserved", 5},
                   {"name", CFG_NAMES + 1},
                   {"unused", 250},
                   {"score", CFG_SCORES + 2},
                   {"fire", CFG_KEY_FIRE},
                   {"unused key", 277},
                   {"check A", CFG_CHECK_A},
                   {"check B", CFG_CHECK_B + 3},
                   {"music", 296},
                   {"mute", CFG_MUTE},
                   {"tail", 303}};
    for (const Region& r : regions) {
        byte block[CFG_SIZE];
        Custom(block);
        block[r.offset] ^= 0x10;
        WriteAll("game.cfg", block, CFG_SIZE);
        byte loaded[CFG_SIZE] = {};
        zcfg::Load(loaded);
        EXPECT_EQ(zcfg::Get32(loaded, CFG_SCORES), 10000u) << r.what;
        EXPECT_EQ(zcfg::Get32(loaded, CFG_KEY_FIRE), 14u) << r.what;
        EXPECT_EQ(loaded[CFG_MUTE], 0) << r.what;
        EXPECT_EQ(loaded[CFG_SPEED], 1) << r.what;
        char name[CFG_NAME_SIZE];
        zcfg::Name(loaded, 0, name);
        EXPECT_STREQ(name, "Halvo") << r.what;
        EXPECT_EQ(std::memcmp(loaded, block, 5), 0) << r.what << ": reserved bytes as read";
        EXPECT_EQ(loaded[CFG_NAMES + 20], 'T') << r.what << ": the name slot's tail as read";
        EXPECT_EQ(loaded[301], 0xEE) << r.what;
    }
}

TEST_F(Settings, ShortAndLongFiles) {
    byte block[CFG_SIZE];
    Custom(block);
    std::vector<uint8_t> bytes(block, block + CFG_SIZE);
    bytes.resize(400, 0xAB); // a valid block followed by more
    WriteAll("game.cfg", bytes.data(), bytes.size());
    byte loaded[CFG_SIZE] = {};
    zcfg::Load(loaded);
    EXPECT_EQ(zcfg::Get32(loaded, CFG_SCORES), 123456u) << "the first 304 bytes count";

    WriteAll("game.cfg", block, 100);
    zcfg::Load(loaded);
    EXPECT_EQ(zcfg::Get32(loaded, CFG_SCORES), 10000u) << "100 bytes do not match their checksums";
    EXPECT_EQ(loaded[5], block[5]) << "what was read of the reserved bytes stays";
}

TEST_F(Settings, ValuesOutOfRangeAreBroughtIntoRange) {
    struct Case {
        byte music, sound, autoshot, mute, wantMusic, wantSound, wantAuto, wantMute;
    } cases[] = {{64, 65, 0, 1, 64, 64, 0, 1}, {200, 255, 7, 9, 64, 64, 1, 1}, {0, 1, 1, 0, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        byte block[CFG_SIZE];
        Custom(block);
        block[CFG_MUSIC_VOLUME] = c.music;
        block[CFG_SOUND_VOLUME] = c.sound;
        block[CFG_AUTOSHOT] = c.autoshot;
        block[CFG_MUTE] = c.mute;
        Seal(block);
        WriteAll("game.cfg", block, CFG_SIZE);
        byte loaded[CFG_SIZE] = {};
        zcfg::Load(loaded);
        EXPECT_EQ(loaded[CFG_MUSIC_VOLUME], c.wantMusic);
        EXPECT_EQ(loaded[CFG_SOUND_VOLUME], c.wantSound);
        EXPECT_EQ(loaded[CFG_AUTOSHOT], c.wantAuto);
        EXPECT_EQ(loaded[CFG_MUTE], c.wantMute);
    }
}

TEST_F(Settings, AFullNameSlotIsReadAs31Characters) {
    byte block[CFG_SIZE];
    Custom(block);
    std::memset(block + CFG_NAMES + 32, 'Z', 32); // rank 1: no terminator in its slot
    Seal(block);
    WriteAll("game.cfg", block, CFG_SIZE);
    byte loaded[CFG_SIZE] = {};
    zcfg::Load(loaded);
    char name[CFG_NAME_SIZE];
    zcfg::Name(loaded, 1, name);
    EXPECT_EQ(std::string(name), std::string(31, 'Z'));
    EXPECT_EQ(loaded[CFG_NAMES + 63], 'Z') << "the stored bytes stay";
}

TEST_F(Settings, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    byte block[CFG_SIZE];
    Custom(block);
    ASSERT_TRUE(zcfg::Save(block));
    auto before = ReadAll("game.cfg");
    // A file size limit of 0, its signal ignored: every write fails as on a full disk.
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0;
    void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    block[CFG_SPEED] = 0;
    // Standard error into a pipe: under the limit no file can take it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedStderr = dup(2);
    dup2(pipeEnds[1], 2);
    const bool saved = zcfg::Save(block);
    dup2(savedStderr, 2);
    close(savedStderr);
    close(pipeEnds[1]);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    char text[1024];
    const ssize_t n = read(pipeEnds[0], text, sizeof text);
    close(pipeEnds[0]);
    const std::string said(text, n > 0 ? size_t(n) : 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll("game.cfg"), before);
    EXPECT_NE(said.find(dir + "/game.cfg: File too large"), std::string::npos) << said;
    // Nothing is left beside it.
    EXPECT_EQ(std::system("test $(ls -A | wc -l) -eq 1"), 0);
}

TEST_F(Settings, LinksAndStaleTemporaryFilesAreNeverWrittenThrough) {
    // A link planted under the old fixed temporary name, and a stale file of a killed save.
    WriteAll(dir + "/victim", "victim", 6);
    ASSERT_EQ(symlink((dir + "/victim").c_str(), "game.cfg.tmp"), 0);
    WriteAll("game.cfg.tmp-AAAAAA", "stale", 5);
    byte block[CFG_SIZE];
    Custom(block);
    ASSERT_TRUE(zcfg::Save(block));
    EXPECT_EQ(ReadAll(dir + "/victim"), std::vector<uint8_t>({'v', 'i', 'c', 't', 'i', 'm'}));
    struct stat st;
    ASSERT_EQ(lstat("game.cfg", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "game.cfg is a file of its own, not a link";
    EXPECT_EQ(ReadAll("game.cfg"), std::vector<uint8_t>(block, block + CFG_SIZE));
    // A link as game.cfg itself is replaced by the file, its target left alone.
    ASSERT_EQ(unlink("game.cfg"), 0);
    ASSERT_EQ(symlink((dir + "/victim").c_str(), "game.cfg"), 0);
    ASSERT_TRUE(zcfg::Save(block));
    EXPECT_EQ(ReadAll(dir + "/victim").size(), 6u);
    ASSERT_EQ(lstat("game.cfg", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Another program that puts a link to a file outside in place of each new temporary file as soon
// as it appears: the file outside is never written, game.cfg holds the old block or the whole new
// one and is never the link, a save the link reached is a failure with its reason, and the links
// stay.
TEST_F(Settings, ALinkPutInPlaceOfTheTemporaryFileIsNeverFollowedNorKept) {
    const std::string outside = dir + "/outside", victim = outside + "/victim";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    WriteAll(victim, "victim", 6);
    byte old[CFG_SIZE], block[CFG_SIZE];
    Custom(old);
    int saves = 0, reached = 0;
    for (int run = 0; run < 40; ++run) {
        unlink("game.cfg"); // never through what an earlier run may have left there
        WriteAll("game.cfg", old, CFG_SIZE);
        Custom(block);
        zcfg::Set32(block, CFG_SCORES, dword(200000 + run));
        byte wanted[CFG_SIZE];
        std::memcpy(wanted, block, CFG_SIZE);
        Seal(wanted);
        // Standard error into a pipe, to read what a failed save says.
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const int savedStderr = dup(2);
        dup2(pipeEnds[1], 2);
        testsupport::LinkRacer racer(dir, ".tmp-", victim);
        ASSERT_TRUE(racer.Ready());
        const bool saved = zcfg::Save(block);
        const std::vector<std::string> swapped = racer.Stop();
        dup2(savedStderr, 2);
        close(savedStderr);
        close(pipeEnds[1]);
        char text[1024];
        const ssize_t n = read(pipeEnds[0], text, sizeof text);
        close(pipeEnds[0]);
        const std::string said(text, n > 0 ? size_t(n) : 0);
        ++saves;

        EXPECT_EQ(ReadAll(victim), std::vector<uint8_t>({'v', 'i', 'c', 't', 'i', 'm'})) << run;
        struct stat st;
        ASSERT_EQ(lstat("game.cfg", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << run;
        if (saved) {
            EXPECT_EQ(ReadAll("game.cfg"), std::vector<uint8_t>(wanted, wanted + CFG_SIZE)) << run;
            EXPECT_EQ(said, "") << run;
        } else {
            ++reached;
            EXPECT_EQ(ReadAll("game.cfg"), std::vector<uint8_t>(old, old + CFG_SIZE)) << run;
            EXPECT_EQ(said, "zyrath: cannot save the settings and high scores to " + dir +
                                "/game.cfg: its temporary file was replaced by another program\n")
                << run;
        }
        EXPECT_EQ(racer.RemoveLinks(!saved), std::vector<std::string>{}) << "the racer's links that went";
        EXPECT_EQ(std::system("test \"$(ls -A)\" = \"game.cfg\noutside\""), 0) << run;
    }
    std::cout << "game.cfg: " << saves << " raced saves, the link reached " << reached
              << " before the rename\n";
}

} // namespace
