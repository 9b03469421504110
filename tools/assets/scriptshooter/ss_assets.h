// The asset builder of scriptshooter: palette with blend table, run-length sprite sets, font
// and sound effects, all drawn from code.
#ifndef SCRIPTSHOOTER_ASSETS_H
#define SCRIPTSHOOTER_ASSETS_H

#include <cstdint>
#include <string>
#include <vector>

#include "asset_kit.h"

namespace ssa {

// Palette: 16 fixed colours, a 6x6x6 colour cube and 24 greys.
struct Palette {
    uint8_t rgb[256][3];
    uint8_t nearest(int r, int g, int b) const; // cached nearest entry
    std::vector<uint8_t> cache;
};
Palette makePalette();
// Fixed entries the scripts use by number.
enum { COL_BLACK = 0, COL_WHITE = 1, COL_RED = 2, COL_YELLOW = 3, COL_CYAN = 4 };
// 768 bytes of colours then the 256x256x3 blend table (additive, half, shadow).
std::vector<uint8_t> paletteFile(const Palette& pal);

// How a picture's pixels are encoded.
enum class Ink {
    Opaque,   // alpha >= 128 literal, rest transparent
    Glow,     // strong alpha literal, faint alpha added (blend mode 0)
    Additive, // every visible pixel added (blend mode 0)
    Ghost     // every visible pixel mixed half (blend mode 1)
};

struct SpriteSetWriter {
    std::vector<std::vector<uint8_t>> sprites; // encoded records (width, height, size, data)
    void add(const assetkit::Canvas& c, const Palette& pal, Ink ink);
    void addEmpty(int w, int h);
    bool write(const std::string& path) const;
};

void buildSprites(const std::string& spriteDir, const Palette& pal);
void buildSounds(const std::string& soundDir);

} // namespace ssa

#endif
