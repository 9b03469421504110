// The sprites of play: every one is drawn from shapes, then outlined and lit from the upper left
// so that it reads as a solid object at its small size.
#include <algorithm>
#include <cmath>
#include <string>

#include "drevok_assets.h"

using assetkit::Canvas;
using assetkit::Random;
using assetkit::rgb;
using assetkit::Rgba;

namespace drevokassets {

bool writeKeyedBmp(const std::string& path, Canvas c) {
    c.keyTransparent(keyColour());
    return reportWrite(assetkit::writeBmp24(path, c), path);
}

namespace {

const Rgba kOutline = rgb(16, 14, 28);

void finish(Canvas& c, double strength = 0.45) {
    c.shade(0, 0, strength);
    c.outline(kOutline);
}

// A ring between two ellipses, for shields and saucer rims.
void ring(Canvas& c, double cx, double cy, double rx, double ry, double inner, Rgba colour) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0 && d >= inner) c.blend(x, y, colour);
        }
}

} // namespace

Canvas drawShip(bool invulnerable) {
    Canvas c(45, 20);
    const Rgba hull = invulnerable ? rgb(200, 245, 255) : rgb(176, 192, 220);
    const Rgba wing = invulnerable ? rgb(90, 200, 240) : rgb(52, 86, 168);
    // Swept wings behind the hull.
    c.polygon({10, 8, 25, 8, 15, 1, 7, 1}, wing);
    c.polygon({10, 12, 25, 12, 15, 19, 7, 19}, wing);
    // Hull with a pointed nose to the right.
    c.polygon({4, 6.5, 29, 5.5, 44, 10, 29, 14.5, 4, 13.5}, hull);
    // Tail fins and a red stripe along the hull.
    c.polygon({4, 6.5, 11, 6.5, 6, 3, 2, 3}, wing);
    c.line(8, 10, 27, 10, rgb(200, 40, 40));
    c.line(8, 11, 27, 11, rgb(150, 30, 30));
    // Cockpit canopy.
    c.ellipse(31, 9.5, 5.5, 2.6, rgb(40, 210, 240));
    c.ellipse(32.5, 8.6, 2, 1, rgb(220, 255, 255));
    // Wing tips.
    c.rect(8, 1, 3, 1, rgb(230, 60, 60));
    c.rect(8, 18, 3, 1, rgb(230, 60, 60));
    finish(c);
    // Engine flame behind, bright and unshaded.
    c.ellipse(3, 10, 3.2, 2.6, rgb(255, 140, 20));
    c.ellipse(3.5, 10, 1.8, 1.4, rgb(255, 245, 170));
    if (invulnerable) ring(c, 22.5, 10, 22.5, 10, 0.86, rgb(120, 255, 255, 230));
    return c;
}

