// Seeded games of the level module over the game's own packs, played idle to their first losses:
// one ship in play at a time, and every lost ship costs one spare ship.
#include "packed_game.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
