// The tq3 data folder: the graphics sheet "gfx.bmp" (font, digits, status panels, the game-over
// banner, weapon icons, energy bars, sprites and the two scrolling background layers), the
// music "bgm1.xm" and "bgm2.xm" and the effects "efx1.wav".."efx8.wav". Usage: tq3_assets DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "asset_kit.h"
#include "tq3_glyphs.h"
#include "xm_writer.h"

using namespace assetkit;

namespace {

const Rgba kKey = rgb(255, 0, 255);
constexpr int kSheetW = 731, kSheetH = 404;

// ---- Sheet ---------------------------------------------------------------------------------

// Copies a picture onto the sheet: its transparent pixels stay the key colour.
void place(Canvas& sheet, const Canvas& pic, int x, int y) {
    for (int j = 0; j < pic.height(); ++j)
        for (int i = 0; i < pic.width(); ++i) {
            Rgba p = pic.get(i, j);
            if (p.a >= 128) sheet.set(x + i, y + j, Rgba{p.r, p.g, p.b, 255});
        }
}

// One character drawn into a w x h cell: the largest bold size that fits, centred, coloured by a
// vertical gradient and outlined.
Canvas glyphPicture(char c, int w, int h, Rgba top, Rgba bottom, Rgba edge, int maxSize) {
    std::string text(1, c);
    int size = maxSize;
    while (size > 6 && textWidth(text, size, true) > w - 1)
        --size;
    Canvas mask(w, h);
    int x = (w - textWidth(text, size, true)) / 2;
    int y = (h - size) / 2 - size / 6;
    if (c == '.') y = 1;
    drawText(mask, text, x, y, size, rgb(255, 255, 255), true);
    Canvas g(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Rgba m = mask.get(i, j);
            if (m.a < 110) continue;
            Rgba col = mix(top, bottom, double(j) / (h - 1));
            g.set(i, j, Rgba{col.r, col.g, col.b, 255});
        }
    g.outline(edge);
    return g;
}

void drawFont(Canvas& sheet) {
    for (const Tq3Glyph& gl : tq3_glyphs) {
        // The normal row: warm gold; the second row: cool cyan.
        place(sheet,
              glyphPicture(gl.c, gl.w, TQ3_GLYPH_HEIGHT, rgb(255, 250, 170), rgb(230, 120, 20),
                           rgb(60, 20, 0), 16),
              gl.x, gl.y);
        place(sheet,
              glyphPicture(gl.c, gl.w, TQ3_GLYPH_HEIGHT, rgb(210, 255, 255), rgb(30, 130, 230),
                           rgb(0, 20, 60), 16),
              gl.x, gl.y + TQ3_GLYPH_SECOND_ROW);
    }
}

// Digits and the minus sign, 8x12 each at x = 9c - 331, y = 73: lit green segments.
void drawDigits(Canvas& sheet) {
    const std::string chars = "-0123456789";
    for (char c : chars) {
        int x = 9 * c - 331;
        Canvas cell(8, 12, rgb(8, 20, 12));
        Canvas mask(8, 12);
        drawText(mask, std::string(1, c), (8 - textWidth(std::string(1, c), 11, true)) / 2, -1, 11,
                 rgb(255, 255, 255), true);
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 8; ++i) {
                Rgba m = mask.get(i, j);
                if (m.a > 40)
                    cell.set(i, j,
                             mix(rgb(8, 20, 12), mix(rgb(180, 255, 170), rgb(40, 200, 70), j / 11.0),
                                 m.a / 255.0));
            }
        place(sheet, cell, x, 73);
    }
}

// A bevelled metal plate with recessed slots.
void plate(Canvas& c, int x, int y, int w, int h, Rgba base) {
    c.gradient(x, y, w, h, scale(base, 1.25), scale(base, 0.7));
    c.frame(x, y, w, h, scale(base, 0.35));
    c.line(x + 1, y + 1, x + w - 2, y + 1, scale(base, 1.6));
    c.line(x + 1, y + 1, x + 1, y + h - 2, scale(base, 1.45));
}
void slot(Canvas& c, int x, int y, int w, int h) {
    c.rect(x, y, w, h, rgb(10, 16, 24));
    c.line(x - 1, y - 1, x + w, y - 1, rgb(30, 40, 55));
    c.line(x - 1, y + h, x + w, y + h, rgb(170, 185, 200));
}

