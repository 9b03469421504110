// The pieces of drevok's asset builder; each writes its files below the data folder it is given.
#ifndef DREVOK_ASSETS_H
#define DREVOK_ASSETS_H

#include <string>

#include "asset_kit.h"

namespace drevokassets {

// The colour the game keys out of its sprites.
inline assetkit::Rgba keyColour() {
    return assetkit::rgb(254, 102, 254);
}

// Answers ok; when it is false, says on stderr which file could not be written.
inline bool reportWrite(bool ok, const std::string& path) {
    return assetkit::reportWrite(ok, "drevok_assets", path);
}

// Writes a sprite as a 24-bit BMP with every transparent pixel set to the key colour.
bool writeKeyedBmp(const std::string& path, assetkit::Canvas c);

// The ship, the enemies and their flashes, explosions, power-ups and shots.
bool makeSprites(const std::string& dir);
// The splash and instruction pictures, the scrolling background and the star.
bool makeScreens(const std::string& dir);
// The eleven effects.
bool makeEffects(const std::string& dir);
// The three tunes, as Ogg Vorbis.
bool makeMusic(const std::string& dir);

// Shared by the screens: the sprites drawn at their game sizes, with transparency.
assetkit::Canvas drawShip(bool invulnerable);
assetkit::Canvas drawEnemy(int type);
assetkit::Canvas drawPowerUp(int type);

} // namespace drevokassets

#endif
