// Run-length sprites, sprite sets (which double as bitmap fonts), their file format and the two
// blitters. Files are validated when they are read, so the blitters trust the data.
#ifndef SCRIPTSHOOTER_SS_SPRITE_H
#define SCRIPTSHOOTER_SS_SPRITE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "ss_types.h"
#include "ss_video.h"

namespace ss {

enum {
    RUN_SKIP = 0x8000,
    RUN_BLEND = 0x4000,
    RUN_COUNT_MASK = 0x0FFF,
    // Larger sprites would not fit any screen of this device; the limit keeps coordinate sums
    // far from overflow.
    SPRITE_MAX_SIDE = 8192
};

struct Sprite {
    byte* data = nullptr;
    int width = 0;
    int height = 0;
    int size = 0;
    Sprite() = default;
    ~Sprite() { delete[] data; }
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

struct SpriteSet {
    Sprite** sprites = nullptr;
    uint16_t count = 0;
    SpriteSet() = default;
    ~SpriteSet();
    SpriteSet(const SpriteSet&) = delete;
    SpriteSet& operator=(const SpriteSet&) = delete;
    void Release() { delete this; }
};

// Checks run-length data against a sprite's size: every line inside the data, every run
// inside its line, pixel counts within the width, blend modes 0 to 2. On failure *why says
// what is wrong.
bool ValidateSpriteData(const byte* data, int size, int width, int height, std::string* why);

// Reads a set from memory (the file layout); nullptr with *why on bad data.
SpriteSet* ParseSpriteSet(const byte* data, size_t length, std::string* why);
// Reads one sprite record (width, height, size, data) at *pos; nullptr with *why on bad data.
Sprite* ParseSprite(const byte* data, size_t length, size_t* pos, std::string* why);

// Loads a set from the sprite folder; throws std::runtime_error naming the failure.
SpriteSet* LoadSpriteSet(const char* name);
// Reads a set or one sprite from a stream the caller opened; nullptr on bad data.
SpriteSet* ReadSpriteSet(FILE* fp);
Sprite* ReadSprite(FILE* fp);
Sprite* LoadSprite(const char* name);

void BlitSprite(Surface* dst, const Sprite* s, int x, int y);
void BlitSpriteSolid(Surface* dst, const Sprite* s, int x, int y, byte colour);

void Draw(SpriteSet* set, int x, int y, int i);
void DrawFont(SpriteSet* font, int x, int y, const char* text, int n);

// Plain surfaces from files of the sprite folder: width, height (32 bits each), then pixels.
Surface* LoadSurface(const char* name);
Surface* ReadSurface(FILE* fp);
struct SurfaceSet {
    std::string name;
    Surface** surfaces = nullptr;
    uint16_t count = 0;
    ~SurfaceSet();
};
SurfaceSet* LoadSurfaceSet(const char* name);

void DrawLine(Surface* s, int x1, int y1, int x2, int y2, byte colour);
void DrawRect(Surface* s, int x1, int y1, int x2, int y2, byte colour, bool fill);
void BlitSurface(Surface* dst, const Surface* src, int x, int y);

} // namespace ss

#endif
