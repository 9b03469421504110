// drevok run whole and headless through the host layer: scripted pad, virtual clock and a fixed
// seed, in a temporary copy of its data folder.
#include "test_support.h"
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(QARN_DIST_DIR) + "/drevok/drevok";
const std::string kDataDir = std::string(QARN_DIST_DIR) + "/drevok";

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPng(const std::string& path, Image& image) {
    return testsupport::readPng(path, image.width, image.height, image.rgb);
}

// Pixels in a rectangle brighter than a level in any channel.
int BrightPixels(const Image& image, int x0, int y0, int x1, int y1, int level = 160) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.at(x, y);
            n += p[0] > level || p[1] > level || p[2] > level;
        }
    return n;
}

int DifferentPixels(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
    return n;
}

// The pad script: each tap presses a button on one frame and lets it go on the next.
struct Script {
    std::string text;
    int frame = 0;
    void press(int at, const char* button) { text += std::to_string(at) + " " + button + "+\n"; }
    void release(int at, const char* button) { text += std::to_string(at) + " " + button + "-\n"; }
    void tap(int at, const char* button) {
        press(at, button);
        release(at + 1, button);
        frame = at + 2;
    }
    void taps(const char* button, int count) {
        for (int i = 0; i < count; ++i)
            tap(frame, button);
    }
};