void drawPanels(Canvas& sheet, Random& rnd) {
    (void)rnd;
    // Player 1's frame at (2, 83), shown at the screen's left edge.
    Canvas p1(95, 34);
    plate(p1, 0, 0, 95, 34, rgb(70, 96, 140));
    slot(p1, 30, 6, 5, 10);
    slot(p1, 37, 5, 8, 12);
    slot(p1, 54, 4, 38, 9);
    slot(p1, 2, 20, 48, 12);
    drawText(p1, "1UP", 3, 2, 11, rgb(255, 230, 120), true);
    drawText(p1, "SHIP", 55, 18, 9, rgb(220, 230, 255), true);
    place(sheet, p1, 2, 83);
    // Player 2's frame at (2, 47), shown at x 225: its slots mirror the layout on screen.
    Canvas p2(95, 34);
    plate(p2, 0, 0, 95, 34, rgb(140, 70, 80));
    slot(p2, 3, 4, 38, 9);
    slot(p2, 50, 5, 8, 12);
    slot(p2, 60, 6, 5, 10);
    slot(p2, 45, 20, 48, 12);
    drawText(p2, "2UP", 69, 2, 11, rgb(255, 230, 120), true);
    drawText(p2, "SHIP", 5, 18, 9, rgb(255, 225, 225), true);
    place(sheet, p2, 2, 47);
}

void drawBanner(Canvas& sheet) {
    Canvas b(140, 19);
    b.gradient(0, 0, 140, 19, rgb(60, 10, 20), rgb(20, 0, 10));
    b.frame(0, 0, 140, 19, rgb(255, 120, 60));
    const std::string text = "GAME OVER";
    int w = textWidth(text, 14, true);
    drawText(b, text, (140 - w) / 2 + 1, 1, 14, rgb(0, 0, 0), true);
    drawText(b, text, (140 - w) / 2, 0, 14, rgb(255, 210, 80), true);
    place(sheet, b, 100, 89);
}

// Weapon icons, 5x10 at x 47, 53, 59 of row 24: single bolt, twin shot, spread.
void drawIcons(Canvas& sheet) {
    Canvas single(5, 10), twin(5, 10), spread(5, 10);
    single.rect(1, 0, 3, 10, rgb(255, 240, 120));
    single.rect(2, 0, 1, 10, rgb(255, 255, 255));
    single.rect(1, 8, 3, 2, rgb(230, 120, 20));
    twin.rect(0, 0, 2, 10, rgb(120, 230, 255));
    twin.rect(3, 0, 2, 10, rgb(120, 230, 255));
    twin.rect(0, 8, 5, 2, rgb(30, 110, 200));
    spread.line(2, 9, 2, 0, rgb(255, 110, 90));
    spread.line(2, 9, 0, 1, rgb(255, 110, 90));
    spread.line(2, 9, 4, 1, rgb(255, 110, 90));
    spread.set(2, 9, rgb(255, 255, 200));
    place(sheet, single, 47, 24);
    place(sheet, twin, 53, 24);
    place(sheet, spread, 59, 24);
}

// Energy bars, 38x9 at (100, 62) and (139, 62): green to yellow for player 1, orange to red for
// player 2 (drawn from its left end, anchored at its right on screen).
void drawBars(Canvas& sheet) {
    for (int k = 0; k < 2; ++k) {
        Canvas bar(38, 9);
        Rgba from = k == 0 ? rgb(40, 200, 60) : rgb(255, 60, 40);
        Rgba to = k == 0 ? rgb(230, 240, 60) : rgb(255, 180, 40);
        for (int i = 0; i < 38; ++i) {
            double t = k == 0 ? i / 37.0 : 1.0 - i / 37.0;
            Rgba c = mix(from, to, t);
            for (int j = 0; j < 9; ++j) {
                double shine = j < 3 ? 1.35 - j * 0.1 : 1.0 - (j - 3) * 0.08;
                bar.set(i, j, scale(c, shine));
            }
        }
        for (int i = 4; i < 38; i += 5)
            bar.line(i, 0, i, 8, rgb(20, 30, 20));
        place(sheet, bar, k == 0 ? 100 : 139, 62);
    }
}

