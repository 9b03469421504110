// Replacing a file through a temporary name: the name it takes beside the target, a whole file or
// nothing, and another program that puts something of its own under the temporary name.
#include "files_support.h"
#include "qfile_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using qarn_files_test::ReadAll;
using qarn_files_test::TempDir;
using qarn_files_test::WriteAll;

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The one entry of the folder that is not in known: the temporary file of a replacement.
std::string NewEntry(const std::string& folder, const std::vector<std::string>& known) {
    std::string found;
    for (const std::string& name : Entries(folder))
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            EXPECT_TRUE(found.empty()) << "a second new entry: " << name;
            found = name;
        }
    return found;
}

bool IsLinkTo(const std::string& path, const std::string& aim) {
    char buf[512];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 && std::string(buf, size_t(n)) == aim;
}

// Names up to the folder's limit (255 here) are replaced; the temporary name keeps as much of the
// target's name as leaves room for its 11-character suffix and never passes the limit.
TEST(FileReplace, TheTemporaryNameFitsBesideAnyNameTheFolderTakes) {
    TempDir dir;
    const struct {
        size_t length, kept; // the target name's length, and how much of it the temporary name keeps
    } cases[] = {{1, 1}, {10, 10}, {244, 244}, {245, 244}, {250, 244}, {255, 244}};
    for (const auto& c : cases) {
        const std::string name(c.length, 'n'), target = dir.At(name);
        WriteAll(target, "old");
        {
            QFileReplace file(target.c_str());
            ASSERT_TRUE(file.Ok()) << c.length << ": " << file.Reason();
            const std::string temporary = NewEntry(dir.path, {name});
            EXPECT_EQ(temporary.size(), c.kept + 11) << c.length;
            EXPECT_EQ(temporary.substr(0, c.kept + 5), name.substr(0, c.kept) + ".tmp-") << c.length;
            EXPECT_TRUE(file.Write("new", 3));
            EXPECT_TRUE(file.Commit()) << c.length << ": " << file.Reason();
        }
        EXPECT_EQ(ReadAll(target), "new") << c.length;
        EXPECT_EQ(Entries(dir.path), std::vector<std::string>{name}) << c.length;
        ASSERT_EQ(unlink(target.c_str()), 0);
    }
    // A name the folder cannot take is refused before anything is made.
    QFileReplace file(dir.At(std::string(256, 'n')).c_str());
    EXPECT_FALSE(file.Ok());
    EXPECT_STREQ(file.Reason(), "File name too long");
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(Entries(dir.path).empty());
}

// Whatever another program puts under the temporary name between the writing and the rename is
// neither renamed over the target nor removed, the file outside that a link aims at is never
// written, and the failure says why.
TEST(FileReplace, SomethingElseUnderTheTemporaryNameIsNeitherPutInPlaceNorRemoved) {
    const struct {
        const char* what;
        void (*intrude)(const std::string& temporary, const std::string& outside, const std::string& spare);
        const char* left; // what is then under the temporary name: "link", "file" or nothing
    } cases[] = {
        {"a link to a file outside",
         [](const std::string& t, const std::string& outside, const std::string& spare) {
             ASSERT_EQ(symlink(outside.c_str(), spare.c_str()), 0);
             ASSERT_EQ(rename(spare.c_str(), t.c_str()), 0);
         },
         "link"},
        {"a file of its own",
         [](const std::string& t, const std::string&, const std::string& spare) {
             WriteAll(spare, "theirs");
             ASSERT_EQ(rename(spare.c_str(), t.c_str()), 0);
         },
         "file"},
        {"the file moved away",
         [](const std::string& t, const std::string&, const std::string& spare) {
             ASSERT_EQ(rename(t.c_str(), spare.c_str()), 0);
         },
         nullptr},
        {"the name removed",
         [](const std::string& t, const std::string&, const std::string&) { unlink(t.c_str()); }, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir, away;
        const std::string target = dir.At("out"), outside = away.At("outside"), spare = away.At("spare");
        WriteAll(target, "old");
        WriteAll(outside, "outside");
        std::string temporary;
        {
            QFileReplace file(target.c_str());
            ASSERT_TRUE(file.Write("new contents", 12));
            temporary = dir.At(NewEntry(dir.path, {"out"}));
            c.intrude(temporary, outside, spare);
            EXPECT_FALSE(file.Commit()) << c.what;
            EXPECT_STREQ(file.Reason(), "its temporary file was replaced by another program") << c.what;
        }
        EXPECT_EQ(ReadAll(target), "old") << c.what;
        EXPECT_EQ(ReadAll(outside), "outside") << c.what;
        struct stat st;
        if (!c.left) {
            EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"out"}) << c.what;
        } else if (std::string(c.left) == "link") {
            EXPECT_TRUE(IsLinkTo(temporary, outside)) << c.what << ": the other program's link stays";
        } else {
            ASSERT_EQ(lstat(temporary.c_str(), &st), 0) << c.what;
            EXPECT_EQ(ReadAll(temporary), "theirs") << c.what << ": the other program's file stays";
        }
    }
}

// An abandoned or failed replacement removes its own temporary file and nothing else; the target
// keeps its contents and permissions until a commit.
TEST(FileReplace, OnlyACommitChangesTheTarget) {
    TempDir dir;
    const std::string target = dir.At("out");
    WriteAll(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    {
        QFileReplace file(target.c_str());
        ASSERT_TRUE(file.Write("abandoned", 9));
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"out"});
    {
        QFileReplace file(dir.At("missing/out").c_str());
        EXPECT_FALSE(file.Ok());
        EXPECT_STREQ(file.Reason(), "No such file or directory");
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    {
        QFileReplace file(target.c_str());
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(file.Commit()) << "a second commit has nothing more to do";
    }
    EXPECT_EQ(ReadAll(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"out"});
}

} // namespace
