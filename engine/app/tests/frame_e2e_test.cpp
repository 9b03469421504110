// The frame end to end: a program on the engine run headless with an input script.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::fileExists;
using testsupport::readText;

// Splits on newlines; a final newline adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Keeps only the lines that start with prefix, with the prefix cut off.
std::vector<std::string> withPrefix(const std::vector<std::string>& all, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : all)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

class FrameEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("qarn-frame-e2e");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { testsupport::removeTree(dir); }

    testsupport::RunResult run(const std::string& script, std::map<std::string, std::string> env) {
        testsupport::writeText(dir + "/input.txt", script);
        // Set after the caller's entries, so these keys always take these values.
        env["GP2X_HEADLESS"] = "1";
        env["GP2X_CLOCK"] = "virtual";
        env["GP2X_INPUT"] = dir + "/input.txt";
        env["GP2X_MENU"] = FRAME_MENU;
        env["FRAME_MENU_MARK"] = dir + "/menu-started";
        env["FRAME_APP_LOG"] = dir + "/app.log";
        // The program runs with the temporary folder as its working folder, where log.txt is read
        // from.
        return testsupport::run(FRAME_APP, {}, env, dir);
    }
    std::vector<std::string> log() { return lines(readText(dir + "/app.log")); }

    std::string dir;
};

