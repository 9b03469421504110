// Text toolkit: both widths, number conversion, timestamps and MD5.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "qstd.h"

namespace {

using S = ClassQStd;

// Widens each byte through unsigned char, so bytes 0x80 to 0xFF become units U+0080 to U+00FF
// instead of negative values; copying stops at the first zero, and c_str() supplies the
// terminator.
std::u16string wide(const char* s) {
    std::u16string w;
    for (; *s; ++s)
        w.push_back(char16_t(static_cast<unsigned char>(*s)));
    return w;
}

// Keeps only the low byte of each unit, which is enough to compare wide results with narrow
// expectations as long as every unit stays below 0x100.
std::string narrow(const wchar16* s) {
    std::string n;
    for (; *s; ++s)
        n.push_back(char(*s));
    return n;
}

// ---- Measure and copy ----

TEST(StringsCopy, LimitsOfStrCpyInBothWidths) {
    // The table shows that max counts the terminator: max 5 on "abcdefg" leaves room for 4
    // characters, "abcd", and max 1 leaves only the terminator.
    struct Case {
        int32_t max;
        const char* source;
        const char* expect;
    } cases[] = {
        {1, "abc", ""},        {5, "abcdefg", "abcd"}, {5, "ab", "ab"},
        {65536, "xyz", "xyz"}, {-1, "hello", "hello"},
    };
    // Each case takes four routes (narrow to narrow, narrow to wide, wide back to narrow, wide to
    // wide), and all of them must give the same text.
    for (const Case& c : cases) {
        char d8[32];
        wchar16 d16[32];
        // The result is the number of characters copied, not counting the terminator.
        EXPECT_EQ(std::strlen(c.expect), S::StrCpy(d8, c.source, c.max));
        EXPECT_STREQ(c.expect, d8);
        S::StrCpy(d16, c.source, c.max);
        EXPECT_EQ(c.expect, narrow(d16));
        char back[32];
        S::StrCpy(back, d16, c.max);
        EXPECT_STREQ(c.expect, back);
        S::StrCpy(d16, wide(c.source).c_str(), c.max);
        EXPECT_EQ(c.expect, narrow(d16));
    }
    // With max 0 nothing is written, not even a terminator, so the buffer keeps "qqq".
    char untouched[4] = {'q', 'q', 'q', 0};
    EXPECT_EQ(0u, S::StrCpy(untouched, "abc", 0));
    EXPECT_STREQ("qqq", untouched);

    // -1 and any value above 65536 copy at most 16383 characters.
    std::string big(20000, 'k');
    // Filled with 'z' so that any byte written past the terminator would show.
    std::vector<char> dest(20001, 'z');
    for (int32_t max : {-1, 65537, -100}) {
        // 16383 characters plus the terminator take 16384 bytes, so index 16383 holds the zero and
        // index 16384 must still be 'z'.
        EXPECT_EQ(16383u, S::StrCpy(dest.data(), big.c_str(), max)) << max;
        EXPECT_EQ(0, dest[16383]);
        EXPECT_EQ('z', dest[16384]);
    }
    // StrLen also stops counting at 16384 although the text holds 20000 characters; with a limit
    // of 7 it returns 7.
    EXPECT_EQ(16384u, S::StrLen(big.c_str()));
    EXPECT_EQ(7u, S::StrLen(big.c_str(), 7));
}

TEST(StringsCopy, WidthConversionKeepsLowByteAndZeroExtends) {
    // 0x0141 keeps only its low byte 0x41, which is 'A', and 0x00E9 becomes the byte 0xE9.
    const wchar16 w[] = {0x0141, 0x00E9, 'A', 0};
    char n[8];
    S::StrCpy(n, w);
    EXPECT_EQ('\x41', n[0]);
    EXPECT_EQ('\xE9', n[1]);
    wchar16 back[8];
    S::StrCpy(back, n);
    EXPECT_EQ(0x41, back[0]);
    EXPECT_EQ(0xE9, back[1]); // zero-extended, not sign-extended
}

TEST(StringsCopy, CatAndNewPlainAndSized) {
    char a[64] = "abc";
    S::StrCat(a, "def");
    S::StrCat(a, u"gh");
    EXPECT_STREQ("abcdefgh", a);
    S::StrCat(a, -42, 10, true);
    EXPECT_STREQ("abcdefgh-42", a);
    wchar16 w[64] = u"x";
    S::StrCat(w, "yz");
    S::StrCat(w, 255, 16, false);
    EXPECT_EQ("xyzFF", narrow(w));

    // Sized forms cut instead of overrunning.
    char small[6] = "ab";
    // The capacity 6 includes the terminator, so at most 5 characters fit; the text is cut to
    // "abcde" and false reports the cut.
    EXPECT_FALSE(S::StrCat(small, "cdefgh", 6));
    EXPECT_STREQ("abcde", small);
    EXPECT_TRUE(S::StrCat(small, "", 6));
    char num[6] = "ab";
    // "ab12345" would need 8 bytes, and the number form appends nothing at all rather than part of
    // the number, unlike the text form.
    EXPECT_FALSE(S::StrCat(num, 6, 12345, 10, true));
    EXPECT_STREQ("ab", num);
    EXPECT_TRUE(S::StrCat(num, 6, 123, 10, true));
    EXPECT_STREQ("ab123", num);
    // No terminator lies within the 4 bytes, so there is no end to append at; the call fails and
    // the last byte stays 'd'.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(S::StrCat(unterminated, "x", 4));
    EXPECT_EQ('d', unterminated[3]);

    // StrNew replaces the first count characters with the new text: 5 replaces "hello", then 1
    // replaces "J" with "Big", then 4 removes "Big ".
    char n[32] = "hello world";
    S::StrNew(n, "J", 5);
    EXPECT_STREQ("J world", n);
    S::StrNew(n, "Big", 1);
    EXPECT_STREQ("Big world", n);
    S::StrNew(n, "", 4);
    EXPECT_STREQ("world", n);
    S::StrNew(n, "all", 99); // beyond the length: the whole text is replaced
    EXPECT_STREQ("all", n);
    char tight[8] = "abc";
    EXPECT_FALSE(S::StrNew(tight, "123456", 1, 8)); // would need 9
    EXPECT_STREQ("abc", tight);
    // "12345bc" is 7 characters plus the terminator, which fills the 8 bytes exactly.
    EXPECT_TRUE(S::StrNew(tight, "12345", 1, 8));
    EXPECT_STREQ("12345bc", tight);
    wchar16 wn[16] = u"abc";
    S::StrNew(wn, u"XY", 2);
    EXPECT_EQ("XYc", narrow(wn));
}

// ---- Compare and search ----

TEST(StringsCompare, EqualFindAcrossWidthsAndCase) {
    EXPECT_TRUE(S::StrEqual("Abc", "aBC", false));
    EXPECT_FALSE(S::StrEqual("Abc", "aBC", true));
    EXPECT_TRUE(S::StrEqual("", "", true));
    EXPECT_FALSE(S::StrEqual("ab", "abc", false));
    EXPECT_TRUE(S::StrEqual(u"Abc", "ABC", false));
    EXPECT_TRUE(S::StrEqual("abc", u"abc", true));
    EXPECT_FALSE(S::StrEqual(u"\u00e9", "\xc9", false)); // only ASCII letters fold
    EXPECT_FALSE(S::StrEqual(u"\u0161", "a", false));

    // expect is the index of the first match or -1; an empty needle gives -1, not 0.
    struct Case {
        const char* hay;
        const char* needle;
        bool cs;
        int32_t expect;
    } cases[] = {
        {"abcabc", "CA", false, 2}, {"abcabc", "CA", true, -1}, {"abcabc", "", false, -1},
        {"ab", "abc", false, -1},   {"abcab", "abc", true, 0},  {"xxab", "abc", true, -1},
        {"aab", "ab", true, 1},     {"", "a", true, -1},        {"hello", "o", true, 4},
    };
    // Each case runs in all four width combinations of haystack and needle.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expect, S::StrFind(c.hay, c.needle, c.cs)) << c.hay << "/" << c.needle;
        EXPECT_EQ(c.expect, S::StrFind(wide(c.hay).c_str(), c.needle, c.cs));
        EXPECT_EQ(c.expect, S::StrFind(c.hay, wide(c.needle).c_str(), c.cs));
        EXPECT_EQ(c.expect, S::StrFind(wide(c.hay).c_str(), wide(c.needle).c_str(), c.cs));
    }
    EXPECT_EQ(1, S::StrFind("abc", 'b'));
    EXPECT_EQ(-1, S::StrFind("abc", 'z'));
    EXPECT_EQ(-1, S::StrFind("", 'a'));
    EXPECT_EQ(2, S::StrFind(u"ab\u0100", wchar16(0x100)));
    // The byte 0xff is negative as a char but is still found at index 0.
    EXPECT_EQ(0, S::StrFind("\xff", char(0xff)));
}

