// Settings files: parsing from files and memory, the window, searching and writing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "files_support.h"
#include "qini.h"

namespace {

using qarn_files_test::ReadAll;
using qarn_files_test::TempDir;
using qarn_files_test::WriteAll;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects pairs with ReadLine from the current cursor until it answers false. Called after a
// write or a search, it continues from where that left off.
Pairs ReadPairs(ClassQIni& ini) {
    Pairs out;
    char key[QINI_TEXT_SIZE], value[QINI_TEXT_SIZE];
    while (ini.ReadLine(key, value))
        out.emplace_back(key, value);
    return out;
}

// EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a function
// that returns a value. A window of 0 keeps the default.
Pairs ParseMemory(const std::string& text, dword window = 0) {
    ClassQIni ini;
    EXPECT_TRUE(ini.OpenData(text.data(), static_cast<dword>(text.size())));
    if (window) {
        EXPECT_TRUE(ini.SetParseBufferSize(window));
    }
    return ReadPairs(ini);
}

struct ParseCase {
    const char* what;
    std::string text;
    Pairs expected;
};

// The documented reading of valid files, pinned line by line.
TEST(IniParse, DocumentedBehaviour) {
    // The table pins these rules. A value starts after the last equals sign outside quotes, so
    // "path = a=b" gives "b". One pair of outer quotes is stripped and keeps blanks and equals
    // signs. "#" ends a value even inside quotes. Blanks and tabs around keys and values go. On
    // "a=1\nb=2", with no blanks, the LF does not end the line, so it reads as a single key "a"
    // whose last equals sign gives "2".
    const ParseCase cases[] = {
        {"five CR LF lines",
         "# settings of the game\r\nname   =  \"Player  One\"\r\nlevel=3\r\n\r\npath = a=b\r\n",
         {{"name", "Player  One"}, {"level", "3"}, {"path", "b"}}},
        {"quoted equals sign", "x = \"y = z\"\r\n", {{"x", "y = z"}}},
        {"comment after the value", "color = red ; a remark\r\n", {{"color", "red"}}},
        {"hash comment inside quotes", "t = \"a#b\"\r\n", {{"t", "\"a"}}},
        {"key only", "verbose\r\n", {{"verbose", ""}}},
        {"last line without line end", "a = 1\r\nb = 2", {{"a", "1"}, {"b", "2"}}},
        {"an equals sign restarts the value", "a = b = c\r\n", {{"a", "c"}}},
        {"two quotes read back empty", "e = \"\"\r\n", {{"e", ""}}},
        {"line starting with equals is skipped", "= 5\r\nk = v\r\n", {{"k", "v"}}},
        {"quoted key", "\"my key\" = 1\r\n", {{"my key", "1"}}},
        {"inner blanks stay", "k =  a  b  \r\n", {{"k", "a  b"}}},
        {"LF ends lines with blanks", "a = 1\nb = 2\n", {{"a", "1"}, {"b", "2"}}},
        {"LF-only line without blanks runs on", "a=1\nb=2\n", {{"a", "2"}}},
        {"CR-only line ends", "a = 1\rb = 2\r", {{"a", "1"}, {"b", "2"}}},
        {"tabs count as blanks", "\tk\t=\tv\t\r\n", {{"k", "v"}}},
        {"semicolon comment line", "; nothing\r\nk = v", {{"k", "v"}}},
        {"only comments", "# a\r\n# b\r\n", {}},
        {"one pair of quotes removed once", "q = \"\"x\"\"\r\n", {{"q", "\"x\""}}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseMemory(c.text), c.expected) << c.what;
}

// A key or value longer than the caller's buffer is cut to its size minus one, and the rest of the
// line is skipped. So the next ReadLine still starts on the following line.
TEST(IniParse, LongKeysAndValuesAreCutToTheBuffers) {
    std::string longValue(1000, 'v');
    std::string text = "k = " + longValue + "\r\n" + std::string(300, 'K') + " = 1\r\nnext = 2\r\n";
    ClassQIni ini;
    ASSERT_TRUE(ini.OpenData(text.data(), static_cast<dword>(text.size())));
    char key[16], value[16];
    ASSERT_TRUE(ini.ReadLine(key, value, sizeof(key), sizeof(value)));
    EXPECT_STREQ(key, "k");
    EXPECT_EQ(std::string(value), std::string(15, 'v'));
    ASSERT_TRUE(ini.ReadLine(key, value, sizeof(key), sizeof(value)));
    EXPECT_EQ(std::string(key), std::string(15, 'K'));
    ASSERT_TRUE(ini.ReadLine(key, value, sizeof(key), sizeof(value)));
    EXPECT_STREQ(key, "next");
    // FindKey's own buffers hold 255 characters.
    ini.ResetCursor();
    char big[QINI_TEXT_SIZE];
    // With the third argument false the match ignores case, so "K" finds "k".
    ASSERT_TRUE(ini.FindKey("k", big, true));
    EXPECT_EQ(std::string(big), std::string(255, 'v'));
    char small[8];
    ini.ResetCursor();
    ASSERT_TRUE(ini.FindKey("K", small, false, sizeof(small)));
    EXPECT_STREQ(small, "vvvvvvv");
}

// Every window size, from one byte up to more than the whole text, must yield the same 300 pairs.
// That proves a line split across two windows is joined back together.
TEST(IniParse, LinesCrossWindowBoundaries) {
    std::string text;
    Pairs expected;
    for (int i = 0; i < 300; ++i) {
        std::string key = "key" + std::to_string(i), value = "value number " + std::to_string(i * 37);
        text += key + " = \"" + value + "\"\r\n";
        expected.emplace_back(key, value);
    }
    ASSERT_GT(text.size(), 4096u * 2);
    EXPECT_EQ(ParseMemory(text), expected);
    for (dword window : {1u, 2u, 7u, 64u, 4095u, 100000u})
        EXPECT_EQ(ParseMemory(text, window), expected) << window;
}

// Before any open, reading, resizing the window and HandleFilebuf all fail. OpenData refuses both
// a zero length and a null pointer. After Close, ReadLine fails again.
TEST(IniParse, OpenAndStateRules) {
    ClassQIni ini;
    char key[QINI_TEXT_SIZE], value[QINI_TEXT_SIZE];
    EXPECT_FALSE(ini.ReadLine(key, value));
    EXPECT_FALSE(ini.SetParseBufferSize(100));
    EXPECT_FALSE(ini.HandleFilebuf());
    EXPECT_FALSE(ini.OpenData("x", 0));
    EXPECT_FALSE(ini.OpenData(nullptr, 5));
    const char text[] = "a = 1\r\n";
    ASSERT_TRUE(ini.OpenData(text, 7));
    EXPECT_FALSE(ini.ReadLine(nullptr, value));
    EXPECT_FALSE(ini.SetParseBufferSize(0)); // a window of nothing would never move
    EXPECT_TRUE(ini.HandleFilebuf());        // a short block comes in as one window
    EXPECT_FALSE(ini.HandleFilebuf());       // nothing more until it is used up
    ASSERT_TRUE(ini.ReadLine(key, value));
    EXPECT_FALSE(ini.ReadLine(key, value));
    EXPECT_FALSE(ini.HandleFilebuf());
    EXPECT_FALSE(ini.WriteLine("k", "v")); // memory is read only
    EXPECT_FALSE(ini.WriteNewline());
    ini.Close();
    EXPECT_FALSE(ini.ReadLine(key, value));
}

// Each search starts at the cursor left by the previous hit, and ResetCursor rewinds it to the
// start. A third argument of true matches case-sensitively, so "mode" skips "Mode"; false ignores
// case, so "SLOW" finds "slow".
TEST(IniSearch, FindKeyAndFindValueContinueFromTheCursor) {
    const std::string text = "Mode = fast\r\nvolume = 7\r\nmode = slow\r\nlast = 7\r\n";
    ClassQIni ini;
    ASSERT_TRUE(ini.OpenData(text.data(), static_cast<dword>(text.size())));
    char out[QINI_TEXT_SIZE];
    ASSERT_TRUE(ini.FindKey("mode", out, false));
    EXPECT_STREQ(out, "fast");
    ASSERT_TRUE(ini.FindKey("mode", out, false)); // goes on after the first hit
    EXPECT_STREQ(out, "slow");
    EXPECT_FALSE(ini.FindKey("mode", out, false));
    ini.ResetCursor();
    ASSERT_TRUE(ini.FindKey("mode", out, true));
    EXPECT_STREQ(out, "slow");
    ini.ResetCursor();
    ASSERT_TRUE(ini.FindValue(out, "7", true));
    EXPECT_STREQ(out, "volume");
    ASSERT_TRUE(ini.FindValue(out, "7", true));
    EXPECT_STREQ(out, "last");
    ini.ResetCursor();
    EXPECT_FALSE(ini.FindValue(out, "SLOW", true));
    ini.ResetCursor();
    ASSERT_TRUE(ini.FindValue(out, "SLOW", false));
    EXPECT_STREQ(out, "mode");
}

class IniFiles : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(IniFiles, ReadsFromFilesThroughTheWindow) {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    WriteAll(dir.At("big.ini"), text);
    ClassQIni ini;
    // Mode 1 only reads an existing file, so the missing name fails.
    EXPECT_FALSE(ini.Open(dir.At("missing.ini").c_str(), 1));
    ASSERT_TRUE(ini.Open(dir.At("big.ini").c_str(), 1));
    Pairs pairs = ReadPairs(ini);
    ASSERT_EQ(pairs.size(), 500u);
    EXPECT_EQ(pairs[499], std::make_pair(std::string("k499"), std::string("499")));
    ASSERT_TRUE(ini.SetParseBufferSize(33));
    char out[QINI_TEXT_SIZE];
    ASSERT_TRUE(ini.FindKey("k250", out, true));
    EXPECT_STREQ(out, "250");
    ini.ResetCursor();
    ASSERT_TRUE(ini.FindKey("K3", out, false));
    EXPECT_STREQ(out, "3");
    // The 16-bit name forms reach the same file.
    ASSERT_TRUE(ini.Open(qarn_files_test::U16(dir.At("big.ini")).c_str(), 1));
    ASSERT_TRUE(ini.FindKey("k499", out, true));
    EXPECT_STREQ(out, "499");
    ASSERT_TRUE(ini.New(qarn_files_test::U16(dir.At("new.ini")).c_str()));
    // An integer is written bare, not quoted, as "a = 1".
    EXPECT_TRUE(ini.WriteLine("a", 1));
    ini.Close();
    EXPECT_EQ(ReadAll(dir.At("new.ini")), "a = 1\r\n");
}

// A FIFO (or any file that is not plain) under a settings file's name is refused at once instead
// of holding the program until something writes to it.
TEST_F(IniFiles, OnlyPlainFilesAreRead) {
    ASSERT_EQ(mkfifo(dir.At("fifo.ini").c_str(), 0600), 0);
    ClassQIni ini;
    for (byte mode : {0, 1, 3})
        EXPECT_FALSE(ini.Open(dir.At("fifo.ini").c_str(), mode)) << int(mode);
    EXPECT_FALSE(ini.Open(dir.path.c_str(), 1));
}

// Text values are written in quotes and integers bare, comments get "# " in front, and every line
// ends in CR LF. Inner quotes are written as they are and still read back, because only the outer
// pair is removed.
TEST_F(IniFiles, WritesLinesWithCrLf) {
    ClassQIni ini;
    ASSERT_TRUE(ini.New(dir.At("w.ini").c_str()));
    EXPECT_TRUE(ini.WriteComment("made by the test"));
    EXPECT_TRUE(ini.WriteLine("name", "Player One"));
    EXPECT_TRUE(ini.WriteLine("level", -5));
    EXPECT_TRUE(ini.WriteLine("zero", 0));
    EXPECT_TRUE(ini.WriteNewline());
    EXPECT_TRUE(ini.WriteLine("q", "say \"hi\""));
    ini.Close();
    const std::string expected =
        "# made by the test\r\nname = \"Player One\"\r\nlevel = -5\r\nzero = 0\r\n\r\nq = \"say \"hi\"\"\r\n";
    EXPECT_EQ(ReadAll(dir.At("w.ini")), expected);

    ASSERT_TRUE(ini.Open(dir.At("w.ini").c_str(), 1));
    EXPECT_EQ(ReadPairs(ini),
              (Pairs{{"name", "Player One"}, {"level", "-5"}, {"zero", "0"}, {"q", "say \"hi\""}}));
}

// Mode 0 appends. If the file is not empty and does not end in LF, a CR LF is written first, so "a
// = 1\r" gains "\r\n" before the new line and "a = 1\n" gains nothing. An empty file gets no extra
// line end.
TEST_F(IniFiles, AppendsOnAFreshLine) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"a = 1", "a = 1\r\nlevel = -5\r\n"}, {"a = 1\r\n", "a = 1\r\nlevel = -5\r\n"},
        {"a = 1\n", "a = 1\nlevel = -5\r\n"}, {"a = 1\r", "a = 1\r\r\nlevel = -5\r\n"},
        {"x", "x\r\nlevel = -5\r\n"},         {"", "level = -5\r\n"},
    };
    for (const Case& c : cases) {
        WriteAll(dir.At("a.ini"), c.before);
        ClassQIni ini;
        ASSERT_TRUE(ini.Open(dir.At("a.ini").c_str(), 0));
        EXPECT_TRUE(ini.WriteLine("level", -5));
        ini.Close();
        EXPECT_EQ(ReadAll(dir.At("a.ini")), c.after) << c.before;
    }
}

