// Resource packs: layout on disk, round trips, in-place rewrites, the name index, the old format,
// extract, and damaged or hostile pack files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "files_support.h"
#include "qfile.h"
#include "qmemory.h"
#include "qstd.h"

namespace {

using qarn_files_test::Le32;
using qarn_files_test::Le32s;
using qarn_files_test::Put32;
using qarn_files_test::ReadAll;
using qarn_files_test::TempDir;
using qarn_files_test::U16;
using qarn_files_test::WriteAll;

// Text that every codec shrinks well.
std::string Compressible(size_t n) {
    // The loop picks word (i * 7 + i / 3) % 5, so i = 0, 1, 2, 3 give "ship ", "laser ", "score ",
    // "laser ". It stops once at least n bytes exist, and the resize then cuts the text to exactly
    // n bytes, possibly in the middle of a word.
    std::string s;
    const char* words[] = {"ship ", "boss ", "laser ", "level ", "score "};
    for (size_t i = 0; s.size() < n; ++i)
        s += words[(i * 7 + i / 3) % 5];
    s.resize(n);
    return s;
}

// Bytes that no codec shrinks.
std::string Noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // Each step multiplies and adds into the seed, and bits 16 to 23 of the result become the
        // byte. The same n and seed therefore always give the same bytes, which lets tests rebuild
        // the expected data later, as with Noise(150, 11).
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// Writes a correct header checksum into a header of 28 bytes at the start of s.
void Reseal(std::string& s) {
    // The checksum covers the 28-byte header with its own field, bytes 20 to 23, set to zero. A
    // copy is zeroed there, summed, and only the result is written into s. Bytes of s past the
    // header are not covered.
    std::string h = s.substr(0, QPK_HEADER_SIZE);
    Put32(h, 20, 0);
    Put32(s, 20, QFile_QuickChecksum(h.data(), QPK_HEADER_SIZE));
}

class Packs : public ::testing::Test {
  protected:
    // Making the test's folder current lets pack calls use short names such as "p.qpk", while
    // Path() gives the same file's full name for direct reads.
    void SetUp() override { pack.SetCurrentFolder(dir.path.c_str()); }
    // The names in the test's folder, sorted.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        ClassQFile list;
        char name[QFILE_MAX_PATH];
        list.OpenFolder(dir.path.c_str());
        // ReadFolder fills name one entry at a time until it returns false. "." and ".." are
        // dropped, so an empty folder lists as nothing.
        while (list.ReadFolder(name))
            if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Path(const std::string& name = "p.qpk") { return dir.At(name); }
    std::string Entry(const char* name) {
        byte* data = nullptr;
        dword size = 0;
        // The returned block is copied into a string and freed here, so callers compare contents
        // without owning any memory. The name is attached to a failure message.
        int rc = pack.PackGetFileData(&data, &size, name);
        EXPECT_EQ(rc, QPK_OK) << name;
        std::string s(reinterpret_cast<char*>(data), size);
        ClassQMemory::DeAlloc(data);
        return s;
    }
    TempDir dir;
    ClassQFile pack;
};

TEST(PackChecksum, IsMd5CharactersFiveToEightPlusTheAddend) {
    // MD5 of no data: d41d8cd98f00b204e9800998ecf8427e; characters 5 to 8 are "cd98".
    dword expected =
        (('c') | ('d' << 8) | ('9' << 16) | (static_cast<dword>('8') << 24)) + QPK_CHECKSUM_ADDEND;
    // With empty input the expected value rests only on the digest of no data plus the addend.
    EXPECT_EQ(QFile_QuickChecksum("", 0), expected);
}

TEST(PackNames, StoreNames) {
    struct Case {
        std::string name, store;
    };
    // Store names keep only what follows the last '/' or '\\' and fit 63 characters plus a
    // terminator. A 70-character "x…x.png" keeps its extension and loses stem characters (59 + 4 =
    // 63). A 101-character name with a 40-character extension becomes 31 + 1 + 31. A name without
    // a dot is simply cut at 63.
    std::string seventy = std::string(66, 'x') + ".png";
    std::string longExt = std::string(60, 'y') + "." + std::string(40, 'e');
    std::string noDot = std::string(80, 'z');
    const Case cases[] = {
        {"levels\\L1.dat", "L1.dat"},
        {"a/b/c.txt", "c.txt"},
        {"dir/", ""},
        {"plain", "plain"},
        {std::string(63, 'k'), std::string(63, 'k')},
        {seventy, std::string(59, 'x') + ".png"},
        {longExt, std::string(31, 'y') + "." + std::string(31, 'e')},
        {noDot, std::string(63, 'z')},
    };
    for (const Case& c : cases) {
        char out[QPK_NAME_SIZE];
        // Each case runs through the narrow and the 16-bit overload, and both must give the same
        // store name.
        QFile_CheckStoreName(out, c.name.c_str());
        EXPECT_EQ(std::string(out), c.store) << c.name;
        wchar16 wout[QPK_NAME_SIZE];
        QFile_CheckStoreName(wout, U16(c.name).c_str());
        EXPECT_EQ(std::u16string(wout), U16(c.store)) << c.name;
    }
}

TEST_F(Packs, NewPackIsTheHeaderAlone) {
    // PackNew creates the file and leaves it open: the pack is valid at once, with no entries and
    // the position at 0.
    ASSERT_EQ(pack.PackNew("p.qpk", "ACME"), QPK_OK);
    EXPECT_TRUE(pack.PackValid());
    EXPECT_EQ(pack.PackContainFiles(), 0u);
    EXPECT_EQ(pack.Tell(), 0u);
    char vendor[5];
    ASSERT_TRUE(pack.PackGetVendor(vendor));
    EXPECT_STREQ(vendor, "ACME");
    pack.Close();
    std::string disk = ReadAll(Path());
    // On disk the header holds "QPK2", the vendor in bytes 4 to 7, header size 28 at offset 8,
    // version byte 200 at 12 and the entry count at 16. With zero entries no table follows.
    ASSERT_EQ(disk.size(), 28u);
    EXPECT_EQ(disk.substr(0, 4), "QPK2");
    EXPECT_EQ(Le32(disk, 8), 28u);
    EXPECT_EQ(static_cast<unsigned char>(disk[12]), 200);
    // PackNew on an existing name is refused rather than truncating the file. A null vendor gives
    // "FREE", as the 16-bit pack below shows.
    EXPECT_EQ(pack.PackNew("p.qpk", nullptr), QPK_ERR_EXISTS);
    EXPECT_EQ(pack.PackNew(U16("q.qpk").c_str(), nullptr), QPK_OK);
    wchar16 wv[5];
    ASSERT_TRUE(pack.PackGetVendor(wv));
    EXPECT_EQ(std::u16string(wv), u"FREE");
    // After a failed PackNew no valid pack is open, even though q.qpk was open just before.
    EXPECT_EQ(pack.PackNew(dir.At("no/such/folder.qpk").c_str(), nullptr), QPK_ERR_FAILED);
    EXPECT_FALSE(pack.PackValid());
}

TEST_F(Packs, LayoutOfAppendedEntries) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    std::string a = Noise(1000, 1), b = Noise(50, 2);
    // After one raw entry of 1000 bytes, a 92-byte record follows the header: size field, a
    // 64-byte name from offset 4, a zero data offset at 68, unpacked size at 72 and stored size at
    // 76. The data starts at 120 and a one-slot table of record offsets sits at 1120, for 28 + 92
    // + 1000 + 4 = 1124 bytes.
    ASSERT_EQ(pack.PackAddFileData("a.bin", a.data(), 1000, false, 0, 1234), QPK_OK);
    std::string disk = ReadAll(Path());
    ASSERT_EQ(disk.size(), 1124u);
    EXPECT_EQ(Le32(disk, 28), 92u);
    EXPECT_EQ(std::string(disk.c_str() + 32), "a.bin");
    EXPECT_EQ(Le32(disk, 28 + 68), 0u); // no data offset on disk
    EXPECT_EQ(Le32(disk, 28 + 72), 1000u);
    EXPECT_EQ(Le32(disk, 28 + 76), 1000u);
    EXPECT_EQ(disk.substr(120, 1000), a);
    EXPECT_EQ(Le32(disk, 1120), 28u);
    EXPECT_EQ(Le32(disk, 16), 1u);