TEST(StringsInPlace, CaseTrimAndWhitespace) {
    // Only ASCII letters change case; the byte 0xE9, the digit and the punctuation stay as they
    // are, and both calls return the buffer they changed.
    char t[] = "Hello, W\xe9rld 9";
    EXPECT_STREQ("HELLO, W\xe9RLD 9", S::StrUpper(t));
    EXPECT_STREQ("hello, w\xe9rld 9", S::StrLower(t));
    wchar16 w[] = u"ab\u00e9Z";
    S::StrUpper(w);
    EXPECT_EQ(u"AB\u00e9Z", std::u16string(w));

    // Only space and codes 9 to 13 count as whitespace, checked for every byte value in both
    // widths.
    for (int c = 0; c < 256; ++c) {
        bool expect = c == 32 || (c >= 9 && c <= 13);
        EXPECT_EQ(expect, S::IsWhiteSpace(char(c))) << c;
        EXPECT_EQ(expect, S::IsWhiteSpace(wchar16(c))) << c;
    }
    // 0x2020 has the low byte 32 but is not whitespace, so the wide form tests the whole unit and
    // not its low byte.
    EXPECT_FALSE(S::IsWhiteSpace(wchar16(0x2000 + 32)));

    struct Case {
        const char* in;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"  ab c \t", "ab c \t", "  ab c", "ab c"},
        {"   ", "", "", ""},
        {"\v\fx\v\f", "x\v\f", "\v\fx", "x"},
        {"", "", "", ""},
        {"x", "x", "x", "x"},
    };
    for (const Case& c : cases) {
        char a[32], b[32], d[32];
        std::strcpy(a, c.in);
        std::strcpy(b, c.in);
        std::strcpy(d, c.in);
        S::StrTrimLeft(a);
        S::StrTrimRight(b);
        S::StrTrim(d);
        EXPECT_STREQ(c.left, a);
        EXPECT_STREQ(c.right, b);
        EXPECT_STREQ(c.both, d);
        std::u16string w16 = wide(c.in);
        // Copied into a vector with a terminator because the trim writes into its buffer, and
        // c_str() is read-only.
        std::vector<wchar16> wv(w16.begin(), w16.end());
        wv.push_back(0);
        S::StrTrim(wv.data());
        EXPECT_EQ(c.both, narrow(wv.data()));
    }
}

