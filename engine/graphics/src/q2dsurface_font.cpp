// Bitmap fonts: any surface's picture as a strip of glyphs, fixed or variable width, and the
// text calls that measure and draw with it, one BltFast per glyph.
#include <cstring>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qstd.h"

using namespace qblit;

namespace {

// Going through uint8_t makes bytes 0x80 to 0xFF give 128 to 255. Where char is signed, a plain
// widening would turn them into values above 0xFFFF, which have no glyph.
inline uint32_t Unit(char c) {
    return uint8_t(c);
}
inline uint32_t Unit(wchar16 c) {
    return c;
}

// How a font turns characters into glyph rectangles; built once per call.
struct Glyphs {
    const Q2DSurface* font = nullptr;
    int32_t fixedWidth = 0; // 0 without glyphs: nothing is drawn or measured
    int32_t lineHeight = 0;
    int32_t fontHeight = 0;

    // Without a created picture every field stays 0, so a fixed-width font is not usable.
    // Variable-width fonts lose two rows because Rect starts their glyphs at row 2, below row 0,
    // where BuildTableVwf reads the glyph edges. The fixed width splits the picture evenly among
    // the characters. A 950-pixel strip for firstChar 32 to lastChar 126 (95 characters) gives 10,
    // and any leftover columns are never drawn.
    explicit Glyphs(const Q2DSurface& f) : font(&f) {
        if (!f.IsCreated()) return;
        fontHeight = f.GetHeight();
        lineHeight = f.vwfTable ? fontHeight - 2 : fontHeight;
        const int32_t count = f.charSet ? int32_t(ClassQStd::StrLen(f.charSet))
                                        : int32_t(f.lastChar) - int32_t(f.firstChar) + 1;
        fixedWidth = count > 0 ? f.GetWidth() / count : 0;
    }
    // A variable-width font is usable once its table has glyphs; a fixed-width one once the strip
    // gave each character at least one column.
    bool Usable() const { return font->vwfTable ? font->glyphCount > 0 : fixedWidth > 0; }

