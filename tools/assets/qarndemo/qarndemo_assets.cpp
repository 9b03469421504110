// Makes the pictures of qarndemo, the engine's example program: two 320 x 240 pictures for the
// transitions, a 256 x 256 floor map, a sprite sheet on a magenta key and a variable-width font
// strip whose top row gives the glyph widths; and the 3D scene's models and pictures.
//   qarndemo_assets <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "asset_kit.h"
#include "qarndemo_assets.h"

using namespace assetkit;

namespace {

const Rgba kKey = rgb(255, 0, 255);

// A dusk landscape: sky gradient, sun, two ranges of hills and a lake.
Canvas Dusk() {
    Canvas c(320, 240);
    c.gradient(0, 0, 320, 150, rgb(24, 20, 72), rgb(236, 120, 64));
    c.circle(230, 118, 26, rgb(255, 214, 120));
    Random rnd(7);
    for (int i = 0; i < 40; ++i)
        c.set(rnd.range(0, 319), rnd.range(0, 60), rgb(255, 240, 220));
    std::vector<double> far = {0, 240, 0, 130};
    for (int x = 0; x <= 320; x += 16)
        far.insert(far.end(), {double(x), 128 - 18 * std::sin(x / 37.0) - 10 * std::sin(x / 13.0)});
    far.insert(far.end(), {320, 240});
    c.polygon(far, rgb(90, 56, 96));
    std::vector<double> near = {0, 240, 0, 160};
    for (int x = 0; x <= 320; x += 10)
        near.insert(near.end(), {double(x), 156 - 14 * std::sin(x / 23.0 + 1)});
    near.insert(near.end(), {320, 240});
    c.polygon(near, rgb(40, 30, 52));
    c.gradient(0, 196, 320, 44, rgb(60, 52, 110), rgb(20, 16, 40));
    for (int y = 200; y < 240; y += 6)
        c.rect(150 + (y % 12), y, 120 - (y - 200), 1, rgb(250, 170, 90));
    return c;
}

// A night city on a blue sky: moon, buildings with lit windows.
Canvas City() {
    Canvas c(320, 240);
    c.gradient(0, 0, 320, 240, rgb(8, 16, 48), rgb(30, 70, 120));
    c.circle(60, 50, 20, rgb(230, 236, 255));
    c.circle(68, 44, 18, rgb(14, 26, 62));
    Random rnd(11);
    for (int x = 0; x < 320;) {
        const int w = rnd.range(22, 48), h = rnd.range(60, 170);
        c.rect(x, 240 - h, w - 2, h,
               rgb(18 + rnd.range(0, 20), 22 + rnd.range(0, 20), 36 + rnd.range(0, 24)));
        for (int wy = 240 - h + 6; wy < 232; wy += 9)
            for (int wx = x + 4; wx < x + w - 6; wx += 7)
                if (rnd.range(0, 3) != 0) c.rect(wx, wy, 3, 4, rgb(255, 220, 120));
        x += w;
    }
    return c;
}

// A tiled stone floor with a grass border and a red compass rose at its centre.
Canvas Floor() {
    Canvas c(256, 256, rgb(70, 120, 50));
    Random rnd(3);
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx) {
            const int shade = 120 + rnd.range(-20, 20);
            const bool dark = (tx + ty) % 2;
            c.rect(tx * 32 + 1, ty * 32 + 1, 30, 30,
                   dark ? rgb(shade - 40, shade - 44, shade - 30) : rgb(shade + 40, shade + 36, shade + 20));
        }
    c.circle(128, 128, 30, rgb(200, 40, 40));
    c.circle(128, 128, 22, rgb(240, 220, 200));
    c.polygon({128, 100, 136, 128, 128, 156, 120, 128}, rgb(200, 40, 40));
    return c;
}