// count -1 replaces every match, 0 or -2 replaces none, and the result is the number of
// replacements made; an empty find string replaces nothing.
TEST(StringsInPlace, ReplaceCountsCaseAndCapacity) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        bool cs;
        int32_t count;
        const char* expect;
        int32_t replaced;
    } cases[] = {
        {"aaa", "a", "bb", true, -1, "bbbbbb", 3},
        {"aaa", "a", "bb", true, 2, "bbbba", 2},
        {"aaa", "a", "bb", true, 0, "aaa", 0},
        {"aaa", "a", "bb", true, -2, "aaa", 0},
        {"aaa", "", "bb", true, -1, "aaa", 0},
        {"Path\\To\\File", "\\", "/", true, -1, "Path/To/File", 2},
        {"One one ONE", "one", "1", false, -1, "1 1 1", 3},
        {"One one ONE", "one", "1", true, -1, "One 1 ONE", 1},
        {"abab", "ab", "abab", true, -1, "abababab", 2}, // no rescanning of the insert
        {"xyz", "xyz", "", true, -1, "", 1},
    };
    for (const Case& c : cases) {
        char t[64];
        std::strcpy(t, c.text);
        EXPECT_EQ(c.replaced, S::StrReplace(t, c.find, c.with, c.cs, c.count)) << c.text;
        EXPECT_STREQ(c.expect, t);
        std::u16string w = wide(c.text);
        // 64 zeroed units leave room for the text to grow and keep it terminated.
        std::vector<wchar16> wv(64, 0);
        std::copy(w.begin(), w.end(), wv.begin());
        EXPECT_EQ(c.replaced,
                  S::StrReplace(wv.data(), wide(c.find).c_str(), wide(c.with).c_str(), c.cs, c.count));
        EXPECT_EQ(c.expect, narrow(wv.data()));
    }
    // The sized form stops before a replacement that would not fit.
    char t[8] = "aaa";
    // Each "a" becomes "bbb": after two replacements "bbbbbba" plus the terminator fills 8 bytes,
    // and a third would need 10, so the last "a" stays and the result is 2.
    EXPECT_EQ(2, S::StrReplace(t, "a", "bbb", true, -1, 8));
    EXPECT_STREQ("bbbbbba", t);
}

