// The data of zyrath: every picture, font, model, effect and tune, made from code.
#ifndef QARN_TOOLS_ZYRATH_ASSETS_H
#define QARN_TOOLS_ZYRATH_ASSETS_H

#include "asset_kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyrath {

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Pictures and fonts of "gfx.qpk", in pack order.
std::vector<Entry> Pictures();
// The logo model (120 triangles).
std::vector<uint8_t> LogoModel();
// The 24 effects of "sfx.qpk" in index order (effect n is entry n - 1).
std::vector<Entry> Effects();
// The 4 looping tunes of "bgm.qpk"; tune 1 is the title theme.
std::vector<Entry> Tunes();

// "sheet.bmp": every kind's pictures where the kind table lays them out.
assetkit::Canvas SpriteSheet();
// "tiles.bmp" (16 tiles of 15 x 15 a row) and "hudpic.bmp" (320 x 72).
assetkit::Canvas TilesPicture();
assetkit::Canvas HudPicture();

// BMP bytes of a canvas (24-bit), through a temporary file of the kit's writer.
std::vector<uint8_t> Bmp(const assetkit::Canvas& c);
std::vector<uint8_t> Png(const assetkit::Canvas& c);

} // namespace zyrath

#endif