    // Glyph of a character, or -1 when it has none.
    int32_t Of(uint32_t c) const {
        int32_t g;
        // With a character set, a character's glyph is its position in the set. A character above
        // 0xFFFF cannot be in a 16-bit set.
        if (font->charSet) {
            g = c > 0xFFFF ? -1 : ClassQStd::StrFind(font->charSet, wchar16(c));
            if (g >= font->glyphCount) g = -1;
        } else {
            // In range mode the glyph is the offset from firstChar: with firstChar 32, 'A' (65) is
            // glyph 33.
            if (c < font->firstChar || c > font->lastChar) return -1;
            g = int32_t(c - font->firstChar);
        }
        // The table holds entries for glyphCount glyphs only, so a variable-width glyph past that
        // is refused here too.
        if (g < 0 || (font->vwfTable && g >= font->glyphCount)) return -1;
        return g;
    }
    int32_t Width(int32_t g) const {
        // The table holds glyphCount left edges followed by glyphCount widths, so the width of
        // glyph g sits at glyphCount + g.
        return font->vwfTable ? font->vwfTable[size_t(font->glyphCount) + size_t(g)] : fixedWidth;
    }
    tagRECT Rect(int32_t g) const {
        // Variable-width glyphs run from row 2 to the bottom, leaving out the marker rows.
        // Fixed-width glyph g starts at g times fixedWidth, so with width 10 glyph 3 covers
        // columns 30 to 39.
        if (font->vwfTable) {
            const int32_t left = font->vwfTable[g];
            return tagRECT{left, 2, left + Width(g), fontHeight};
        }
        return tagRECT{g * fixedWidth, 0, g * fixedWidth + fixedWidth, fontHeight};
    }
};

// Each glyph adds its width plus fontPadX, the last glyph on a line included; characters without a
// glyph add nothing. LF and CR both end a line, and the result is the widest line, or only the
// first when firstLineOnly is set. Sums run in 64 bits and are clamped into int32_t at the end.
template <typename Char> int32_t WidthOf(const Glyphs& glyphs, const Char* text, bool firstLineOnly) {
    if (!text || !glyphs.Usable()) return 0;
    const dword n = ClassQStd::StrLen(text);
    int64_t line = 0, widest = 0;
    for (dword i = 0; i < n; ++i) {
        const uint32_t c = Unit(text[i]);
        if (c == 10 || c == 13) {
            if (firstLineOnly) break;
            if (line > widest) widest = line;
            line = 0;
            continue;
        }
        const int32_t g = glyphs.Of(c);
        if (g >= 0) line += glyphs.Width(g) + glyphs.font->fontPadX;
    }
    const int64_t w = line > widest ? line : widest;
    return int32_t(w < INT32_MIN ? INT32_MIN : w > INT32_MAX ? INT32_MAX : w);
}

// A line is counted when a character comes at the start or after an LF, so "ab\ncd" is 2, "ab\n"
// is 1 and "" is 0. CR starts no line here.
template <typename Char> int32_t LinesOf(const Char* text) {
    const dword n = ClassQStd::StrLen(text);
    int32_t lines = 0;
    bool lineStart = true;
    for (dword i = 0; i < n; ++i) {
        if (lineStart) ++lines;
        lineStart = Unit(text[i]) == 10;
    }
    return lines;
}

// A null text measures as one line and an empty one as 0. fontPadY is not part of the height.
template <typename Char> int32_t HeightOf(const Q2DSurface& font, const Char* text) {
    const Glyphs glyphs(font);
    if (!text) return glyphs.lineHeight;
    return LinesOf(text) * glyphs.lineHeight;
}

template <typename Char>
void Draw(Q2DSurface& target, int32_t x, int32_t y, Q2DSurface* font, const Char* text, int32_t flags,
          dword property) {
    if (!font || !text || !target.IsCreated() || !target.pixels || !font->IsCreated() || !font->pixels)
        return;
    const Glyphs glyphs(*font);
    if (!glyphs.Usable()) return;
    // Both lock counts stay raised for the whole string and are dropped by Unlock after the last
    // glyph.
    ++target.lockCount;
    ++font->lockCount;
    int64_t cy = y;
    // 0x400 puts the text's bottom at y and 0x800 its middle, using HeightOf.
    if (flags & 0x400)
        cy -= HeightOf(*font, text);
    else if (flags & 0x800)
        cy -= HeightOf(*font, text) / 2;
    // Horizontal alignment is worked out again for every line: 0x100 ends the line at x and 0x200
    // centres it on x. Each measures only up to the next break.
    auto lineStart = [&](const Char* from) -> int64_t {
        if (flags & 0x100) return int64_t(x) - WidthOf(glyphs, from, true);
        if (flags & 0x200) return int64_t(x) - WidthOf(glyphs, from, true) / 2;
        return x;
    };
    int64_t cx = lineStart(text);
    const dword n = ClassQStd::StrLen(text);
    uint32_t lastBreak = 0;
    for (dword i = 0; i < n; ++i) {
        const uint32_t c = Unit(text[i]);
        const bool isBreak = c == 10 || c == 13;
        // A break is only remembered; the pen moves down when the character after an LF arrives.
        // So "a\r\nb" moves one line, "a\n\nb" moves two, a lone CR moves none and a trailing LF
        // leaves the pen where it was.
        if (isBreak && lastBreak != 10) {
            lastBreak = c;
            continue;
        }
        if (lastBreak == 10) {
            cx = lineStart(text + i);
            cy += int64_t(glyphs.lineHeight) + font->fontPadY;
            lastBreak = c;
        }
        if (isBreak) continue;
        lastBreak = 0;
        const int32_t g = glyphs.Of(c);
        if (g < 0) continue;
        const tagRECT r = glyphs.Rect(g);
        // A glyph whose position falls outside int32_t is not drawn, but the pen still moves past
        // it. Only the low 8 flag bits reach BltFast; the alignment bits are used here.
        if (cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX)
            target.BltFast(int32_t(cx), int32_t(cy), font, &r, flags & 0xFF, property);
        cx += glyphs.Width(g) + font->fontPadX;
    }
    font->Unlock();
    target.Unlock();
}

// The pointer is cleared even when no memory object is found to free it through.
template <typename T> void ReleaseTracked(const QCD* core, T*& p) {
    if (p)
        if (ClassQMemory* mem = MemoryOf(core)) mem->DeAllocList(p);
    p = nullptr;
}

// The old set is released first, so a null text or a failed allocation leaves the font in
// firstChar-to-lastChar mode. Narrow text goes through Unit, so byte 0xE9 becomes unit 0x00E9. The
// extra unit holds the terminating zero.
template <typename Char> void SetCharacterSet(Q2DSurface& font, const Char* text) {
    ReleaseTracked(font.qcd, font.charSet);
    ClassQMemory* mem = MemoryOf(font.qcd);
    if (!text || !mem) return;
    const dword n = ClassQStd::StrLen(text);
    wchar16* copy = static_cast<wchar16*>(mem->AllocList((n + 1) * 2));
    if (!copy) return;
    for (dword i = 0; i < n; ++i)
        copy[i] = wchar16(Unit(text[i]));
    copy[n] = 0;
    font.charSet = copy;
}

} // namespace