// ---- Numbers ----

TEST(StringsNumbers, EveryRadixRoundTripsAndRejectsForeignDigits) {
    const int32_t values[] = {0, 1, -1, 35, 36, 255, -255, 1000000, 2147483647, -2147483647 - 1};
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Every radix from 2 to 36 is tried in signed and unsigned form; an unsigned negative value
    // prints its 32-bit two's complement, which StrToInt reads back to the same int32_t.
    for (int radix = 2; radix <= 36; ++radix) {
        for (int32_t v : values) {
            for (bool sign : {true, false}) {
                char text[40];
                S::IntToStr(text, v, byte(radix), sign);
                EXPECT_EQ(v, S::StrToInt(text, byte(radix))) << text << " radix " << radix;
                wchar16 wtext[40];
                S::IntToStr(wtext, v, byte(radix), sign);
                EXPECT_EQ(std::string(text), narrow(wtext));
                EXPECT_EQ(v, S::StrToInt(wtext, byte(radix)));
                // Lower case reads the same.
                S::StrLower(text);
                EXPECT_EQ(v, S::StrToInt(text, byte(radix)));
            }
        }
        // The first digit that is too large for the radix, and characters that are no digits.
        char bad[4] = {'1', digits[radix < 36 ? radix : 0], '1', 0};
        if (radix < 36) {
            EXPECT_EQ(0, S::StrToInt(bad, byte(radix))) << bad;
        }
        // A plus sign, spaces, a trailing or doubled minus, a point and an underscore all give 0,
        // so 0 is also the result for text that cannot be read.
        for (const char* junk : {"1 2", "+1", " 1", "1-", "--1", "1.0", "1_"})
            EXPECT_EQ(0, S::StrToInt(junk, byte(radix))) << junk;
    }
    struct Case {
        int32_t value;
        byte radix;
        bool sign;
        const char* text;
    } cases[] = {
        {0, 10, true, "0"},
        {-255, 16, true, "-FF"},
        {-1, 16, false, "FFFFFFFF"},
        {-2147483647 - 1, 10, true, "-2147483648"},
        {35, 36, true, "Z"},
        {5, 2, true, "101"},
        {-1, 2, false, "11111111111111111111111111111111"},
    };
    for (const Case& c : cases) {
        char text[40];
        EXPECT_STREQ(c.text, S::IntToStr(text, c.value, c.radix, c.sign));
    }
    // Radix 1 and radix 37 lie outside 2 to 36, so nothing is written.
    char untouched[8] = "keep";
    S::IntToStr(untouched, 5, 1, true);
    S::IntToStr(untouched, 5, 37, true);
    EXPECT_STREQ("keep", untouched);
    // The sized form with capacity 3 cannot hold "1000" and its terminator (5 bytes), so it fails
    // without writing; capacity 5 fits exactly.
    EXPECT_FALSE(S::IntToStr(untouched, 3, 1000, 10, true));
    EXPECT_STREQ("keep", untouched);
    EXPECT_TRUE(S::IntToStr(untouched, 5, 1000, 10, true));
    EXPECT_STREQ("1000", untouched);

    EXPECT_EQ(255, S::StrToInt("ff", 16));
    EXPECT_EQ(-5, S::StrToInt("-101", 2));
    EXPECT_EQ(0, S::StrToInt("12a", 10));
    EXPECT_EQ(0, S::StrToInt("", 10));
    // Radix outside 2 to 36 and a lone minus sign also give 0.
    EXPECT_EQ(0, S::StrToInt("7", 37));
    EXPECT_EQ(0, S::StrToInt("7", 1));
    EXPECT_EQ(0, S::StrToInt("-", 10));
    EXPECT_EQ(int32_t(0xFFFFFFFFu), S::StrToInt("4294967295", 10)); // wraps, no overflow check
}

