/*
 * Draws every scriptshooter sprite from code onto assetkit canvases and encodes them with
 * SpriteSetWriter into .spr files in one directory. Each picture function builds a fresh Canvas
 * from filled shapes, usually finishing with outline and shade. Animated pictures take a frame
 * number that turns, flickers or grows them. buildSprites calls the functions in a fixed order, so
 * a sprite's index in its file is set by the order of the add calls, and the Ink chosen for each
 * sprite decides how its pixels are encoded against the palette. A failed write or missing font
 * ends the process through fail.
 */
#include <cmath>
#include <cstdlib>

#include "ss_assets.h"

using assetkit::Canvas;
using assetkit::mix;
using assetkit::rgb;
using assetkit::Rgba;

namespace ssa {

namespace {

const double kPi = 3.14159265358979;

// Reports through the same helper as the sound writer, then ends the process with status 1, so it
// never returns.
void fail(const std::string& what) {
    assetkit::reportWrite(false, "scriptshooter assets", what);
    exit(1);
}

// The player's ship, nose up; bank -1 left, 0 level, 1 right; flame 0 or 1.
Canvas ship(int bank, int flame) {
    Canvas c(24, 28);
    // A banked ship is squeezed to 80% width and shifted by 1.5 pixels per bank step; a level ship
    // uses the identity mapping.
    double squeeze = bank == 0 ? 1.0 : 0.8, off = bank * 1.5;
    // Points left of the centre line move by half the offset and the rest by minus half. With bank
    // 1, X(1) is 3.95 and X(23) is 20.05, narrowing the 22-pixel span to about 16.
    auto X = [&](double x) { return 12 + (x - 12) * squeeze + off * (x < 12 ? 0.5 : -0.5); };
    // Wings.
    c.polygon({X(12), 6, X(23), 20, X(23), 23, X(14), 20, X(10), 20, X(1), 23, X(1), 20}, rgb(70, 90, 160));
    c.polygon({X(3), 20, X(21), 20, X(12), 15}, rgb(110, 130, 210));
    // Hull.
    c.polygon({X(12), 0, X(16), 10, X(15), 22, X(9), 22, X(8), 10}, rgb(200, 210, 230));
    c.polygon({X(12), 1, X(14), 10, X(12), 20}, rgb(240, 245, 255));
    // Cockpit.
    c.ellipse(X(12), 10, 1.8 * squeeze, 3.2, rgb(60, 220, 255));
    // Wing tips.
    c.rect(int(X(1)), 17, 2, 5, rgb(255, 80, 60));
    c.rect(int(X(22)), 17, 2, 5, rgb(255, 80, 60));
    // Outline and shade run before the flame is drawn, so the exhaust is neither outlined nor
    // shaded.
    c.outline(rgb(20, 20, 50));
    c.shade(0.3, 0.0, 0.35);
    // Exhaust flame.
    double len = flame ? 6.5 : 4.5;
    c.ellipse(X(12), 23 + len / 2, 2.5, len / 2 + 0.5, rgb(255, 140, 40, 220));
    c.ellipse(X(12), 23 + len / 3, 1.3, len / 3 + 0.3, rgb(255, 250, 200));
    return c;
}

// Drone: a saucer with a rotating ring of lights.
Canvas drone(int frame) {
    Canvas c(22, 22);
    c.circle(11, 11, 10, rgb(150, 40, 60));
    c.circle(11, 11, 7.5, rgb(210, 70, 80));
    c.circle(11, 10, 4, rgb(255, 200, 120));
    c.circle(10, 9, 1.8, rgb(255, 255, 230));
    for (int k = 0; k < 6; k++) {
        // The six lights sit 60 degrees apart and turn 15 degrees per frame; lit alternates
        // between neighbours and flips on each frame.
        double a = (k * 60 + frame * 15) * kPi / 180;
        bool lit = (k + frame) % 2 == 0;
        c.circle(11 + std::cos(a) * 8.5, 11 + std::sin(a) * 8.5, 1.4,
                 lit ? rgb(255, 255, 120) : rgb(120, 20, 30));
    }
    c.outline(rgb(40, 10, 20));
    c.shade(0.2, 0.1, 0.3);
    return c;
}

// Spinner: three blades around a core, turned by the frame.
Canvas spinner(int frame) {
    Canvas c(26, 26);
    for (int k = 0; k < 3; k++) {
        // The blades sit 120 degrees apart and turn 30 degrees per frame, so one step past frame 3
        // adds up to 120 degrees and gives frame 0's picture again.
        double a = (k * 120 + frame * 30) * kPi / 180;
        // (ax, ay) points along the blade and (px, py) across it; the four corners make a lopsided
        // blade, wider on one side.
        double ax = std::cos(a), ay = std::sin(a), px = -ay, py = ax;
        c.polygon({13 + px * 3, 13 + py * 3, 13 + ax * 12 + px * 1, 13 + ay * 12 + py * 1,
                   13 + ax * 11 - px * 4, 13 + ay * 11 - py * 4, 13 - px * 2, 13 - py * 2},
                  rgb(120, 230, 120));
    }
    c.circle(13, 13, 5.5, rgb(40, 130, 70));
    c.circle(13, 13, 3.5, rgb(200, 255, 160));
    c.circle(12, 12, 1.5, rgb(255, 255, 255));
    c.outline(rgb(10, 40, 20));
    c.shade(0.2, 0.1, 0.3);
    return c;
}

// Gunship: a heavy hull with two cannons, engines glowing by frame.
Canvas gunship(int frame) {
    Canvas c(44, 34);
    c.polygon({2, 8, 42, 8, 38, 22, 30, 30, 14, 30, 6, 22}, rgb(120, 110, 140));
    c.polygon({8, 10, 36, 10, 32, 20, 12, 20}, rgb(170, 160, 190));
    c.rect(8, 20, 4, 12, rgb(90, 90, 110));
    c.rect(32, 20, 4, 12, rgb(90, 90, 110));
    c.rect(9, 30, 2, 4, rgb(255, 220, 120));
    c.rect(33, 30, 2, 4, rgb(255, 220, 120));
    c.ellipse(22, 16, 6, 4, rgb(255, 90, 200));
    c.ellipse(21, 15, 2.5, 1.5, rgb(255, 220, 250));
    c.rect(3, 4, 6, 5, rgb(90, 80, 110));
    c.rect(35, 4, 6, 5, rgb(90, 80, 110));
    c.outline(rgb(30, 20, 40));
    c.shade(0.2, 0.0, 0.35);
    // The glow is drawn after outline and shade; frame 1 is brighter and one pixel taller than
    // frame 0.
    Rgba glow = frame ? rgb(255, 160, 60, 230) : rgb(255, 110, 40, 200);
    c.ellipse(6, 5, 3.5, 2.5 + frame, glow);
    c.ellipse(38, 5, 3.5, 2.5 + frame, glow);
    return c;
}

Canvas playerShot() {
    Canvas c(5, 12);
    c.ellipse(2.5, 6, 2.5, 6, rgb(80, 200, 255, 150));
    c.ellipse(2.5, 6, 1.2, 5, rgb(230, 250, 255));
    return c;
}

Canvas roundBullet(int frame) {
    Canvas c(9, 9);
    c.circle(4.5, 4.5, 4.5, frame ? rgb(255, 60, 160, 170) : rgb(255, 90, 120, 140));
    c.circle(4.5, 4.5, 2.6, rgb(255, 170, 220));
    c.circle(4, 4, 1.1, rgb(255, 255, 255));
    return c;
}

Canvas needle(int frame) {
    Canvas c(6, 6);
    c.circle(3, 3, 3, rgb(255, 170, 40, frame ? 200 : 150));
    c.circle(3, 3, 1.5, rgb(255, 250, 180));
    return c;
}

// Explosion frame f of n: a white-hot core in a ball of flame that grows, cools from yellow
// through orange to red, and breaks into sparks.
Canvas explosion(int size, int f, int n, uint32_t seed) {
    Canvas c(size, size);
    // The generator is reseeded with the same seed on every frame, so the blob and spark layout
    // stays fixed and only size, colour and alpha change between frames.
    assetkit::Random r(seed);
    // t runs from 1/n on frame 0 up to 1 on the last frame and never reaches 0. For size 40, n 8
    // and frame 0, R is 19, radius is about 10.4 and heat is 0.875.
    const double t = (f + 1.0) / n, cx = size / 2.0, R = size / 2.0 - 1;
    const double radius = R * (0.3 + 0.7 * std::sqrt(t)), heat = 1.0 - t;
    const Rgba yellow = rgb(255, 235, 120), orange = rgb(255, 130, 30), red = rgb(210, 40, 20);
    // Heat above one half blends orange toward yellow; below that it blends red toward orange.
    // Heat 0.875 gives mix(orange, yellow, 0.75).
    Rgba flame = heat > 0.5 ? mix(orange, yellow, (heat - 0.5) * 2) : mix(red, orange, heat * 2);
    for (int k = 0; k < 12; k++) {
        double a = r.unit() * 2 * kPi, d = r.unit() * radius * 0.55;
        double rr = radius * (0.3 + 0.35 * r.unit());
        Rgba col = flame;
        // Blob alpha falls from 255 at full heat to 76 when cold.
        col.a = uint8_t(255 * (0.3 + 0.7 * heat));
        c.circle(cx + std::cos(a) * d, cx + std::sin(a) * d, rr, col);
    }
    // On the last frame the core shrinks to half a pixel and its alpha reaches 0.
    c.circle(cx, cx, radius * 0.5 * heat + 0.5, rgb(255, 255, 230, int(255 * heat)));
    for (int k = 0; k < 14; k++) {
        double a = r.unit() * 2 * kPi, d = radius * (0.85 + 0.35 * r.unit());
        // Sparks sit on a ring from 0.85 to 1.2 times the radius and fade to alpha 55.
        c.circle(cx + std::cos(a) * d, cx + std::sin(a) * d, 1.0, rgb(255, 240, 160, int(200 * heat + 55)));
    }
    return c;
}

Canvas star(int size, Rgba col) {
    Canvas c(size, size);
    // A one-pixel star is set directly instead of being drawn as a circle.
    if (size == 1)
        c.set(0, 0, col);
    else
        c.circle(size / 2.0, size / 2.0, size / 2.0, col);
    return c;
}

Canvas planet() {
    Canvas c(64, 64);
    c.circle(32, 32, 30, rgb(70, 60, 140));
    for (int k = 0; k < 6; k++)
        c.ellipse(32, 14 + k * 8, 30, 2.5, rgb(110, 90, 170, 120));
    c.shade(-0.5, -0.6, 0.8);
    return c;
}

// Glyph of the bitmap font: bold DejaVu with a warm gradient and a dark edge, centred in a
// fixed cell so that the scripts can measure and centre text by its length.
const int kCellW = 10, kCellH = 15, kGlyphSize = 10;
Canvas glyph(char ch) {
    std::string s(1, ch);
    int w = assetkit::textWidth(s, kGlyphSize, true);
    Canvas mask(kCellW, kCellH);
    if (!assetkit::drawText(mask, s, (kCellW - w) / 2, 1, kGlyphSize, rgb(255, 255, 255), true))
        fail("glyphs (font missing)");
    Canvas c(kCellW, kCellH);
    for (int y = 0; y < kCellH; y++)
        for (int x = 0; x < kCellW; x++) {
            // Mask pixels below alpha 110 are dropped, so anti-aliased edges become hard pixels;
            // the kept pixels get a gradient by row.
            if (mask.get(x, y).a < 110) continue;
            double t = double(y) / kCellH;
            c.set(x, y, mix(rgb(255, 255, 230), rgb(255, 170, 60), t));
        }
    c.outline(rgb(40, 20, 40));
    return c;
}

Canvas logoText(const std::string& text, int size, Rgba top, Rgba bottom) {
    // The text is drawn at x 4 in a canvas 8 pixels wider than the text, leaving four pixels on
    // each side.
    int w = assetkit::textWidth(text, size, true) + 8;
    Canvas mask(w, size + 12);
    if (!assetkit::drawText(mask, text, 4, 2, size, rgb(255, 255, 255), true)) fail("logo (font missing)");
    Canvas c(w, size + 12);
    for (int y = 0; y < c.height(); y++)
        for (int x = 0; x < w; x++) {
            if (mask.get(x, y).a < 120) continue;
            double t = double(y) / c.height();
            Rgba col = mix(top, bottom, t);
            // Every fourth row is darkened to 85%, which gives a scanline stripe.
            if ((y & 3) == 0) col = assetkit::scale(col, 0.85);
            c.set(x, y, col);
        }
    c.outline(rgb(20, 10, 50));
    c.outline(rgb(70, 40, 140));
    return c;
}

} // namespace

void buildSprites(const std::string& dir, const Palette& pal) {
    auto save = [&](const SpriteSetWriter& w, const char* name) {
        if (!w.write(dir + name)) fail(dir + name);
    };
    {
        SpriteSetWriter w;
        // The loop order sets the indices: level ship at 0 and 1, left bank at 2 and 3, right bank
        // at 4 and 5, each with the flame off and then on.
        for (int bank : {0, -1, 1})
            for (int flame : {0, 1})
                w.add(ship(bank, flame), pal, Ink::Glow);
        save(w, "ship.spr");
    }
    {
        SpriteSetWriter w;
        // enemy.spr holds drones at 0 to 3, spinners at 4 to 7 and gunships at 8 and 9.
        for (int f = 0; f < 4; f++)
            w.add(drone(f), pal, Ink::Opaque);
        for (int f = 0; f < 4; f++)
            w.add(spinner(f), pal, Ink::Opaque);
        for (int f = 0; f < 2; f++)
            w.add(gunship(f), pal, Ink::Glow);
        save(w, "enemy.spr");
    }
    {
        SpriteSetWriter w;
        // shot.spr holds the player shot at 0, round bullets at 1 and 2 and needles at 3 and 4.
        w.add(playerShot(), pal, Ink::Glow);
        for (int f = 0; f < 2; f++)
            w.add(roundBullet(f), pal, Ink::Glow);
        for (int f = 0; f < 2; f++)
            w.add(needle(f), pal, Ink::Glow);
        save(w, "shot.spr");
    }
    {
        SpriteSetWriter w;
        // The 40-pixel explosions take indices 0 to 7; the 20-pixel ones, encoded additive, take 8
        // to 13.
        for (int f = 0; f < 8; f++)
            w.add(explosion(40, f, 8, 77), pal, Ink::Glow);
        for (int f = 0; f < 6; f++)
            w.add(explosion(20, f, 6, 91), pal, Ink::Additive);
        save(w, "boom.spr");
    }
    {
        SpriteSetWriter w;
        w.add(star(1, rgb(150, 150, 190)), pal, Ink::Opaque);
        w.add(star(2, rgb(200, 210, 255)), pal, Ink::Opaque);
        w.add(star(3, rgb(255, 250, 220)), pal, Ink::Glow);
        w.add(planet(), pal, Ink::Opaque);
        save(w, "back.spr");
    }
    {
        // Characters 0 to 127; sprite 0 sets the space width and the line height.
        SpriteSetWriter w;
        w.addEmpty(kCellW, kCellH);
        // The sprite index equals the character code. Codes 33 to 126 get glyphs, while codes 1 to
        // 32 and 127 get an empty 0 by 1 sprite.
        for (int ch = 1; ch < 128; ch++) {
            if (ch > 32 && ch < 127)
                w.add(glyph(char(ch)), pal, Ink::Opaque);
            else
                w.addEmpty(0, 1);
        }
        save(w, "font.spr");
    }
    {
        SpriteSetWriter w;
        w.add(logoText("NOVA RAID", 40, rgb(255, 250, 200), rgb(255, 90, 40)), pal, Ink::Opaque);
        w.add(logoText("GAME OVER", 30, rgb(255, 220, 255), rgb(200, 60, 255)), pal, Ink::Opaque);
        w.add(logoText("STAGE CLEAR", 26, rgb(230, 255, 255), rgb(60, 200, 255)), pal, Ink::Opaque);
        save(w, "title.spr");
    }
}

} // namespace ssa