    // Appending writes the new record over the old table and a longer table after it. The table
    // then sits at 1120 + 92 + 50 = 1262, holds 28 and 1120, and ends at 1266.
    ASSERT_EQ(pack.PackAddFileData("b.bin", b.data(), 50, false, 0, 0), QPK_OK);
    disk = ReadAll(Path());
    ASSERT_EQ(disk.size(), 1124u + 92 + 50 + 4);
    EXPECT_EQ(Le32(disk, 1120), 92u); // the second record starts where the table was
    EXPECT_EQ(Le32(disk, disk.size() - 8), 28u);
    EXPECT_EQ(Le32(disk, disk.size() - 4), 1120u);

    QPK_FILEINFO info;
    ASSERT_TRUE(pack.PackGetFileInfo(&info, 0));
    // The data offset is not stored but reported as record offset plus 92: 28 + 92 = 120 here, and
    // 1120 + 92 = 1212 for b. Indexes outside 0..count-1, -1 included, are refused, and lookup by
    // name ignores letter case.
    EXPECT_EQ(info.dataOffset, 120u);
    EXPECT_EQ(info.timeGiven, 1234u);
    EXPECT_NE(info.timeWritten, 0u);
    EXPECT_EQ(info.compression, QPK_METHOD_RAW);
    EXPECT_FALSE(pack.PackGetFileInfo(&info, 2));
    EXPECT_FALSE(pack.PackGetFileInfo(&info, -1));
    ASSERT_TRUE(pack.PackGetFileInfo(&info, "B.BIN"));
    EXPECT_EQ(info.dataOffset, 1212u);
    EXPECT_EQ(Entry("a.bin"), a);
    EXPECT_EQ(Entry("b.bin"), b);
}

TEST_F(Packs, RoundTripsWithEveryMethod) {
    struct Case {
        byte method;
        std::string data;
        byte stored; // the method kept on disk
    };
    // Each case gives the method asked for, the data, and the method expected on disk. A packed
    // form replaces the raw data only when it is shorter than size - 4, so noise and "abc" fall
    // back to raw (0). Names e0, e1, … follow the order of cases, so the second loop can find each
    // entry by index too.
    const Case cases[] = {
        {0, Compressible(5000), 0},
        {1, Compressible(5000), 1},
        {2, Compressible(5000), 2},
        {1, Noise(3000, 7), 0},
        {2, Noise(3000, 7), 0},
        {1, "abc", 0},
        // Below 4 bytes any packed form is kept: length - 4 wraps around as an unsigned number.
        {2, std::string(1, 'q'), 2},
        {1, std::string(1, 'z'), 1},
        {5, Compressible(900), 0}, // an unknown method stores the data raw
        {2, std::string(100000, 'r'), 2},
        {1, Compressible(70000), 1},
    };
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    int i = 0;
    for (const Case& c : cases) {
        std::string name = "e" + std::to_string(i++);
        ASSERT_EQ(pack.PackAddFileData(name.c_str(), c.data.data(), static_cast<dword>(c.data.size()), false,
                                       c.method, 0),
                  QPK_OK);
    }
    // Read back from a fresh open.
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    ASSERT_TRUE(pack.PackValid());
    ASSERT_EQ(pack.PackContainFiles(), static_cast<dword>(std::size(cases)));
    i = 0;
    for (const Case& c : cases) {
        std::string name = "e" + std::to_string(i);
        QPK_FILEINFO info;
        ASSERT_TRUE(pack.PackGetFileInfo(&info, i));
        EXPECT_EQ(info.compression, c.stored) << name;
        EXPECT_EQ(info.unpackedSize, c.data.size());
        // For the one-byte cases, c.data.size() - 4 wraps to a huge size_t, so this check holds
        // for them just as the pack's rule does.
        if (c.stored) {
            EXPECT_LT(info.storedSize, c.data.size() - 4);
        }
        EXPECT_EQ(Entry(name.c_str()), c.data) << name;
        ++i;
    }
}

TEST_F(Packs, EmptyEntriesAndExistingNames) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    // A null data pointer gives an empty entry whatever size is passed, even with a method. Names
    // compare without case, so "EMPTY" already exists.
    ASSERT_EQ(pack.PackAddFileData("empty", nullptr, 55, false, 2, 0), QPK_OK);
    EXPECT_EQ(pack.PackAddFileData("EMPTY", "x", 1, false, 0, 0), QPK_ERR_EXISTS);
    // Pointer and size start non-zero so the test proves the call overwrites both, with null and
    // 0.
    byte* data = reinterpret_cast<byte*>(1);
    dword size = 99;
    EXPECT_EQ(pack.PackGetFileData(&data, &size, 0), QPK_OK);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pack.PackGetFileData(&data, &size, 1), QPK_ERR_NOTFOUND);
    EXPECT_EQ(pack.PackGetFileData(&data, &size, "nothing"), QPK_ERR_NOTFOUND);
    EXPECT_EQ(pack.PackGetFileData(&data, &size, u"nothing"), QPK_ERR_NOTFOUND);
}

TEST_F(Packs, PackedFormKeptOnlyWhenItSavesMoreThanFourBytes) {
    // Inputs whose LZW form is exactly 4 and exactly 5 bytes shorter than they are: a run that
    // packs well followed by noise that does not, searched over their two lengths. Saving only 4
    // needs codes of 10 bits at the end, so the noise is long enough to fill 257 entries.
    std::string saves4, saves5;
    // Run length and noise length are searched until one input of each kind is found. The seed
    // follows run, so each candidate's noise differs, and candidates for which Compress returns
    // false are skipped.
    for (size_t run = 8; run < 400 && (saves4.empty() || saves5.empty()); ++run) {
        for (size_t noise = 280; noise < 300 && (saves4.empty() || saves5.empty()); ++noise) {
            std::string data = std::string(run, 'a') + Noise(noise, static_cast<unsigned>(run));
            std::vector<byte> out(data.size() + 32);
            dword packed = 0;
            ClassQMemory codec;
            if (!codec.Compress(out.data(), &packed, data.data(), static_cast<dword>(data.size()))) continue;
            // saves4 packs to size - 4, which is not below size - 4, so it must stay raw. saves5
            // packs to size - 5 and must be kept as LZW with exactly that stored size.
            if (packed + 4 == data.size() && saves4.empty()) saves4 = data;
            if (packed + 5 == data.size() && saves5.empty()) saves5 = data;
        }
    }
    ASSERT_FALSE(saves4.empty());
    ASSERT_FALSE(saves5.empty());
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("four", saves4.data(), static_cast<dword>(saves4.size()), false, 1, 0),
              QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("five", saves5.data(), static_cast<dword>(saves5.size()), false, 1, 0),
              QPK_OK);
    QPK_FILEINFO info;
    ASSERT_TRUE(pack.PackGetFileInfo(&info, "four"));
    EXPECT_EQ(info.compression, QPK_METHOD_RAW);
    EXPECT_EQ(info.storedSize, saves4.size());
    ASSERT_TRUE(pack.PackGetFileInfo(&info, "five"));
    EXPECT_EQ(info.compression, QPK_METHOD_LZW);
    EXPECT_EQ(info.storedSize, saves5.size() - 5);
    EXPECT_EQ(Entry("four"), saves4);
    EXPECT_EQ(Entry("five"), saves5);
}

// The codec leaves the first 8 bytes of an LZW block unset (its reader skips them); what reaches
// the pack there is zeros, not whatever the heap held (here made dirty on purpose first).
TEST_F(Packs, UnsetBytesOfAnLzwBlockReachThePackAsZeros) {
    const std::string data = Compressible(3000);
    // The capacity is 3000 + 3000 / 100 + 12 = 3042 bytes. Before each add a block of that size is
    // filled with 0xA5 and freed, so a block handed out next may hold 0xA5 rather than zeros.
    const dword capacity = 3000 + 3000 / 100 + 12;
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    for (int round = 0; round < 3; ++round) {
        void* dirty = ClassQMemory::Alloc(capacity);
        memset(dirty, 0xA5, capacity);
        ClassQMemory::DeAlloc(dirty);
        std::string name = "lzw" + std::to_string(round);
        ASSERT_EQ(pack.PackAddFileData(name.c_str(), data.data(), 3000, false, 1, 0), QPK_OK);
        QPK_FILEINFO info;
        ASSERT_TRUE(pack.PackGetFileInfo(&info, name.c_str()));
        ASSERT_EQ(info.compression, QPK_METHOD_LZW);
        std::string disk = ReadAll(Path());
        // The first 8 stored bytes, at the entry's data offset, must be zero. Three rounds repeat
        // this with freshly dirtied memory, and each entry must still read back whole.
        EXPECT_EQ(disk.substr(info.dataOffset, 8), std::string(8, '\0')) << name;
        EXPECT_EQ(Entry(name.c_str()), data);
    }
}