// ---- Time ----

TEST(StringsTime, KnownDatesAndRules) {
    // expect counts seconds since 1970-01-01 00:00:00 UTC; a date before 1970 gives 0. The last
    // row works out as 946684800 + 25*3600 + 61*60 + 61 = 946778521.
    struct Case {
        dword year;
        byte month, day, hour, minute, second;
        dword expect;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 951868800},
        {2000, 2, 29, 0, 0, 0, 951782400},
        {1969, 12, 31, 23, 59, 59, 0},
        {2007, 3, 5, 12, 30, 15, 1173097815},
        {2001, 13, 1, 0, 0, 0, 1007164800}, // month above 12 counts as December
        {2001, 40, 1, 0, 0, 0, 1007164800},
        {2001, 12, 0, 0, 0, 0, 1007164800},       // day 0 counts as 1
        {2001, 0, 1, 0, 0, 0, 978307200},         // month 0 adds nothing
        {2004, 2, 28, 0, 0, 0, 1077926400},       // leap year, before the leap day
        {2004, 3, 1, 0, 0, 0, 1078099200},        // after it
        {1900 + 200, 3, 1, 0, 0, 0, 4107542400u}, // 2100 is no leap year
        {2000, 1, 1, 25, 61, 61, 946778521},      // fields out of range are used as they are
    };
    for (const Case& c : cases) {
        // The aggregate order is year, month, day, hour, minute, second.
        Q_DATETIME dt{c.year, c.month, c.day, c.hour, c.minute, c.second};
        EXPECT_EQ(c.expect, S::DateTimeToTimestamp(&dt))
            << c.year << "-" << int(c.month) << "-" << int(c.day);
    }
    Q_DATETIME dt{};
    S::TimestampToDateTime(&dt, 951782400);
    EXPECT_EQ(2000u, dt.year);
    EXPECT_EQ(2, dt.month);
    EXPECT_EQ(29, dt.day);
    EXPECT_EQ(0, dt.hour + dt.minute + dt.second);
}

TEST(StringsTime, BothWaysAgreeWithTheCLibraryOverTheWholeRange) {
    std::mt19937 rng(5);
    // 59 and 86399 are the last seconds of a minute and of a day, 86400 starts the next day, and
    // 951782399 and 951868800 bracket 2000-02-29.
    std::vector<dword> stamps = {0, 59, 86399, 86400, 951782399, 951868800, 0x7FFFFFFF, 0xFFFFFFFF};
    for (int i = 0; i < 3000; ++i)
        stamps.push_back(rng());
    // Each stamp is compared field by field with gmtime_r and then converted back, so both
    // directions agree with the C library and undo each other; ASSERT stops at the first stamp
    // that fails.
    for (dword t : stamps) {
        Q_DATETIME dt{};
        S::TimestampToDateTime(&dt, t);
        std::time_t tt = std::time_t(t);
        std::tm ref{};
        gmtime_r(&tt, &ref);
        ASSERT_EQ(dword(ref.tm_year + 1900), dt.year) << t;
        ASSERT_EQ(ref.tm_mon + 1, dt.month) << t;
        ASSERT_EQ(ref.tm_mday, dt.day) << t;
        ASSERT_EQ(ref.tm_hour, dt.hour) << t;
        ASSERT_EQ(ref.tm_min, dt.minute) << t;
        ASSERT_EQ(ref.tm_sec, dt.second) << t;
        ASSERT_EQ(t, S::DateTimeToTimestamp(&dt)) << t;
    }
}