// WriteLine refuses text that would parse back differently. For values that means line breaks and
// comment signs, and the quote-then-equals of "a\"=b". For keys it means empty or blank names,
// "=", "#", ";", CR, LF and a leading quote. Comments may hold "#" and ";" but no line break.
// Nothing refused reaches the file, so only the accepted pair reads back.
TEST_F(IniFiles, RefusesTextThatWouldNotReadBack) {
    ClassQIni ini;
    ASSERT_TRUE(ini.New(dir.At("r.ini").c_str()));
    const char* badValues[] = {"two\r\nlines", "a\nb", "x # y", "x ; y", "a\"=b"};
    for (const char* v : badValues)
        EXPECT_FALSE(ini.WriteLine("k", v)) << v;
    const char* badKeys[] = {"", "  ", "a=b", "a#", "a;", "a\r", "a\n", "\"q"};
    for (const char* k : badKeys) {
        EXPECT_FALSE(ini.WriteLine(k, "v")) << k;
        EXPECT_FALSE(ini.WriteLine(k, 1)) << k;
    }
    EXPECT_FALSE(ini.WriteLine(nullptr, "v"));
    EXPECT_FALSE(ini.WriteLine("k", nullptr));
    EXPECT_FALSE(ini.WriteComment("line\r\nbreak"));
    EXPECT_TRUE(ini.WriteComment("a # and a ; are fine here"));
    EXPECT_TRUE(ini.WriteLine("ok", "quotes \"inside\" are fine"));
    ini.Close();
    ASSERT_TRUE(ini.Open(dir.At("r.ini").c_str(), 1));
    EXPECT_EQ(ReadPairs(ini), (Pairs{{"ok", "quotes \"inside\" are fine"}}));
}

// After appending in mode 0, ResetCursor rewinds reading to the start, and the new line is read
// after the original one.
TEST_F(IniFiles, ReadingAfterAppendingSeesTheNewLines) {
    WriteAll(dir.At("rw.ini"), "a = 1\r\n");
    ClassQIni ini;
    ASSERT_TRUE(ini.Open(dir.At("rw.ini").c_str(), 0));
    EXPECT_TRUE(ini.WriteLine("b", "2"));
    ini.ResetCursor();
    EXPECT_EQ(ReadPairs(ini), (Pairs{{"a", "1"}, {"b", "2"}}));
}

} // namespace
