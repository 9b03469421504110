// The high-score table: insertion, the 290-byte file, hostile files and the name-entry editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files_support.h"
#include "highscores.h"

namespace drevok {
namespace {

namespace fs = std::filesystem;

// Pads text with spaces to kNameLength characters, the form a stored name takes; the name-entry
// test shows kNameLength is 20, so Name("ACE") is ACE followed by 17 spaces. Expected names and
// record bytes are built this way.
std::string Name(const std::string& text) {
    return text + std::string(size_t(kNameLength) - text.size(), ' ');
}

// Fills every slot directly with Store, without SlotFor or OpenSlot, and names the entries P0 to
// P9 so that entries moved by an insertion can be told apart.
HighScoreTable Descending() {
    // 9000, 8000, ..., 1000, 0
    HighScoreTable t;
    for (int i = 0; i < kHighScoreEntries; ++i)
        t.Store(i, (9 - i) * 1000, Name("P" + std::to_string(i)).c_str());
    return t;
}

// The names in the test's folder.
std::vector<std::string> Listing(const fs::path& dir) {
    // Entries come from directory_iterator in no fixed order, so the names are sorted before being
    // compared with the expected lists.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class HighScoreFiles : public ::testing::Test {
  protected:
    // Each test gets its own folder, named after the process id and the test name, so concurrent
    // runs of the suite do not share files. A folder of the same name left by an earlier run is
    // removed first.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("drevok-scores-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The file does not exist yet; each test writes it, saves to it, or puts a link or FIFO in
        // its place.
        path = (dir / "highscores.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Truncates and writes raw bytes, so a test can plant any file content, including an empty
    // file.
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    std::string path;
};

// Expected slots against 9000 down to 0. A score above an entry takes that entry's slot: 9001
// gives 0, 8999 gives 1, 5500 gives 4, 999 gives 9. A score equal to an entry takes that entry's
// slot: 8000 gives 1, 5000 gives 4, 0 gives 9. The exceptions are 9000, which gives -1, and
// negative scores, which also give -1.
TEST(HighScoreTable, SlotsFollowTheInsertionRules) {
    const HighScoreTable t = Descending();
    const struct {
        int score, slot;
    } cases[] = {{9001, 0}, {9000, -1}, {8999, 1}, {8000, 1}, {5000, 4},
                 {5500, 4}, {1000, 8},  {999, 9},  {0, 9},    {-5, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(t.SlotFor(c.score), c.slot) << c.score;

    // An empty table takes any score above 0 at the top and nothing else.
    HighScoreTable empty;
    EXPECT_EQ(empty.SlotFor(100), 0);
    EXPECT_EQ(empty.SlotFor(0), -1);
}

TEST(HighScoreTable, InsertionShiftsEntriesDown) {
    HighScoreTable t = Descending();
    const int slot = t.SlotFor(5000);
    // OpenSlot makes room at slot 4 by moving entries 4 to 8 into 5 to 9. The new 5000 therefore
    // sits above P4's old 5000, and entries above the slot keep their places.
    t.OpenSlot(slot);
    t.Store(slot, 5000, Name("NEW").c_str());
    EXPECT_EQ(t.entries[4].score, 5000);
    EXPECT_STREQ(t.entries[4].name, Name("NEW").c_str());
    EXPECT_EQ(t.entries[5].score, 5000);
    EXPECT_STREQ(t.entries[5].name, Name("P4").c_str());
    EXPECT_EQ(t.entries[9].score, 1000); // the old 0 is dropped
    EXPECT_EQ(t.entries[3].score, 6000);

    HighScoreTable bottom = Descending();
    // Opening the last slot moves nothing; it only frees slot 9, so slot 8 keeps 1000.
    bottom.OpenSlot(9);
    bottom.Store(9, 0, Name("LAST").c_str());
    EXPECT_STREQ(bottom.entries[9].name, Name("LAST").c_str());
    EXPECT_EQ(bottom.entries[8].score, 1000);
}

// Each record is nine decimal digits of score followed by the kNameLength name bytes: 9 + 20 = 29
// bytes. Ten records with no separators make 290 bytes, so record i starts at byte 29 × i.
TEST(HighScoreTable, SerializesToTheRecordLayout) {
    HighScoreTable t;
    t.Store(0, 1500, Name("ACE").c_str());
    t.Store(1, 1234567890, Name("BIG").c_str());
    for (int i = 2; i < kHighScoreEntries; ++i)
        t.Store(i, 0, Name("").c_str());
    const std::string bytes = t.Serialize();
    ASSERT_EQ(bytes.size(), 290u);
    EXPECT_EQ(bytes.substr(0, 29), "000001500" + Name("ACE"));
    EXPECT_EQ(bytes.substr(29, 29), "234567890" + Name("BIG")); // the score modulo 10^9
    for (int i = 2; i < kHighScoreEntries; ++i)
        EXPECT_EQ(bytes.substr(size_t(i) * 29, 29), "000000000" + Name(""));

    // A table never filled in keeps its names' zero bytes.
    const std::string fresh = HighScoreTable().Serialize();
    ASSERT_EQ(fresh.size(), 290u);
    // The score of a never-filled entry still prints as nine zeros. All 20 name bytes are written
    // as stored, which is why they come out as zero bytes here.
    EXPECT_EQ(fresh.substr(0, 9), "000000000");
    EXPECT_EQ(fresh.substr(9, 20), std::string(20, '\0'));
    EXPECT_EQ(NineDigits(1234), "000001234");
    EXPECT_EQ(NineDigits(-1), "999999999");
}

TEST(HighScoreTable, ParsesRecordsAndHostileBytes) {
    HighScoreTable t;
    // A file holding a single 29-byte record replaces only entry 0.
    std::string file = "000001500" + Name("ACE");
    t.Parse(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    EXPECT_EQ(t.entries[0].score, 1500);
    EXPECT_STREQ(t.entries[0].name, Name("ACE").c_str());

    // Non-digits count as 0; a short file leaves the records it lacks as they were.
    HighScoreTable h = Descending();
    // Digit by digit, the bytes 1, 2, x, 4, -, 6, /, :, 9 read as 1, 2, 0, 4, 0, 6, 0, 0, 9,
    // giving 120406009. The five trailing bytes are too few for a second record, so entry 1 keeps
    // 8000.
    std::string hostile = "12x4-6/:9" + Name("Z") + "99999";
    h.Parse(reinterpret_cast<const unsigned char*>(hostile.data()), hostile.size());
    EXPECT_EQ(h.entries[0].score, 120406009);
    EXPECT_STREQ(h.entries[0].name, Name("Z").c_str());
    EXPECT_EQ(h.entries[1].score, 8000);

    // A name with zero bytes and any high bytes stays within its 21 bytes.
    std::string binary(290, '\xff');
    binary[15] = '\0';
    h.Parse(reinterpret_cast<const unsigned char*>(binary.data()), binary.size());
    for (const HighScoreEntry& e : h.entries) {
        EXPECT_EQ(e.score, 0);
        EXPECT_EQ(e.name[kNameLength], '\0');
    }
    EXPECT_EQ(std::strlen(h.entries[0].name), 6u);
}

TEST_F(HighScoreFiles, SaveAndLoadRoundTrip) {
    HighScoreTable t = Descending();
    ASSERT_TRUE(t.SaveHighScores(path.c_str()));
    EXPECT_EQ(read(), t.Serialize());
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"highscores.txt"}); // no temporary file left
    HighScoreTable back;
    // LoadHighScores returns 1 after reading a file, and every loaded entry must equal the saved
    // one, field by field.
    EXPECT_EQ(back.LoadHighScores(path.c_str()), 1);
    for (int i = 0; i < kHighScoreEntries; ++i) {
        EXPECT_EQ(back.entries[i].score, t.entries[i].score);
        EXPECT_STREQ(back.entries[i].name, t.entries[i].name);
    }
}

TEST_F(HighScoreFiles, MissingShortAndLongFiles) {
    HighScoreTable t = Descending();
    // A missing file returns 0 and leaves the table as it was.
    EXPECT_EQ(t.LoadHighScores((dir / "absent.txt").string().c_str()), 0);
    EXPECT_EQ(t.entries[0].score, 9000);

    write("000000042" + Name("ONE") + "0000"); // one record and a broken one
    // One full record plus four stray bytes still counts as loaded: entry 0 becomes 42 and entry 1
    // keeps 8000 from before.
    EXPECT_EQ(t.LoadHighScores(path.c_str()), 1);
    EXPECT_EQ(t.entries[0].score, 42);
    EXPECT_EQ(t.entries[1].score, 8000);

    // An empty file also returns 1 and changes nothing, so the 42 from the previous load stays.
    write("");
    EXPECT_EQ(t.LoadHighScores(path.c_str()), 1);
    EXPECT_EQ(t.entries[0].score, 42);

    // Only the first 290 bytes reach the table; the 5000 extra bytes are ignored. Entry 9
    // therefore gets the serialized 0 and entry 0 gets 9000.
    std::string big = Descending().Serialize() + std::string(5000, '7');
    write(big);
    EXPECT_EQ(t.LoadHighScores(path.c_str()), 1);
    EXPECT_EQ(t.entries[9].score, 0);
    EXPECT_EQ(t.entries[0].score, 9000);
}

TEST_F(HighScoreFiles, AFailedSaveKeepsTheOldFile) {
    const std::string old = Descending().Serialize();
    write(old);
    HighScoreTable t;
    // The one-entry table is saved through InChild from files_support.h under a 100-byte limit.
    // The 290-byte file cannot fit, so SaveHighScores must return false, which the lambda turns
    // into 0.
    t.Store(0, 77, Name("X").c_str());
    // A full disk (no file may grow beyond 100 bytes): the old table stays whole, no new file is
    // left beside it.
    EXPECT_EQ(qarn_files_test::InChild([&] { return t.SaveHighScores(path.c_str()) ? 1 : 0; }, 100), 0)
        << "the failed save was reported done";
    EXPECT_EQ(read(), old);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"highscores.txt"});

    // Saving into a folder that does not exist fails, and the folder is not created.
    EXPECT_FALSE(t.SaveHighScores((dir / "no-such-folder" / "h.txt").string().c_str()));
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST_F(HighScoreFiles, LinksAndFifosAreNeitherFollowedNorWaitedFor) {
    // A link planted where a fixed temporary name would be: not written through.
    const std::string victim = (dir / "victim").string();
    std::ofstream(victim) << "keep";
    // The link is named like the file plus ".new" and points at victim. The save must still
    // succeed and fill path, victim must keep "keep", and the link itself remains, as the
    // three-name listing shows.
    fs::create_symlink(victim, path + ".new");
    HighScoreTable t = Descending();
    ASSERT_TRUE(t.SaveHighScores(path.c_str()));
    EXPECT_EQ(read(), t.Serialize());
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"highscores.txt", "highscores.txt.new", "victim"}));