Canvas drawEnemy(int type) {
    if (type == 7) {
        // The large enemy: a mothership with two turrets whose muzzles are where its shots leave.
        Canvas c(90, 40);
        const Rgba armour = rgb(120, 36, 44), plate = rgb(168, 70, 60), dark = rgb(70, 20, 30);
        c.polygon({2, 20, 20, 8, 70, 6, 89, 12, 89, 28, 70, 34, 20, 32}, armour);
        c.polygon({26, 10, 66, 9, 62, 15, 30, 15}, plate);
        c.polygon({26, 30, 66, 31, 62, 25, 30, 25}, plate);
        c.rect(40, 15, 26, 10, dark);
        c.ellipse(34, 20, 8, 5, rgb(255, 200, 40));
        c.ellipse(33, 19, 3, 2, rgb(255, 255, 200));
        // Turrets at the top and bottom edges.
        c.rect(2, 1, 14, 4, rgb(110, 110, 120));
        c.rect(12, 0, 10, 7, rgb(150, 150, 160));
        c.rect(2, 35, 14, 4, rgb(110, 110, 120));
        c.rect(12, 33, 10, 7, rgb(150, 150, 160));
        for (int i = 0; i < 5; ++i) {
            c.circle(46 + i * 8, 12, 1.2, rgb(255, 240, 120));
            c.circle(46 + i * 8, 28, 1.2, rgb(255, 240, 120));
        }
        // Engines at the back.
        c.rect(82, 14, 7, 4, dark);
        c.rect(82, 22, 7, 4, dark);
        finish(c, 0.5);
        c.ellipse(88, 16, 2, 2, rgb(120, 220, 255));
        c.ellipse(88, 24, 2, 2, rgb(120, 220, 255));
        return c;
    }
    Canvas c(45, 20);
    switch (type) {
    case 0: { // classic: a red fighter
        const Rgba body = rgb(210, 50, 50), wing = rgb(130, 24, 30);
        c.polygon({18, 7, 34, 7, 40, 1, 30, 1}, wing);
        c.polygon({18, 13, 34, 13, 40, 19, 30, 19}, wing);
        c.polygon({1, 10, 14, 5, 40, 6, 44, 10, 40, 14, 14, 15}, body);
        c.ellipse(14, 10, 5, 2.5, rgb(255, 220, 60));
        c.line(20, 10, 38, 10, rgb(250, 140, 120));
        finish(c);
        c.ellipse(43, 10, 1.6, 2.5, rgb(120, 220, 255));
        break;
    }
    case 1: { // dart: a long green needle
        const Rgba body = rgb(70, 200, 90), fin = rgb(30, 110, 50);
        c.polygon({30, 8, 44, 2, 44, 8}, fin);
        c.polygon({30, 12, 44, 18, 44, 12}, fin);
        c.polygon({0, 10, 20, 7, 44, 7, 44, 13, 20, 13}, body);
        c.ellipse(16, 10, 4, 1.6, rgb(230, 255, 120));
        finish(c);
        break;
    }
    case 2: { // arrow: an orange chevron
        const Rgba body = rgb(245, 140, 30), edge = rgb(150, 70, 10);
        c.polygon({0, 10, 28, 0, 44, 0, 22, 10, 44, 20, 28, 20}, body);
        c.polygon({6, 10, 27, 3, 30, 3, 14, 10, 30, 17, 27, 17}, edge);
        c.ellipse(10, 10, 3.5, 2.5, rgb(255, 250, 200));
        finish(c);
        break;
    }
    case 3: { // saucer: a purple flying saucer with a dome
        c.ellipse(22.5, 8, 9, 6.5, rgb(150, 230, 255));
        c.ellipse(22.5, 13, 22, 5.5, rgb(150, 70, 200));
        c.ellipse(22.5, 12, 15, 2, rgb(200, 130, 240));
        finish(c);
        for (int i = 0; i < 5; ++i)
            c.circle(8 + i * 7.25, 14, 1.3, rgb(255, 250, 120));
        break;
    }
    case 4: { // iron: a grey armoured block with a gun
        c.rect(0, 8, 10, 4, rgb(90, 90, 100));
        c.polygon({8, 3, 40, 1, 44, 5, 44, 15, 40, 19, 8, 17}, rgb(150, 155, 165));
        c.rect(14, 5, 22, 10, rgb(110, 115, 125));
        for (int i = 0; i < 4; ++i) {
            c.circle(16 + i * 6, 4, 0.9, rgb(60, 60, 70));
            c.circle(16 + i * 6, 16, 0.9, rgb(60, 60, 70));
        }
        c.rect(18, 8, 8, 4, rgb(255, 60, 40));
        finish(c, 0.55);
        break;
    }
    case 5: { // shuttle: a white and yellow shuttle
        c.polygon({26, 8, 40, 8, 44, 0, 36, 0}, rgb(220, 180, 40));
        c.polygon({14, 12, 40, 12, 44, 19, 30, 19}, rgb(200, 200, 210));
        c.ellipse(22, 10, 21, 4.5, rgb(235, 235, 240));
        c.ellipse(8, 9.5, 4, 2, rgb(40, 60, 90));
        c.line(14, 10, 36, 10, rgb(230, 180, 40));
        finish(c);
        c.ellipse(44, 10, 1.5, 3, rgb(255, 160, 40));
        break;
    }
    default: { // reptile: a green organic creature with a red eye
        c.polygon({12, 6, 16, 0, 20, 6, 24, 0, 28, 6, 32, 1, 35, 7}, rgb(40, 120, 40));
        c.ellipse(24, 11, 19, 6.5, rgb(90, 170, 60));
        c.ellipse(8, 11, 8, 5, rgb(110, 190, 70));
        c.polygon({36, 10, 44, 5, 44, 16}, rgb(60, 140, 50));
        c.ellipse(24, 14, 12, 2.5, rgb(190, 220, 120));
        finish(c);
        c.circle(6, 9.5, 2.4, rgb(255, 40, 30));
        c.circle(5.5, 9, 0.9, rgb(255, 230, 200));
        break;
    }
    }
    return c;
}

namespace {

Canvas drawExplosion(int frame) {
    // Frames 1 to 6: a white flash grows into a fireball, which breaks up into smoke.
    Canvas c(45, 20);
    Random rnd(uint32_t(1000 + frame));
    const double grow = frame / 6.0;
    const double rx = 6 + 16 * grow, ry = 3 + 7 * grow;
    const Rgba outer = frame <= 4 ? rgb(230, 80, 20) : rgb(110, 90, 80);
    const Rgba mid = frame <= 4 ? rgb(255, 170, 30) : rgb(170, 120, 80);
    const Rgba core = frame <= 2 ? rgb(255, 255, 240) : frame <= 4 ? rgb(255, 240, 120) : rgb(220, 160, 90);
    const int blobs = 5 + frame * 2;
    for (int i = 0; i < blobs; ++i) {
        const double a = rnd.unit() * 6.283, d = 0.55 + 0.35 * rnd.unit();
        c.ellipse(22.5 + std::cos(a) * rx * d, 10 + std::sin(a) * ry * d, rx * 0.35, ry * 0.45, outer);
    }
    c.ellipse(22.5, 10, rx * 0.8, ry * 0.8, outer);
    c.ellipse(22.5, 10, rx * 0.55, ry * 0.6, mid);
    if (frame <= 5) c.ellipse(22.5, 10, rx * 0.3, ry * 0.35, core);
    // Sparks fly out while it burns.
    if (frame >= 2 && frame <= 5)
        for (int i = 0; i < 6; ++i) {
            const double a = rnd.unit() * 6.283;
            c.circle(22.5 + std::cos(a) * (rx + 1), 10 + std::sin(a) * std::min(9.0, ry + 1), 0.9,
                     rgb(255, 230, 120));
        }
    return c;
}

} // namespace