Canvas ship(Rgba hull, Rgba trim) {
    Canvas s(24, 24);
    s.polygon({12, 1, 15, 9, 22, 18, 15, 17, 14, 21, 10, 21, 9, 17, 2, 18, 9, 9}, hull);
    s.polygon({12, 4, 14, 11, 12, 13, 10, 11}, rgb(140, 220, 255));
    s.rect(3, 15, 3, 3, trim);
    s.rect(18, 15, 3, 3, trim);
    s.rect(10, 21, 4, 2, rgb(255, 200, 60));
    s.shade(8, 4, 0.5);
    s.outline(rgb(10, 10, 20));
    return s;
}

Canvas drone(Rgba body, Rgba eye) {
    Canvas d(20, 20);
    d.circle(10, 9, 7, body);
    d.polygon({2, 6, 6, 10, 2, 16}, scale(body, 0.7));
    d.polygon({18, 6, 14, 10, 18, 16}, scale(body, 0.7));
    d.circle(10, 10, 3, eye);
    d.circle(9, 9, 1, rgb(255, 255, 255));
    d.shade(6, 4, 0.6);
    d.outline(rgb(15, 5, 10));
    return d;
}

void drawSprites(Canvas& sheet) {
    place(sheet, ship(rgb(200, 210, 230), rgb(60, 120, 255)), 0, 120);
    place(sheet, ship(rgb(230, 200, 190), rgb(255, 80, 60)), 24, 120);
    place(sheet, drone(rgb(150, 60, 190), rgb(255, 230, 60)), 48, 120);
    place(sheet, drone(rgb(60, 150, 90), rgb(255, 80, 60)), 68, 120);
    Canvas shot(4, 10);
    shot.ellipse(2, 5, 1.6, 4.8, rgb(255, 240, 140));
    shot.rect(1, 2, 2, 6, rgb(255, 255, 255));
    place(sheet, shot, 90, 120);
}

// Layer 1: deep space with two moons, 320x200, seamless from its last row to its first. Kept
// to clear colours, since a display of 256 colours shows faint gradients as blotches.
Canvas backLayer(Random& rnd) {
    const int w = 320, h = 200;
    Canvas c(w, h, rgb(0, 0, 16));
    auto wrapDot = [&](int x, int y, Rgba col) { c.blend(x, ((y % h) + h) % h, col); };
    for (int i = 0; i < 260; ++i) {
        int x = rnd.range(0, w - 1), y = rnd.range(0, h - 1);
        int b = rnd.range(90, 255);
        wrapDot(x, y, rgb(b, b, std::min(255, b + 30)));
        if (b > 225) {
            wrapDot(x - 1, y, rgb(b, b, 255, 110));
            wrapDot(x + 1, y, rgb(b, b, 255, 110));
            wrapDot(x, y - 1, rgb(b, b, 255, 110));
            wrapDot(x, y + 1, rgb(b, b, 255, 110));
        }
    }
    // Two moons, drawn again one band higher and lower so that they wrap at the seam.
    for (int k = -1; k <= 1; ++k) {
        c.circle(240, 170 + k * h, 22, rgb(120, 90, 70));
        c.circle(234, 164 + k * h, 18, rgb(170, 130, 95));
        c.circle(244, 176 + k * h, 4, rgb(110, 80, 60));
        c.circle(70, 60 + k * h, 11, rgb(90, 120, 150));
        c.circle(67, 57 + k * h, 8, rgb(140, 175, 200));
        c.circle(150, 120 + k * h, 3, rgb(255, 190, 120));
    }
    return c;
}

