// The pictures of "gfx.qpk": the loading picture, the title, the level background, the engine
// banner, the key cap, the sprite sheet, the tiles and the HUD panel.
#include "zyrath_assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using assetkit::Canvas;
using assetkit::Random;
using assetkit::rgb;
using assetkit::Rgba;

namespace zyrath {

std::vector<Entry> Fonts(); // fonts.cpp

namespace {

const Rgba kKey = rgb(255, 0, 255);

std::vector<uint8_t> ViaFile(bool (*write)(const std::string&, const Canvas&), const Canvas& c) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zyrath-asset-XXXXXX";
    char* path = &pattern[0];
    int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    std::vector<uint8_t> bytes;
    if (write(path, c)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path);
    return bytes;
}

// Deep space: a vertical gradient, soft nebula clouds and stars of three brightnesses. With
// wrap, clouds and stars that cross an edge come back on the other side (a seamless tile).
void Space(Canvas& c, uint32_t seed, Rgba top, Rgba bottom, bool wrap, double brightness = 1.0) {
    Random rnd(seed);
    c.gradient(0, 0, c.width(), c.height(), top, bottom);
    const Rgba clouds[] = {rgb(90, 40, 140, 28), rgb(30, 70, 150, 26), rgb(150, 50, 90, 22)};
    for (int i = 0; i < 14; ++i) {
        double x = rnd.range(0, c.width() - 1), y = rnd.range(0, c.height() - 1);
        double rx = rnd.range(30, 90), ry = rnd.range(20, 60);
        Rgba col = clouds[i % 3];
        for (int dx = wrap ? -1 : 0; dx <= (wrap ? 1 : 0); ++dx)
            for (int dy = wrap ? -1 : 0; dy <= (wrap ? 1 : 0); ++dy) {
                c.ellipse(x + dx * c.width(), y + dy * c.height(), rx, ry, col);
                c.ellipse(x + dx * c.width(), y + dy * c.height(), rx * 0.5, ry * 0.5, col);
            }
    }
    for (int i = 0; i < c.width() * c.height() / 90; ++i) {
        int x = rnd.range(0, c.width() - 1), y = rnd.range(0, c.height() - 1);
        int v = int((rnd.range(0, 9) < 7 ? rnd.range(70, 140) : rnd.range(170, 255)) * brightness);
        c.set(x, y, rgb(v, v, std::min(255, v + 20)));
        if (v > 200 * brightness) { // a bright star gets a small cross
            Rgba glow = rgb(v / 2, v / 2, v / 2 + 20);
            for (auto d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                c.set((x + d.first + c.width()) % c.width(), (y + d.second + c.height()) % c.height(), glow);
        }
    }
}

void Planet(Canvas& c, double cx, double cy, double r, Rgba light, Rgba dark) {
    c.circle(cx, cy, r + 3, rgb(light.r, light.g, light.b, 40)); // atmosphere
    for (int y = int(cy - r); y <= int(cy + r); ++y)
        for (int x = int(cx - r); x <= int(cx + r); ++x) {
            double dx = (x - cx) / r, dy = (y - cy) / r;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1) continue;
            double lit = std::clamp(0.6 - 0.7 * dx - 0.5 * dy + 0.2 * std::sin(dy * 14 + dx * 3), 0.0, 1.0);
            c.set(x, y, assetkit::mix(dark, light, lit * (1 - 0.4 * d2)));
        }
}

void Title(Canvas& c, const std::string& text, int size, int y) {
    int w = assetkit::textWidth(text, size, true);
    int x = (c.width() - w) / 2;
    for (int d = 3; d >= 1; --d)
        assetkit::drawText(c, text, x + d, y + d, size, rgb(20, 10, 40, 200), true);
    assetkit::drawText(c, text, x - 1, y - 1, size, rgb(120, 200, 255), true);
    assetkit::drawText(c, text, x, y, size, rgb(235, 245, 255), true);
}

Canvas LoadingPicture() {
    Canvas c(320, 240);
    Space(c, 11, rgb(4, 6, 24), rgb(20, 12, 40), false);
    Planet(c, 250, 150, 55, rgb(210, 120, 70), rgb(40, 10, 20));
    Title(c, "ZYRATH", 44, 60);
    int w = assetkit::textWidth("Loading", 12, false);
    assetkit::drawText(c, "Loading", (320 - w) / 2, 190, 12, rgb(180, 200, 230));
    c.rect(0, 208, 320, 24, rgb(14, 12, 30)); // the plain strip behind the progress bar
    c.line(0, 207, 319, 207, rgb(60, 60, 110));
    c.line(0, 232, 319, 232, rgb(60, 60, 110));
    c.rect(40, 214, 241, 12, rgb(70, 90, 150)); // the empty bar the black one fills
    return c;
}

Canvas TitlePicture() {
    Canvas c(320, 240);
    Space(c, 23, rgb(2, 4, 20), rgb(26, 10, 44), false, 0.8);
    Planet(c, 40, 250, 90, rgb(90, 160, 220), rgb(10, 20, 50));
    Planet(c, 292, 200, 22, rgb(220, 190, 120), rgb(50, 30, 20));
    // Small enough to end above the main menu's first box (its top at y 37).
    Title(c, "ZYRATH", 28, 1);
    return c;
}

Canvas LevelBackground() {
    Canvas c(320, 240);
    // Stored 0x20 darker per channel than shown: the game brightens it on load.
    // One flat tone under the clouds and stars: a gradient would show a seam where copies meet.
    Space(c, 37, rgb(3, 0, 13), rgb(3, 0, 13), true, 0.75);
    return c;
}

Canvas Banner() {
    const std::string a = "powered by ", b = "QARN";
    int wa = assetkit::textWidth(a, 11, false), wb = assetkit::textWidth(b, 18, true);
    Canvas c(wa + wb + 16, 28);
    c.rect(0, 4, c.width(), 22, rgb(10, 20, 40, 120));
    c.frame(0, 4, c.width(), 22, rgb(150, 200, 255, 160));
    assetkit::drawText(c, a, 8, 9, 11, rgb(220, 230, 255));
    assetkit::drawText(c, b, 8 + wa, 4, 18, rgb(255, 200, 80), true);
    return c;
}

Canvas KeyCap() {
    Canvas c(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Rounded corners of radius 4, a light top-left bevel and a dark bottom-right one.
            double dx = std::max({0.0, 4.0 - x, x - 19.0}), dy = std::max({0.0, 4.0 - y, y - 19.0});
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > 4.0) continue;
            uint8_t alpha = uint8_t(std::clamp((4.5 - d) * 255, 0.0, 255.0));
            int v = 200 - y * 2;
            if (x < 2 || y < 2) v = 245;
            if (x > 21 || y > 21) v = 110;
            c.set(x, y, rgb(v, v, std::min(255, v + 10), alpha));
        }
    return c;
}

} // namespace

std::vector<uint8_t> Bmp(const Canvas& c) {
    return ViaFile(assetkit::writeBmp24, c);
}

std::vector<uint8_t> Png(const Canvas& c) {
    return ViaFile([](const std::string& p, const Canvas& k) { return assetkit::writePng(p, k, true); }, c);
}

std::vector<Entry> Pictures() {
    std::vector<Entry> e = {{"logo.bmp", Bmp(LoadingPicture())},
                            {"title.bmp", Bmp(TitlePicture())},
                            {"background.bmp", Bmp(LevelBackground())}};
    for (auto& f : Fonts())
        e.push_back(std::move(f));
    e.push_back({"qarnbanner.png", Png(Banner())});
    e.push_back({"kbkey.png", Png(KeyCap())});
    e.push_back({"sheet.bmp", Bmp(SpriteSheet())});
    e.push_back({"tiles.bmp", Bmp(TilesPicture())});
    e.push_back({"hudpic.bmp", Bmp(HudPicture())});
    return e;
}

} // namespace zyrath