TEST_F(FrameEndToEnd, ButtonsReachTheRightFramesAndTheFrameLimitEndsTheProgram) {
    // Each script line gives a frame and a button name, with + for press and - for release.
    const std::string script = "3 A+\n"
                               "5 UPLEFT+\n" // a lone diagonal arrives as its two directions
                               "6 A-\n"
                               "7 UPLEFT-\n"
                               "8 START+\n"
                               "9 VOLDOWN+\n";
    auto r =
        run(script, {{"GP2X_MAX_FRAMES", "10"}, {"GP2X_SHOT_DIR", dir + "/shots"}, {"GP2X_SHOTS", "2,9"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> all = log();
    // The first poll reports every released button as up.
    EXPECT_EQ(withPrefix(all, "frame 1 up ").size(), 32u);
    EXPECT_TRUE(withPrefix(all, "frame 1 down ").empty());
    std::vector<std::string> later;
    for (const std::string& l : all)
        if ((l.find(" down ") != std::string::npos || l.find(" up ") != std::string::npos) &&
            l.compare(0, 8, "frame 1 ") != 0)
            later.push_back(l);
    // A is 13, the up-left diagonal arrives as 1 and 3, START is 9 and VOLDOWN is 23, each in the
    // frame the script names.
    EXPECT_EQ(later, (std::vector<std::string>{"frame 3 down 13", "frame 5 down 1", "frame 5 down 3",
                                               "frame 6 up 13", "frame 7 up 1", "frame 7 up 3",
                                               "frame 8 down 9", "frame 9 down 23"}));
    // The first poll's ups reach the application in frame 2: one per mapped action, as many as
    // the event queue holds.
    const std::vector<std::string> firstUps = withPrefix(all, "frame 2 event ");
    // All 32 carry type 4, the up type.
    EXPECT_EQ(firstUps.size(), 32u);
    for (const std::string& e : firstUps)
        EXPECT_EQ(e.substr(e.size() - 2), " 4") << e;
    // What a poll raises, the application reads in the next frame.
    EXPECT_EQ(withPrefix(all, "frame 4 event "), (std::vector<std::string>{"197 1", "213 1"}));
    // START pressed in frame 8 reaches action 214 in frame 9.
    EXPECT_EQ(withPrefix(all, "frame 9 event "), (std::vector<std::string>{"214 1"}));
    // The poll runs after OnNextFrame, so a press in frame 3 is not readable until frame 4.
    EXPECT_TRUE(withPrefix(all, "frame 3 event ").empty());
    // Ten frames at 60 a second on the virtual clock, then off as if switched off.
    const std::vector<std::string> next = withPrefix(all, "frame 10 next ");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(withPrefix(all, "frame 11 ").empty());
    // GP2X_MAX_FRAMES stops the program without OnExit, without the destructor and without the
    // menu.
    EXPECT_EQ(std::count(all.begin(), all.end(), "exit"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "end"), 0);
    EXPECT_FALSE(fileExists(dir + "/menu-started"));
    // Log adds CR LF to its line.
    EXPECT_EQ(readText(dir + "/log.txt"), "started\r\n");
    // The bar is 10 pixels further right each frame, drawn the right way up.
    for (int f : {2, 9}) {
        SCOPED_TRACE(f);
        char name[64];
        std::snprintf(name, sizeof name, "/shots/frame-%06d.png", f);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(testsupport::readPng(dir + name, w, h, rgb));
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        // Pixels are three bytes in row order; the app's 0x0000FF reads back from the PNG as red
        // 0xFF0000.
        auto at = [&](int x, int y) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            return (p[0] << 16) | (p[1] << 8) | p[2];
        };
        // At frame 9 the bar covers x 90 to 109 and y 100 to 139; the checks test both corners and
        // one pixel past each edge.
        EXPECT_EQ(at(f * 10, 100), 0xFF0000);
        EXPECT_EQ(at(f * 10 + 19, 139), 0xFF0000);
        EXPECT_EQ(at(f * 10 + 20, 120), 0);
        EXPECT_EQ(at(f * 10 - 1, 120), 0);
        EXPECT_EQ(at(f * 10 + 5, 99), 0);
        EXPECT_EQ(at(f * 10 + 5, 140), 0);
    }
    // Only frames listed in GP2X_SHOTS are saved.
    EXPECT_FALSE(fileExists(dir + "/shots/frame-000003.png"));
}

TEST_F(FrameEndToEnd, QuitEndsThroughTheDeviceMenu) {
    // With FRAME_APP_QUIT_ON set to 9, the START press in frame 4 calls Quit.
    auto r = run("4 START+\n",
                 {{"FRAME_APP_QUIT_ON", "9"}, {"GP2X_SHOT_DIR", dir + "/shots"}, {"GP2X_SHOTS", "4,5"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> all = log();
    ASSERT_GE(all.size(), 3u);
    // A quit runs OnExit and then the destructor, so the log ends with exit and then end.
    EXPECT_EQ(all[all.size() - 2], "exit");
    EXPECT_EQ(all.back(), "end");
    EXPECT_FALSE(withPrefix(all, "frame 4 down 9").empty());
    EXPECT_TRUE(withPrefix(all, "frame 5 ").empty());
    // The quitting frame was still shown; none after it.
    EXPECT_TRUE(fileExists(dir + "/shots/frame-000004.png"));
    EXPECT_FALSE(fileExists(dir + "/shots/frame-000005.png"));
    // The menu mark holds its working folder and then its own path.
    const std::vector<std::string> mark = lines(readText(dir + "/menu-started"));
    ASSERT_EQ(mark.size(), 2u);
    const std::string menu = FRAME_MENU;
    EXPECT_EQ(mark[0], menu.substr(0, menu.rfind('/'))); // started in its own folder
    EXPECT_EQ(mark[1], menu);
}

TEST_F(FrameEndToEnd, FailedStartUpStillEndsInTheMenu) {
    // A width of 322 is not divisible by 4, so start-up fails.
    auto r = run("", {{"FRAME_APP_WIDTH", "322"}});
    ASSERT_EQ(r.status, 0) << r.output;
    // The destructor writes the error text, which shows the application was still deleted.
    EXPECT_EQ(log(), (std::vector<std::string>{"error Wrong display size: width not divisible by 4", "end"}));
    // The menu runs even though start-up failed.
    EXPECT_TRUE(fileExists(dir + "/menu-started"));
}

} // namespace
