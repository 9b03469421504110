// The engine's static toolkit: zero-terminated texts in two widths (8-bit char and 16-bit
// wchar16), integer <-> text in radix 2 to 36, calendar records <-> timestamps, and MD5 digests.
//
// Every operation that measures a text stops at QSTD_MAX_LEN characters. Case folding touches
// ASCII letters only. A case flag is true for case-sensitive comparison.
//
// The forms that take a capacity (in characters, terminator included) never write past it; the
// others trust the caller to provide the room.
#ifndef QARN_ENGINE_QSTD_H
#define QARN_ENGINE_QSTD_H

#include "qarn_types.h"

#define QSTD_MAX_LEN 0x4000
// Bytes of an MD5 text: 32 lower-case hexadecimal digits and the terminator.
#define QSTD_MD5_TEXT 33

struct Q_DATETIME {
    dword year;
    byte month; // 1-12
    byte day;   // 1-31
    byte hour;
    byte minute;
    byte second;
};

class ClassQFile;

class ClassQStd {
  public:
    ClassQStd() = delete;

    // ---- Measure and copy ----
    static dword StrLen(const char* text, dword max = QSTD_MAX_LEN);
    static dword StrLen(const wchar16* text, dword max = QSTD_MAX_LEN);
    // Copies at most max - 1 characters and terminates (max >= 1); max 0 writes nothing; -1 or any
    // value above 65536 (as unsigned) means 16384. Returns the characters copied.
    static dword StrCpy(char* destination, const char* source, int32_t max = -1);
    static dword StrCpy(char* destination, const wchar16* source, int32_t max = -1);
    static dword StrCpy(wchar16* destination, const char* source, int32_t max = -1);
    static dword StrCpy(wchar16* destination, const wchar16* source, int32_t max = -1);
    // Appends at most 16383 characters of source.
    static void StrCat(char* destination, const char* source);
    static void StrCat(char* destination, const wchar16* source);
    static void StrCat(wchar16* destination, const wchar16* source);
    static void StrCat(wchar16* destination, const char* source);
    // Sized: the result never exceeds capacity characters with the terminator; what does not
    // fit is cut. False when something was cut.
    static bool StrCat(char* destination, const char* source, dword capacity);
    static bool StrCat(char* destination, const wchar16* source, dword capacity);
    static bool StrCat(wchar16* destination, const wchar16* source, dword capacity);
    static bool StrCat(wchar16* destination, const char* source, dword capacity);
    // Replaces the first n characters of destination by the whole source, moving the rest.
    // n above the destination's length counts as its length.
    static void StrNew(char* destination, const char* source, dword n);
    static void StrNew(wchar16* destination, const wchar16* source, dword n);
    // Sized: false (destination untouched) when the result would not fit.
    static bool StrNew(char* destination, const char* source, dword n, dword capacity);
    static bool StrNew(wchar16* destination, const wchar16* source, dword n, dword capacity);

    // ---- Compare and search ----
    static bool StrEqual(const char* a, const char* b, bool caseSensitive);
    static bool StrEqual(const wchar16* a, const char* b, bool caseSensitive);
    static bool StrEqual(const char* a, const wchar16* b, bool caseSensitive);
    static bool StrEqual(const wchar16* a, const wchar16* b, bool caseSensitive);
    // Index of the first occurrence, -1 when absent.
    static int32_t StrFind(const char* text, char c);
    static int32_t StrFind(const wchar16* text, wchar16 c);
    static int32_t StrFind(const char* text, const char* find, bool caseSensitive);
    static int32_t StrFind(const wchar16* text, const char* find, bool caseSensitive);
    static int32_t StrFind(const char* text, const wchar16* find, bool caseSensitive);
    static int32_t StrFind(const wchar16* text, const wchar16* find, bool caseSensitive);
    static bool IsWhiteSpace(char c);
    static bool IsWhiteSpace(wchar16 c);

    // ---- Change in place ----
    static char* StrUpper(char* text);
    static wchar16* StrUpper(wchar16* text);
    static char* StrLower(char* text);
    static wchar16* StrLower(wchar16* text);
    static void StrTrimLeft(char* text);
    static void StrTrimLeft(wchar16* text);
    static void StrTrimRight(char* text);
    static void StrTrimRight(wchar16* text);
    static void StrTrim(char* text);
    static void StrTrim(wchar16* text);
    // Replaces up to count occurrences (-1: no limit) and returns how many were replaced.
    static int32_t StrReplace(char* text, const char* find, const char* replacement, bool caseSensitive,
                              int32_t count = -1);
    static int32_t StrReplace(wchar16* text, const wchar16* find, const wchar16* replacement,
                              bool caseSensitive, int32_t count = -1);
    // Sized: stops before a replacement that would not fit in capacity.
    static int32_t StrReplace(char* text, const char* find, const char* replacement, bool caseSensitive,
                              int32_t count, dword capacity);
    static int32_t StrReplace(wchar16* text, const wchar16* find, const wchar16* replacement,
                              bool caseSensitive, int32_t count, dword capacity);

    // ---- Numbers ----
    // Writes value in radix (upper-case digits); signed writes a leading "-" for negatives,
    // unsigned takes the value as 32-bit unsigned. A radix outside 2-36 leaves buffer untouched.
    // At most 34 characters with the terminator.
    static char* IntToStr(char* buffer, int32_t value, byte radix = 10, bool isSigned = true);
    static wchar16* IntToStr(wchar16* buffer, int32_t value, byte radix = 10, bool isSigned = true);
    // Sized: false (buffer untouched) when the text does not fit or the radix is bad.
    static bool IntToStr(char* buffer, dword capacity, int32_t value, byte radix, bool isSigned);
    static bool IntToStr(wchar16* buffer, dword capacity, int32_t value, byte radix, bool isSigned);
    // Appends the number's text.
    static void StrCat(char* text, int32_t value, byte radix = 10, bool isSigned = true);
    static void StrCat(wchar16* text, int32_t value, byte radix = 10, bool isSigned = true);
    static bool StrCat(char* text, dword capacity, int32_t value, byte radix, bool isSigned);
    static bool StrCat(wchar16* text, dword capacity, int32_t value, byte radix, bool isSigned);
    // 0 for a bad radix, empty text or any character that is not a digit of the radix.
    static int32_t StrToInt(const char* text, byte radix = 10);
    static int32_t StrToInt(const wchar16* text, byte radix = 10);

    // ---- Time (no time zone applied) ----
    static dword DateTimeToTimestamp(const Q_DATETIME* dateTime);
    static void TimestampToDateTime(Q_DATETIME* dateTime, dword timestamp);

    // ---- MD5: text receives QSTD_MD5_TEXT bytes ----
    static void MD5Data(char* text, const void* data, dword n);
    static void MD5Str(char* text, const char* string);
    // The units as little-endian byte pairs.
    static void MD5Str(char* text, const wchar16* string);
    // Hashes the open file's Size bytes from its start. False (text empty) when a read fails.
    static bool MD5File(char* text, ClassQFile* file);
    // False (text empty) when the file cannot be opened or read.
    static bool MD5File(char* text, const char* path);
    // Building blocks: count is the 64-bit bit count as two words (low first), state 4 words,
    // buffer 64 bytes.
    static void MD5Init(dword* count, dword* state);
    static void MD5Update(const void* data, dword n, dword* count, dword* state, byte* buffer);
    static void MD5Finalize(char* text, byte* buffer, dword* count, dword* state);
    static void MD5Transform(const byte* block, dword* state);
    static void MD5Encode(byte* output, const dword* input, dword n);
    static void MD5Decode(dword* output, const byte* input, dword n);
};

#endif