// Layer 2: the walls of a canyon station, 25 wide, repeating every 40 rows. Left column opens to
// the right, the right column to the left; the key colour lets layer 1 show through.
Canvas wallColumn(bool left) {
    Canvas c(25, 200);
    for (int y = 0; y < 200; ++y) {
        int seg = y % 40;
        int depth = 12 + int(5 * std::sin(y * 2 * M_PI / 200.0 * 3)) + (seg < 6 ? 5 : 0);
        for (int i = 0; i < depth && i < 25; ++i) {
            int x = left ? i : 24 - i;
            double t = double(i) / depth;
            Rgba col = mix(rgb(140, 150, 165), rgb(55, 60, 75), t);
            if (seg < 6) col = mix(rgb(190, 170, 90), rgb(100, 80, 40), t);
            if (seg == 6 || i == depth - 1) col = rgb(25, 25, 35);
            if (seg > 14 && seg < 30 && i > 2 && i < 6)
                col = ((y / 3) % 2) ? rgb(90, 220, 255) : rgb(40, 120, 160);
            c.set(x, y, col);
        }
    }
    return c;
}

void drawBands(Canvas& sheet, Random& rnd) {
    place(sheet, backLayer(rnd), 1, 204);
    place(sheet, wallColumn(true), 324, 204);
    place(sheet, wallColumn(false), 358, 204);
}

// ---- Music -----------------------------------------------------------------------------------

constexpr int kCycle = 64; // samples per period of the looped waves

xm::Instrument wave(const std::string& name, float (*shape)(double),
                    std::vector<std::pair<uint16_t, uint16_t>> env, uint8_t volume) {
    xm::Instrument ins;
    ins.name = name;
    for (int i = 0; i < kCycle; ++i)
        ins.sample.data.push_back(int16_t(shape(double(i) / kCycle) * 12000));
    ins.sample.loop = true;
    ins.sample.loopStart = 0;
    ins.sample.loopLength = kCycle;
    ins.sample.relativeNote = 12; // 64 samples a period: C-4 sounds as middle C
    ins.sample.volume = volume;
    ins.volumeEnvelope = std::move(env);
    ins.fadeout = 0x300;
    return ins;
}

float pulse25(double p) {
    return square(p, 0.25);
}
float squareWave(double p) {
    return square(p, 0.5);
}
float softSaw(double p) {
    return 0.6f * saw(p) + 0.4f * sine(p);
}

// A one-shot drum made at 16726 Hz, which is how C-5 plays a sample without relative note.
xm::Instrument drum(const std::string& name, int kind, Random& rnd) {
    xm::Instrument ins;
    ins.name = name;
    const double rate = 16726;
    const int len = kind == 0 ? 4000 : kind == 1 ? 3600 : 1200;
    double phase = 0;
    for (int i = 0; i < len; ++i) {
        double t = i / rate;
        double v = 0;
        if (kind == 0) { // kick: a falling sine
            double f = 45 + 120 * std::exp(-t * 30);
            phase += f / rate;
            v = sine(phase) * std::exp(-t * 9);
        } else if (kind == 1) { // snare: noise over a short tone
            phase += 190 / rate;
            v = (rnd.unit() * 2 - 1) * 0.7 * std::exp(-t * 16) + sine(phase) * 0.5 * std::exp(-t * 30);
        } else { // hat
            v = (rnd.unit() * 2 - 1) * std::exp(-t * 60) * 0.6;
        }
        ins.sample.data.push_back(int16_t(std::clamp(v, -1.0, 1.0) * 22000));
    }
    ins.sample.relativeNote = 0;
    ins.sample.volume = 64;
    return ins;
}

enum { kLead = 1, kBass, kArp, kKick, kSnare, kHat };

void setNote(xm::Song& s, int pat, int row, int ch, uint8_t note, int instrument, int vol) {
    xm::Cell& c = s.at(pat, row, ch);
    c.note = note;
    c.instrument = uint8_t(instrument);
    c.volume = xm::volume(vol);
}