Q2DSurface* Q2DSurface::SetFontPadding(int32_t x, int32_t y) {
    fontPadX = x;
    fontPadY = y;
    return this;
}

Q2DSurface* Q2DSurface::SetFontCharacters(uint16_t first, uint16_t last) {
    // An inverted range collapses to one character. With a table, the range is cut to glyphCount
    // characters: first 32 with glyphCount 95 keeps last at most 126.
    if (last < first) last = first;
    if (vwfTable && int32_t(last) > int32_t(first) + glyphCount - 1) last = uint16_t(first + glyphCount - 1);
    firstChar = first;
    lastChar = last;
    return this;
}

void Q2DSurface::SetFontCharacterSet(const char* text) {
    SetCharacterSet(*this, text);
}

void Q2DSurface::SetFontCharacterSet(const wchar16* text) {
    SetCharacterSet(*this, text);
}

// Row 0 of the picture marks the glyphs: each run of pixels that differ from the colour key is one
// glyph. Its start column goes in the first half of the table and its length in the second,
// written when a key pixel closes the run. A row of key, key, solid, solid, solid, key, solid, key
// gives starts 2 and 6 and widths 3 and 1.
void Q2DSurface::BuildTableVwf(dword count) {
    if (!IsCreated() || !pixels) return;
    ++lockCount;
    ReleaseTracked(qcd, vwfTable);
    // glyphCount is set before the allocation, and lastChar below is set from count even when no
    // table could be made.
    glyphCount = int32_t(count > 0x7FFFFFFFu ? 0x7FFFFFFFu : count);
    ClassQMemory* mem = MemoryOf(qcd);
    // A count no table can hold is a failed allocation: the font is left without one.
    if (mem && count > 0 && count <= 0x10000000u) {
        // Each glyph takes two uint16_t values, hence count times 4 bytes; the cap on count keeps
        // that product within 32 bits. Entries that are never found stay zero.
        vwfTable = static_cast<uint16_t*>(mem->AllocList(count * 4));
        if (vwfTable) std::memset(vwfTable, 0, size_t(count) * 4);
    }
    if (vwfTable) {
        const dword key = GetColorKey();
        const int32_t w = GetWidth();
        dword j = 0;
        bool inside = false;
        uint16_t run = 0;
        for (int32_t x = 0; x < w && j < count; ++x) {
            const bool solid = GetPixel(x, 0) != key;
            if (!inside) {
                if (solid) {
                    inside = true;
                    vwfTable[j] = uint16_t(x);
                    run = 1;
                }
            } else if (solid) {
                ++run;
            } else {
                vwfTable[count + j] = run;
                ++j;
                inside = false;
            }
        }
    }
    lastChar = uint16_t(firstChar + count - 1);
    Unlock();
}

int32_t Q2DSurface::GetFontWidth(const char* text) {
    return GetFontWidthV(text, false);
}
int32_t Q2DSurface::GetFontWidth(const wchar16* text) {
    return GetFontWidthV(text, false);
}
// firstLineOnly stops measuring at the first LF or CR; Draw uses it to align each line.
int32_t Q2DSurface::GetFontWidthV(const char* text, bool firstLineOnly) {
    return IsCreated() ? WidthOf(Glyphs(*this), text, firstLineOnly) : 0;
}
int32_t Q2DSurface::GetFontWidthV(const wchar16* text, bool firstLineOnly) {
    return IsCreated() ? WidthOf(Glyphs(*this), text, firstLineOnly) : 0;
}
int32_t Q2DSurface::GetFontHeight(const char* text) {
    return HeightOf(*this, text);
}
int32_t Q2DSurface::GetFontHeight(const wchar16* text) {
    return HeightOf(*this, text);
}

void Q2DSurface::DrawFont(int32_t x, int32_t y, Q2DSurface* font, const char* text, int32_t flags,
                          dword property) {
    Draw(*this, x, y, font, text, flags, property);
}

void Q2DSurface::DrawFont(int32_t x, int32_t y, Q2DSurface* font, const wchar16* text, int32_t flags,
                          dword property) {
    Draw(*this, x, y, font, text, flags, property);
}

void Q2DSurface::DrawFont(int32_t x, int32_t y, Q2DSurface* font, int32_t number, int32_t flags,
                          dword property) {
    // The magnitude as an unsigned number, so that the most negative value has one too.
    char text[16];
    char* digits = text;
    // The sign is written first and the digits after it, so -305 is drawn as "-" followed by
    // "305".
    if (number < 0) *digits++ = '-';
    const uint32_t magnitude = number < 0 ? 0u - uint32_t(number) : uint32_t(number);
    ClassQStd::IntToStr(digits, 12, int32_t(magnitude), 10, false);
    Draw(*this, x, y, font, text, flags, property);
}