// ---- MD5 ----

TEST(StringsMD5, ReferenceSuite) {
    struct Case {
        const char* in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // Filled with 'X' first so that a digest written without a terminator would show.
        char text[QSTD_MD5_TEXT];
        std::memset(text, 'X', sizeof text);
        S::MD5Str(text, c.in);
        EXPECT_STREQ(c.digest, text) << c.in;
        // Hashing the raw bytes with an explicit length must give the same digest as the string
        // form.
        S::MD5Data(text, c.in, dword(std::strlen(c.in)));
        EXPECT_STREQ(c.digest, text);
    }
    // 16-bit text: the units as little-endian pairs.
    char w[QSTD_MD5_TEXT], n[QSTD_MD5_TEXT];
    // u"abc" is hashed as its six bytes with the low byte of each unit first.
    S::MD5Str(w, u"abc");
    const byte pairs[] = {0x61, 0, 0x62, 0, 0x63, 0};
    S::MD5Data(n, pairs, 6);
    EXPECT_STREQ(n, w);
    // Non-zero high bytes check the order: 0x1234 is hashed as 0x34, 0x12.
    const wchar16 high[] = {0x1234, 0xABCD, 0};
    const byte highPairs[] = {0x34, 0x12, 0xCD, 0xAB};
    S::MD5Str(w, high);
    S::MD5Data(n, highPairs, 4);
    EXPECT_STREQ(n, w);
}

// Computes a reference digest with OpenSSL's one-shot EVP call; each snprintf writes two lowercase
// hex digits plus a zero, and the last zero at hex[32] ends the 32-digit string.
std::string opensslHex(const std::vector<byte>& data) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), d, &length, EVP_md5(), nullptr);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

TEST(StringsMD5, LargeDataInUnevenPiecesAndFromAFile) {
    // 3 MiB plus 77 bytes, so the length is not a multiple of the 64-byte block.
    std::vector<byte> data(3 * 1024 * 1024 + 77);
    std::mt19937 rng(99);
    for (byte& b : data)
        b = byte(rng());
    const std::string expect = opensslHex(data);
    char text[QSTD_MD5_TEXT];
    S::MD5Data(text, data.data(), dword(data.size()));
    EXPECT_EQ(expect, text);

    // Piecewise through the building blocks, with pieces that straddle the 64-byte blocks.
    dword count[2], state[4];
    byte buffer[64];
    S::MD5Init(count, state);
    size_t at = 0;
    // Piece sizes follow piece*7%1000+1 (1, 8, 57, 400, 801, 608, ...), so they range from 1 to
    // 1000 bytes and cross block boundaries; the last piece is cut to what remains.
    for (size_t piece = 1; at < data.size(); piece = piece * 7 % 1000 + 1) {
        size_t n = std::min(piece, data.size() - at);
        S::MD5Update(data.data() + at, dword(n), count, state, buffer);
        at += n;
    }
    S::MD5Finalize(text, buffer, count, state);
    EXPECT_EQ(expect, text);

    std::string path = std::string(QARN_BINARY_DIR) + "/strings_md5_large.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(data.size(), std::fwrite(data.data(), 1, data.size(), f));
    std::fclose(f);
    EXPECT_TRUE(S::MD5File(text, path.c_str()));
    EXPECT_EQ(expect, text);
    std::remove(path.c_str());
    // A file that cannot be opened is a failure, not the digest of nothing.
    EXPECT_FALSE(S::MD5File(text, path.c_str()));
    // On failure the output is an empty string.
    EXPECT_STREQ("", text);
}

TEST(StringsMD5, EncodeDecodeAreLittleEndian) {
    const dword words[2] = {0x04030201u, 0xA0B0C0D0u};
    byte bytes[8];
    // The length is given in bytes, and each word is written with its low byte first.
    S::MD5Encode(bytes, words, 8);
    const byte expect[8] = {1, 2, 3, 4, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(expect, bytes, 8));
    dword back[2];
    S::MD5Decode(back, bytes, 8);
    EXPECT_EQ(words[0], back[0]);
    EXPECT_EQ(words[1], back[1]);
}

} // namespace