struct Chord {
    int root; // semitone of the root, 0 = C
    bool minor;
};

// Fills pattern `pat`: bass, arpeggio, drums, and a lead line when `lead` is set.
void fillPattern(xm::Song& s, int pat, const std::vector<Chord>& chords, bool lead, bool drive, Random& rnd) {
    const int rows = s.patterns[size_t(pat)].rows;
    const int perChord = rows / int(chords.size());
    int lastLead = -1;
    for (int row = 0; row < rows; ++row) {
        const Chord& ch = chords[size_t(row / perChord)];
        const int third = ch.minor ? 3 : 4;
        const int tones[3] = {ch.root, ch.root + third, ch.root + 7};
        int beat = row % 16;
        // Bass: eighth notes, the root and its octave.
        if (row % 2 == 0 || drive)
            setNote(s, pat, row, 1, xm::note(2 + ((row / 2) % 4 == 3 ? 1 : 0), ch.root), kBass, 56);
        // Arpeggio on sixteenth notes over the chord.
        setNote(s, pat, row, 2, xm::note(4 + (row % 6 == 5), tones[row % 3]), kArp, 26 + (row % 4 == 0) * 8);
        // Drums: kick on 1 and 3 (and 4-and when driving), snare on 2 and 4, hats between.
        if (beat == 0 || beat == 8 || (drive && (beat == 10 || beat == 14)))
            setNote(s, pat, row, 3, xm::note(5, 0), kKick, 64);
        else if (beat == 4 || beat == 12)
            setNote(s, pat, row, 3, xm::note(5, 0), kSnare, 54);
        if (row % 2 == 1 || drive) setNote(s, pat, row, 4, xm::note(5, 0), kHat, row % 4 == 2 ? 40 : 26);
        // Lead: notes of the chord and the scale, on a rhythm of quarter and eighth notes.
        if (lead && (beat % 4 == 0 || (rnd.range(0, 3) == 0 && beat % 2 == 0))) {
            int options[5] = {tones[0], tones[1], tones[2], tones[0] + 2, tones[2] + 3};
            int pick = options[rnd.range(0, 4)];
            if (lastLead >= 0 && std::abs(pick - lastLead) > 7) pick = tones[1];
            lastLead = pick;
            int octave = 5 + (pick >= 12 ? 1 : 0);
            setNote(s, pat, row, 0, xm::note(octave, pick % 12), kLead, 50);
        }
    }
}

xm::Song makeSong(bool bossTheme) {
    Random rnd(bossTheme ? 0xB055u : 0x7A3u);
    xm::Song s;
    s.name = bossTheme ? "tq3 boss" : "tq3 stage";
    s.channels = 6;
    s.tempo = bossTheme ? 5 : 6;
    s.bpm = bossTheme ? 140 : 125;
    s.instruments.push_back(wave("lead", pulse25, {{0, 64}, {4, 50}, {24, 34}, {70, 0}}, 52));
    s.instruments.push_back(wave("bass", softSaw, {{0, 64}, {8, 44}, {30, 0}}, 60));
    s.instruments.push_back(wave("arp", squareWave, {{0, 40}, {4, 16}, {14, 0}}, 40));
    s.instruments.push_back(drum("kick", 0, rnd));
    s.instruments.push_back(drum("snare", 1, rnd));
    s.instruments.push_back(drum("hat", 2, rnd));
    // Stage: Am F C G, then Dm Am F E. Boss: Em F Em D, then C B Em F.
    const std::vector<Chord> a = bossTheme
                                     ? std::vector<Chord>{{4, true}, {5, false}, {4, true}, {2, false}}
                                     : std::vector<Chord>{{9, true}, {5, false}, {0, false}, {7, false}};
    const std::vector<Chord> b = bossTheme
                                     ? std::vector<Chord>{{0, false}, {11, false}, {4, true}, {5, false}}
                                     : std::vector<Chord>{{2, true}, {9, true}, {5, false}, {4, false}};
    for (int i = 0; i < 4; ++i)
        s.patterns.emplace_back(64, s.channels);
    fillPattern(s, 0, a, false, bossTheme, rnd);
    fillPattern(s, 1, a, true, bossTheme, rnd);
    fillPattern(s, 2, b, true, bossTheme, rnd);
    fillPattern(s, 3, a, true, true, rnd);
    s.order = {0, 1, 2, 1, 3, 2};
    s.restart = 1;
    return s;
}