class Drevok : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("drevok-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        data = root / "data";
        fs::copy(kDataDir, data, fs::copy_options::recursive);
        fs::remove(data / "drevok");
        shots = root / "shots";
        fs::create_directories(shots);
        // The device menu stand-in only notes that it was started.
        menu = root / "menu.sh";
        std::ofstream(menu) << "#!/bin/sh\necho started > '" << (root / "menu-started").string() << "'\n";
        fs::permissions(menu, fs::perms::owner_all);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }

    // Runs the program in the data copy; answers its exit status (128 + signal when killed).
    int Run(const Script& script, const std::string& shotList, int maxFrames,
            const std::map<std::string, std::string>& settings = {}) {
        const fs::path input = root / "input.txt";
        std::ofstream(input) << script.text;
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(data.c_str()) != 0) _exit(126);
            setenv("GP2X_HEADLESS", "1", 1);
            setenv("GP2X_CLOCK", "virtual", 1);
            setenv("GP2X_SEED", "5", 1);
            setenv("GP2X_INPUT", input.c_str(), 1);
            setenv("GP2X_MAX_FRAMES", std::to_string(maxFrames).c_str(), 1);
            setenv("GP2X_SHOT_DIR", shots.c_str(), 1);
            setenv("GP2X_SHOTS", shotList.c_str(), 1);
            setenv("GP2X_MENU", menu.c_str(), 1);
            for (const auto& setting : settings)
                setenv(setting.first.c_str(), setting.second.c_str(), 1);
            const std::string log = (root / "output.txt").string();
            // One open file for both, so that neither writes over what the other wrote.
            if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), fileno(stderr)) < 0) _exit(126);
            execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        for (int waited = 0; waited < 1200; ++waited) { // at most two minutes, even under sanitizers
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            usleep(100000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    Image Shot(int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        Image image;
        EXPECT_TRUE(ReadPng((shots / name).string(), image)) << "no screenshot of frame " << frame;
        if (image.width != 320 || image.height != 240) {
            ADD_FAILURE() << "screenshot of frame " << frame << " is " << image.width << "x" << image.height;
            image = Image{320, 240, std::vector<unsigned char>(320 * 240 * 3, 0)};
        }
        return image;
    }

    std::string Output() {
        std::ifstream in(root / "output.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root, data, shots, menu;
};

// The buttons as the pad script names them: drevok reads button 15 ("Y" in the script) as its X
// and button 14 ("X") as its Y.
constexpr const char* kFireSouthOrGo = "Y";

TEST_F(Drevok, FromSplashThroughAGameToTheHighScoreTable) {
    Script s;
    s.tap(3, "A");             // splash
    s.tap(6, "START");         // instructions
    s.tap(10, kFireSouthOrGo); // title: Start Game
    s.press(14, "B");          // hold fire to the east
    for (int f = 20, i = 0; f < 1100; f += 50, ++i) {
        // Weave up and down to meet more enemies and their shots.
        const char* way = i % 2 ? "DOWN" : "UP";
        s.press(f, way);
        s.release(f + 45, way);
    }
    s.release(1500, "B");
    const int busyFrame = 940, gameOverFrame = 1585;
    s.tap(1590, "A"); // by now the ship is lost: A leaves the game-over screen
    // Name entry: "DREV".
    s.frame = 1600;
    s.taps("DOWN", 3);
    s.taps(kFireSouthOrGo, 1);
    s.taps("DOWN", 14);
    s.taps(kFireSouthOrGo, 1);
    s.taps("UP", 13);
    s.taps(kFireSouthOrGo, 1);
    s.taps("DOWN", 17);
    const int typedFrame = s.frame + 1;
    s.tap(s.frame + 2, "A");
    const int titleFrame = s.frame + 6;
    s.tap(titleFrame + 2, "DOWN"); // select Quit
    s.tap(s.frame, kFireSouthOrGo);
    const int lastFrame = s.frame + 60;
    const std::string shotList = "2,5,9," + std::to_string(busyFrame) + "," + std::to_string(gameOverFrame) +
                                 "," + std::to_string(typedFrame) + "," + std::to_string(titleFrame);

    ASSERT_EQ(Run(s, shotList, lastFrame), 0) << Output();
    EXPECT_TRUE(fs::exists(root / "menu-started")) << "the device menu was not started\n" << Output();

    // The table file holds the new entry and nothing else.
    std::ifstream in(data / "records" / "highscores.txt", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), 290u) << Output();
    const std::string digits = file.substr(0, 9);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    const int score = std::atoi(digits.c_str());
    EXPECT_GT(score, 0) << "the ship's shots never hit";
    EXPECT_EQ(score % 100, 0);
    EXPECT_EQ(file.substr(9, 20), "DREV" + std::string(16, ' '));
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(file.substr(size_t(i) * 29, 29), "000000000" + std::string(20, '\0'));
    EXPECT_FALSE(fs::exists(data / "records" / "highscores.txt.new"));

    // What a person sees: pictures with content, a busy field, and the new name on the title.
    const Image splash = Shot(2), instructions = Shot(5), titleBefore = Shot(9);
    const Image busy = Shot(busyFrame), gameOver = Shot(gameOverFrame), typed = Shot(typedFrame),
                titleAfter = Shot(titleFrame);
    EXPECT_GT(BrightPixels(splash, 0, 0, 320, 240), 3000);
    EXPECT_GT(DifferentPixels(splash, instructions, 0, 0, 320, 240), 20000);
    EXPECT_GT(BrightPixels(titleBefore, 0, 30, 120, 50), 50); // "Start Game" and "Quit"
    EXPECT_GT(BrightPixels(busy, 0, 0, 320, 25), 40);         // the score line
    EXPECT_GT(BrightPixels(busy, 0, 25, 320, 240), 300);      // ship, shots, enemies
    EXPECT_GT(BrightPixels(gameOver, 50, 100, 270, 115), 40); // "GAME OVER - PRESS X TO EXIT"
    EXPECT_GT(BrightPixels(typed, 0, 100, 80, 115), 20);      // the typed name
    EXPECT_EQ(BrightPixels(titleBefore, 76, 80, 200, 95), 0);
    EXPECT_GT(BrightPixels(titleAfter, 76, 80, 200, 95), 20); // "DREV" after the digits of entry 0
    EXPECT_EQ(DifferentPixels(titleBefore, titleAfter, 0, 95, 320, 240), 0);
}

TEST_F(Drevok, PauseThenSelectEndsTheGameBackToTheTitle) {
    Script s;
    s.tap(3, "B");
    s.tap(6, "X");
    s.tap(10, kFireSouthOrGo);
    s.tap(60, "START");  // pause after this frame
    s.tap(70, "A");      // resume
    s.tap(80, "START");  // pause again
    s.tap(90, "SELECT"); // and leave the game
    s.tap(100, "UP");    // title: to "Quit"
    s.tap(102, kFireSouthOrGo);
    ASSERT_EQ(Run(s, "65,75,85,95", 200), 0) << Output();
    EXPECT_TRUE(fs::exists(root / "menu-started")) << Output();
    // A score of 0 does not enter the empty table, so nothing is written.
    EXPECT_FALSE(fs::exists(data / "records" / "highscores.txt"));

    const Image paused = Shot(65), playing = Shot(75), pausedAgain = Shot(85), title = Shot(95);
    EXPECT_GT(BrightPixels(paused, 0, 0, 240, 14), 40); // "Paused. Press A to resume, Select to quit."
    EXPECT_EQ(BrightPixels(paused, 0, 20, 320, 240), 0);
    EXPECT_EQ(DifferentPixels(paused, pausedAgain, 0, 0, 320, 240), 0);
    EXPECT_GT(BrightPixels(playing, 0, 25, 320, 240), 300);
    EXPECT_GT(BrightPixels(title, 0, 30, 120, 50), 50);
}

TEST_F(Drevok, PictureScreensWaitThroughTheDpadAndVolumeKeys) {
    Script s;
    s.frame = 3;
    for (const char* ignored : {"UP", "DOWN", "LEFT", "RIGHT", "UPLEFT", "DOWNRIGHT", "VOLUP", "VOLDOWN"})
        s.taps(ignored, 1);
    const int stillSplash = s.frame + 2;
    s.tap(stillSplash + 2, "L");
    const int instructions = s.frame + 2;
    s.frame = instructions + 2;
    s.taps("RIGHT", 1);
    s.taps("VOLUP", 1);
    const int stillInstructions = s.frame + 2;
    s.tap(stillInstructions + 2, "R");
    const int title = s.frame + 4;
    ASSERT_EQ(Run(s,
                  "2," + std::to_string(stillSplash) + "," + std::to_string(instructions) + "," +
                      std::to_string(stillInstructions) + "," + std::to_string(title),
                  title + 1),
              0)
        << Output();
    const Image splash = Shot(2);
    EXPECT_EQ(DifferentPixels(splash, Shot(stillSplash), 0, 0, 320, 240), 0);
    EXPECT_GT(DifferentPixels(splash, Shot(instructions), 0, 0, 320, 240), 20000) << "L did not go on";
    EXPECT_EQ(DifferentPixels(Shot(instructions), Shot(stillInstructions), 0, 0, 320, 240), 0);
    EXPECT_GT(BrightPixels(Shot(title), 0, 30, 120, 50), 50) << "R did not go on to the title";
}

// How far the scrolling background moved between two frames of play: the shift that lines up
// the most pixels of the field (ships and shots cover only a few of them).
int BackgroundShift(const Image& before, const Image& after) {
    int best = -1, bestSame = -1;
    for (int shift = 0; shift <= 8; ++shift) {
        int same = 0;
        for (int y = 30; y < 240; ++y)
            for (int x = 0; x + 8 < 320; ++x)
                same += std::memcmp(after.at(x, y), before.at(x + shift, y), 3) == 0;
        if (same > bestSame) best = shift, bestSame = same;
    }
    return best;
}

bool IsPauseScreen(const Image& image) {
    return BrightPixels(image, 0, 20, 320, 240) == 0;
}

TEST_F(Drevok, ResumingALongPauseWithAPicksUpWhereThePauseBegan) {
    Script s;
    s.tap(3, "A");
    s.tap(6, "A");
    s.tap(10, kFireSouthOrGo);
    s.tap(60, "START");
    s.tap(360, "A"); // five seconds of pause later
    std::string list;
    for (int f = 52; f <= 68; ++f)
        list += std::to_string(f) + ",";
    for (int f = 355; f <= 372; ++f)
        list += std::to_string(f) + ",";
    list.pop_back();
    ASSERT_EQ(Run(s, list, 373), 0) << Output();

    int lastBefore = 0, firstAfter = 0, paused = 0;
    for (int f = 52; f <= 68; ++f) {
        if (IsPauseScreen(Shot(f))) {
            ++paused;
        } else if (!paused) {
            lastBefore = f;
        }
    }
    for (int f = 355; f < 372 && !firstAfter; ++f)
        if (!IsPauseScreen(Shot(f))) firstAfter = f;
    ASSERT_GT(paused, 0) << "START did not pause";
    ASSERT_NE(lastBefore, 0);
    ASSERT_NE(firstAfter, 0) << "A did not resume";
    // One frame of play scrolls by half a pixel; a frame that counted the pause would jump by five.
    // A frame shows the scroll of the frame before it, so the jump would show one frame later.
    EXPECT_LE(BackgroundShift(Shot(lastBefore), Shot(firstAfter)), 1) << "frame " << firstAfter;
    EXPECT_LE(BackgroundShift(Shot(firstAfter), Shot(firstAfter + 1)), 1) << "frame " << firstAfter + 1;
    // The measure itself sees real scrolling: a second of play moves the field on.
    EXPECT_GE(BackgroundShift(Shot(52), Shot(lastBefore)), 1);
}

TEST_F(Drevok, AMenuThatCannotStartEndsTheProgramCleanly) {
    fs::permissions(menu, fs::perms::owner_read | fs::perms::owner_write); // not executable
    Script s;
    s.tap(3, "A");
    s.tap(6, "A");
    s.tap(10, "DOWN");
    s.tap(12, kFireSouthOrGo);
    EXPECT_EQ(Run(s, "", 100), 0) << Output();
    // Nothing is used after it was freed on the way out.
    EXPECT_EQ(Output().find("ERROR"), std::string::npos) << Output();
    EXPECT_EQ(Output().find("runtime error"), std::string::npos) << Output();
    EXPECT_FALSE(fs::exists(root / "menu-started"));
}

TEST_F(Drevok, MissingAndHostileDataDoNotStopThePlay) {
    // A corrupt table file, and no music, sounds, sprites or font.
    std::ofstream(data / "records" / "highscores.txt", std::ios::binary) << "12ab\xff\x00zz";
    fs::remove_all(data / "music");
    fs::remove_all(data / "sounds");
    fs::remove_all(data / "sprites");
    fs::remove_all(data / "fonts");
    Script s;
    s.tap(3, "SELECT");
    s.tap(6, "CLICK");
    s.tap(10, kFireSouthOrGo);
    s.press(14, "B");
    s.press(14, "UPRIGHT");
    ASSERT_EQ(Run(s, "9,200", 400), 0) << Output();
    EXPECT_FALSE(fs::exists(root / "menu-started"));
    Shot(9);
    Shot(200);
    // Each file it went on without is named once, with the reason, beside the table's message.
    const std::string out = Output();
    auto count = [&out](const std::string& text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
            ++n;
        return n;
    };
    // The explosion's first picture is loaded twice for every game.
    for (const char* file :
         {"fonts/xirod.ttf", "sprites/avatar.bmp", "sprites/goodbullet.png", "sprites/exp1.bmp",
          "music/oo.ogg", "music/echohall.ogg", "sounds/affirm_sound.wav", "sounds/avatar_gun.wav"})
        EXPECT_EQ(count(std::string("drevok: cannot load ") + file + ": "), 1u) << file << "\n" << out;
    EXPECT_EQ(count("drevok: cannot load records/"), 0u) << "a table that opens is not missing\n" << out;
}

TEST_F(Drevok, AMissingScoreTableIsNamedBesideItsMessage) {
    fs::remove(data / "records" / "highscores.txt");
    Script s;
    s.tap(3, "A");
    s.tap(6, "A");
    ASSERT_EQ(Run(s, "", 20), 0) << Output();
    EXPECT_NE(Output().find("Cannot open file \n"), std::string::npos) << Output();
    EXPECT_NE(Output().find("drevok: cannot load records/highscores.txt: No such file or directory"),
              std::string::npos)
        << Output();
}

TEST_F(Drevok, AMissingLevelTuneKeepsThreeLives) {
    Script s;
    s.tap(3, "A");
    s.tap(6, "A");
    s.tap(10, kFireSouthOrGo);
    ASSERT_EQ(Run(s, "20", 20), 0) << Output();
    const Image withMusic = Shot(20);
    fs::remove(data / "music" / "echohall.ogg");
    fs::remove_all(shots);
    fs::create_directories(shots);
    ASSERT_EQ(Run(s, "20", 20), 0) << Output();
    const Image without = Shot(20);
    EXPECT_GT(BrightPixels(withMusic, 0, 0, 80, 20), 20);             // "Lives: 3"
    EXPECT_EQ(DifferentPixels(withMusic, without, 0, 0, 320, 25), 0); // the same line without the tune
}

// The mixer cuts a sum beyond full scale; the effects and tunes leave room enough that a busy
// stretch of play never gets there. Sound runs in real time beside the game, so this run does too.
TEST_F(Drevok, TheMixOfPlayNeverClips) {
    Script s;
    s.tap(3, "A");
    s.tap(6, "A");
    s.tap(10, kFireSouthOrGo);
    s.press(14, "B"); // fire east all the time, weaving up and down into the enemies
    for (int f = 40; f < 480; f += 60) {
        s.press(f, f % 120 == 40 ? "UP" : "DOWN");
        s.release(f + 50, f % 120 == 40 ? "UP" : "DOWN");
    }
    const fs::path wav = root / "mix.wav";
    ASSERT_EQ(Run(s, "", 480, {{"GP2X_CLOCK", "real"}, {"GP2X_AUDIO_OUT", wav.string()}}), 0) << Output();
    std::ifstream in(wav, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 44u) << "no sound was captured";
    const unsigned rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16, channels = bytes[22];
    ASSERT_EQ(rate, 24000u);
    ASSERT_EQ(channels, 1u);
    size_t clipped = 0, loud = 0;
    const size_t count = (bytes.size() - 44) / 2;
    for (size_t i = 0; i < count; ++i) {
        const int v = int16_t(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
        clipped += v >= 32767 || v <= -32768;
        loud += std::abs(v) > 3000;
    }
    // Seconds of sound even on a loaded machine, and enough of it loud to be a real measure.
    EXPECT_GT(count, size_t(2 * rate));
    EXPECT_GT(loud, count / 20) << "the capture is nearly silent";
    EXPECT_EQ(clipped, 0u) << "of " << count << " samples";
}

} // namespace
