// Seeded games of the level module over the game's own packs, played idle to their first losses:
// one ship in play at a time, every lost ship costs one spare ship, and every ship comes in where
// the passage has room for it.
#include "kind_numbers.h"
#include "packed_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(PackedPlay, EveryLostShipCostsOneLife) {
    packed::Game game(QARN_DIST_DIR "/zyrath");
    ASSERT_TRUE(game.ready);
    for (unsigned seed : {5u, 6u, 9u}) {
        game.Start(seed, false);
        const ClassLevel& l = *game.level;
        const byte start = game.player.lives;
        int losses = 0, mostShips = 0;
        word lastShip = ENTITY_NONE;
        int32_t lastSpawnX = 0;
        auto look = [&](dword) {
            int ships = 0;
            for (const ClassEntity& e : l.entities)
                ships += e.kind == KIND_SHIP;
            mostShips = std::max(mostShips, ships);
            // A loss: the ship's slot holds something else, or another ship now.
            if (lastShip != ENTITY_NONE &&
                (l.entities[lastShip].kind != KIND_SHIP || l.entities[lastShip].spawnX != lastSpawnX))
                ++losses, lastShip = ENTITY_NONE;
            if (lastShip == ENTITY_NONE)
                for (const ClassEntity& e : l.entities)
                    if (e.kind == KIND_SHIP) {
                        lastShip = e.index;
                        lastSpawnX = e.spawnX;
                        break;
                    }
        };
        look(0);
        ASSERT_NE(lastShip, ENTITY_NONE);
        // Idle until the second loss or the end of the game, and five seconds more.
        int frames = 0, after = -1;
        while (frames < 60 * 400 && (after < 0 || frames < after)) {
            game.Frame(17, {}, look);
            ++frames;
            if (after < 0 && (losses >= 2 || l.state == LEVEL_GAME_OVER)) after = frames + 300;
            if (l.state != LEVEL_GAME_OVER) {
                ASSERT_EQ(game.player.lives, start - std::min(losses, int(start)))
                    << "seed " << seed << ", frame " << frames << ", after " << losses << " losses";
            }
        }
        EXPECT_GE(losses, 2) << "seed " << seed << ": idle ships are lost";
        EXPECT_EQ(mostShips, 1) << "seed " << seed;
    }
}

// Whether a solid tile (a byte with bit 6 or 7 set, a cell of 15 x 15 pixels) meets a pixel box.
bool RockIn(const ClassLevel& l, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto cell = [](int32_t p) { return p >= 0 ? p / 15 : -((14 - p) / 15); };
    for (int32_t r = cell(y); r <= cell(y + h - 1); ++r)
        for (int32_t c = cell(x); c <= cell(x + w - 1); ++c)
            if (l.RingByte(c, r) & 0xC0) return true;
    return false;
}

// Idle games lose ship after ship wherever the cave has moved: each new one must end its fly-in
// clear of rock.
TEST(PackedPlay, EveryShipEndsItsFlyInClearOfRock) {
    packed::Game game(QARN_DIST_DIR "/zyrath");
    ASSERT_TRUE(game.ready);
    int arrivals = 0, replacements = 0;
    std::string inRock;
    for (unsigned seed = 1; seed <= 50; ++seed) {
        game.Start(seed, false);
        const ClassLevel& l = *game.level;
        // Each ship by its slot and where it was made; seen flying in, then looked at once it
        // flies on its own.
        word slot = ENTITY_NONE;
        int32_t spawnX = 0, spawnY = 0, viewY = 0;
        bool flying = false;
        int ships = 0;
        auto look = [&](dword) {
            const ClassEntity* ship = nullptr;
            for (const ClassEntity& e : l.entities)
                if (e.kind == KIND_SHIP) ship = &e;
            if (!ship) return;
            if (ship->index != slot || ship->spawnX != spawnX || ship->spawnY != spawnY) {
                // Made in this step, which did not move the view yet.
                slot = ship->index;
                spawnX = ship->spawnX;
                spawnY = ship->spawnY;
                viewY = game.player.scrollY >> 8;
                flying = ship->value == 1;
                ++ships;
            }
            if (flying && ship->value == 0) {
                flying = false;
                ++arrivals;
                replacements += ships > 1;
                if (!RockIn(l, ship->x >> 8, ship->y >> 8, ship->w, ship->h)) return;
                inRock += " seed " + std::to_string(seed) + " ship " + std::to_string(ships) + " at (" +
                          std::to_string(ship->x >> 8) + ", " + std::to_string(ship->y >> 8) + ") view y " +
                          std::to_string(viewY);
            }
        };
        for (int frame = 0; frame < 60 * 300 && l.state != LEVEL_GAME_OVER; ++frame)
            game.Frame(17, {}, look);
    }
    EXPECT_EQ(inRock, "") << "ships in rock when their fly-in ended";
    EXPECT_GE(replacements, 90) << "idle games lose their ships: most of the arrivals are new ships";
    EXPECT_GE(arrivals, 140);
}

} // namespace