TEST_F(Packs, FirstEntryOfARepeatedNameWins) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("one.dat", "first", 5, false, 0, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("two.dat", "second", 6, false, 0, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("three.dat", "third", 5, false, 0, 0), QPK_OK);
    pack.Close();
    // Another writer left the same name, in other letters, in the second and third records.
    std::string disk = ReadAll(Path());
    // Records sit one after another: the first at 28, the second at 28 + 92 + 5 = 125, the third
    // at 125 + 92 + 6 = 223. Each name starts 4 bytes into its record.
    const size_t second = 28 + 92 + 5, third = second + 92 + 6;
    ASSERT_EQ(std::string(disk.c_str() + second + 4), "two.dat");
    ASSERT_EQ(std::string(disk.c_str() + third + 4), "three.dat");
    // The 8 and 10 copied bytes end the new names with terminators over the old ones. Only records
    // change, so the header checksum stays correct without Reseal.
    memcpy(&disk[second + 4], "DUP.dat\0", 8);
    memcpy(&disk[third + 4], "dup.DAT\0\0", 10);
    WriteAll(Path(), disk);
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    ASSERT_TRUE(pack.PackValid());
    dword index = 99;
    // Both records now match "dup.dat" in any case. The search returns the lower index, 1, and
    // reading by name gives that entry's data.
    EXPECT_TRUE(pack.PackSearchFile("Dup.Dat", &index));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Entry("dup.dat"), "second");
    byte* names = pack.PackBuildIndex();
    ASSERT_NE(names, nullptr);
    index = 99;
    // The index built from the records gives the same answer, and a folder in the query is
    // stripped before matching.
    EXPECT_TRUE(pack.PackSearchFile(u"x/DUP.DAT", &index));
    EXPECT_EQ(index, 1u);
    pack.Close();
    ClassQMemory::DeAlloc(names);
}

TEST_F(Packs, ReplaceMovesTheLaterEntries) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    std::string a = Noise(100, 3), b = Noise(200, 4), c = Noise(300, 5);
    ASSERT_EQ(pack.PackAddFileData("a", a.data(), 100, false, 0, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("b", b.data(), 200, false, 0, 0), QPK_OK);
    size_t before = ReadAll(Path()).size();

    // Replacing a with 250 bytes moves b's record up by 150: the file grows by exactly 150, and
    // the table's last offset becomes 28 + 92 + 250 = 370. Names match without case, so "A"
    // replaces a instead of adding a new entry.
    std::string bigger = Noise(250, 6); // a grows by 150
    ASSERT_EQ(pack.PackAddFileData("A", bigger.data(), 250, true, 0, 0), QPK_OK);
    std::string disk = ReadAll(Path());
    EXPECT_EQ(disk.size(), before + 150);
    EXPECT_EQ(Le32(disk, disk.size() - 4), 28u + 92 + 250);
    EXPECT_EQ(pack.PackContainFiles(), 2u);
    EXPECT_EQ(Entry("a"), bigger);
    EXPECT_EQ(Entry("b"), b);

    ASSERT_EQ(pack.PackAddFileData("c", c.data(), 300, false, 0, 0), QPK_OK);
    // b now sits between a and c. Packed with method 2 it stores fewer bytes, so c moves down, and
    // a fresh open must still find c where the table says.
    std::string smaller = Compressible(4000); // b in the middle shrinks once packed
    ASSERT_EQ(pack.PackAddFileData("b", smaller.data(), 4000, true, 2, 0), QPK_OK);
    EXPECT_EQ(Entry("a"), bigger);
    EXPECT_EQ(Entry("b"), smaller);
    EXPECT_EQ(Entry("c"), c);
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    EXPECT_TRUE(pack.PackValid());
    EXPECT_EQ(Entry("c"), c);
}