// Two 64 x 64 sprites: a ship pointing right and a ringed rock, on the key.
Canvas Sprites() {
    Canvas sheet(128, 64);
    Canvas ship(64, 64);
    ship.polygon({6, 18, 58, 32, 6, 46, 16, 32}, rgb(120, 180, 240));
    ship.polygon({14, 26, 40, 32, 14, 38}, rgb(230, 240, 255));
    ship.rect(2, 28, 8, 8, rgb(255, 150, 40));
    ship.shade(40, 20, 0.5);
    ship.outline(rgb(10, 20, 40));
    Canvas rock(64, 64);
    rock.circle(32, 32, 20, rgb(150, 110, 80));
    rock.circle(26, 26, 6, rgb(110, 80, 60));
    rock.circle(38, 38, 4, rgb(110, 80, 60));
    rock.ellipse(32, 32, 30, 5, rgb(230, 200, 90));
    rock.circle(32, 31, 14, rgb(150, 110, 80));
    rock.shade(20, 20, 0.6);
    rock.outline(rgb(30, 20, 10));
    sheet.draw(ship, 0, 0);
    sheet.draw(rock, 64, 0);
    sheet.keyTransparent(kKey);
    return sheet;
}

// The strip font: characters of kFontSet drawn in gold, each glyph as wide as its ink, a key
// column between glyphs and a white run over each glyph in row 0.
const char kFontSet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-!";

Canvas FontStrip() {
    const int height = 20, size = 15;
    std::vector<Canvas> glyphs;
    int total = 1;
    for (const char* p = kFontSet; *p; ++p) {
        Canvas g(24, height - 2);
        if (*p != ' ') drawText(g, std::string(1, *p), 2, 0, size, rgb(255, 210, 80), true);
        int lo = 24, hi = -1;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                if (g.get(x, y).a >= 128) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        if (hi < 0) lo = 0, hi = 4; // the space
        Canvas cut(hi - lo + 2, height - 2);
        cut.draw(g, -lo, 0);
        glyphs.push_back(cut);
        total += cut.width() + 1;
    }
    Canvas strip(total, height, kKey);
    int x = 1;
    for (const Canvas& g : glyphs) {
        strip.rect(x, 0, g.width(), 1, rgb(255, 255, 255));
        for (int y = 0; y < g.height(); ++y)
            for (int i = 0; i < g.width(); ++i) {
                const Rgba p = g.get(i, y);
                const double shade = 1.0 - 0.4 * y / g.height();
                strip.set(x + i, y + 2, p.a >= 128 ? scale(rgb(255, 210, 80), shade) : kKey);
            }
        x += g.width() + 1;
    }
    return strip;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qarndemo_assets <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const char* me = "qarndemo_assets";
    bool ok = reportWrite(makeFolders(dir), me, dir);
    ok = reportWrite(writeProgramName(dir, "QARN ENGINE DEMO"), me, "name.txt") && ok;
    ok = reportWrite(writeBmp24(dir + "/dusk.bmp", Dusk()), me, "dusk.bmp") && ok;
    ok = reportWrite(writeBmp24(dir + "/city.bmp", City()), me, "city.bmp") && ok;
    ok = reportWrite(writeBmp24(dir + "/floor.bmp", Floor()), me, "floor.bmp") && ok;
    ok = reportWrite(writeBmp24(dir + "/sprites.bmp", Sprites()), me, "sprites.bmp") && ok;
    ok = reportWrite(writeBmp24(dir + "/font.bmp", FontStrip()), me, "font.bmp") && ok;
    ok = reportWrite(write3ds(dir + "/ship.3ds", qarndemo::ShipModel()), me, "ship.3ds") && ok;
    ok = reportWrite(write3ds(dir + "/crate.3ds", qarndemo::CrateModel()), me, "crate.3ds") && ok;
    ok = reportWrite(writeBmp24(dir + "/crate.bmp", qarndemo::CrateTexture()), me, "crate.bmp") && ok;
    ok = reportWrite(writePng(dir + "/banner.png", qarndemo::Banner()), me, "banner.png") && ok;
    ok = reportWrite(writePng(dir + "/plasma.png", qarndemo::PlasmaBall()), me, "plasma.png") && ok;
    return ok ? 0 : 1;
}
