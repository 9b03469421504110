// The tq3 modules linked with the stand-ins of the other modules, run as a whole program
// headless in a temporary folder: start-up, games, pause, screenshot, high scores, saving and
// the exit to the device menu.
#include "test_support.h"
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Result {
    int status = -1;
    std::string out, err;
};

// A temporary folder with a copy of the game's data folder and an empty home folder.
class Tq3GameRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("tq3-game");
        ASSERT_FALSE(dir.empty());
        home = dir + "/home";
        mkdir(home.c_str(), 0755);
        mkdir((dir + "/data").c_str(), 0755);
        const char* files[] = {"gfx.bmp",  "bgm1.xm",  "bgm2.xm",  "efx1.wav", "efx2.wav", "efx3.wav",
                               "efx4.wav", "efx5.wav", "efx6.wav", "efx7.wav", "efx8.wav"};
        for (const char* f : files) {
            std::string data = readFile(std::string(TQ3_DATA_DIR) + "/" + f);
            ASSERT_FALSE(data.empty()) << f;
            writeFile(dir + "/data/" + f, data);
        }
        env = {{"GP2X_HEADLESS", "1"},
               {"GP2X_CLOCK", "virtual"},
               {"GP2X_SEED", "7"},
               {"GP2X_MENU", TQ3_MENU_PROBE},
               {"TQ3_MENU_LOG", dir + "/menu.log"},
               {"TQ3_LOG", dir + "/calls.log"},
               {"HOME", home},
               // A safety net: a game that never ends stops here and fails the checks.
               {"GP2X_MAX_FRAMES", "3000"}};
    }
    void TearDown() override {
        if (!HasFailure())
            std::system(("rm -rf '" + dir + "'").c_str());
        else
            std::fprintf(stderr, "kept %s\n", dir.c_str());
    }
    void script(const std::string& text) {
        writeFile(dir + "/input.txt", text);
        env["GP2X_INPUT"] = dir + "/input.txt";
    }
    // Runs the game in the temporary folder with env; an empty value removes the variable.
    Result run(const std::vector<std::string>& args = {}) {
        Result r;
        pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [k, v] : env) {
                if (v.empty() && k != "HOME_EMPTY")
                    unsetenv(k.c_str());
                else
                    setenv(k.c_str(), v.c_str(), 1);
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            int out = open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TQ3_GAME));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TQ3_GAME, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = readFile(dir + "/stdout.txt");
        r.err = readFile(dir + "/stderr.txt");
        log = readFile(dir + "/calls.log");
        return r;
    }
    // Frame numbers of the game frames in the log.
    std::vector<unsigned> gameFrames() const {
        std::vector<unsigned> frames;
        for (const std::string& l : lines(log))
            if (l.rfind("frame ", 0) == 0) frames.push_back(unsigned(std::stoul(l.substr(6))));
        return frames;
    }
    unsigned logNumber(const std::string& prefix) const {
        for (const std::string& l : lines(log))
            if (l.rfind(prefix, 0) == 0) return unsigned(std::stoul(l.substr(prefix.size())));
        ADD_FAILURE() << "no \"" << prefix << "\" in the log";
        return 0;
    }

    std::string dir, home, log;
    std::map<std::string, std::string> env;
};

// The share of the screen area (x, y, w, h) that shows the sheet's area (sx, sy) closely, the
// key colour of the sheet left out. The screen may hold fewer colours than the sheet.
double likeSheet(const std::vector<uint8_t>& shot, int shotW, SDL_Surface* sheet, int sx, int sy, int x,
                 int y, int w, int h) {
    int same = 0, all = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Uint8 r, g, b;
            SDL_GetRGB(reinterpret_cast<Uint32*>(static_cast<Uint8*>(sheet->pixels) +
                                                 (sy + j) * sheet->pitch)[sx + i],
                       sheet->format, &r, &g, &b);
            if (r == 255 && g == 0 && b == 255) continue;
            const uint8_t* p = &shot[(size_t(y + j) * shotW + x + i) * 3];
            ++all;
            if (std::abs(p[0] - r) <= 48 && std::abs(p[1] - g) <= 48 && std::abs(p[2] - b) <= 90) ++same;
        }
    return all ? double(same) / all : 0.0;
}