TEST_F(Packs, DeleteMovesTheLaterEntriesDown) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    std::string a = Noise(100, 3), b = Noise(200, 4), c = Noise(300, 5);
    ASSERT_EQ(pack.PackAddFileData("a", a.data(), 100, false, 0, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("b", b.data(), 200, false, 0, 0), QPK_OK);
    // Before the delete the file is 28 + (92 + 100) + (92 + 200) + 8 = 520 bytes. Deleting a
    // removes its record, its data and one table slot, and b's record moves to offset 28.
    size_t before = ReadAll(Path()).size();
    ASSERT_EQ(pack.PackDeleteFile("a"), QPK_OK);
    std::string disk = ReadAll(Path());
    EXPECT_EQ(disk.size(), before - (92 + 100) - 4);
    EXPECT_EQ(Le32(disk, disk.size() - 4), 28u);
    EXPECT_EQ(std::string(disk.c_str() + 32), "b");
    EXPECT_EQ(Entry("b"), b);

    ASSERT_EQ(pack.PackAddFileData("c", c.data(), 300, false, 0, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("a", a.data(), 100, false, 0, 0), QPK_OK);
    byte* names = pack.PackBuildIndex(); // a delete detaches it: its names no longer match
    ASSERT_NE(names, nullptr);
    // Entries are now b, c, a, and the index built above lists them in that order. Deleting c
    // leaves b, a. A search still using that index would answer 2 for a, so the answer 1 shows the
    // delete detached it.
    ASSERT_EQ(pack.PackDeleteFile(u"c"), QPK_OK); // the middle one
    dword index = 99;
    EXPECT_TRUE(pack.PackSearchFile("a", &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(pack.PackSearchFile("c", &index));
    ClassQMemory::DeAlloc(names);
    EXPECT_EQ(Entry("b"), b);
    EXPECT_EQ(Entry("a"), a);
    // Index 2 is now past the end. Deleting the last two entries leaves only the 28-byte header,
    // which must still open as a valid pack.
    EXPECT_EQ(pack.PackDeleteFile(2), QPK_ERR_NOTFOUND);
    EXPECT_EQ(pack.PackDeleteFile("c"), QPK_ERR_NOTFOUND);
    ASSERT_EQ(pack.PackDeleteFile(1), QPK_OK);
    ASSERT_EQ(pack.PackDeleteFile(0), QPK_OK);
    EXPECT_EQ(pack.PackContainFiles(), 0u);
    EXPECT_EQ(ReadAll(Path()).size(), 28u);
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    EXPECT_TRUE(pack.PackValid());
}

TEST_F(Packs, SearchAndTheNameIndex) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("levels\\L1.dat", "one", 3, false, 0, 0), QPK_OK);
    std::string longName = std::string(66, 'x') + ".png";
    ASSERT_EQ(pack.PackAddFileData(longName.c_str(), "png", 3, false, 0, 0), QPK_OK);
    dword index = 99;
    // Search compares store names. "l1.DAT" and a path ending in "L1.DAT" both match "L1.dat", and
    // a 70-x name cuts to the same 59 x + ".png" as the 66-x one. "L1" finds nothing: there is no
    // prefix matching.
    EXPECT_TRUE(pack.PackSearchFile("l1.DAT", &index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(pack.PackSearchFile(u"other/folder/L1.DAT", &index));
    EXPECT_TRUE(pack.PackSearchFile((std::string(70, 'x') + ".PNG").c_str(), &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(pack.PackSearchFile("L1", &index));

    byte* names = pack.PackBuildIndex();
    ASSERT_NE(names, nullptr);
    // The index holds one 64-byte slot per entry in table order, each with the store name and its
    // terminator.
    EXPECT_STREQ(reinterpret_cast<char*>(names), "L1.dat");
    EXPECT_STREQ(reinterpret_cast<char*>(names + 64), (std::string(59, 'x') + ".png").c_str());
    // The index answers the search: a name changed only in the index is what is found.
    names[64] = 'Q';
    names[65] = 0;
    EXPECT_TRUE(pack.PackSearchFile("q", &index));
    EXPECT_EQ(index, 1u);
    // A write detaches it: the search reads the records again and finds the new entry.
    ASSERT_EQ(pack.PackAddFileData("new", "n", 1, false, 0, 0), QPK_OK);
    EXPECT_FALSE(pack.PackSearchFile("q", &index));
    EXPECT_TRUE(pack.PackSearchFile("new", &index));
    EXPECT_EQ(index, 2u);
    // PackUseIndex reattaches the caller's block. It still has two slots while the pack has three
    // entries, so only the first two entries can be found through it.
    pack.PackUseIndex(names);
    EXPECT_TRUE(pack.PackSearchFile("q", &index));
    // The reattached index holds two names for three entries: the third is not in it, and the
    // search never reads beyond its block.
    EXPECT_FALSE(pack.PackSearchFile("new", &index));
    EXPECT_TRUE(pack.PackSearchFile("L1.DAT", &index));
    EXPECT_EQ(index, 0u);
    // After Close no pack is open, so neither searching nor building an index works. The block
    // stays the test's and is freed here.
    pack.Close();
    EXPECT_FALSE(pack.PackSearchFile("q", &index));
    ClassQMemory::DeAlloc(names);
    EXPECT_EQ(pack.PackBuildIndex(), nullptr); // no pack open
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A pack of 100,000 one-byte entries written directly: every tenth name repeats an earlier one in
// other letter cases, and a few table values point where no record can be read.
TEST_F(Packs, NameIndexOfALargePackAnswersAsALinearSearch) {
    // All 100000 records are written by hand. The header holds "QPK2FREE", header size, version
    // and count; each 92-byte record is followed by one data byte; the table comes last, then
    // Reseal.
    const dword count = 100000;
    std::vector<std::string> names(count);
    std::vector<bool> readable(count, true);
    std::string s(QPK_HEADER_SIZE, '\0');
    memcpy(&s[0], "QPK2FREE", 8);
    Put32(s, 8, QPK_HEADER_SIZE);
    s[12] = static_cast<char>(QPK_VERSION);
    Put32(s, 16, count);
    std::string table;
    for (dword i = 0; i < count; ++i) {
        char name[32];
        // An entry with i % 10 == 3 takes the name of the earlier entry i / 3, with letters at
        // even positions uppercased. Entry 13 takes names[4], "entry000004.DAT", and becomes
        // "EnTrY000004.DAT". Other names alternate two case styles by parity.
        if (i % 10 == 3) {
            std::string earlier = names[i / 3];
            for (size_t k = 0; k < earlier.size(); k += 2)
                earlier[k] = static_cast<char>(toupper(static_cast<unsigned char>(earlier[k])));
            snprintf(name, sizeof name, "%s", earlier.c_str());
        } else {
            snprintf(name, sizeof name, i % 2 ? "Entry%06u.dat" : "entry%06u.DAT", i);
        }
        names[i] = name;
        std::string rec(QPK_RECORD_SIZE, '\0');
        Put32(rec, 0, QPK_RECORD_SIZE);
        memcpy(&rec[4], name, strlen(name));
        Put32(rec, 72, 1);
        Put32(rec, 76, 1);
        dword at = static_cast<dword>(s.size());
        // For i = 5, 20016, 40027, 60038 and 80049 the record is still written, but its table
        // value points at byte 3 (odd i) or far past the file (even i). No record can be read for
        // these entries.
        if (i % 20011 == 5) {
            readable[i] = false;
            at = i % 2 ? 3 : 0x7FFFFFF0; // before the first record, or beyond the table
        }
        table += Le32s(at);
        s += rec + static_cast<char>(i);
    }
    s += table;
    Reseal(s);
    WriteAll(Path(), s);
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());

    byte* index = pack.PackBuildIndex();
    ASSERT_NE(index, nullptr);
    std::vector<std::string> lower(count);
    for (dword i = 0; i < count; ++i) {
        const std::string stored = readable[i] ? names[i] : "";
        // An unreadable entry gets an empty slot in the index, and every other slot holds the name
        // as written.
        ASSERT_EQ(std::string(reinterpret_cast<char*>(index) + size_t(i) * QPK_NAME_SIZE), stored) << i;
        if (readable[i]) lower[i] = Lower(names[i]);
    }
    // The linear search is the reference answer: the first readable entry whose lowercased name
    // equals the lowercased store name, or -1.
    auto linear = [&](const std::string& store) -> long {
        const std::string key = Lower(store);
        for (dword i = 0; i < count; ++i)
            if (readable[i] && lower[i] == key) return long(i);
        return -1;
    };
    // The queries include absent names, a bare prefix and the two unreadable entries. They also
    // include "entry000003.dat", which is absent because entry 3 took names[1]. The loop adds
    // exact, lowercased and folder-prefixed names spread across the pack.
    std::vector<std::string> queries = {"ENTRY000000.DAT", "entry099999.dat", "entry100000.dat", "entry",
                                        "entry000003.dat", names[5],          names[20016]};
    for (dword i = 1; i < count; i += 1999) {
        queries.push_back(names[i]);
        queries.push_back(Lower(names[i]));
        queries.push_back("some\\folder/" + names[count - i]);
    }
    for (const std::string& q : queries) {
        char store[QPK_NAME_SIZE];
        QFile_CheckStoreName(store, q.c_str());
        const long expected = linear(store);
        dword found = 0;
        ASSERT_EQ(pack.PackSearchFile(q.c_str(), &found), expected >= 0) << q;
        if (expected >= 0) {
            EXPECT_EQ(long(found), expected) << q;
        }
    }
    // The entries that repeat a name are never the ones found.
    dword found = 0;
    // names[13] is a case variant of names[4], so the search returns 4, not 13.
    ASSERT_TRUE(pack.PackSearchFile(names[13].c_str(), &found));
    EXPECT_EQ(found, 4u);
    pack.Close();
    ClassQMemory::DeAlloc(index);
}

TEST_F(Packs, AddFromDiskAndChangeVendor) {
    WriteAll(dir.At("src.txt"), Compressible(3000));
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    // PackAddFile stores a file under its store name, so adding the same file by full path
    // collides, while replace set to true succeeds through the 16-bit path. The entry's given time
    // is the file's modification time.
    ASSERT_EQ(pack.PackAddFile("src.txt", false, 1), QPK_OK);
    EXPECT_EQ(pack.PackAddFile(dir.At("src.txt").c_str(), false, 1), QPK_ERR_EXISTS);
    EXPECT_EQ(pack.PackAddFile(U16(dir.At("src.txt")).c_str(), true, 0), QPK_OK);
    EXPECT_EQ(pack.PackAddFile("missing.txt", false, 0), QPK_ERR_NOTFOUND);
    QPK_FILEINFO info;
    ASSERT_TRUE(pack.PackGetFileInfo(&info, "src.txt"));
    struct stat st;
    ASSERT_EQ(stat(dir.At("src.txt").c_str(), &st), 0);
    EXPECT_EQ(info.timeGiven, static_cast<dword>(st.st_mtime));
    EXPECT_EQ(Entry("src.txt"), Compressible(3000));

    // The vendor change must reach the header on disk, which the fresh read-only open confirms.
    ASSERT_TRUE(pack.PackChangeVendor("ZYRA"));
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    ASSERT_TRUE(pack.PackValid());
    char vendor[5];
    ASSERT_TRUE(pack.PackGetVendor(vendor));
    EXPECT_STREQ(vendor, "ZYRA");
    // Read only: writing fails cleanly.
    EXPECT_EQ(pack.PackAddFileData("x", "x", 1, false, 0, 0), QPK_ERR_FAILED);
    EXPECT_EQ(pack.PackContainFiles(), 1u);
}

// A file's date reaches the pack's unsigned 32-bit field whole, past 2038 (where a signed 32-bit
// time ends) up to the field's last second in 2106.
TEST_F(Packs, FileDatesPast2038AreStoredWhole) {
    // Each date pairs a modification time with the UTC calendar day it falls on. 2147483648 is one
    // past the signed 32-bit range, and 4294967295 is the largest value of the unsigned field.
    const struct {
        int64_t mtime;
        dword year;
        byte month, day;
    } dates[] = {
        {2147483647, 2038, 1, 19}, {2147483648, 2038, 1, 19}, {2208988800, 2040, 1, 1},
        {2222222222, 2040, 6, 2},  {4294967295, 2106, 2, 7},
    };
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    for (const auto& d : dates) {
        SCOPED_TRACE(d.mtime);
        const std::string name = "d" + std::to_string(d.mtime) + ".txt";
        WriteAll(dir.At(name), "dated");
        const timespec times[2] = {{time_t(d.mtime), 0}, {time_t(d.mtime), 0}};
        // utimensat with flag 0 sets both times on the file itself. GetInformationC confirms the
        // file system kept the year before the pack is tested.
        ASSERT_EQ(utimensat(AT_FDCWD, dir.At(name).c_str(), times, 0), 0) << strerror(errno);
        Q_FILEINFO fi;
        ASSERT_TRUE(pack.GetInformationC(&fi, dir.At(name).c_str(), false));
        EXPECT_EQ(fi.modified.year, d.year);
        ASSERT_EQ(pack.PackAddFile(name.c_str(), false, 0), QPK_OK);
        QPK_FILEINFO info;
        ASSERT_TRUE(pack.PackGetFileInfo(&info, name.c_str()));
        // The given time equals the file's time as an unsigned 32-bit value, and converting it
        // back lands on the same day.
        EXPECT_EQ(info.timeGiven, dword(d.mtime));
        Q_DATETIME back;
        ClassQStd::TimestampToDateTime(&back, info.timeGiven);
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
    }
}

TEST_F(Packs, FullPackRefusesMoreFiles) {
    // A header that claims 32768 entries over a file long enough for them.
    std::string s(28 + 32768 * 8, '\0');
    memcpy(&s[0], "QPK2FREE", 8);
    Put32(s, 8, 28);
    s[12] = static_cast<char>(200);
    Put32(s, 16, 32768);
    Reseal(s);
    WriteAll(Path(), s);
    WriteAll(dir.At("f"), "f");
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());
    EXPECT_EQ(pack.PackAddFile("f", false, 0), QPK_ERR_FULL);
}

TEST_F(Packs, WithoutAValidPack) {
    // A plain file opens as an ordinary file. Every pack call refuses it with false, 0 or
    // QPK_ERR_NOPACK, and its bytes must stay as written.
    WriteAll(Path("plain.txt"), "just some text, not a pack");
    ASSERT_TRUE(pack.Open("plain.txt", 0));
    EXPECT_FALSE(pack.PackValid());
    byte* data = nullptr;
    dword size = 0;
    QPK_FILEINFO info;
    dword index;
    char vendor[5];
    EXPECT_EQ(pack.PackContainFiles(), 0u);
    EXPECT_FALSE(pack.PackGetVendor(vendor));
    EXPECT_EQ(pack.PackGetFileData(&data, &size, 0), QPK_ERR_NOPACK);
    EXPECT_EQ(pack.PackGetFileData(&data, &size, "x"), QPK_ERR_NOPACK);
    EXPECT_FALSE(pack.PackGetFileInfo(&info, 0));
    EXPECT_FALSE(pack.PackSearchFile("x", &index));
    EXPECT_EQ(pack.PackAddFileData("x", "x", 1, false, 0, 0), QPK_ERR_NOPACK);
    EXPECT_EQ(pack.PackAddFile("x", false, 0), QPK_ERR_NOPACK);
    EXPECT_EQ(pack.PackDeleteFile(0), QPK_ERR_NOPACK);
    EXPECT_EQ(pack.PackExtractFile(dir.path.c_str(), 0, true), QPK_ERR_NOPACK);
    EXPECT_FALSE(pack.PackChangeVendor("ABCD"));
    EXPECT_FALSE(pack.ConvertPackFile());
    EXPECT_EQ(ReadAll(Path("plain.txt")), "just some text, not a pack");
}

TEST_F(Packs, ChangedHeaderByteMakesAnOrdinaryFile) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("a", "abc", 3, false, 0, 0), QPK_OK);
    pack.Close();
    std::string good = ReadAll(Path());
    // Flipping the lowest bit of any one of the 28 header bytes, checksum field included, must
    // make the file open as an ordinary file rather than a pack.
    for (size_t at = 0; at < 28; ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        WriteAll(Path(), bad);
        ASSERT_TRUE(pack.Open("p.qpk", 1)) << at;
        EXPECT_FALSE(pack.PackValid()) << at;
        byte* data = nullptr;
        dword size = 0;
        EXPECT_EQ(pack.PackGetFileData(&data, &size, 0), QPK_ERR_NOPACK);
    }
}

// Builds a pack in the old format: 32-byte header and 152-byte records, data after them.
std::string OldPack(const std::vector<std::pair<std::string, std::string>>& raw,
                    const std::string& zlibName = "", const std::string& zlibData = "") {
    // The old header is 32 bytes, with the vendor in bytes 4 to 7 and the count at 16. Each
    // 152-byte record holds the name at 0, data offset at 128, unpacked size at 132, stored size
    // at 136 and method at 140. The string is sized for all records first, so each data offset is
    // the string's current end.
    size_t count = raw.size() + (zlibName.empty() ? 0 : 1);
    std::string s(32 + 152 * count, '\0');
    memcpy(&s[0], "QPCKOLDV", 8);
    Put32(s, 16, static_cast<dword>(count));
    size_t i = 0;
    auto add = [&](const std::string& name, const std::string& stored, dword unpacked, dword method) {
        size_t r = 32 + 152 * i++;
        memcpy(&s[r], name.c_str(), name.size());
        Put32(s, r + 128, static_cast<dword>(s.size()));
        Put32(s, r + 132, unpacked);
        Put32(s, r + 136, static_cast<dword>(stored.size()));
        Put32(s, r + 140, method);
        s += stored;
    };
    for (const auto& e : raw)
        add(e.first, e.second, static_cast<dword>(e.second.size()), 0);
    if (!zlibName.empty()) {
        // The optional last entry is zlib data with method 2. size goes in as the buffer's
        // capacity, input plus 64 bytes, and comes back as the packed length.
        std::vector<byte> packed(zlibData.size() + 64);
        dword size = static_cast<dword>(packed.size());
        EXPECT_TRUE(ClassQMemory::CompressZLib(packed.data(), &size, zlibData.data(),
                                               static_cast<dword>(zlibData.size())));
        add(zlibName, std::string(reinterpret_cast<char*>(packed.data()), size),
            static_cast<dword>(zlibData.size()), 2);
    }
    return s;
}

TEST_F(Packs, OldFormatIsReadAndConvertedBeforeWriting) {
    std::string z = Compressible(2000);
    WriteAll(Path(), OldPack({{"gfx\\title.bmp", "BMDATA"}, {"sound.wav", Noise(500, 9)}}, "level.dat", z));
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());
    // An old pack is read in place: count, vendor, and entries by store name, with
    // "gfx\\title.bmp" found as "title.bmp". Old records carry no time, so the given time is 0.
    EXPECT_EQ(pack.PackContainFiles(), 3u);
    char vendor[5];
    ASSERT_TRUE(pack.PackGetVendor(vendor));
    EXPECT_STREQ(vendor, "OLDV");
    EXPECT_EQ(Entry("title.bmp"), "BMDATA");
    EXPECT_EQ(Entry("level.dat"), z);
    QPK_FILEINFO info;
    ASSERT_TRUE(pack.PackGetFileInfo(&info, 0));
    EXPECT_STREQ(info.name, "title.bmp");
    EXPECT_EQ(info.timeGiven, 0u);

    // The temporary file has a unique name: a file or a link under the old fixed name is neither
    // written through nor in the way.
    WriteAll(Path("victim"), "victim");
    // p.qpk_tmp is made a link to victim before the first write, which converts the pack.
    // Afterwards victim and the link are unchanged, and the listing shows that the temporary file
    // actually used is gone.
    ASSERT_EQ(symlink(Path("victim").c_str(), Path("p.qpk_tmp").c_str()), 0);
    ASSERT_EQ(pack.PackAddFileData("new", "n", 1, false, 0, 0), QPK_OK);
    EXPECT_EQ(ReadAll(Path("victim")), "victim");
    EXPECT_EQ(ReadAll(Path("p.qpk_tmp")), "victim");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"p.qpk", "p.qpk_tmp", "victim"}));
    std::string disk = ReadAll(Path());
    // The converted file starts with "QPK2" and keeps the vendor, and the three old entries plus
    // the new one all read back.
    EXPECT_EQ(disk.substr(0, 8), "QPK2OLDV");
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    ASSERT_TRUE(pack.PackValid());
    EXPECT_EQ(pack.PackContainFiles(), 4u);
    EXPECT_EQ(Entry("title.bmp"), "BMDATA");
    EXPECT_EQ(Entry("sound.wav"), Noise(500, 9));
    EXPECT_EQ(Entry("level.dat"), z);
    EXPECT_EQ(Entry("new"), "n");
}

