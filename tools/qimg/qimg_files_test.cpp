// What qimg opens and what it replaces: only plain files are read (a FIFO or a folder is refused
// at once, never waited on), OUT must be a plain file or absent, and OUT changes only when a whole
// new picture is on the disk, and only to the file qimg wrote.
#include "link_racer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kPng = std::string(QARN_CORPUS_DIR) + "/png/basn6a08.png";
const std::string kModel = std::string(QARN_CORPUS_DIR) + "/3ds/RotatingCube.3DS";

struct QImgFiles : ::testing::Test {
    void SetUp() override {
        dir = testsupport::makeTempDir("qimg");
        ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
        ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    }
    void TearDown() override { testsupport::removeTree(dir); }
    testsupport::RunResult qimg(const std::vector<std::string>& args) {
        return testsupport::run(QIMG_PROGRAM, args, {}, dir);
    }
    // The same with a file size limit of 0 and its signal ignored: every write fails as on a full disk.
    testsupport::RunResult qimgOnAFullDisk(std::vector<std::string> args) {
        args.insert(args.begin(), {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", QIMG_PROGRAM});
        return testsupport::run("/bin/sh", args, {}, dir);
    }
    std::string dir;
};

TEST_F(QImgFiles, ReadsOnlyPlainFiles) {
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--info", "fifo"}, "fifo: is not a plain file"},
        {{"--render", "fifo", "out.bmp"}, "fifo: is not a plain file"},
        {{"fifo", "out.bmp"}, "fifo: is not a plain file"},
        {{"--info", "/dev/zero"}, "/dev/zero: is not a plain file"},
        {{"--info", "folder"}, "folder: is a folder"},
        {{"--info", "missing.png"}, "missing.png: cannot read the file: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto r = qimg(c.args);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_FALSE(testsupport::fileExists(dir + "/out.bmp"));
    }
}

TEST_F(QImgFiles, ReplacesOnlyPlainFilesAndOnlyWhole) {
    ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
    const struct {
        std::string out, reason;
    } refused[] = {
        {"folder", "folder: is a folder"},
        {"fifo", "fifo: is not a plain file"},
        {"link", "link: is not a plain file"},
        {"/dev/null", "/dev/null: is not a plain file"},
    };
    for (const auto& c : refused)
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{kPng, c.out}, std::vector<std::string>{"--render", kModel, c.out}}) {
            const auto r = qimg(args);
            EXPECT_EQ(r.status, 2) << c.reason;
            EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        }
    struct stat st;
    ASSERT_EQ(stat((dir + "/folder").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the empty folder stays";

    // A write that fails leaves the old file, or no file, and no temporary file.
    ASSERT_TRUE(testsupport::writeText(dir + "/old.bmp", "old picture"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kPng, "old.bmp"}, std::vector<std::string>{"--render", kModel, "old.bmp"},
          std::vector<std::string>{kPng, "new.bmp"}}) {
        const auto r = qimgOnAFullDisk(args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("cannot write the BMP file"), std::string::npos) << r.output;
    }
    EXPECT_EQ(testsupport::readText(dir + "/old.bmp"), "old picture");
    EXPECT_EQ(testsupport::listDir(dir), (std::vector<std::string>{"fifo", "folder", "link", "old.bmp"}));

    // A good conversion replaces it.
    const auto r = qimg({kPng, "old.bmp"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir + "/old.bmp").substr(0, 2), "BM");
    EXPECT_EQ(testsupport::listDir(dir).size(), 4u);
}

// Any name the folder takes is written, however little room it leaves for the temporary name.
TEST_F(QImgFiles, LongNamesUpToTheFoldersLimit) {
    const struct {
        size_t length;
        int status;
        std::string said;
    } cases[] = {
        {250, 0, ""}, {255, 0, ""}, {256, 2, "File name too long; qimg writes only to a plain file"}};
    for (const auto& c : cases) {
        const std::string out = std::string(c.length - 4, 'p') + ".bmp";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{kPng, out}, std::vector<std::string>{"--render", kModel, out}}) {
            const auto r = qimg(args);
            EXPECT_EQ(r.status, c.status) << c.length << ": " << r.output;
            EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
            EXPECT_EQ(testsupport::readText(dir + "/" + out).substr(0, 2), c.status ? "" : "BM") << c.length;
            EXPECT_EQ(testsupport::listDir(dir).size(), c.status ? 2u : 3u) << c.length;
            unlink((dir + "/" + out).c_str());
        }
    }
}

// Another program that puts a link to a file outside in place of each new temporary file, as soon
// as it appears: the file outside is never written, OUT is the old file or the whole new picture
// and never the link, a run the link reached ends non-zero with the reason, and the links stay.
TEST_F(QImgFiles, ALinkPutInPlaceOfTheTemporaryFileIsNeverFollowedNorKept) {
    const std::string outside = testsupport::makeTempDir("qimg-outside"), victim = outside + "/victim";
    ASSERT_TRUE(testsupport::writeText(victim, "not a picture"));
    // A 32x32 picture is 54 + 32 * 96 bytes, a drawing 54 + 240 * 960.
    const size_t convertedSize = 3126, drawnSize = 230454;
    int runs = 0, reached = 0;
    for (int run = 0; run < 40; ++run) {
        unlink((dir + "/out.bmp").c_str()); // never through what an earlier run may have left there
        ASSERT_TRUE(testsupport::writeText(dir + "/out.bmp", "old picture"));
        testsupport::LinkRacer racer(dir, ".tmp-", victim);
        ASSERT_TRUE(racer.Ready());
        const bool drawing = run % 2;
        const auto r = drawing ? qimg({"--render", kModel, "out.bmp"}) : qimg({kPng, "out.bmp"});
        const std::vector<std::string> swapped = racer.Stop();
        ++runs;
        EXPECT_EQ(testsupport::readText(victim), "not a picture") << run;
        struct stat st;
        ASSERT_EQ(lstat((dir + "/out.bmp").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << run;
        if (r.status == 0) {
            EXPECT_EQ(size_t(st.st_size), drawing ? drawnSize : convertedSize) << run;
        } else {
            ++reached;
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(
                          "out.bmp: cannot write the BMP file: its temporary file was replaced by another "
                          "program"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(testsupport::readText(dir + "/out.bmp"), "old picture") << run;
        }
        EXPECT_EQ(racer.RemoveLinks(r.status != 0), std::vector<std::string>{})
            << "the racer's links that went";
        EXPECT_EQ(testsupport::listDir(dir), (std::vector<std::string>{"fifo", "folder", "out.bmp"})) << run;
    }
    std::cout << "qimg: " << runs << " raced runs, the link reached " << reached << " before the rename\n";
    testsupport::removeTree(outside);
}

} // namespace