SDL_Surface* loadSheet() {
    SDL_Surface* raw = SDL_LoadBMP((std::string(TQ3_DATA_DIR) + "/gfx.bmp").c_str());
    if (!raw) return nullptr;
    SDL_Surface* sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, raw->w, raw->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_BlitSurface(raw, nullptr, sheet, nullptr);
    SDL_FreeSurface(raw);
    return sheet;
}

TEST_F(Tq3GameRun, WholeGameWithBothPlayersPauseScreenshotScoresAndExit) {
    env["TQ3_MENU"] = "1,0";
    env["TQ3_OUT"] = "60,90";
    env["TQ3_POINTS"] = "10,10";
    env["GP2X_SHOT_DIR"] = dir + "/shots";
    env["GP2X_SHOTS"] = "15,20,30,45,300";
    // START pauses at frame 20; the press at 23 comes within 200 ms and is ignored; the one at
    // 40 resumes. R (button 11) saves the screen at 50.
    script("20 START+\n21 START-\n23 START+\n24 START-\n40 START+\n41 START-\n50 R+\n51 R-\n");
    Result r = run();
    EXPECT_EQ(r.status, 0) << r.err;

    // Start-up without any settings or score file.
    EXPECT_TRUE(contains(r.err, "unable to read configuration, using defaults\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "unable to read hi-scores, using defaults\n")) << r.err;
    EXPECT_FALSE(contains(r.err, "Unable")) << "music, effects and the sheet load: " << r.err;
    const std::vector<std::string> calls = lines(log);
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0], "loadCFG " + home + "/.tq3rc -> 0");
    EXPECT_EQ(calls[1], "loadCFG ./data/tq3.cfg -> 0");
    EXPECT_EQ(calls[2], "loadScore ./data/tq3-hiscore -> 0");
    EXPECT_EQ(calls[3], "menu -> 1");
    EXPECT_EQ(calls[4], "engine_init");
    EXPECT_EQ(calls[5], "game sound=1 conf=1,1,0,0 joy=1,0 playerjoy=1,0 boss=0 pause=0");

    // Every game frame runs the steps in order; frame 1 is the cleared screen.
    EXPECT_TRUE(contains(log, "frame 2: enemy fire player1 player2 obj vefx\n")) << log.substr(0, 400);

    // Pause at 20, resumed at 40: no game frames between, the paused screen shown meanwhile.
    EXPECT_TRUE(contains(log, "pause 1 at frame 20 ")) << log;
    EXPECT_TRUE(contains(log, "pause 0 at frame 40 ")) << log;
    EXPECT_EQ(countOf(log, "pause "), 2u) << "the second START within 200 ms toggles nothing";
    std::vector<unsigned> frames = gameFrames();
    for (unsigned f : frames)
        EXPECT_FALSE(f >= 20 && f <= 40) << "game frame " << f << " while paused";
    EXPECT_TRUE(contains(log, "paused frame 39\n"));
    unsigned pausedAt = 0, resumedAt = 0;
    for (const std::string& l : calls) {
        unsigned frame = 0, ms = 0;
        if (std::sscanf(l.c_str(), "pause 1 at frame %u ms %u", &frame, &ms) == 2) pausedAt = ms;
        if (std::sscanf(l.c_str(), "pause 0 at frame %u ms %u", &frame, &ms) == 2) resumedAt = ms;
    }
    EXPECT_GT(resumedAt - pausedAt, 200u);

    // The game ends 400 frames after both players are out; the frame in which the second one
    // drops out is the first of them.
    unsigned out1 = logNumber("player 1 out at frame "), out2 = logNumber("player 2 out at frame ");
    EXPECT_LT(out1, out2);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), out2 + 399);
    EXPECT_TRUE(contains(log, "frame " + std::to_string(out2 + 1) + ": enemy fire obj vefx\n"));
    EXPECT_EQ(frames.size(), size_t(out2 + 399 - 1 - 21)); // frames 2..end without the 21 paused ones

    // The screenshot of R, in the working folder.
    SDL_Surface* saved = SDL_LoadBMP((dir + "/scnshot.bmp").c_str());
    ASSERT_NE(saved, nullptr) << "scnshot.bmp";
    EXPECT_EQ(saved->w, 320);
    EXPECT_EQ(saved->h, 200);
    SDL_FreeSurface(saved);

    // High scores: player 1 (600) first, then player 2 (900) above it; then the exit.
    const std::string tail = log.substr(log.find("getName"));
    EXPECT_EQ(tail, "getName rank=1 player=1 score=600 stage=1 name='' -> 1\n"
                    "hiscores\n"
                    "getName rank=1 player=2 score=900 stage=1 name='' -> 1\n"
                    "hiscores\n"
                    "menu -> 0\n"
                    "engine_release\n"
                    "saveCFG " +
                        home +
                        "/.tq3rc 1 1 0 0 -> 1\n"
                        "saveScore ./data/tq3-hiscore -> 1\n");
    EXPECT_EQ(readFile(home + "/.tq3rc"), "1 1 0 0\n");
    const std::vector<std::string> table = lines(readFile(dir + "/data/tq3-hiscore"));
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0], "900 1 player2");
    EXPECT_EQ(table[1], "600 1 player1");
    EXPECT_EQ(table[2], "0 0 ");
    const std::string menuLog = readFile(dir + "/menu.log");
    std::string probeDir = TQ3_MENU_PROBE;
    probeDir = probeDir.substr(0, probeDir.rfind('/'));
    EXPECT_EQ(menuLog, "menu started in " + probeDir + "\n");

    // What the screen showed.
    SDL_Surface* sheet = loadSheet();
    ASSERT_NE(sheet, nullptr);
    int w = 0, h = 0;
    std::vector<uint8_t> shot;
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000015.png", w, h, shot));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    EXPECT_GT(likeSheet(shot, w, sheet, 2, 83, 0, 0, 95, 4), 0.9) << "player 1's panel";
    EXPECT_GT(likeSheet(shot, w, sheet, 2, 47, 225, 0, 95, 4), 0.9) << "player 2's panel";
    EXPECT_GT(likeSheet(shot, w, sheet, 1 + 100, 204 + 60, 100, 120, 40, 20), 0.5) << "the background";
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000020.png", w, h, shot));
    // "game paused" from the normal glyph row: 'g' at 98, 'a' at 109.
    EXPECT_GT(likeSheet(shot, w, sheet, 362, 0, 98, 20, 11, 17), 0.9) << "g of game paused";
    EXPECT_GT(likeSheet(shot, w, sheet, 288, 0, 109, 20, 12, 17), 0.9) << "a of game paused";
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000300.png", w, h, shot));
    EXPECT_GT(likeSheet(shot, w, sheet, 100, 89, 90, 90, 140, 19), 0.9) << "the end banner";
    SDL_FreeSurface(sheet);
}