TEST_F(Packs, OldFormatWithDamagedEntryIsNotConverted) {
    std::string s = OldPack({{"a", "AAAA"}, {"b", "BBBB"}});
    // Offset 32 + 152 + 136 is the stored size field of the second record, b.
    Put32(s, 32 + 152 + 136, 1000); // b claims more stored bytes than the file has
    WriteAll(Path(), s);
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());
    EXPECT_EQ(Entry("a"), "AAAA");
    // Conversion is refused and the file stays byte for byte as it was, with no temporary file
    // beside it. A write that needs conversion then fails too, while entry a stays readable.
    EXPECT_FALSE(pack.ConvertPackFile());
    EXPECT_EQ(ReadAll(Path()), s);
    EXPECT_EQ(Listing(), std::vector<std::string>{"p.qpk"}); // no temporary file left
    EXPECT_EQ(pack.PackDeleteFile(0), QPK_ERR_FAILED);
}

// The entries a test pack starts with: raw, zlib-packed and tiny.
const std::vector<std::pair<std::string, std::string>>& StartEntries() {
    // Noise stays raw and text shrinks when added with method 2, so both stored forms are covered,
    // plus a one-byte entry.
    static const std::vector<std::pair<std::string, std::string>> entries = {
        {"noise.bin", Noise(3000, 3)}, {"text.txt", Compressible(6000)}, {"tiny", "t"}};
    return entries;
}

