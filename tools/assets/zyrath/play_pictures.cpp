// The play screen's pictures beside the sprite sheet: "tiles.bmp" (the cave rock the level's
// super tiles are made of) and "hudpic.bmp" (the panel under the play area, shaped around the
// places where the game draws score, lives, shield bar, weapon icon and radar).
#include "level_data.h"
#include "zyrath_assets.h"

#include <algorithm>
#include <cmath>

using assetkit::Canvas;
using assetkit::mix;
using assetkit::rgb;
using assetkit::Rgba;

namespace zyrath {
namespace {

const Rgba kKey = rgb(255, 0, 255);

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise that repeats every tile (15 pixels), so rock interiors join without seams.
double TileNoise(int x, int y, int step, uint32_t seed) {
    const int n = TILE_PIXELS / step;
    auto v = [&](int i, int j) {
        return (Hash(uint32_t((i % n + n) % n), uint32_t((j % n + n) % n), seed) & 0xFFFF) / 65535.0;
    };
    const double fx = double(x) / step, fy = double(y) / step;
    const int i = int(fx), j = int(fy);
    const double u = fx - i, w = fy - j;
    const double su = u * u * (3 - 2 * u), sw = w * w * (3 - 2 * w);
    return (v(i, j) * (1 - su) + v(i + 1, j) * su) * (1 - sw) +
           (v(i, j + 1) * (1 - su) + v(i + 1, j + 1) * su) * sw;
}

Rgba Rock(int x, int y, int variant = 0) {
    const double n = 0.6 * TileNoise(x, y, 5, 3) + 0.4 * TileNoise(x, y, 3, 7 + uint32_t(variant % 4));
    const Rgba dark = rgb(48, 34, 48), light = rgb(112, 84, 96);
    Rgba p = mix(dark, light, n);
    if (TileNoise(x, y, 3, 11) > 0.78) p = assetkit::scale(p, 0.75); // pits
    return p;
}

// A solid tile: rock with a lit crust on the faces that look into the open (bit 0 up, 1 right,
// 2 down, 3 left), or an interior variant.
void SolidTile(Canvas& c, int x0, int y0, int open, int variant) {
    for (int y = 0; y < TILE_PIXELS; ++y)
        for (int x = 0; x < TILE_PIXELS; ++x) {
            // Corners between two open faces are rounded off (keyed, so contact follows the shape).
            const double R = 6.5;
            auto cut = [&](int bits, double cx, double cy) {
                return (open & bits) == bits && (x + 0.5 - cx) * (cx < 7 ? -1 : 1) > 0 &&
                       (y + 0.5 - cy) * (cy < 7 ? -1 : 1) > 0 && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > R;
            };
            if (cut(9, R, R) || cut(3, TILE_PIXELS - R, R) || cut(12, R, TILE_PIXELS - R) ||
                cut(6, TILE_PIXELS - R, TILE_PIXELS - R))
                continue;
            Rgba p = Rock(x, y, variant);
            const int rim = 2 + int(Hash(uint32_t(x), 0, uint32_t(open)) % 2);
            // Distance to the nearest open face decides the crust, round corners included.
            if ((open & 9) == 9 && x < R && y < R) {
                const double d = R - std::hypot(x + 0.5 - R, y + 0.5 - R);
                if (d < 2.5) p = mix(rgb(180, 150, 120), p, d / 2.5);
            } else if ((open & 3) == 3 && x > TILE_PIXELS - 1 - R && y < R) {
                const double d = R - std::hypot(x + 0.5 - (TILE_PIXELS - R), y + 0.5 - R);
                if (d < 2.5) p = mix(rgb(180, 150, 120), p, d / 2.5);
            } else if ((open & 1) && y < rim + 1)
                p = y < rim ? mix(rgb(180, 150, 120), rgb(130, 100, 90), y / 3.0) : assetkit::scale(p, 0.8);
            if ((open & 2) && x > TILE_PIXELS - 3) p = mix(p, rgb(150, 120, 110), 0.5);
            if ((open & 8) && x < 2) p = mix(p, rgb(140, 110, 100), 0.45);
            if ((open & 4) && y > TILE_PIXELS - 4) p = assetkit::scale(p, 0.55 + 0.1 * (TILE_PIXELS - 1 - y));
            c.set(x0 + x, y0 + y, p);
        }
    // Drips under a roof face.
    if (open & 4)
        for (int k = 0; k < 2; ++k) {
            const int x = 3 + int(Hash(uint32_t(k), uint32_t(open), 9) % 9),
                      len = 1 + int(Hash(uint32_t(k), 1, uint32_t(open)) % 2);
            for (int y = 0; y < len; ++y)
                c.set(x0 + x, y0 + TILE_PIXELS - 1 - y, rgb(30, 20, 30));
        }
    if (variant >= 0 && variant < 8) {
        if (variant == 4 || variant == 5) { // crystals
            const Rgba gem = variant == 4 ? rgb(90, 200, 230) : rgb(190, 100, 220);
            c.polygon({double(x0 + 5), double(y0 + 9), double(x0 + 7), double(y0 + 4), double(x0 + 9),
                       double(y0 + 9)},
                      gem);
            c.set(x0 + 7, y0 + 6, rgb(230, 250, 255));
        } else if (variant == 6) { // a crack
            c.line(x0 + 2, y0 + 4, x0 + 7, y0 + 8, rgb(28, 18, 28));
            c.line(x0 + 7, y0 + 8, x0 + 12, y0 + 7, rgb(28, 18, 28));
        } else if (variant == 7) { // a fossil ring
            c.frame(x0 + 5, y0 + 5, 5, 5, rgb(130, 110, 100));
        }
    }
}

// A background tile: the cave's back wall in the shadow of the rock on the sides given (same
// bits), fading out into the open by an ordered dither.
void BackTile(Canvas& c, int x0, int y0, int solid) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < TILE_PIXELS; ++y)
        for (int x = 0; x < TILE_PIXELS; ++x) {
            int d = 99;
            if (solid & 1) d = std::min(d, y);
            if (solid & 2) d = std::min(d, TILE_PIXELS - 1 - x);
            if (solid & 4) d = std::min(d, TILE_PIXELS - 1 - y);
            if (solid & 8) d = std::min(d, x);
            const double cover = 1.0 - d / 11.0;
            if (cover * 16 <= bayer[y % 4][x % 4]) continue;
            c.set(x0 + x, y0 + y, assetkit::scale(Rock(x, y), 0.45));
        }
}

} // namespace