TEST_F(Tq3GameRun, SettingsFromHomeSelectEndsEachGameAndButtonOneIsTheKeyP) {
    writeFile(home + "/.tq3rc", "0 1 1 5\n");
    writeFile(dir + "/data/tq3.cfg", "1 0 0 0\n");
    std::string table;
    for (int i = 0; i < 10; ++i)
        table += std::to_string(1000 - 100 * i) + " 3 champ" + std::to_string(i) + "\n";
    writeFile(dir + "/data/tq3-hiscore", table);
    env["TQ3_MENU"] = "1,1,0";
    env["TQ3_POINTS"] = "16,12";
    env["TQ3_OUT"] = "1000,1000";
    // Game 1: frames 2..; UPLEFT (button 1) at 10 arrives as the key p; SELECT ends it at 30.
    // Game 2 starts with its cleared screen at 30; SELECT at 41.
    script("10 UPLEFT+\n12 UPLEFT-\n30 SELECT+\n31 SELECT-\n41 SELECT+\n42 SELECT-\n");
    Result r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> calls = lines(log);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "loadCFG " + home + "/.tq3rc -> 1");
    EXPECT_EQ(calls[1], "loadScore ./data/tq3-hiscore -> 1");
    EXPECT_EQ(countOf(log, "game sound=0 conf=0,1,1,5 joy=1,0 playerjoy=1,1 boss=0 pause=0\n"), 2u) << log;
    EXPECT_TRUE(contains(log, "key p after frame 9\n")) << log; // UPLEFT comes after frame 9

    std::vector<unsigned> frames = gameFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 2u);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 29u), 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 30u), 0) << "SELECT ends the game at once";
    EXPECT_EQ(frames.back(), 40u);
    // 28 frames in game 1: 448 points for player 1 and 336 for player 2, both in the table;
    // the 10 frames of game 2 make too little.
    EXPECT_TRUE(contains(log,
                         "getName rank=7 player=1 score=448 stage=1 name='' -> 1\nhiscores\n"
                         "getName rank=9 player=2 score=336 stage=1 name='' -> 1\nhiscores\nmenu -> 1\n"))
        << log;
    EXPECT_EQ(countOf(log, "getName"), 2u);
    EXPECT_TRUE(contains(log, "frame 40: enemy fire player1 player2 obj vefx\nmenu -> 0\n")) << log;
    EXPECT_EQ(readFile(home + "/.tq3rc"), "0 1 1 5\n");
    const std::vector<std::string> saved = lines(readFile(dir + "/data/tq3-hiscore"));
    ASSERT_EQ(saved.size(), 10u);
    EXPECT_EQ(saved[5], "500 3 champ5");
    EXPECT_EQ(saved[6], "448 1 player1");
    EXPECT_EQ(saved[7], "400 3 champ6");
    EXPECT_EQ(saved[8], "336 1 player2");
    EXPECT_EQ(saved[9], "300 3 champ7");
    EXPECT_TRUE(exists(dir + "/menu.log"));
}