    // A FIFO in place of the table: no writer will come, and the load must not wait for one.
    fs::remove(path);
    // mkfifo creates a named pipe that only the owner may read and write. Loading from it must
    // return 0 and keep entry 0 at 9000.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    HighScoreTable f = Descending();
    EXPECT_EQ(f.LoadHighScores(path.c_str()), 0);
    EXPECT_EQ(f.entries[0].score, 9000);
}

// NameEntry starts with 'A' at position 0. LetterUp and LetterDown step the current letter, and
// Advance moves one place right and writes the current letter there. So after two LetterUp calls
// and an Advance, both places hold 'C', and LetterDown then changes only place 1 to 'B'.
TEST(NameEntry, TypingMovesLettersAndPositionsWithinBounds) {
    NameEntry e;
    EXPECT_EQ(std::string(e.buffer), Name("A"));
    e.LetterUp();   // DOWN: 'B'
    e.LetterUp();   // DOWN: 'C'
    e.Advance();    // X: position 1 takes 'C'
    e.LetterDown(); // UP: 'B'
    EXPECT_EQ(std::string(e.buffer), Name("CB"));

    NameEntry low;
    // Letters stay within ' ' to '~': 40 steps down from 'A' stop at the space, and 200 steps up
    // stop at the tilde.
    for (int i = 0; i < 40; ++i)
        low.LetterDown();
    EXPECT_EQ(low.letter, ' ');
    EXPECT_EQ(low.buffer[0], ' ');
    for (int i = 0; i < 200; ++i)
        low.LetterUp();
    EXPECT_EQ(low.letter, '~');
    // Advance stops at position 19, the last of the kNameLength places, writing '~' into each
    // place it reaches, so the whole buffer becomes tildes.
    for (int i = 0; i < 30; ++i)
        low.Advance();
    EXPECT_EQ(low.position, 19);
    EXPECT_EQ(std::string(low.buffer), std::string(20, '~'));
    // Back stops at position 0, and the terminator at index kNameLength is still intact
    // afterwards.
    for (int i = 0; i < 30; ++i)
        low.Back();
    EXPECT_EQ(low.position, 0);
    EXPECT_EQ(low.buffer[kNameLength], '\0');
}

} // namespace
} // namespace drevok
