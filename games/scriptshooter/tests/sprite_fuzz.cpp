// Sprite set files are outside input: any bytes must be refused or drawn inside the surface.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ss_sprite.h"
#include "ss_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<ss::SpriteSet> set(ss::ParseSpriteSet(data, size, nullptr));
    if (!set) return 0;
    static ss::Surface surface(64, 48);
    const int pos[][2] = {{0, 0}, {-5, -3}, {60, 40}, {-100, 10}, {10, -100}, {30, 20}};
    for (unsigned i = 0; i < set->count && i < 16; i++)
        for (const auto& p : pos) {
            ss::BlitSprite(&surface, set->sprites[i], p[0], p[1]);
            ss::BlitSpriteSolid(&surface, set->sprites[i], p[0], p[1], 7);
        }
    return 0;
}
