// Files, names and folders of ClassQFile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files_support.h"
#include "qfile.h"

namespace {

using qarn_files_test::InChild;
using qarn_files_test::ReadAll;
using qarn_files_test::TempDir;
using qarn_files_test::U16;
using qarn_files_test::WriteAll;

// Builds a std::string from a zero-terminated 16-bit string by keeping only the low byte of each
// unit. The result is only faithful when every unit is below 256, which holds for every name these
// tests use.
std::string Narrow(const wchar16* text) {
    std::string s;
    for (; *text; ++text)
        s += static_cast<char>(*text);
    return s;
}

// One call of QFile_CheckFileName: the current folder, the name to resolve and the full path the
// test expects back.
struct ResolveCase {
    const char* folder;
    const char* name; // nullptr: the open file's path
    const char* expected;
};

// The table pins several rules. Backslashes become slashes. A name that starts with a slash, or
// with a drive letter followed by a separator, is kept as it stands. Any other name is appended to
// the folder without folding "..". A null name yields the open file's own path instead.
TEST(FileNames, ResolvesAgainstTheCurrentFolder) {
    const ResolveCase cases[] = {
        {"/mnt/sd/game/", "res\\gfx.qpk", "/mnt/sd/game/res/gfx.qpk"},
        {"/mnt/sd/game/", "/etc/x", "/etc/x"},
        {"/mnt/sd/game/", "C:\\data", "C:/data"},
        {"/mnt/sd/game/", "\\abs\\x", "/abs/x"},
        {"/mnt/sd/game/", "a/b", "/mnt/sd/game/a/b"},
        {"/mnt/sd/game/", "../x", "/mnt/sd/game/../x"}, // nothing is folded here
        {"/mnt/sd/game/", "C:x", "/mnt/sd/game/C:x"},   // a drive needs a separator after it
        {"/mnt/sd/game/", "", "/mnt/sd/game/"},
        {"/mnt/sd/game/", nullptr, "/open/file"},
    };
    for (const ResolveCase& c : cases) {
        std::u16string folder = U16(c.folder), path = U16("/open/file");
        // The folder is handed over as a writable buffer of QFILE_MAX_PATH units padded with
        // zeros, because QFile_CheckFileName may fill it in, as the next test shows.
        std::vector<wchar16> f(folder.begin(), folder.end());
        f.resize(QFILE_MAX_PATH, 0);
        wchar16 out[QFILE_MAX_PATH];
        // A missing name and an empty one resolve differently: null gives "/open/file", while ""
        // gives the folder itself. So the null case must really pass nullptr.
        std::u16string name = c.name ? U16(c.name) : std::u16string();
        ASSERT_TRUE(QFile_CheckFileName(out, c.name ? name.c_str() : nullptr, path.c_str(), f.data()))
            << c.name;
        EXPECT_EQ(Narrow(out), c.expected) << (c.name ? c.name : "(null)");
    }
}

// An all-zero folder buffer is filled with the working folder plus a trailing slash, so later
// calls can reuse it.
TEST(FileNames, EmptyFolderIsFilledFromTheWorkingFolderAndLongNamesFail) {
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    wchar16 folder[QFILE_MAX_PATH] = {0};
    wchar16 out[QFILE_MAX_PATH];
    ASSERT_TRUE(QFile_CheckFileName(out, u"x.txt", u"", folder));
    EXPECT_EQ(Narrow(out), std::string(cwd) + "/x.txt");
    EXPECT_EQ(Narrow(folder), std::string(cwd) + "/");

    // Exactly QFILE_MAX_PATH characters cannot fit in out together with a terminator, so the call
    // fails and leaves out empty.
    std::u16string longName(QFILE_MAX_PATH, u'a');
    EXPECT_FALSE(QFile_CheckFileName(out, longName.c_str(), u"", folder));
    EXPECT_EQ(out[0], 0);
}

// Each step starts from the folder the previous step left. So "../.." from "/a/sub/sub/" climbs to
// "/a/". ".." at a root stays there: "/../x/" gives "/x/", and "../../.." from "/x/" gives "/". A
// drive letter acts as a root the same way, so "C:\a\..\.." stops at "C:/".
TEST(FileNames, SetCurrentFolderFoldsDotSegments) {
    struct Step {
        const char* name;
        const char* expected;
    };
    const Step steps[] = {
        {"/a/", "/a/"},
        {"sub", "/a/sub/"},
        {"sub", "/a/sub/sub/"},
        {"../..", "/a/"},
        {"/usr/games/../gp2x", "/usr/gp2x/"},
        {"/../x/", "/x/"},
        {"../../..", "/"},
        {"./b/./c/.", "/b/c/"},
        {"\\x\\y", "/x/y/"},
        {"//p//q//", "/p/q/"},
        {"C:\\a\\..\\..", "C:/"},
        {"/a/b/c/../../d", "/a/d/"},
    };
    ClassQFile file;
    for (const Step& s : steps) {
        file.SetCurrentFolder(s.name);
        EXPECT_EQ(std::string(file.GetCurrentFolderC()), s.expected) << s.name;
    }
    // A null folder is ignored; the last one, "/a/d/", stays in place.
    file.SetCurrentFolder(static_cast<const char*>(nullptr));
    EXPECT_EQ(std::string(file.GetCurrentFolderC()), "/a/d/");
    // A folder that does not fit leaves the current one as it was.
    std::string tooLong = "/" + std::string(600, 'z');
    file.SetCurrentFolder(tooLong.c_str());
    EXPECT_EQ(std::string(file.GetCurrentFolderC()), "/a/d/");
}

// GetFileName and GetFolderName cut the text in place at the last slash or backslash. The file
// part is what follows that separator. The folder part keeps everything up to and including it,
// with backslashes turned into slashes, so "\x" gives the folder "/". The 8-bit and 16-bit
// overloads are checked against the same table.
TEST(FileNames, FileAndFolderParts) {
    struct Case {
        const char* text;
        const char* file;
        const char* folder;
    };
    const Case cases[] = {
        {"a/b\\c.txt", "c.txt", "a/b/"},
        {"c.txt", "c.txt", ""},
        {"dir/", "", "dir/"},
        {"\\x", "x", "/"},
    };
    for (const Case& c : cases) {
        // 64 bytes are enough for every text in the table, and strcpy depends on that.
        char a[64], b[64];
        strcpy(a, c.text);
        strcpy(b, c.text);
        ClassQFile::GetFileName(a);
        ClassQFile::GetFolderName(b);
        EXPECT_STREQ(a, c.file) << c.text;
        EXPECT_STREQ(b, c.folder) << c.text;
        // The u16strings keep their original length after the call, so Narrow reads only up to the
        // terminator the call wrote.
        std::u16string w1 = U16(c.text), w2 = U16(c.text);
        ClassQFile::GetFileName(&w1[0]);
        ClassQFile::GetFolderName(&w2[0]);
        EXPECT_EQ(Narrow(w1.c_str()), c.file);
        EXPECT_EQ(Narrow(w2.c_str()), c.folder);
    }
}

// The characters are packed little-endian, with the first one in the lowest byte. For "QPK2" that
// is 0x51 | 0x50<<8 | 0x4B<<16 | 0x32<<24 = 0x324B5051. QFile_CharFCC unpacks the same way and
// adds a terminator, hence the five-element buffers.
TEST(FileNames, FourCharacterCodes) {
    EXPECT_EQ(QFile_LongFCC("QPK2"), 0x324B5051u);
    EXPECT_EQ(QFile_LongFCC(u"QPK2"), 0x324B5051u);
    EXPECT_EQ(QFile_LongFCC("AB"), 0x4241u); // stops at the terminator
    char c[5];
    wchar16 w[5];
    QFile_CharFCC(c, 0x45455246u);
    QFile_CharFCC(w, 0x45455246u);
    EXPECT_STREQ(c, "FREE");
    EXPECT_EQ(Narrow(w), "FREE");
}

// Each test gets a fresh TempDir, and SetUp makes it the current folder so bare names land inside
// it. Members are destroyed in reverse order, so file goes before dir removes the folder.
class FileOps : public ::testing::Test {
  protected:
    void SetUp() override { file.SetCurrentFolder(dir.path.c_str()); }
    std::string At(const std::string& name) { return dir.path + "/" + name; }
    TempDir dir;
    ClassQFile file;
};

// As these checks show, modes 0, 1 and 3 need an existing file: 0 reads and writes, 1 only reads,
// and 2 creates. Any other mode is refused after whatever was open has been closed.
TEST_F(FileOps, OpenModes) {
    EXPECT_FALSE(file.Open("missing", 0));
    EXPECT_FALSE(file.Open("missing", 1));
    EXPECT_FALSE(file.Open("missing", 3));
    EXPECT_FALSE(file.Exists("missing"));
    ASSERT_TRUE(file.Open("made", 2)); // mode 2 creates
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_FALSE(file.Open("made", 4)); // no such mode; the previous file is closed
    EXPECT_FALSE(file.Write("x", 1));
    ASSERT_TRUE(file.Open("made", 1));
    char buf[8] = {0};
    EXPECT_TRUE(file.Read(buf, 6));
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_FALSE(file.Write("x", 1)); // read only
    ASSERT_TRUE(file.Open("made", 0));
    // Writing two bytes at position 2 overwrites "cd" in place and leaves the position at 4, so
    // the following read sees "ef".
    file.Seek(2);
    EXPECT_TRUE(file.Write("XY", 2));
    EXPECT_EQ(file.Tell(), 4u);
    EXPECT_TRUE(file.Read(buf, 2)); // reading continues where writing stopped
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_FALSE(file.Read(buf, 1)); // at the end
    EXPECT_FALSE(file.Read(buf, 0));
    file.Close();
    EXPECT_EQ(ReadAll(At("made")), "abXYef");
    // New on an existing name truncates it to zero bytes. The stored path is the current folder
    // plus the name.
    ASSERT_TRUE(file.New("made")); // New empties
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(std::string(file.GetCurrentFolderC()), dir.path + "/");
    EXPECT_EQ(Narrow(file.GetFilePath()), At("made"));
}

// With nothing open, reads and writes fail and every query answers 0. SetSize still answers true.
// Seek and Close are called only to show that they return.
TEST_F(FileOps, WithoutAnOpenFile) {
    char buf[4];
    EXPECT_FALSE(file.Read(buf, 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.SetSize(10));
    EXPECT_FALSE(file.MoveData(0, 1, 1, 1));
    EXPECT_EQ(file.GetAttributes(), 0u);
    Q_FILEINFO info;
    EXPECT_FALSE(file.GetInformation(&info));
    file.Seek(5);
    file.Close();
}

// Asking for the size of any file, by 16-bit name, 8-bit name or absolute path, must not move the
// open file's position. It stays at 5 throughout.
TEST_F(FileOps, SizeOfTheOpenFileKeepsThePosition) {
    WriteAll(At("a"), std::string(20, 'a'));
    WriteAll(At("b"), std::string(7, 'b'));
    ASSERT_TRUE(file.Open("a", 0));
    file.Seek(5);
    EXPECT_EQ(file.Size(), 20u);
    EXPECT_EQ(file.Size(U16("a").c_str()), 20u);
    EXPECT_EQ(file.SizeC(At("a").c_str()), 20u);
    EXPECT_EQ(file.Tell(), 5u);
    EXPECT_EQ(file.SizeC("b"), 7u);
    EXPECT_EQ(file.SizeC("missing"), 0u);
    EXPECT_EQ(file.Tell(), 5u);
    // At position 20, the end of the file, the write appends three bytes that may still sit in the
    // buffer.
    file.Seek(20);
    EXPECT_TRUE(file.Write("123", 3));
    EXPECT_EQ(file.Size(), 23u); // bytes still buffered are counted
}

// Shrinking to 10 bytes while positioned at 15 leaves the position at 9, the last remaining byte.
// Growing to 30 leaves position 3 untouched.
TEST_F(FileOps, SetSize) {
    WriteAll(At("f"), std::string(20, 'x'));
    ASSERT_TRUE(file.Open("f", 0));
    file.Seek(15);
    EXPECT_TRUE(file.SetSize(10));
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(file.Tell(), 9u);
    file.Seek(3);
    EXPECT_TRUE(file.SetSize(30)); // grows with zeros, position stays
    EXPECT_EQ(file.Tell(), 3u);
    EXPECT_EQ(file.Size(), 30u);
    file.Close();
    EXPECT_EQ(ReadAll(At("f")), std::string(10, 'x') + std::string(20, '\0'));
}

// Offsets are 32-bit unsigned: a file is sized, sought, written, read and opened at any of them,
// also on a processor whose system file offset would stop at 2 GB. Sparse: it costs no space.
TEST_F(FileOps, OffsetsBeyondTwoGigabytes) {
    // 0xC0000000 is 3 GiB, above 2^31, so sizing, seeking and reading all have to treat offsets as
    // unsigned 32-bit values.
    const dword end = 0xC0000000u;
    ASSERT_TRUE(file.Open("big", 2));
    ASSERT_TRUE(file.SetSize(end));
    EXPECT_EQ(file.Size(), end);
    EXPECT_EQ(file.SizeC("big"), end);
    file.Seek(end - 4);
    EXPECT_EQ(file.Tell(), end - 4);
    EXPECT_TRUE(file.Write("tail", 4));
    EXPECT_EQ(file.Tell(), end);
    file.Seek(end - 4);
    char buf[4] = {};
    EXPECT_TRUE(file.Read(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "tail");
    file.Close();
    ASSERT_TRUE(file.Open("big", 1));
    EXPECT_EQ(file.Size(), end);
    file.Seek(end - 2);
    EXPECT_TRUE(file.Read(buf, 2));
    EXPECT_EQ(std::string(buf, 2), "il");
}

// Neighbouring bytes of the pattern always differ, so a copy shifted by one position shows up. The
// expected result is memmove on a copy, as if the source were read whole before writing. With
// overlap, that means copying from the back when the destination lies above the source. The cases
// cover chunks smaller than, equal to one byte and larger than the count.
TEST_F(FileOps, MoveDataHandlesOverlapBothWays) {
    std::string bytes;
    for (int i = 0; i < 400; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    struct Case {
        dword destination, source, n, chunk;
    };
    const Case cases[] = {{0, 100, 300, 128}, {100, 0, 300, 128}, {10, 0, 390, 1}, {0, 1, 399, 400}};
    for (const Case& c : cases) {
        WriteAll(At("m"), bytes);
        ASSERT_TRUE(file.Open("m", 0));
        EXPECT_TRUE(file.MoveData(c.destination, c.source, c.n, c.chunk));
        file.Close();
        std::string expected = bytes;
        memmove(&expected[c.destination], bytes.data() + c.source, c.n);
        EXPECT_EQ(ReadAll(At("m")), expected) << c.destination << " " << c.source;
    }
    // Moving onto itself or moving zero bytes succeeds. A chunk of 0 fails, and so does a source
    // range running to 405 in a 400-byte file.
    ASSERT_TRUE(file.Open("m", 0));
    EXPECT_TRUE(file.MoveData(5, 5, 10, 4));
    EXPECT_TRUE(file.MoveData(0, 5, 0, 4));
    EXPECT_FALSE(file.MoveData(0, 5, 10, 0));
    EXPECT_FALSE(file.MoveData(0, 395, 10, 4)); // reading beyond the end fails
}

// The attribute words are compared as whole values. Making w read only changes its answer from
// 0x01 to 0x03, both by name and for the open file.
TEST_F(FileOps, AttributesAndInformation) {
    WriteAll(At("w"), "data");
    ASSERT_EQ(mkdir(At("ro").c_str(), 0555), 0);
    EXPECT_EQ(file.GetAttributesC("w"), 0x01u);
    EXPECT_EQ(file.GetAttributesC("ro"), 0x23u);
    EXPECT_EQ(file.GetAttributesC("nothing"), 0u);
    EXPECT_TRUE(file.IsFolder("ro"));
    EXPECT_FALSE(file.IsFolder("w"));
    EXPECT_TRUE(file.Exists(U16("w").c_str()));
    chmod(At("w").c_str(), 0444);
    EXPECT_EQ(file.GetAttributesC("w"), 0x03u);
    ASSERT_TRUE(file.Open("w", 1));
    EXPECT_EQ(file.GetAttributes(), 0x03u);

    struct utimbuf times = {951868800, 951868800 + 3661}; // 2000-03-01 01:01:01 UTC
    ASSERT_EQ(utime(At("w").c_str(), &times), 0);
    Q_FILEINFO info;
    // The expected fields match the UTC reading of the timestamp set above.
    ASSERT_TRUE(file.GetInformationC(&info, "w", false));
    EXPECT_EQ(info.attributes, 0x03u);
    EXPECT_EQ(info.modified.year, 2000u);
    EXPECT_EQ(info.modified.month, 3);
    EXPECT_EQ(info.modified.day, 1);
    EXPECT_EQ(info.modified.hour, 1);
    EXPECT_EQ(info.modified.minute, 1);
    EXPECT_EQ(info.modified.second, 1);
    EXPECT_FALSE(file.GetInformationC(&info, "nothing", false));
    chmod(At("ro").c_str(), 0755);
}

// Rename takes the new name first and the old one second. Renaming a name that is gone fails,
// deleting twice fails, and Delete refuses a folder.
TEST_F(FileOps, DeleteAndRename) {
    WriteAll(At("one"), "1");
    EXPECT_TRUE(file.Rename("two", "one"));
    EXPECT_FALSE(file.Exists("one"));
    EXPECT_EQ(ReadAll(At("two")), "1");
    EXPECT_FALSE(file.Rename("three", "one"));
    EXPECT_TRUE(file.Delete(U16("two").c_str()));
    EXPECT_FALSE(file.Delete("two"));
    EXPECT_TRUE(file.NewFolder("d"));
    EXPECT_FALSE(file.Delete("d")); // files only
}

// NewFolder fails on a name that already exists. The new folder carries the owner execute bit so
// files in it can be opened. DeleteFolder refuses a folder that is not empty.
TEST_F(FileOps, Folders) {
    EXPECT_TRUE(file.NewFolder("sub"));
    EXPECT_FALSE(file.NewFolder("sub"));
    struct stat st;
    ASSERT_EQ(stat(At("sub").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR); // usable: it can be entered
    WriteAll(At("sub/f1"), "x");
    EXPECT_TRUE(file.Open("sub/f1", 1)); // and its files opened
    file.Close();
    EXPECT_FALSE(file.DeleteFolder("sub")); // not empty
    EXPECT_TRUE(file.RenameFolder("moved", "sub"));

    EXPECT_TRUE(file.OpenFolder("moved"));
    std::vector<std::string> names;
    char name[QFILE_MAX_PATH];
    // ReadFolder returns every entry, "." and ".." included, in the order the system gives, hence
    // the sort. Past the last entry it empties the buffer and keeps answering false.
    while (file.ReadFolder(name))
        names.push_back(name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(file.ReadFolder(name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "f1"}));

    wchar16 wide[QFILE_MAX_PATH];
    EXPECT_TRUE(file.OpenFolder(U16("moved").c_str(), u"*.txt")); // the pattern is not applied
    int count = 0;
    while (file.ReadFolder(wide))
        ++count;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(wide[0], 0);

    EXPECT_TRUE(file.OpenFolder("nowhere")); // answers 1, but lists nothing
    EXPECT_FALSE(file.ReadFolder(name));
    EXPECT_TRUE(file.Delete("moved/f1"));
    EXPECT_TRUE(file.DeleteFolder("moved"));
    EXPECT_FALSE(file.DeleteFolder("moved"));
}

// Each case writes 200 bytes that stay in the stream's buffer, on a disk that takes 100; the step
// that pushes them out must answer the loss (0 in the child when it did).
TEST_F(FileOps, BufferedBytesLostOnAFullDiskAreAFailure) {
    // One way of pushing buffered bytes out to disk, paired with a check that it answered failure.
    struct Case {
        const char* what;
        std::function<bool(ClassQFile&)> lost; // true when the step reported the loss
    };
    const Case cases[] = {
        {"Close", [](ClassQFile& f) { return !f.Close(); }},
        {"SetSize", [](ClassQFile& f) { return !f.SetSize(300); }},
        {"Seek then Write",
         [](ClassQFile& f) {
             f.Seek(0);
             return !f.Write("x", 1);
         }},
        {"Seek then Read",
         [](ClassQFile& f) {
             char c;
             f.Seek(0);
             return !f.Read(&c, 1);
         }},
    };
    const std::string data(200, 'd');
    for (const Case& c : cases) {
        // Each case runs in a child with file sizes limited to 100 bytes and SIGXFSZ ignored, so
        // the flush fails with an error instead of killing the process. Exit 2 means the setup
        // itself failed; exit 1 means the step reported success despite the loss.
        int status = InChild(
            [&] {
                ClassQFile f;
                if (!f.New(At("full").c_str()) || !f.Write(data.data(), 200)) return 2;
                return c.lost(f) ? 0 : 1;
            },
            100);
        EXPECT_EQ(status, 0) << c.what;
    }
    // With room the same steps succeed.
    ClassQFile f;
    ASSERT_TRUE(f.New(At("roomy").c_str()));
    ASSERT_TRUE(f.Write(data.data(), 200));
    EXPECT_TRUE(f.SetSize(300));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(ReadAll(At("roomy")), data + std::string(100, '\0'));
}

TEST_F(FileOps, OnlyPlainFilesAreOpened) {
    // A FIFO without a writer would block a plain open for ever.
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(At("dir").c_str(), 0755), 0);
    // For both a FIFO and a folder, every mode from 0 to 3, New and SizeC must refuse at once.
    // /dev/null is refused as well, since it is not a plain file.
    for (const char* name : {"fifo", "dir"}) {
        for (byte mode = 0; mode < 4; ++mode)
            EXPECT_FALSE(file.Open(name, mode)) << name << " mode " << int(mode);
        EXPECT_FALSE(file.New(name)) << name;
        EXPECT_EQ(file.SizeC(name), 0u) << name;
    }
    EXPECT_FALSE(file.Open("/dev/null", 1));
    WriteAll(At("plain"), "abc");
    ASSERT_TRUE(file.Open("plain", 0));
    EXPECT_TRUE(file.Write("X", 1)); // the stream blocks again once opened
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(At("plain")), "Xbc");
}

TEST_F(FileOps, NamesThatCannotBeGivenToTheSystemAreRefused) {
    // Beyond 255 characters once resolved: refused, never cut to another name.
    std::string longName(300, 'n');
    EXPECT_FALSE(file.Open(longName.c_str(), 2));
    EXPECT_FALSE(file.New(longName.c_str()));
    // This name already exceeds QFILE_MAX_PATH, so resolving it fails before the system is asked.
    std::string huge(QFILE_MAX_PATH + 10, 'h');
    EXPECT_FALSE(file.Open(huge.c_str(), 2));
    EXPECT_FALSE(file.Exists(huge.c_str()));
    // A 16-bit character beyond 8 bits would name another file once cut down.
    WriteAll(At("A"), "x");
    const wchar16 wide[] = {0x0141, 0}; // its low byte is "A"
    EXPECT_FALSE(file.Open(wide, 1));
    EXPECT_FALSE(file.Exists(wide));
    // Opening "A" succeeds, which shows the earlier refusal came from the wide character and not
    // from a missing file.
    EXPECT_TRUE(file.Open(u"A", 1));
}

} // namespace