// ---- Effects ---------------------------------------------------------------------------------

Sound effect(int n) {
    Sound s;
    s.rate = 22050;
    Random rnd(uint32_t(100 + n));
    const double len = n == 1   ? 0.14
                       : n == 2 ? 0.7
                       : n == 3 ? 0.09
                       : n == 4 ? 0.32
                       : n == 5 ? 0.4
                       : n == 6 ? 0.12
                       : n == 7 ? 0.9
                                : 1.3;
    const int count = int(len * s.rate);
    double phase = 0, low = 0;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / s.rate, u = t / len, v = 0;
        switch (n) {
        case 1: // player shot: a falling pulse
            phase += (1300 - 900 * u) / s.rate;
            v = square(phase, 0.3) * 0.35 * (1 - u);
            break;
        case 2: // explosion: low-passed noise
            low += ((rnd.unit() * 2 - 1) - low) * (0.25 - 0.2 * u);
            v = low * 2.2 * std::exp(-t * 5);
            break;
        case 3: // enemy hit: a short click and blip
            phase += 700 / s.rate;
            v = (square(phase) * 0.3 + (rnd.unit() - 0.5) * 0.3) * (1 - u);
            break;
        case 4: // pick-up: rising arpeggio
            phase += noteFrequency(72 + 4 * int(u * 4) % 12 + 12 * int(u * 4 / 3)) / s.rate;
            v = triangle(phase) * 0.45 * adsr(t, len, 0.005, 0.05, 0.8, 0.08);
            break;
        case 5: // player hit: falling saw with grit
            phase += (420 - 340 * u) / s.rate;
            v = (saw(phase) * 0.4 + (rnd.unit() - 0.5) * 0.25) * (1 - u);
            break;
        case 6: // enemy shot: soft falling triangle
            phase += (900 - 500 * u) / s.rate;
            v = triangle(phase) * 0.4 * (1 - u);
            break;
        case 7: // boss warning: two-tone alarm
            phase += (int(t * 8) % 2 ? 660.0 : 880.0) / s.rate;
            v = square(phase) * 0.25 * adsr(t, len, 0.01, 0.1, 0.9, 0.15);
            break;
        default: // big explosion: rumble and crackle
            low += ((rnd.unit() * 2 - 1) - low) * 0.08;
            phase += (60 - 30 * u) / s.rate;
            v = (low * 2.5 + sine(phase) * 0.4) * std::exp(-t * 2.5) +
                (rnd.range(0, 60) == 0 ? 0.3 * (1 - u) : 0);
            break;
        }
        s.samples.push_back(float(v));
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq3_assets DATA_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!makeFolders(dir)) {
        std::fprintf(stderr, "tq3_assets: cannot create %s\n", dir.c_str());
        return 1;
    }
    Random rnd(0x7133u);
    Canvas sheet(kSheetW, kSheetH, kKey);
    drawFont(sheet);
    drawDigits(sheet);
    drawPanels(sheet, rnd);
    drawBanner(sheet);
    drawIcons(sheet);
    drawBars(sheet);
    drawSprites(sheet);
    drawBands(sheet, rnd);
    bool ok = writeBmp24(dir + "/gfx.bmp", sheet);
    ok = xm::write(dir + "/bgm1.xm", makeSong(false)) && ok;
    ok = xm::write(dir + "/bgm2.xm", makeSong(true)) && ok;
    for (int n = 1; n <= 8; ++n)
        ok = writeWav(dir + "/efx" + std::to_string(n) + ".wav", effect(n), 16) && ok;
    if (!ok) {
        std::fprintf(stderr, "tq3_assets: cannot write the data into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
