// The 3D scene's data: the space ship and the crate as 3D Studio models, the crate's planks as a
// 64 x 64 picture the demo loads in the display's format, and two pictures with alpha: a banner
// with soft edges and a glowing plasma ball, the sprite that collides by its alpha.
#include "qarndemo_assets.h"

#include <algorithm>
#include <cmath>

#include "model_3ds.h"

using namespace assetkit;

namespace qarndemo {

namespace {

double Clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

// Distance of a point inside a rounded rectangle (x0, y0)-(x1, y1) with corner radius r from its
// edge, in pixels: negative outside.
double InsideRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return r - std::hypot(x - cx, y - cy);
}

} // namespace

Mesh ShipModel() {
    return ship3ds();
}

// A cube 240 units a side (+-120): at the demo's distance some 56 pixels across.
Mesh CrateModel() {
    Mesh m = box3ds(240, 240, 240);
    m.name = "crate";
    return m;
}

// Planks in two shades inside a dark frame, a diagonal brace and a nail at each corner: the
// same picture on every side of the crate.
Canvas CrateTexture() {
    Canvas c(64, 64, rgb(150, 96, 44));
    Random rnd(21);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int plank = y / 16;
            const double grain = 0.88 + 0.1 * std::sin(x / (3.0 + plank) + plank * 1.7) + 0.04 * rnd.unit();
            const Rgba wood = plank % 2 ? rgb(168, 110, 52) : rgb(142, 90, 40);
            c.set(x, y, scale(wood, grain));
        }
    for (int y = 15; y < 64; y += 16)
        c.rect(0, y, 64, 1, rgb(70, 40, 18));
    for (int t = 0; t < 7; ++t) {
        const Rgba edge = t == 0 || t == 6 ? rgb(60, 34, 14) : rgb(118, 72, 30);
        c.frame(t, t, 64 - 2 * t, 64 - 2 * t, edge);
    }
    for (int i = 0; i < 48; ++i) {
        const int x = 8 + i, y = 8 + i;
        c.rect(x - 3, y - 3, 7, 7, scale(rgb(122, 76, 32), 0.95 + 0.1 * ((i / 4) % 2)));
    }
    for (int i = 6; i < 58; ++i) {
        c.set(i - 4 + (i < 10 ? 4 : 0), i + 4, rgb(70, 40, 18));
        c.set(i + 4, i - 4 + (i < 10 ? 4 : 0), rgb(70, 40, 18));
    }
    for (int y : {3, 60})
        for (int x : {3, 60}) {
            c.circle(x + 0.5, y + 0.5, 1.8, rgb(200, 200, 210));
            c.set(x, y, rgb(250, 250, 255));
        }
    return c;
}

// 256 x 40: a dark blue glass plate whose alpha fades to nothing over its outer eight pixels, a
// thin cyan rim and the title in gold with a soft shadow; clear outside the plate.
Canvas Banner() {
    const int w = 256, h = 40;
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double in = InsideRoundRect(x + 0.5, y + 0.5, 0, 0, w, h, 14);
            if (in <= 0) continue;
            const double fade = Clamp01(in / 8.0);
            const double shine = 1.0 - 0.5 * y / h;
            Rgba p = mix(rgb(16, 30, 84), rgb(40, 70, 150), shine * 0.6);
            p.a = uint8_t(std::lround(150 * fade));
            c.set(x, y, p);
            const double rim = 1.0 - std::fabs(in - 9.0);
            if (rim > 0) c.blend(x, y, rgb(120, 220, 255, int(std::lround(200 * rim))));
        }
    const char* title = "QARN 3D";
    const int size = 26, tw = textWidth(title, size, true), tx = (w - tw) / 2, ty = 4;
    Canvas shadow(w, h);
    drawText(shadow, title, tx + 2, ty + 2, size, rgb(0, 0, 0), true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    sum += shadow.get(sx, sy).a;
                    ++n;
                }
            if (sum) c.blend(x, y, rgb(0, 0, 10, sum * 3 / (n * 4)));
        }
    Canvas text(w, h);
    drawText(text, title, tx, ty, size, rgb(255, 255, 255), true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba p = mix(rgb(255, 236, 150), rgb(230, 140, 30), double(y - ty) / size);
            p.a = text.get(x, y).a;
            c.blend(x, y, p);
        }
    return c;
}

// 40 x 40: a white-hot core in a cyan glow that fades to clear; alpha 128 and above (the
// collision mask's threshold) out to a radius of about 11 pixels.
Canvas PlasmaBall() {
    Canvas c(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const double r = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
            if (r >= 19.5) continue;
            const double core = Clamp01((8 - r) / 6), glow = std::pow(Clamp01(1 - (r - 5) / 14.5), 1.6);
            Rgba p = mix(rgb(40, 150, 255), rgb(255, 255, 255), core);
            p.a = uint8_t(std::lround(255 * std::max(core, glow)));
            c.set(x, y, p);
        }
    return c;
}

} // namespace qarndemo