Canvas TilesPicture() {
    Canvas c(TILE_PIXELS * 16, TILE_PIXELS * 16, kKey);
    for (int t = 1; t < 256; ++t) {
        const int x0 = TILE_PIXELS * (t % 16), y0 = TILE_PIXELS * (t / 16);
        if (t < 16)
            BackTile(c, x0, y0, t);
        else if (t >= TILE_SOLID && t < TILE_SOLID + 16)
            SolidTile(c, x0, y0, t - TILE_SOLID, -1);
        else if (t >= TILE_SOLID + 16 && t < TILE_SOLID + 24)
            SolidTile(c, x0, y0, 0, t - TILE_SOLID - 16);
        else if (t >= TILE_SOLID)
            SolidTile(c, x0, y0, 0, 0);
    }
    return c;
}

Canvas HudPicture() {
    Canvas c(320, 72, kKey);
    const Rgba edge = rgb(150, 170, 205), panel0 = rgb(58, 64, 84), panel1 = rgb(22, 24, 34);
    // The panel: a raised strip with a bevel; the radar bay on the left is cut lower.
    c.gradient(0, 2, 320, 70, panel0, panel1);
    c.line(0, 1, 319, 1, rgb(200, 215, 240));
    c.line(0, 2, 319, 2, edge);
    for (int x = 0; x < 320; x += 4) // rivets
        if (x % 40 == 20) c.set(x, 6, rgb(120, 130, 160)), c.set(x, 68, rgb(90, 100, 120));
    // Radar, centred at (42, 34): a dark scope with rings.
    c.rect(6, 7, 73, 57, rgb(10, 20, 16));
    c.frame(5, 6, 75, 59, edge);
    c.frame(4, 5, 77, 61, rgb(20, 22, 30));
    for (int r = 8; r <= 28; r += 10)
        for (int a = 0; a < 720; ++a) {
            const double t = a * 3.14159265 / 360;
            c.set(42 + int(std::lround(r * 1.2 * std::cos(t))), 34 + int(std::lround(r * std::sin(t))),
                  rgb(26, 70, 40));
        }
    c.line(42, 8, 42, 62, rgb(26, 60, 36));
    c.line(7, 34, 77, 34, rgb(26, 60, 36));
    // Shield bar trough: the game fills (106, 19) to (310, 30).
    assetkit::drawText(c, "SHIELD", 106, 6, 9, rgb(170, 190, 220), true);
    c.rect(105, 18, 207, 14, rgb(12, 12, 18));
    c.frame(104, 17, 209, 16, edge);
    for (int x = 106 + 51; x < 310; x += 51)
        c.line(x, 19, x, 30, rgb(40, 40, 56));
    // Score at (108, 53), seven digits of 8 pixels.
    assetkit::drawText(c, "SCORE", 106, 40, 9, rgb(170, 190, 220), true);
    c.rect(105, 51, 61, 16, rgb(12, 12, 18));
    c.frame(104, 50, 63, 18, edge);
    // Weapon icon at (267, 46), 24 x 18.
    assetkit::drawText(c, "WEAPON", 208, 40, 9, rgb(170, 190, 220), true);
    c.rect(264, 43, 30, 24, rgb(12, 12, 18));
    c.frame(263, 42, 32, 26, edge);
    // Lives at (299, 53): a small ship beside the count.
    c.rect(297, 51, 12, 16, rgb(12, 12, 18));
    c.frame(296, 50, 14, 18, edge);
    c.polygon({300, 40, 312, 44, 300, 48}, rgb(190, 200, 220));
    c.rect(298, 43, 2, 2, rgb(255, 180, 80));
    return c;
}

} // namespace zyrath
