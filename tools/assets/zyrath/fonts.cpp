// The three font strips: "font.bmp" (128 fixed glyphs), "smallfont.bmp" and "keyfont.bmp"
// (variable width, their extents marked in row 0). Glyph n is character n.
#include "zyrath_assets.h"

#include <algorithm>
#include <cmath>

using assetkit::Canvas;
using assetkit::rgb;
using assetkit::Rgba;

namespace zyrath {
namespace {

const Rgba kKey = rgb(255, 0, 255);

// The symbol glyphs: 23 text cursor, 24/25 shift off/on, 26/27 caps lock off/on, 28 to 31 arrows
// left, right, down, up.
bool Symbol(Canvas& c, int ch, int x, int y, int w, int h, Rgba col) {
    const double cx = x + w / 2.0, cy = y + h / 2.0, s = std::min(w, h) * 0.42;
    switch (ch) {
    case 23:
        c.rect(x + 1, y + 1, std::max(1, w - 3), h - 2, col);
        return true;
    case 24:
    case 25:
        c.polygon({cx, cy - s, cx + s, cy, cx + s / 2, cy, cx + s / 2, cy + s, cx - s / 2, cy + s, cx - s / 2,
                   cy, cx - s, cy},
                  col);
        if (ch == 24) c.polygon({cx, cy - s / 2, cx + s / 2, cy + 1, cx - s / 2, cy + 1}, kKey);
        return true;
    case 26:
    case 27:
        c.frame(int(cx - s), int(cy - s), int(2 * s), int(2 * s), col);
        if (ch == 27) c.rect(int(cx - s / 2), int(cy - s / 2), int(s), int(s), col);
        return true;
    case 28:
        c.polygon({cx - s, cy, cx + s / 3, cy - s, cx + s / 3, cy + s}, col);
        return true;
    case 29:
        c.polygon({cx + s, cy, cx - s / 3, cy - s, cx - s / 3, cy + s}, col);
        return true;
    case 30:
        c.polygon({cx, cy + s, cx - s, cy - s / 3, cx + s, cy - s / 3}, col);
        return true;
    case 31:
        c.polygon({cx, cy - s, cx - s, cy + s / 3, cx + s, cy + s / 3}, col);
        return true;
    default:
        return false;
    }
}

// Draws a text glyph anti-aliased into a scratch canvas and copies the solid part: pixels of
// enough coverage take the colour (lighter towards the top), the rest stay key.
// The fixed-width font takes the monospaced face: its narrow letters are drawn to fill their cell
// (serifs on "i" and "l"), so words keep an even rhythm ("Help", not "He l p").
void Glyph(Canvas& c, int ch, int x, int y, int w, int h, int size, Rgba col, bool outline,
           bool mono = false) {
    Canvas g(w + 8, h + 8);
    if (!Symbol(g, ch, 4, 4, w, h, col)) {
        if (ch < 33 || ch > 126) return;
        std::string s(1, char(ch));
        if (mono) {
            const int tw = assetkit::monoTextWidth(s, size);
            assetkit::drawMonoText(g, s, 4 + (w - tw) / 2, 4 + (h - size) / 2 - 2, size, col);
        } else {
            const int tw = assetkit::textWidth(s, size, true);
            assetkit::drawText(g, s, 4 + (w - tw) / 2, 4 + (h - size) / 2 - 2, size, col, true);
        }
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Rgba p = g.get(i + 4, j + 4);
            if (p.a >= 110) {
                c.set(x + i, y + j, assetkit::scale(rgb(col.r, col.g, col.b), 1.0 - 0.25 * j / h));
            } else if (outline) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = g.get(i + 4 + dx, j + 4 + dy).a >= 110;
                if (near) c.set(x + i, y + j, rgb(16, 16, 40));
            }
        }
}

Canvas FixedFont() {
    const int w = 8, h = 12;
    Canvas c(128 * w, h, kKey);
    for (int ch = 0; ch < 128; ++ch)
        Glyph(c, ch, ch * w, 0, w, h, 11, rgb(250, 250, 255), true, true);
    return c;
}

// A variable-width strip: row 0 marks each glyph's columns, one key pixel between glyphs; the
// glyphs stand in rows 2 and below.
Canvas VariableFont(int size, int height, Rgba col, bool outline) {
    std::vector<int> widths(128);
    int total = 0;
    for (int ch = 0; ch < 128; ++ch) {
        int w = 2;
        if (ch == 32)
            w = size / 3 + 1;
        else if (ch > 32 && ch < 127)
            w = assetkit::textWidth(std::string(1, char(ch)), size, true) + 1;
        else if (ch >= 23 && ch <= 31)
            w = size;
        widths[size_t(ch)] = std::max(w, 2);
        total += widths[size_t(ch)] + 1;
    }
    Canvas c(total, height, kKey);
    int x = 0;
    for (int ch = 0; ch < 128; ++ch) {
        const int w = widths[size_t(ch)];
        for (int i = 0; i < w; ++i)
            c.set(x + i, 0, rgb(255, 255, 255));
        Glyph(c, ch, x, 2, w, height - 2, size, col, outline);
        x += w + 1;
    }
    return c;
}

} // namespace

std::vector<Entry> Fonts() {
    return {{"font.bmp", Bmp(FixedFont())},
            {"smallfont.bmp", Bmp(VariableFont(9, 13, rgb(235, 240, 255), true))},
            // Key labels are subtracted from the caps: drawn light, they come out dark.
            {"keyfont.bmp", Bmp(VariableFont(8, 11, rgb(190, 190, 180), false))}};
}

} // namespace zyrath