Canvas drawPowerUp(int type) {
    Canvas c(20, 20, rgb(0, 0, 0));
    const Rgba colours[4] = {rgb(230, 80, 30), rgb(40, 190, 70), rgb(50, 110, 230), rgb(230, 180, 30)};
    c.circle(10, 10, 9.6, assetkit::scale(colours[type], 0.45));
    c.circle(10, 10, 8.4, colours[type]);
    c.circle(8, 7.5, 4, assetkit::scale(colours[type], 1.35));
    const Rgba white = rgb(255, 255, 255);
    switch (type) {
    case 0: // fire power: three bolts
        for (int i = 0; i < 3; ++i)
            c.rect(5, 6 + i * 3, 10 - (i == 1 ? 0 : 3), 2, white);
        c.polygon({15, 5, 18, 10, 15, 15}, white);
        break;
    case 1: // extra life: a cross
        c.rect(8, 4, 4, 12, white);
        c.rect(4, 8, 12, 4, white);
        break;
    default: {
        const std::string text = type == 2 ? "100" : "500";
        const int w = assetkit::textWidth(text, 7, true);
        assetkit::drawText(c, text, 10 - w / 2 + 1, 5, 7, rgb(20, 20, 40), true);
        assetkit::drawText(c, text, 10 - w / 2, 4, 7, white, true);
        break;
    }
    }
    c.frame(0, 0, 20, 20, rgb(0, 0, 0));
    return c;
}

namespace {

// The player's laser bolt sits in the 30 by 10 box at (20, 20) of its 70 by 50 drawing rectangle.
Canvas drawPlayerShot() {
    Canvas c(70, 50);
    c.ellipse(35, 25, 20, 7, rgb(40, 200, 255, 45));
    c.ellipse(35, 25, 17, 4.5, rgb(60, 220, 255, 110));
    c.ellipse(35, 25, 14, 2.6, rgb(170, 250, 255, 230));
    c.ellipse(36, 25, 10, 1.3, rgb(255, 255, 255, 255));
    return c;
}

// The enemy's plasma ball sits in the 10 by 10 box at (20, 20) of its 50 by 50 drawing rectangle.
Canvas drawEnemyShot() {
    Canvas c(50, 50);
    c.circle(25, 25, 9, rgb(255, 40, 120, 50));
    c.circle(25, 25, 6.5, rgb(255, 60, 90, 130));
    c.circle(25, 25, 4.6, rgb(255, 110, 60, 240));
    c.circle(24.5, 24.5, 2.4, rgb(255, 250, 210, 255));
    return c;
}

} // namespace

bool makeSprites(const std::string& dir) {
    const std::string s = dir + "/sprites/";
    bool ok = true;
    ok = writeKeyedBmp(s + "avatar.bmp", drawShip(false)) && ok;
    ok = writeKeyedBmp(s + "invavatar.bmp", drawShip(true)) && ok;
    const char* names[8] = {"classic", "dart", "arrow", "saucer", "iron", "shuttle", "reptile", "largeen1"};
    for (int t = 0; t < 8; ++t) {
        Canvas e = drawEnemy(t);
        ok = writeKeyedBmp(s + names[t] + ".bmp", e) && ok;
        ok = writeKeyedBmp(s + names[t] + "_white.bmp", e.flashed()) && ok;
    }
    for (int f = 1; f <= 6; ++f)
        ok = writeKeyedBmp(s + "exp" + std::to_string(f) + ".bmp", drawExplosion(f)) && ok;
    const char* powerUps[4] = {"firepower", "healthpower", "P_100points", "P_500points"};
    for (int p = 0; p < 4; ++p)
        ok = assetkit::writeBmp24(s + powerUps[p] + ".bmp", drawPowerUp(p)) && ok;
    // The game blits the shots' whole drawing rectangles, which SDL clips to the pictures, through
    // a per-pixel alpha blit that costs for every pixel it visits, clear or not: the pictures end
    // where their glows end.
    ok = assetkit::writePng(s + "goodbullet.png", drawPlayerShot().trimmed()) && ok;
    ok = assetkit::writePng(s + "badbullet.png", drawEnemyShot().trimmed()) && ok;
    return ok;
}

} // namespace drevokassets
