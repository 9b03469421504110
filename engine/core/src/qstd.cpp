/*
 * String helpers for 8-bit and 16-bit text, plus number and date conversion, built as templates in
 * an anonymous namespace that the ClassQStd overloads forward to. Characters are compared as
 * unsigned units, so a char and a wchar16 string can be mixed in one call. Case and whitespace
 * handling cover ASCII only. Lengths are capped at QSTD_MAX_LEN. The sized forms take a capacity
 * in characters, terminator included: some refuse when the result would not fit, while the sized
 * StrCat truncates and reports false. Dates map to seconds since 1970 through a 365-day year, a
 * Gregorian leap-year count and a month table.
 */
#include "qstd.h"

#include <cstring>

namespace {

// Units are compared and converted as unsigned values of their width.
inline dword unit(char c) {
    // Going through unsigned char makes bytes above 127 count as 128..255 rather than as
    // negatives, both in comparisons and when a byte is widened into a wchar16.
    return static_cast<unsigned char>(c);
}
inline dword unit(wchar16 c) {
    return c;
}

// Only ASCII a..z fold to upper case, e.g. 'q' (113) becomes 'Q' (81); every other unit, non-ASCII
// included, is returned unchanged.
inline dword fold(dword c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}
inline bool whiteSpace(dword c) {
    // Space, plus tab, line feed, vertical tab, form feed and carriage return (9..13).
    return c == 32 || (c >= 9 && c <= 13);
}

// A null text counts as empty. The count stops at max or at QSTD_MAX_LEN, whichever is smaller, so
// a longer text reports the cap and not its true length.
template <typename Char> dword length(const Char* text, dword max = QSTD_MAX_LEN) {
    if (!text) return 0;
    if (max > QSTD_MAX_LEN) max = QSTD_MAX_LEN;
    dword n = 0;
    while (n < max && text[n])
        ++n;
    return n;
}

// The copy limit of StrCpy: 0 writes nothing; -1 and anything above 65536 mean the length cap.
inline dword copyLimit(int32_t max) {
    // A negative max other than -1 also turns into a huge dword and gets the cap, e.g. -5 becomes
    // 4294967291. A max of 10 copies at most 9 characters plus the terminator.
    dword m = dword(max);
    if (max == -1 || m > 65536) return QSTD_MAX_LEN;
    return m;
}

template <typename To, typename From> dword copy(To* destination, const From* source, int32_t max) {
    dword limit = copyLimit(max);
    if (!destination || limit == 0) return 0;
    dword n = 0;
    // A null source still writes a terminator, which leaves an empty string. When the target is
    // char, a wchar16 unit keeps only its low byte. The return value excludes the terminator.
    if (source)
        while (n + 1 < limit && source[n]) {
            destination[n] = To(unit(source[n]));
            ++n;
        }
    destination[n] = 0;
    return n;
}

// Appends at most room characters of source; false when source had more.
template <typename To, typename From>
bool append(To* destination, dword end, const From* source, dword room) {
    // The caller must have room for end + room + 1 characters. Stopping at the QSTD_MAX_LEN - 1
    // cap still counts as complete, and the result is terminated either way.
    dword n = 0;
    bool complete = true;
    if (source) {
        while (source[n] && n < QSTD_MAX_LEN - 1) {
            if (n == room) {
                complete = false;
                break;
            }
            destination[end + n] = To(unit(source[n]));
            ++n;
        }
    }
    destination[end + n] = 0;
    return complete;
}

// Where the text's terminator stands within capacity characters; false when there is none.
template <typename Char> bool endWithin(const Char* text, dword capacity, dword* end) {
    // At most capacity units are read. When no terminator turns up, end is set to capacity.
    dword n = 0;
    while (n < capacity && text[n])
        ++n;
    *end = n;
    return n < capacity;
}

template <typename Char> void strNew(Char* destination, const Char* source, dword n) {
    // The first n characters of destination are replaced by source, e.g. "hello", "J", n = 2:
    // "llo" and its terminator move to index 1 and then "J" is written, giving "Jllo". memmove
    // handles the overlap. The caller must provide destLength - n + sourceLength + 1 characters.
    dword destLength = length(destination);
    dword sourceLength = length(source);
    if (n > destLength) n = destLength;
    // The rest after the first n characters, terminator included, moves to its new place.
    std::memmove(destination + sourceLength, destination + n, (destLength - n + 1) * sizeof(Char));
    if (sourceLength) std::memcpy(destination, source, sourceLength * sizeof(Char));
}

template <typename A, typename B> bool equal(const A* a, const B* b, bool caseSensitive) {
    // Capped lengths are compared first, so strings of different length fail before any unit is
    // read.
    dword la = length(a), lb = length(b);
    if (la != lb) return false;
    for (dword i = 0; i < la; ++i) {
        dword x = unit(a[i]), y = unit(b[i]);
        if (!caseSensitive) {
            x = fold(x);
            y = fold(y);
        }
        if (x != y) return false;
    }
    return true;
}

template <typename Char> int32_t findChar(const Char* text, Char c) {
    // Only characters before the terminator are scanned, so searching for 0 returns -1.
    dword n = length(text);
    for (dword i = 0; i < n; ++i)
        if (text[i] == c) return int32_t(i);
    return -1;
}

template <typename H, typename N> int32_t find(const H* haystack, const N* needle, bool caseSensitive) {
    dword hl = length(haystack), nl = length(needle);
    // An empty needle is never found.
    if (nl == 0 || nl > hl) return -1;
    dword first = unit(needle[0]);
    if (!caseSensitive) first = fold(first);
    for (dword start = 0; start < hl; ++start) {
        dword c = unit(haystack[start]);
        if (!caseSensitive) c = fold(c);
        if (c != first) continue;
        dword i = 1;
        for (; i < nl; ++i) {
            // A partial match that runs into the end of the haystack ends the search.
            if (start + i >= hl) return -1;
            dword x = unit(haystack[start + i]), y = unit(needle[i]);
            if (!caseSensitive) {
                x = fold(x);
                y = fold(y);
            }
            if (x != y) break;
        }
        // The index is counted from the start of the haystack that was passed in.
        if (i == nl) return int32_t(start);
    }
    return -1;
}

template <typename Char> Char* upper(Char* text) {
    dword n = length(text);
    for (dword i = 0; i < n; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = Char(text[i] - 32);
    return text;
}

template <typename Char> Char* lower(Char* text) {
    dword n = length(text);
    for (dword i = 0; i < n; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = Char(text[i] + 32);
    return text;
}

template <typename Char> void trimLeft(Char* text) {
    dword n = length(text);
    dword lead = 0;
    // A text made only of whitespace gives lead == n, so nothing moves and the text becomes empty.
    while (lead < n && whiteSpace(unit(text[lead])))
        ++lead;
    if (lead == 0) return;
    std::memmove(text, text + lead, (n - lead) * sizeof(Char));
    text[n - lead] = 0;
}

template <typename Char> void trimRight(Char* text) {
    dword n = length(text);
    // Each trailing whitespace unit is overwritten with a terminator, moving the end back one unit
    // at a time.
    while (n > 0 && whiteSpace(unit(text[n - 1])))
        text[--n] = 0;
}

// capacity 0 means the caller vouches for the room.
template <typename Char>
int32_t replace(Char* text, const Char* findText, const Char* replacement, bool caseSensitive, int32_t count,
                dword capacity) {
    if (!text || count == 0 || count < -1) return 0;
    // Passing -1 means every occurrence, bounded by this large number.
    dword limit = count == -1 ? 268435455u : dword(count);
    dword findLength = length(findText);
    if (findLength == 0) return 0;
    dword replacementLength = length(replacement);
    dword textLength = 0;
    // Measure the whole text, past the usual cap, so that the bound is exact.
    if (capacity && !endWithin(text, capacity, &textLength)) return 0;
    dword position = 0, done = 0;
    while (done < limit && text[position]) {
        int32_t at = find(text + position, findText, caseSensitive);
        if (at < 0) break;
        if (capacity) {
            // Each replacement is checked first, so the new length plus the terminator must fit.
            // Example: capacity 10 and "aaa" with "a" replaced by "xyz": the lengths go 3 to 5 to
            // 7 to 9, the checks need 6, 8 and 10, and all three occurrences are replaced.
            if (textLength - findLength + replacementLength + 1 > capacity) break;
            textLength = textLength - findLength + replacementLength;
        }
        strNew(text + position + dword(at), replacement, findLength);
        // The scan resumes after the inserted text, so a replacement that contains the find text
        // is not matched again, e.g. "a" replaced by "aa" cannot loop.
        position += dword(at) + replacementLength;
        ++done;
    }
    return int32_t(done);
}

// The 8-bit text of a number into out (at least 34 bytes); false for a bad radix.
bool numberText(char* out, int32_t value, byte radix, bool isSigned) {
    if (radix < 2 || radix > 36) return false;
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // 0u - magnitude gives the absolute value even for INT32_MIN (2147483648). With isSigned
    // false, -1 is printed as 4294967295.
    dword magnitude = dword(value);
    dword pos = 0;
    if (isSigned && value < 0) {
        out[pos++] = '-';
        magnitude = 0u - magnitude;
    }
    dword count = 0;
    // The digits are counted first, so zero yields the single digit "0". Example: 255 in radix 16
    // counts 2 digits and prints "FF".
    for (dword v = magnitude;; v /= radix) {
        ++count;
        if (v < radix) break;
    }
    out[pos + count] = 0;
    // The digits are written from the right, the least significant one first.
    for (dword i = count; i-- > 0; magnitude /= radix)
        out[pos + i] = digits[magnitude % radix];
    return true;
}

template <typename Char>
bool numberInto(Char* buffer, dword capacity, int32_t value, byte radix, bool isSigned) {
    // 128 characters cover the longest result, a sign plus 32 binary digits.
    char text[128];
    if (!buffer || !numberText(text, value, radix, isSigned)) return false;
    dword n = dword(std::strlen(text));
    // Here capacity counts the terminator too. On failure the buffer is left unchanged.
    if (n + 1 > capacity) return false;
    for (dword i = 0; i <= n; ++i)
        buffer[i] = Char(static_cast<unsigned char>(text[i]));
    return true;
}

template <typename Char> int32_t toInt(const Char* text, byte radix) {
    // Every rejected input returns 0, which cannot be told apart from the text "0".
    if (radix < 2 || radix > 36 || !text || !text[0]) return 0;
    dword n = length(text);
    dword i = 0;
    bool negative = false;
    // Only a leading '-' is taken as a sign. A '+' is not a digit, so it gives 0.
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    dword value = 0;
    for (; i < n; ++i) {
        dword c = unit(text[i]), digit;
        // Letters are digits 10..35 in either case; any other unit rejects the whole text.
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else
            return 0;
        if (digit >= radix) return 0;
        value = value * radix + digit;
    }
    return int32_t(negative ? 0u - value : value);
}

// February is listed with 28 days; leap years add their extra day at the places that use this
// table.
const byte kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

inline bool leapYear(uint64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Leap years from year 1 up to and including y.
inline uint64_t leapsUpTo(uint64_t y) {
    // This counts Gregorian leap years, e.g. y = 1969 gives 492 - 19 + 4 = 477.
    return y / 4 - y / 100 + y / 400;
}

} // namespace

// ---- Measure and copy ----

dword ClassQStd::StrLen(const char* text, dword max) {
    return length(text, max);
}
dword ClassQStd::StrLen(const wchar16* text, dword max) {
    return length(text, max);
}

dword ClassQStd::StrCpy(char* d, const char* s, int32_t max) {
    return copy(d, s, max);
}
dword ClassQStd::StrCpy(char* d, const wchar16* s, int32_t max) {
    return copy(d, s, max);
}
dword ClassQStd::StrCpy(wchar16* d, const char* s, int32_t max) {
    return copy(d, s, max);
}
dword ClassQStd::StrCpy(wchar16* d, const wchar16* s, int32_t max) {
    return copy(d, s, max);
}

namespace {
template <typename To, typename From> void plainCat(To* d, const From* s) {
    // The caller vouches that the destination has room for all of s.
    if (d) append(d, length(d), s, QSTD_MAX_LEN);
}
} // namespace

void ClassQStd::StrCat(char* d, const char* s) {
    plainCat(d, s);
}
void ClassQStd::StrCat(char* d, const wchar16* s) {
    plainCat(d, s);
}
void ClassQStd::StrCat(wchar16* d, const wchar16* s) {
    plainCat(d, s);
}
void ClassQStd::StrCat(wchar16* d, const char* s) {
    plainCat(d, s);
}

namespace {
template <typename To, typename From> bool sizedCat(To* d, const From* s, dword capacity) {
    dword end;
    // No terminator inside the buffer: leave it alone.
    if (!d || !endWithin(d, capacity, &end)) return false;
    return append(d, end, s, capacity - 1 - end);
}
} // namespace

bool ClassQStd::StrCat(char* d, const char* s, dword capacity) {
    return sizedCat(d, s, capacity);
}
bool ClassQStd::StrCat(char* d, const wchar16* s, dword capacity) {
    return sizedCat(d, s, capacity);
}
bool ClassQStd::StrCat(wchar16* d, const wchar16* s, dword capacity) {
    return sizedCat(d, s, capacity);
}
bool ClassQStd::StrCat(wchar16* d, const char* s, dword capacity) {
    return sizedCat(d, s, capacity);
}

void ClassQStd::StrNew(char* d, const char* s, dword n) {
    if (d) strNew(d, s, n);
}
void ClassQStd::StrNew(wchar16* d, const wchar16* s, dword n) {
    if (d) strNew(d, s, n);
}

namespace {
template <typename Char> bool sizedNew(Char* d, const Char* s, dword n, dword capacity) {
    if (!d) return false;
    dword dl = length(d), sl = length(s);
    if (n > dl) n = dl;
    // The call refuses, leaving d unchanged, when the result and its terminator would exceed
    // capacity.
    if (dl - n + sl + 1 > capacity) return false;
    strNew(d, s, n);
    return true;
}
} // namespace

bool ClassQStd::StrNew(char* d, const char* s, dword n, dword capacity) {
    return sizedNew(d, s, n, capacity);
}
bool ClassQStd::StrNew(wchar16* d, const wchar16* s, dword n, dword capacity) {
    return sizedNew(d, s, n, capacity);
}

// ---- Compare and search ----

bool ClassQStd::StrEqual(const char* a, const char* b, bool cs) {
    return equal(a, b, cs);
}
bool ClassQStd::StrEqual(const wchar16* a, const char* b, bool cs) {
    return equal(a, b, cs);
}
bool ClassQStd::StrEqual(const char* a, const wchar16* b, bool cs) {
    return equal(a, b, cs);
}
bool ClassQStd::StrEqual(const wchar16* a, const wchar16* b, bool cs) {
    return equal(a, b, cs);
}

int32_t ClassQStd::StrFind(const char* text, char c) {
    return findChar(text, c);
}
int32_t ClassQStd::StrFind(const wchar16* text, wchar16 c) {
    return findChar(text, c);
}
int32_t ClassQStd::StrFind(const char* t, const char* f, bool cs) {
    return find(t, f, cs);
}
int32_t ClassQStd::StrFind(const wchar16* t, const char* f, bool cs) {
    return find(t, f, cs);
}
int32_t ClassQStd::StrFind(const char* t, const wchar16* f, bool cs) {
    return find(t, f, cs);
}
int32_t ClassQStd::StrFind(const wchar16* t, const wchar16* f, bool cs) {
    return find(t, f, cs);
}

bool ClassQStd::IsWhiteSpace(char c) {
    return whiteSpace(unit(c));
}
bool ClassQStd::IsWhiteSpace(wchar16 c) {
    return whiteSpace(unit(c));
}

// ---- Change in place ----

char* ClassQStd::StrUpper(char* text) {
    return upper(text);
}
wchar16* ClassQStd::StrUpper(wchar16* text) {
    return upper(text);
}
char* ClassQStd::StrLower(char* text) {
    return lower(text);
}
wchar16* ClassQStd::StrLower(wchar16* text) {
    return lower(text);
}

void ClassQStd::StrTrimLeft(char* text) {
    trimLeft(text);
}
void ClassQStd::StrTrimLeft(wchar16* text) {
    trimLeft(text);
}
void ClassQStd::StrTrimRight(char* text) {
    trimRight(text);
}
void ClassQStd::StrTrimRight(wchar16* text) {
    trimRight(text);
}
void ClassQStd::StrTrim(char* text) {
    trimLeft(text);
    trimRight(text);
}
void ClassQStd::StrTrim(wchar16* text) {
    trimLeft(text);
    trimRight(text);
}

int32_t ClassQStd::StrReplace(char* text, const char* f, const char* r, bool cs, int32_t count) {
    return replace(text, f, r, cs, count, 0);
}
int32_t ClassQStd::StrReplace(wchar16* text, const wchar16* f, const wchar16* r, bool cs, int32_t count) {
    return replace(text, f, r, cs, count, 0);
}
// The sized forms: capacity 0 holds no text at all, so nothing can be replaced.
int32_t ClassQStd::StrReplace(char* text, const char* f, const char* r, bool cs, int32_t count,
                              dword capacity) {
    // Inside replace a capacity of 0 means unbounded, so it is stopped here.
    return capacity ? replace(text, f, r, cs, count, capacity) : 0;
}
int32_t ClassQStd::StrReplace(wchar16* text, const wchar16* f, const wchar16* r, bool cs, int32_t count,
                              dword capacity) {
    return capacity ? replace(text, f, r, cs, count, capacity) : 0;
}

// ---- Numbers ----

char* ClassQStd::IntToStr(char* buffer, int32_t value, byte radix, bool isSigned) {
    // The buffer needs at least 34 bytes. A bad radix leaves it unchanged.
    if (buffer) numberText(buffer, value, radix, isSigned);
    return buffer;
}

wchar16* ClassQStd::IntToStr(wchar16* buffer, int32_t value, byte radix, bool isSigned) {
    // The call assumes the buffer holds 128 characters.
    numberInto(buffer, 128, value, radix, isSigned);
    return buffer;
}

bool ClassQStd::IntToStr(char* buffer, dword capacity, int32_t value, byte radix, bool isSigned) {
    return numberInto(buffer, capacity, value, radix, isSigned);
}

bool ClassQStd::IntToStr(wchar16* buffer, dword capacity, int32_t value, byte radix, bool isSigned) {
    return numberInto(buffer, capacity, value, radix, isSigned);
}

void ClassQStd::StrCat(char* text, int32_t value, byte radix, bool isSigned) {
    // The number is written at the terminator, without a room check.
    if (text) IntToStr(text + length(text), value, radix, isSigned);
}

void ClassQStd::StrCat(wchar16* text, int32_t value, byte radix, bool isSigned) {
    if (text) IntToStr(text + length(text), value, radix, isSigned);
}

namespace {
template <typename Char>
bool numberCat(Char* text, dword capacity, int32_t value, byte radix, bool isSigned) {
    dword end;
    if (!text || !endWithin(text, capacity, &end)) return false;
    // The room left for the number is capacity minus the current length.
    return numberInto(text + end, capacity - end, value, radix, isSigned);
}
} // namespace

bool ClassQStd::StrCat(char* text, dword capacity, int32_t value, byte radix, bool isSigned) {
    return numberCat(text, capacity, value, radix, isSigned);
}

bool ClassQStd::StrCat(wchar16* text, dword capacity, int32_t value, byte radix, bool isSigned) {
    return numberCat(text, capacity, value, radix, isSigned);
}

int32_t ClassQStd::StrToInt(const char* text, byte radix) {
    return toInt(text, radix);
}
int32_t ClassQStd::StrToInt(const wchar16* text, byte radix) {
    return toInt(text, radix);
}

// ---- Time ----

dword ClassQStd::DateTimeToTimestamp(const Q_DATETIME* dt) {
    // Years before 1970 give 0.
    if (!dt || dt->year < 1970) return 0;
    uint64_t year = dt->year;
    // Example: for 1973, 3 * 365 + (leapsUpTo(1972) - leapsUpTo(1969)) = 1095 + (478 - 477) = 1096
    // days, so 1973-01-01 00:00:00 gives 94694400.
    uint64_t days = (year - 1970) * 365 + (leapsUpTo(year - 1) - leapsUpTo(1969));
    // The leap day is added for months after February, using the month before clamping.
    if (leapYear(year) && dt->month > 2) days += 1;
    // A month above 12 counts as December. Month 0 adds no whole months.
    dword month = dt->month > 12 ? 12 : dt->month;
    for (dword m = 1; m < month; ++m)
        days += kMonthDays[m - 1];
    // Day 0 is treated like day 1.
    days += dt->day ? dt->day - 1u : 0u;
    uint64_t seconds = days * 86400u + uint64_t(dt->hour) * 3600u + uint64_t(dt->minute) * 60u + dt->second;
    // The seconds are truncated to 32 bits.
    return dword(seconds);
}

void ClassQStd::TimestampToDateTime(Q_DATETIME* dt, dword t) {
    if (!dt) return;
    // The time of day comes from the remainder within one day.
    dt->hour = byte((t % 86400u) / 3600u);
    dt->minute = byte((t % 3600u) / 60u);
    dt->second = byte(t % 60u);
    dword days = t / 86400u;
    dword year = 1970;
    // Whole years are subtracted until days is the 0-based day of the year. Example: 1096 days
    // less 365, 365 and 366 leaves day 0 of 1973.
    for (;;) {
        dword inYear = leapYear(year) ? 366 : 365;
        if (days < inYear) break;
        days -= inYear;
        ++year;
    }
    byte month = 1;
    // The loop stops at 12, so December takes whatever remains.
    for (; month < 12; ++month) {
        dword inMonth = kMonthDays[month - 1] + ((month == 2 && leapYear(year)) ? 1 : 0);
        if (days < inMonth) break;
        days -= inMonth;
    }
    dt->year = year;
    dt->month = month;
    // The 0-based day within the month becomes 1-based.
    dt->day = byte(days + 1);
}
