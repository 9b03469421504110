// The full-screen pictures: the scrolling space background (seamless where its ends meet), the
// star of the star field, the splash and the instruction screen.
#include <algorithm>
#include <cmath>
#include <string>

#include "drevok_assets.h"

using assetkit::Canvas;
using assetkit::Random;
using assetkit::rgb;
using assetkit::Rgba;

namespace drevokassets {

namespace {

// The background's width and also the period over which its space and stars repeat, so the picture
// tiles without a seam.
constexpr int kBackgroundWidth = 966;
constexpr double kTau = 6.283185307179586;

// Deep space with a soft nebula. Every term repeats after `period` pixels, so a picture of that
// width joins its own left edge without a seam.
void paintSpace(Canvas& c, int period, uint32_t seed) {
    Random rnd(seed);
    double phase[6];
    for (double& p : phase)
        p = rnd.unit() * kTau;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // u turns x into an angle that goes once round per period. Every term below uses a
            // whole multiple of it (1, 2, 3 and 7), so x and x + period give the same colour. v
            // runs from 0 at the top to almost 1 at the bottom.
            const double u = double(x) / period * kTau, v = double(y) / c.height();
            double cloud = 0.5 * std::sin(u + phase[0] + 2.2 * std::sin(v * 3.1 + phase[1])) +
                           0.3 * std::sin(3 * u + phase[2] + 4 * v) +
                           0.2 * std::sin(7 * u + phase[3] - 6 * v);
            // Negative cloud is cut to plain space. The sine of v makes the nebula strongest
            // mid-height: the factor is 0.6 at the top and bottom rows and 1.0 in the middle.
            cloud = std::max(0.0, cloud) * (0.6 + 0.4 * std::sin(v * 3.14159));
            double glow = std::max(0.0, std::sin(2 * u + phase[4] + 1.5 * std::cos(v * 5 + phase[5])));
            // Every term is non-negative, so only the upper limit needs clamping.
            const int r = int(6 + 60 * cloud * cloud + 10 * glow * cloud);
            const int g = int(4 + 14 * cloud + 26 * glow * glow * cloud);
            const int b = int(18 + 70 * cloud + 30 * glow * cloud + 10 * v);
            c.set(x, y, rgb(std::min(r, 255), std::min(g, 255), std::min(b, 255)));
        }
}

// Stars, drawn again one period to each side so that those on an edge continue across the join.
void paintStars(Canvas& c, int period, int count, uint32_t seed) {
    Random rnd(seed);
    for (int i = 0; i < count; ++i) {
        // Each star takes four draws whatever its kind, so the picture depends only on the seed
        // and the count.
        const double x = rnd.unit() * period, y = rnd.unit() * c.height();
        const int kind = rnd.range(0, 99);
        const int tint = rnd.range(0, 2);
        const Rgba colour = tint == 0   ? rgb(255, 255, 255)
                            : tint == 1 ? rgb(190, 210, 255)
                                        : rgb(255, 230, 190);
        // Copies go at x - period, x and x + period. With the canvas as wide as the period, a star
        // near one edge reappears just past the other. Copies more than 8 pixels outside the
        // canvas are skipped.
        for (int shift = -period; shift <= period; shift += period) {
            const double sx = x + shift;
            if (sx < -8 || sx > c.width() + 8) continue;
            // Kinds 0 to 69 are single pixels at 35 % to about 75 % brightness, 70 to 94 small
            // discs, and 95 to 99 bright stars.
            if (kind < 70) {
                Rgba dim = assetkit::scale(colour, 0.35 + 0.4 * (kind / 70.0));
                c.set(int(sx), int(y), dim);
            } else if (kind < 95) {
                c.circle(sx, y, 0.9, colour);
            } else {
                // A bright star with a small cross of light.
                c.circle(sx, y, 1.3, colour);
                c.line(int(sx) - 4, int(y), int(sx) + 4, int(y), assetkit::scale(colour, 0.55));
                c.line(int(sx), int(y) - 4, int(sx), int(y) + 4, assetkit::scale(colour, 0.55));
            }
        }
    }
}

void paintPlanet(Canvas& c, double cx, double cy, double r) {
    // The whole ring is drawn first, behind the planet; the disc then covers its back half.
    c.ellipse(cx, cy, r * 1.9, r * 0.32, rgb(150, 120, 90, 120));
    c.circle(cx, cy, r, rgb(60, 110, 150));
    for (int y = int(cy - r); y <= int(cy + r); ++y)
        for (int x = int(cx - r); x <= int(cx + r); ++x) {
            const double dx = (x - cx) / r, dy = (y - cy) / r;
            if (dx * dx + dy * dy > 1) continue;
            // Bands across the face, lit from the upper left.
            const double band = 0.5 + 0.5 * std::sin(dy * 9 + std::sin(dx * 3) * 0.8);
            // Light falls off with distance from (-0.5, -0.5) in radius units, the upper left, and
            // never drops below 0.15.
            const double light = std::max(
                0.15, 1.0 - 0.9 * std::sqrt((dx + 0.5) * (dx + 0.5) + (dy + 0.5) * (dy + 0.5)) / 1.6);
            const Rgba base = assetkit::mix(rgb(70, 120, 170), rgb(150, 190, 210), band);
            c.set(x, y, assetkit::scale(base, light));
        }
    // The front half of the ring passes in front of the planet.
    for (int x = int(cx - r * 1.9); x <= int(cx + r * 1.9); ++x) {
        const double t = (x - cx) / (r * 1.9);
        if (std::abs(t) > 1) continue;
        // The positive root gives the lower half of the ellipse, the half nearer the viewer, which
        // is blended over the planet.
        const double y = cy + r * 0.32 * std::sqrt(1 - t * t);
        c.blend(x, int(y), rgb(200, 170, 130, 200));
    }
}

// Nearest-neighbour enlargement: each source pixel becomes a k × k block.
Canvas scaled(const Canvas& src, int k) {
    Canvas out(src.width() * k, src.height() * k);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.set(x, y, src.get(x / k, y / k));
    return out;
}

void shadowText(Canvas& c, const std::string& text, int x, int y, int size, Rgba colour, bool bold = true) {
    // The black copy one pixel down and to the right is drawn first so the coloured text covers
    // it.
    assetkit::drawText(c, text, x + 1, y + 1, size, rgb(0, 0, 0), bold);
    assetkit::drawText(c, text, x, y, size, colour, bold);
}

void centredText(Canvas& c, const std::string& text, int y, int size, Rgba colour, bool bold = true) {
    // Integer halving rounds an odd leftover down; text wider than the canvas starts at a negative
    // x.
    shadowText(c, text, (c.width() - assetkit::textWidth(text, size, bold)) / 2, y, size, colour, bold);
}

Canvas drawBackground() {
    // The seeds are fixed, so each build paints the same background; the planet and moon positions
    // are pixels of this 966 × 240 picture.
    Canvas c(kBackgroundWidth, 240);
    paintSpace(c, kBackgroundWidth, 77);
    paintStars(c, kBackgroundWidth, 900, 78);
    paintPlanet(c, 640, 96, 34);
    c.circle(230, 160, 9, rgb(170, 90, 60));
    c.circle(227, 157, 5, rgb(210, 130, 90));
    return c;
}

Canvas drawStar() {
    Canvas c(20, 20, rgb(0, 0, 0));
    c.line(10, 4, 10, 16, rgb(120, 140, 200));
    c.line(4, 10, 16, 10, rgb(120, 140, 200));
    c.circle(10.5, 10.5, 2.2, rgb(255, 255, 255));
    return c;
}

Canvas drawSplash() {
    Canvas c(320, 240);
    paintSpace(c, 320, 91);
    paintStars(c, 320, 260, 92);
    // The title with a glow behind it.
    const std::string title = "DREVOK";
    const int size = 46;
    const int tx = (320 - assetkit::textWidth(title, size, true)) / 2;
    // The glow: for each distance d from 3 down to 1, nine translucent copies at offsets of -d, 0
    // and d on both axes. The outer rings are drawn first and are greener (green is 40 + 30·d),
    // and the gold title goes on top.
    for (int d = 3; d >= 1; --d)
        for (int oy = -d; oy <= d; oy += d)
            for (int ox = -d; ox <= d; ox += d)
                assetkit::drawText(c, title, tx + ox, 22 + oy, size, rgb(60, 40 + 30 * d, 160, 110), true);
    assetkit::drawText(c, title, tx, 22, size, rgb(255, 214, 90), true);
    centredText(c, "an endless space shooter", 82, 12, rgb(170, 210, 255), false);

    // A scene: the ship fires at a row of enemies.
    Canvas ship = scaled(drawShip(false), 2);
    // The ship is drawn at twice its game size; the enemies are drawn unscaled.
    c.draw(ship, 24, 118);
    for (int i = 0; i < 3; ++i) {
        c.ellipse(130 + i * 34, 138, 12, 2, rgb(170, 250, 255, 230));
        c.ellipse(132 + i * 34, 138, 8, 1, rgb(255, 255, 255));
    }
    c.draw(drawEnemy(0), 250, 104);
    c.draw(drawEnemy(3), 262, 132);
    c.draw(drawEnemy(6), 240, 160);
    c.circle(232, 122, 3, rgb(255, 90, 80));

    centredText(c, "Press A, B, X, Y or START", 200, 13, rgb(255, 255, 255));
    centredText(c, "Made by the Qarn project", 222, 9, rgb(140, 150, 180), false);
    return c;
}

Canvas drawInstructions() {
    Canvas c(320, 240);
    paintSpace(c, 320, 93);
    paintStars(c, 320, 120, 94);
    centredText(c, "HOW TO PLAY", 6, 18, rgb(255, 214, 90));
    const Rgba white = rgb(255, 255, 255), soft = rgb(180, 210, 255);
    const int size = 11;
    int y = 36;
    // Rows start at y 36 and step 17, so the last of the six is at 121.
    const char* lines[][2] = {
        {"D-pad", "move your ship"},        {"B / A", "fire right / left"}, {"Y / X", "fire up / down"},
        {"Two of them", "fire diagonally"}, {"R / L", "move fast / slow"},  {"START", "pause (SELECT quits)"},
    };
    for (const auto& line : lines) {
        shadowText(c, line[0], 14, y, size, soft);
        shadowText(c, line[1], 112, y, size, white, false);
        y += 17;
    }
    // The power-ups, each with what it gives.
    y += 4;
    // After the six rows y is 138; the four added pixels put this heading at 142, and the grid
    // starts at 160.
    shadowText(c, "Shoot enemies, catch what they drop:", 14, y, 10, rgb(255, 214, 90), false);
    y += 18;
    const char* gives[4] = {"more guns", "extra life", "100 points", "500 points"};
    for (int i = 0; i < 4; ++i) {
        // A two-by-two grid, with columns 150 pixels apart and rows 22 apart; power-up i is shown
        // beside label gives[i].
        const int x = 14 + (i % 2) * 150, iy = y + (i / 2) * 22;
        c.draw(drawPowerUp(i), x, iy - 2);
        shadowText(c, gives[i], x + 22, iy + 1, 10, white, false);
    }
    centredText(c, "Press A, B, X, Y or START", 220, 12, rgb(255, 255, 255));
    return c;
}

bool writeBmp(const std::string& path, const Canvas& c) {
    return reportWrite(assetkit::writeBmp24(path, c), path);
}

} // namespace

// All four pictures are attempted even if one fails to write.
bool makeScreens(const std::string& dir) {
    const std::string b = dir + "/backgrounds/";
    bool ok = true;
    ok = writeBmp(b + "bg1.bmp", drawBackground()) && ok;
    ok = writeBmp(b + "star1.bmp", drawStar()) && ok;
    ok = writeBmp(b + "splash1.bmp", drawSplash()) && ok;
    ok = writeBmp(b + "inst1.bmp", drawInstructions()) && ok;
    return ok;
}

} // namespace drevokassets