TEST_F(Tq3GameRun, WithoutAUsableHomeTheDataFolderSettingsAreUsedAndNothingIsSavedInHome) {
    writeFile(dir + "/data/tq3.cfg", "0 0 1 2\n");
    env["TQ3_MENU"] = "0";
    const std::string tooLong = "/" + std::string(520, 'h');
    for (const std::string& homeValue : {std::string(), tooLong}) {
        env["HOME"] = homeValue;
        Result r = run();
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> calls = lines(log);
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "loadCFG ./data/tq3.cfg -> 1") << "HOME of " << homeValue.size() << " characters";
        EXPECT_FALSE(contains(log, "saveCFG")) << log;
        EXPECT_TRUE(contains(log, "saveScore ./data/tq3-hiscore -> 1\n"));
        std::remove((dir + "/calls.log").c_str());
    }
}

TEST_F(Tq3GameRun, AbortedNameSkipsTheOtherPlayerAndFailedSavingIsReported) {
    env["TQ3_MENU"] = "1,0";
    env["TQ3_NAMES"] = "0";
    // SELECT ends the game after frames 2 to 4.
    script("5 SELECT+\n");
    // The high-score file cannot be written: a folder stands in its place.
    mkdir((dir + "/data/tq3-hiscore").c_str(), 0755);
    Result r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(log, "getName rank=1 player=1 score=30 stage=1 name='' -> 0\nmenu -> 0\n")) << log;
    EXPECT_EQ(countOf(log, "getName"), 1u);
    EXPECT_FALSE(contains(log, "hiscores"));
    EXPECT_TRUE(contains(r.err, "unable to save hi-scores\ndo you have permissions to write into "
                                "./data/tq3-hiscore?\n"))
        << r.err;
    EXPECT_TRUE(exists(dir + "/menu.log"));
}

TEST_F(Tq3GameRun, VersionNoticeAndArguments) {
    for (const char* arg : {"-v", "-version", "-vx"}) {
        Result r = run({arg});
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_EQ(lines(r.out).size(), 2u) << arg << ": " << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(log, "") << "nothing starts";
        EXPECT_FALSE(exists(dir + "/menu.log"));
    }
    env["TQ3_MENU"] = "0";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v", "more"}, std::vector<std::string>{"-x"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(log, "menu -> 0\n")) << "the game starts";
        std::remove((dir + "/calls.log").c_str());
    }
}

TEST_F(Tq3GameRun, MissingSheetEndsTheStartWithStatusOne) {
    std::remove((dir + "/data/gfx.bmp").c_str());
    Result r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Unable load gfx: ")) << r.err;
    EXPECT_FALSE(contains(log, "menu")) << log;
    EXPECT_FALSE(exists(dir + "/menu.log"));
}

TEST_F(Tq3GameRun, MissingMusicAndEffectsOnlyWarn) {
    std::remove((dir + "/data/bgm2.xm").c_str());
    std::remove((dir + "/data/efx3.wav").c_str());
    env["TQ3_MENU"] = "0";
    Result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.err, "Unable load bgm_boss: ")) << r.err;
    EXPECT_EQ(countOf(r.err, "Unable load efx: "), 1u) << r.err;
    EXPECT_FALSE(contains(r.err, "Unable load bgm: ")) << r.err;
    EXPECT_TRUE(exists(dir + "/menu.log"));
}

} // namespace