// Every start entry reads back unchanged from the pack at path.
void ExpectStartEntries(const std::string& path, const char* what) {
    // A separate object opened read-only keeps the check independent of the fixture's pack.
    ClassQFile p;
    ASSERT_TRUE(p.Open(path.c_str(), 1)) << what;
    ASSERT_TRUE(p.PackValid()) << what;
    for (const auto& e : StartEntries()) {
        byte* data = nullptr;
        dword size = 0;
        ASSERT_EQ(p.PackGetFileData(&data, &size, e.first.c_str()), QPK_OK) << what << ": " << e.first;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), e.second) << what << ": " << e.first;
        ClassQMemory::DeAlloc(data);
    }
}

// On a disk that cannot hold the changed pack, every change fails, the pack stays byte for byte
// as it was and no temporary file is left.
TEST_F(Packs, FailedWritesLeaveThePackAsItWas) {
    // Each case runs one change in a child whose file size limit is the pack's size plus headroom.
    // 100 extra bytes cannot hold 500 new bytes. A headroom of -4000 sits below even a shrunk
    // pack: replacing the 3000-byte noise.bin with "n" saves only 2999.
    struct Case {
        const char* what;
        bool old;      // start from the old format
        long headroom; // file size limit: the pack's size plus this
        std::function<int(ClassQFile&)> change;
    };
    const std::string big = Noise(500, 5);
    const Case cases[] = {
        {"append", false, 100,
         [&](ClassQFile& p) { return p.PackAddFileData("new", big.data(), 500, false, 0, 0); }},
        {"replace larger", false, 100,
         [&](ClassQFile& p) { return p.PackAddFileData("tiny", big.data(), 500, true, 0, 0); }},
        {"replace smaller", false, -4000,
         [&](ClassQFile& p) { return p.PackAddFileData("noise.bin", "n", 1, true, 0, 0); }},
        {"delete", false, -4000, [](ClassQFile& p) { return p.PackDeleteFile("tiny"); }},
        {"convert", true, -4000, [](ClassQFile& p) { return p.ConvertPackFile() ? QPK_OK : QPK_ERR_FAILED; }},
        {"append to old", true, -4000,
         [&](ClassQFile& p) { return p.PackAddFileData("new", big.data(), 500, false, 0, 0); }},
    };
    for (const Case& c : cases) {
        if (c.old) {
            WriteAll(Path(), OldPack(StartEntries()));
        } else {
            remove(Path().c_str());
            ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
            for (const auto& e : StartEntries())
                ASSERT_EQ(pack.PackAddFileData(e.first.c_str(), e.second.data(), dword(e.second.size()),
                                               false, 2, 0),
                          QPK_OK);
            pack.Close();
        }
        const std::string before = ReadAll(Path());
        // The child returns 1 if the change reported success, 0 if it failed and 2 if the pack did
        // not open. Only 0 passes.
        int status = qarn_files_test::InChild(
            [&] {
                ClassQFile p;
                if (!p.Open(Path().c_str(), 0)) return 2;
                return c.change(p) == QPK_OK ? 1 : 0;
            },
            static_cast<rlim_t>(static_cast<long>(before.size()) + c.headroom));
        EXPECT_EQ(status, 0) << c.what << ": the change did not fail";
        // Whatever the change did, the pack must be unchanged, no other file may sit beside it,
        // and every start entry must read back.
        EXPECT_TRUE(ReadAll(Path()) == before) << c.what << ": the pack changed";
        EXPECT_EQ(Listing(), std::vector<std::string>{"p.qpk"}) << c.what;
        ExpectStartEntries(Path(), c.what);
    }
}

// A process killed at any moment of a large add leaves the pack with every entry it held, and
// the new entry either whole or absent.
TEST_F(Packs, KillDuringAnAddLeavesEveryEntryReadable) {
    // 24 << 20 bytes of noise make a long add, so the listed delays can stop the child at
    // different points of it.
    const std::string big = Noise(24 << 20, 11);
    for (int delay : {0, 300, 1000, 2500, 5000, 10000, 20000}) {
        remove(Path().c_str());
        ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
        for (const auto& e : StartEntries())
            ASSERT_EQ(
                pack.PackAddFileData(e.first.c_str(), e.second.data(), dword(e.second.size()), false, 2, 0),
                QPK_OK);
        pack.Close();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // Flushing before fork keeps buffered output from being written a second time by the
        // child.
        fflush(nullptr);
        pid_t child = fork();
        // The child opens the pack, tells the parent through the pipe, then adds. pause keeps it
        // alive after a finished add so the kill always ends it. _exit skips the exit handlers the
        // child inherited.
        if (child == 0) {
            ClassQFile p;
            if (!p.Open(Path().c_str(), 0)) _exit(2);
            char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(2);
            p.PackAddFileData("big", big.data(), dword(big.size()), false, 0, 0);
            pause(); // wait for the kill
            _exit(0);
        }
        ASSERT_GT(child, 0);
        close(ready[1]);
        char go;
        // The delay starts only once the child has opened the pack, so even a 0 delay kills a
        // child that is at or before the add.
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(delay));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string what = "killed after " + std::to_string(delay) + " us";
        ExpectStartEntries(Path(), what.c_str());
        ClassQFile p;
        ASSERT_TRUE(p.Open(Path().c_str(), 1));
        byte* data = nullptr;
        dword size = 0;
        int rc = p.PackGetFileData(&data, &size, "big");
        // The new entry must be absent (QPK_ERR_NOTFOUND) or complete and equal to the input. Any
        // other code, or a short entry, fails.
        if (rc == QPK_OK)
            EXPECT_TRUE(size == big.size() && memcmp(data, big.data(), size) == 0) << what;
        else
            EXPECT_EQ(rc, QPK_ERR_NOTFOUND) << what;
        ClassQMemory::DeAlloc(data);
        // Only a stray temporary file may be left beside the pack.
        for (const std::string& name : Listing())
            EXPECT_TRUE(name == "p.qpk" || name.compare(0, 9, "p.qpk_tmp") == 0) << what << ": " << name;
        // Leftover files are removed so the next delay starts with the pack alone.
        for (const std::string& name : Listing())
            if (name != "p.qpk") remove(Path(name).c_str());
    }
}

TEST_F(Packs, Extract) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    std::string data = Compressible(2000);
    // Extraction drops the entry's folder, so "dir\\x.txt" lands as out/x.txt. Without overwrite
    // an existing target is refused, with overwrite it is replaced, and an empty entry makes an
    // empty file.
    ASSERT_EQ(pack.PackAddFileData("dir\\x.txt", data.data(), 2000, false, 2, 0), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("e", nullptr, 0, false, 0, 0), QPK_OK);
    ASSERT_TRUE(pack.NewFolder("out"));
    EXPECT_EQ(pack.PackExtractFile("out", 0, false), QPK_OK);
    EXPECT_EQ(ReadAll(dir.At("out/x.txt")), data);
    EXPECT_EQ(pack.PackExtractFile("out/", "X.TXT", false), QPK_ERR_EXISTS);
    EXPECT_EQ(pack.PackExtractFile(U16(dir.At("out")).c_str(), u"x.txt", true), QPK_OK);
    EXPECT_EQ(pack.PackExtractFile("out", "e", false), QPK_OK);
    EXPECT_TRUE(pack.Exists("out/e"));
    EXPECT_EQ(ReadAll(dir.At("out/e")), "");
    EXPECT_EQ(pack.PackExtractFile("out", 2, false), QPK_ERR_NOTFOUND);
    EXPECT_EQ(pack.PackExtractFile("out", "zz", false), QPK_ERR_NOTFOUND);
    // A target folder that does not exist is a failure; it is not created.
    EXPECT_EQ(pack.PackExtractFile("missing/folder", 0, false), QPK_ERR_FAILED);
}

// A pack of one raw entry whose record name is set byte by byte (as a hostile writer could).
std::string PackWithRecordName(const std::string& name) {
    // The header declares one entry, followed by a 92-byte raw record with unpacked and stored
    // size 4, the 4 data bytes, and a one-slot table holding 28. At most 64 name bytes are copied,
    // so a 64-character name has no terminator.
    std::string s(28, '\0');
    memcpy(&s[0], "QPK2FREE", 8);
    Put32(s, 8, 28);
    s[12] = static_cast<char>(200);
    Put32(s, 16, 1);
    std::string rec(92, '\0');
    Put32(rec, 0, 92);
    memcpy(&rec[4], name.data(), name.size() < 64 ? name.size() : 64);
    Put32(rec, 72, 4);
    Put32(rec, 76, 4);
    s += rec + "DATA" + Le32s(28);
    Reseal(s);
    return s;
}

TEST_F(Packs, ExtractStaysInsideTheTargetFolder) {
    ASSERT_TRUE(pack.NewFolder("out"));
    struct Case {
        std::string name;
        int rc;
        const char* written; // relative to the folder, or nullptr
    };
    // Names with no usable last component ("..", ".", "", "sub/") are refused. The others are
    // reduced to their last component inside out, whatever folders they name. The 64-character
    // name is checked after the loop as 63 characters.
    const Case cases[] = {
        {"..", QPK_ERR_FAILED, nullptr},
        {".", QPK_ERR_FAILED, nullptr},
        {"", QPK_ERR_FAILED, nullptr},
        {"../escape", QPK_OK, "out/escape"},
        {"/etc/abs", QPK_OK, "out/abs"},
        {"a\\..\\..\\win", QPK_OK, "out/win"},
        {"sub/", QPK_ERR_FAILED, nullptr},
        {std::string(64, 'L'), QPK_OK, nullptr}, // unterminated name: cut at 63
    };
    for (const Case& c : cases) {
        WriteAll(Path(), PackWithRecordName(c.name));
        ASSERT_TRUE(pack.Open("p.qpk", 1));
        ASSERT_TRUE(pack.PackValid()) << c.name;
        EXPECT_EQ(pack.PackExtractFile("out", 0, true), c.rc) << c.name;
        if (c.written) {
            EXPECT_EQ(ReadAll(dir.At(c.written)), "DATA") << c.name;
        }
    }
    EXPECT_EQ(ReadAll(dir.At("out/" + std::string(63, 'L'))), "DATA");
    // A link in the folder under an entry's name is replaced, not written through.
    WriteAll(dir.At("victim"), "keep");
    // out/linked points at victim outside out. Extraction with overwrite must replace the link
    // itself, leaving victim as "keep".
    ASSERT_EQ(symlink(dir.At("victim").c_str(), dir.At("out/linked").c_str()), 0);
    WriteAll(Path(), PackWithRecordName("linked"));
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    EXPECT_EQ(pack.PackExtractFile("out", 0, true), QPK_OK);
    EXPECT_EQ(ReadAll(dir.At("victim")), "keep");
    EXPECT_EQ(ReadAll(dir.At("out/linked")), "DATA");
    // Neither the ".." name nor the backslash path wrote into the test folder.
    EXPECT_FALSE(pack.Exists("escape"));
    EXPECT_FALSE(pack.Exists("win"));
    // Without overwrite a dangling link counts as an existing target and is not followed.
    ASSERT_EQ(symlink(dir.At("made-outside").c_str(), dir.At("out/dangling").c_str()), 0);
    WriteAll(Path(), PackWithRecordName("dangling"));
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    EXPECT_EQ(pack.PackExtractFile("out", 0, false), QPK_ERR_EXISTS);
    EXPECT_FALSE(pack.Exists("made-outside"));
    EXPECT_EQ(pack.PackExtractFile("out", 0, true), QPK_OK);
    EXPECT_FALSE(pack.Exists("made-outside"));
    EXPECT_EQ(ReadAll(dir.At("out/dangling")), "DATA");
}

// A target that cannot be written whole is a failure, and no cut file is left.
TEST_F(Packs, ExtractOnAFullDiskFails) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    for (size_t size : {500, 50000})
        ASSERT_EQ(pack.PackAddFileData(("e" + std::to_string(size)).c_str(), Noise(size, 1).data(),
                                       dword(size), false, 0, 0),
                  QPK_OK);
    ASSERT_TRUE(pack.NewFolder("out"));
    for (int i = 0; i < 2; ++i) {
        // A 100-byte file size limit in the child is too small for both entries, 500 and 50000
        // bytes. The child returns 0 only if extraction reports QPK_ERR_FAILED.
        int status = qarn_files_test::InChild(
            [&] { return pack.PackExtractFile("out", i, false) == QPK_ERR_FAILED ? 0 : 1; }, 100);
        EXPECT_EQ(status, 0) << "entry " << i;
    }
    // No partial target may remain: the test folder holds only out and p.qpk, and out holds only
    // "." and "..".
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out", "p.qpk"}));
    ClassQFile list;
    char name[QFILE_MAX_PATH];
    list.OpenFolder(dir.At("out").c_str());
    int names = 0;
    while (list.ReadFolder(name))
        ++names;
    EXPECT_EQ(names, 2); // only "." and ".."
}

// A correct pack of three entries, one per method.
std::string ThreeEntryPack(const TempDir& dir) {
    // The pack is built in its own object and file, so the fixture's pack is untouched. It holds
    // 150 raw noise bytes, then 600 text bytes packed with LZW and again with zlib; the file is
    // removed and only its bytes are returned.
    ClassQFile f;
    f.SetCurrentFolder(dir.path.c_str());
    std::string text = Compressible(600);
    EXPECT_EQ(f.PackNew("three.qpk", nullptr), QPK_OK);
    EXPECT_EQ(f.PackAddFileData("raw", Noise(150, 11).data(), 150, false, 0, 0), QPK_OK);
    EXPECT_EQ(f.PackAddFileData("lzw", text.data(), 600, false, 1, 0), QPK_OK);
    EXPECT_EQ(f.PackAddFileData("zlib", text.data(), 600, false, 2, 0), QPK_OK);
    f.Close();
    std::string s = ReadAll(dir.At("three.qpk"));
    remove(dir.At("three.qpk").c_str());
    return s;
}

TEST_F(Packs, PacksCutAtEveryLengthFailCleanly) {
    const std::string full = ThreeEntryPack(dir);
    // Every prefix of the pack is opened, from 0 bytes up to one byte short. Below 28 bytes there
    // is no whole header, and so no pack.
    for (size_t n = 0; n < full.size(); ++n) {
        WriteAll(Path(), full.substr(0, n));
        ASSERT_TRUE(pack.Open("p.qpk", 0)) << n;
        if (n < 28) {
            EXPECT_FALSE(pack.PackValid()) << n;
        }
        for (int i = 0; i < 3; ++i) {
            byte* data = nullptr;
            dword size = 0;
            int rc = pack.PackGetFileData(&data, &size, i);
            // The table's slots may shift onto other, intact records; what comes back is then
            // one of the real entries, never bytes from a damaged one.
            std::string got(reinterpret_cast<char*>(data), data ? size : 0);
            if (rc == QPK_OK) {
                EXPECT_TRUE(got == Noise(150, 11) || got == Compressible(600)) << "cut at " << n;
            } else {
                EXPECT_EQ(data, nullptr);
            }
            // Without a pack every read reports QPK_ERR_NOPACK. With one, only the four listed
            // codes may come back, and a failed read returns no block.
            if (!pack.PackValid()) {
                EXPECT_EQ(rc, QPK_ERR_NOPACK);
            } else {
                EXPECT_TRUE(rc == QPK_OK || rc == QPK_ERR_FAILED || rc == QPK_ERR_NOTFOUND ||
                            rc == QPK_ERR_UNPACK)
                    << rc;
            }
            ClassQMemory::DeAlloc(data);
        }
        // Writes to a cut pack are refused rather than spreading the damage.
        if (pack.PackValid()) {
            // Every write is refused on a cut pack that still opens.
            EXPECT_NE(pack.PackAddFileData("n", "n", 1, false, 0, 0), QPK_OK) << n;
            EXPECT_NE(pack.PackDeleteFile(0), QPK_OK) << n;
        }
    }
    WriteAll(Path(), full);
    ASSERT_TRUE(pack.Open("p.qpk", 1));
    EXPECT_EQ(Entry("lzw"), Compressible(600));
}

TEST_F(Packs, HostileFieldsGiveTheRightResult) {
    const std::string full = ThreeEntryPack(dir);
    // The three table slots are the last 12 bytes. Each holds a record offset, read into rec
    // before any field is changed.
    const size_t table = full.size() - 12;
    const dword rec[3] = {Le32(full, table), Le32(full, table + 4), Le32(full, table + 8)};
    struct Case {
        const char* what;
        size_t at; // offset of a 32-bit field to set (the header is resealed)
        dword value;
        int entry;
        bool valid; // still opens as a pack
        int rc;     // of PackGetFileData(entry)
    };
    // Bad count or header size makes the open fail. A bad table slot or record size hides the
    // entry (NOTFOUND). Sizes past the file or over the unpacked cap give FAILED. Data that cannot
    // give its claimed size, a damaged stream, an unknown method, or a zero stored size with a
    // method give QPK_ERR_UNPACK. rec[2] + 92 + 2 lands 2 bytes into the zlib entry's data.
    const Case cases[] = {
        {"count beyond the file", 16, 0x10000000, 0, false, 0},
        {"count of all ones", 16, 0xFFFFFFFF, 0, false, 0},
        {"header size 29", 8, 29, 0, false, 0},
        {"header size 0", 8, 0, 0, false, 0},
        {"table into the header", table, 4, 0, true, QPK_ERR_NOTFOUND},
        {"table beyond the file", table + 4, 0x7FFFFFF0, 1, true, QPK_ERR_NOTFOUND},
        {"table on the table", table + 4, static_cast<dword>(table + 4), 1, true, QPK_ERR_NOTFOUND},
        {"record size 0", rec[0], 0, 0, true, QPK_ERR_NOTFOUND},
        {"record size 93", rec[0], 93, 0, true, QPK_ERR_NOTFOUND},
        {"raw size beyond the file", rec[0] + 72, 100000, 0, true, QPK_ERR_FAILED},
        {"stored size beyond the file", rec[1] + 76, 100000, 1, true, QPK_ERR_FAILED},
        {"unpacked size over the cap", rec[2] + 72, 0xFFFFFFF0, 2, true, QPK_ERR_FAILED},
        {"unpacked size no codec reaches", rec[2] + 72, 10000000, 2, true, QPK_ERR_UNPACK},
        {"lzw too short for its size", rec[1] + 72, 599, 1, true, QPK_ERR_UNPACK},
        {"zlib too short for its size", rec[2] + 72, 599, 2, true, QPK_ERR_UNPACK},
        {"unknown method", rec[1] + 80, 3, 1, true, QPK_ERR_UNPACK},
        {"zlib stream damaged", rec[2] + 92 + 2, 0xDEADBEEF, 2, true, QPK_ERR_UNPACK},
        {"stored size 0 with a method", rec[2] + 76, 0, 2, true, QPK_ERR_UNPACK},
    };
    for (const Case& c : cases) {
        std::string s = full;
        Put32(s, c.at, c.value);
        // Resealing after every change keeps the header checksum correct, so each case is rejected
        // by its own field check, not by the checksum.
        Reseal(s);
        WriteAll(Path(), s);
        ASSERT_TRUE(pack.Open("p.qpk", 0)) << c.what;
        EXPECT_EQ(pack.PackValid(), c.valid) << c.what;
        if (!c.valid) continue;
        byte* data = nullptr;
        dword size = 0;
        EXPECT_EQ(pack.PackGetFileData(&data, &size, c.entry), c.rc) << c.what;
        // No case may return a block, whichever code it reports.
        EXPECT_EQ(data, nullptr) << c.what;
        // The other entries stay readable where their own fields are intact.
        dword index;
        // The zlib entry must still be found by name unless the case changed entry 2 itself or a
        // table slot.
        EXPECT_TRUE(pack.PackSearchFile("zlib", &index) || c.entry == 2 || c.at >= table) << c.what;
    }
}

TEST_F(Packs, UnterminatedNameInARecordIsCut) {
    std::string s = ThreeEntryPack(dir);
    const size_t first = Le32(s, s.size() - 12);
    // All 64 name bytes are 'N', so the record name has no terminator. A 64-'n' query is cut to 63
    // the same way and matches without case.
    for (size_t i = 0; i < 64; ++i)
        s[first + 4 + i] = 'N'; // all 64 name bytes used, no terminator
    WriteAll(Path(), s);
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());
    const std::string cut(63, 'N');
    QPK_FILEINFO info;
    ASSERT_TRUE(pack.PackGetFileInfo(&info, 0));
    EXPECT_EQ(std::string(info.name), cut);
    dword index = 99;
    EXPECT_TRUE(pack.PackSearchFile(std::string(64, 'n').c_str(), &index));
    EXPECT_EQ(index, 0u);
    byte* names = pack.PackBuildIndex();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names)), cut);
    // The index still places lzw in slot 1, so the cut name did not spill into the next slot.
    EXPECT_TRUE(pack.PackSearchFile("lzw", &index));
    EXPECT_EQ(index, 1u);
    pack.PackUseIndex(nullptr);
    ClassQMemory::DeAlloc(names);
    EXPECT_EQ(pack.PackExtractFile(dir.path.c_str(), 0, false), QPK_OK);
    EXPECT_EQ(ReadAll(dir.At(cut)), Noise(150, 11));
}

TEST_F(Packs, DamagedTableIsNotRewritten) {
    std::string s = ThreeEntryPack(dir);
    // Swap the last two table values: each still points at a record, but out of order.
    size_t table = s.size() - 12;
    // Swapping the second and third slots keeps every offset on a record, but no longer in file
    // order.
    std::string a = s.substr(table + 4, 4), b = s.substr(table + 8, 4);
    s.replace(table + 4, 4, b);
    s.replace(table + 8, 4, a);
    WriteAll(Path(), s);
    ASSERT_TRUE(pack.Open("p.qpk", 0));
    ASSERT_TRUE(pack.PackValid());
    EXPECT_EQ(Entry("lzw"), Compressible(600)); // reading does not need the order
    // Writes are refused while the table is out of order, and the file stays byte for byte as it
    // was.
    EXPECT_EQ(pack.PackAddFileData("n", "n", 1, false, 0, 0), QPK_ERR_FAILED);
    EXPECT_EQ(pack.PackDeleteFile(0), QPK_ERR_FAILED);
    EXPECT_EQ(ReadAll(Path()), s);
}

TEST_F(Packs, LocalTimesNeverGoNegative) {
    ASSERT_EQ(pack.PackNew("p.qpk", nullptr), QPK_OK);
    ASSERT_EQ(pack.PackAddFileData("t", "t", 1, false, 0, 0), QPK_OK);
    // TZ is saved here and restored at the end, so later tests see the zone they started with.
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    struct Zone {
        const char* tz;
        int64_t offset; // seconds east of UTC
    } zones[] = {{"UTC0", 0}, {"EAST-9", 9 * 3600}, {"WEST+8", -8 * 3600}};
    for (const Zone& z : zones) {
        setenv("TZ", z.tz, 1);
        tzset();
        QPK_FILEINFO utc, local;
        ASSERT_TRUE(pack.PackGetFileInfo(&utc, 0, false)) << z.tz;
        ASSERT_TRUE(pack.PackGetFileInfo(&local, 0, true)) << z.tz;
        // The entry was added with time 0, and the local view adds the zone's offset: 0 + 32400
        // east, while 0 - 28800 west is held at 0. The written time is expected to move by the
        // full offset in both directions.
        EXPECT_EQ(utc.timeGiven, 0u) << z.tz;
        // Moved by the zone's offset, or held at 0 west of UTC: never wrapped to a huge time.
        EXPECT_EQ(int64_t(local.timeGiven), std::max<int64_t>(0, z.offset)) << z.tz;
        EXPECT_EQ(int64_t(local.timeWritten), int64_t(utc.timeWritten) + z.offset) << z.tz;
    }
    if (oldZone)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
