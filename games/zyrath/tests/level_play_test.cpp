// The play step and the level's frames: slicing, the boss start by segment, extra lives,
// difficulty, respawn and game over, the HUD's divisions, the high-score check and the name entry.
#include "play_fixture.h"

using playtest::Calls;
using playtest::World;

namespace {

// A world in play: a recording entity in slot 5 (so every step shows its ms), one life, no ship.
struct Play : World {
    int32_t input[INPUT_COUNT] = {};
    Play() {
        Kind(40, 10, 10, 0).behaviour = 1;
        Make(5, 40, 100, 100);
        Kind(KIND_BOSS, 60, 48, 2, 500, 10);
        Kind(KIND_SHIP, 24, 12, 1, 100, 10);
        player.InitReset();
        player.LevelReset();
        player.bossColumn = BOSS_COLUMN_NONE;
        player.scrollY = 300 * 256;
        level->state = LEVEL_PLAY;
        level->segment = 1;
    }
    std::vector<dword> StepMs() {
        std::vector<dword> ms;
        for (const playtest::Call& c : Calls())
            if (c.slot == 5 && c.event == EVENT_STEP) ms.push_back(c.ms);
        Calls().clear();
        return ms;
    }
    void Frame(dword ms) {
        dword module = MODULE_LEVEL, param = PARAM_RUN;
        level->Manage(TheBack(), &module, &param, input, ms);
    }
    static Q2DSurface* TheBack() { return playtest::TheDisplay().display.GetBackBuffer(); }
    // Puts the view just at a boss column whose segment has been drawn.
    void AtBossColumn(dword column) {
        level->segment = column + 1;
        player.bossColumn = int32_t(column);
        player.scrollX = int32_t(240 * column - 105) * 256;
    }
};

TEST(PlayFrame, SlicesOfThirtyFiveAtNormalSpeed) {
    Play w;
    w.cfg[CFG_SPEED] = 2;
    w.Frame(250); // capped at 100 real ms, 130 virtual
    EXPECT_EQ(w.StepMs(), (std::vector<dword>{35, 35, 35, 25}));
    EXPECT_EQ(w.cfg[CFG_SPEED], 1) << "the speed byte is rewritten to Normal";
    EXPECT_EQ(w.level->timer.GetSpeed(), 1300u);
    w.Frame(0);
    EXPECT_EQ(w.StepMs(), (std::vector<dword>{0}));
    struct Case {
        dword real;
        std::vector<dword> steps;
    } cases[] = {{20, {26}}, {27, {35}}, {40, {35, 17}}, {54, {35, 35}}, {80, {35, 35, 34}}};
    for (const Case& c : cases) {
        Play p;
        p.Frame(c.real);
        EXPECT_EQ(p.StepMs(), c.steps) << c.real;
    }
}

TEST(PlayStep, ExtraLifeEveryFiftyThousand) {
    Play w;
    w.player.score = 100000;
    w.level->shipSlot = 256;
    w.Make(0, KIND_SHIP, 50, 300); // a ship, so no respawn changes the lives
    const byte lives = w.player.lives;
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.player.lives, lives + 1);
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.player.lives, lives + 2);
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.player.lives, lives + 2);
    EXPECT_EQ(w.player.livesGiven, 2u);
}

TEST(PlayStep, DifficultyAndLevelPerSegment) {
    struct Case {
        dword before;
        dword difficulty;
        byte level;
    } cases[] = {{0, 2, 0},   {16, 18, 0}, {18, 20, 1}, {36, 38, 1},  {38, 40, 2},
                 {62, 64, 2}, {63, 65, 3}, {97, 99, 3}, {98, 100, 4}, {100, 100, 4}};
    for (const Case& c : cases) {
        Play w;
        w.player.difficulty = c.before;
        w.level->segment = 3;
        w.player.scrollX = 240 * 2 * 256; // segment 2 reached: segment 4 comes
        w.level->ProcessEntities(w.input, 0);
        EXPECT_EQ(w.level->segment, 4u);
        EXPECT_EQ(w.player.difficulty, c.difficulty) << c.before;
        EXPECT_EQ(w.player.level, c.level) << c.before;
    }
}

TEST(PlayStep, EveryTwentyFifthSegmentIsABossArena) {
    Play w;
    w.level->segment = 24;
    w.player.difficulty = 10;
    w.player.scrollX = 240 * 23 * 256;
    w.level->ProcessEntities(w.input, 0);
    EXPECT_EQ(w.level->segment, 25u);
    EXPECT_EQ(w.player.bossColumn, 25);
    EXPECT_EQ(w.player.difficulty, 10u) << "the arena does not raise the difficulty";
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(w.level->pathTypes[b * 4 + 1], BOSS_ARENA);
}

TEST(PlayStep, BossesComeBySegment) {
    struct Case {
        dword column;
        byte variant;
        int bosses;
    } cases[] = {{25, 0, 1}, {50, 1, 2}, {75, 2, 1}, {100, 2, 1}, {125, 2, 1}};
    for (const Case& c : cases) {
        Play w;
        w.AtBossColumn(c.column);
        w.player.scrollSpeed = 16000;
        int steps = 0;
        while (w.player.scrollSpeed != 0 && steps < 1000) {
            const int32_t before = w.player.scrollSpeed;
            w.level->ProcessEntities(w.input, 35);
            ++steps;
            if (w.player.scrollSpeed) {
                ASSERT_EQ(w.player.scrollSpeed, before - 280) << "slowed by 8 ms once a step";
            }
        }
        EXPECT_EQ(steps, 57) << "16000 falls by 280 a step until it is at most 280";
        EXPECT_EQ(w.player.bossVariant, c.variant);
        EXPECT_EQ(w.player.bossesAlive, c.bosses);
        const int32_t x = (w.player.scrollX >> 8) + 320 + 30, y = w.player.scrollY >> 8;
        std::vector<ClassEntity*> bosses;
        for (ClassEntity& e : w.level->entities)
            if (e.kind == KIND_BOSS) bosses.push_back(&e);
        ASSERT_EQ(int(bosses.size()), c.bosses);
        (void)x;
        if (c.bosses == 1) {
            EXPECT_EQ(bosses[0]->CentreY(), y + 84);
            EXPECT_EQ(bosses[0]->value, 0);
        } else {
            EXPECT_EQ(bosses[0]->CentreY(), y + 70);
            EXPECT_EQ(bosses[0]->value, 0);
            EXPECT_EQ(bosses[1]->CentreY(), y + 97);
            EXPECT_EQ(bosses[1]->value, 1);
        }
        EXPECT_EQ(bosses[0]->deathSpawn, KIND_BOSS_DOWN);
    }
}

TEST(PlayStep, BossCoordinatesAndAheadColumn) {
    Play w;
    w.AtBossColumn(25);
    w.player.scrollX -= 256; // one pixel short: still ahead, speed unchanged
    w.player.scrollSpeed = 9000;
    w.level->ProcessEntities(w.input, 0);
    EXPECT_EQ(w.player.scrollSpeed, 9000);
    // Reached with a speed of at most 8 ms: the boss comes at once, right of the view.
    w.AtBossColumn(25);
    w.player.scrollSpeed = 200;
    w.level->ProcessEntities(w.input, 25);
    EXPECT_EQ(w.player.scrollSpeed, 0);
    ClassEntity* boss = nullptr;
    for (ClassEntity& e : w.level->entities)
        if (e.kind == KIND_BOSS) boss = &e;
    ASSERT_NE(boss, nullptr);
    // The scroll did not move this step: the speed was 0 when it moved.
    EXPECT_EQ(boss->CentreX(), (w.player.scrollX >> 8) + 320 + 30);
}

TEST(PlayStep, ZeroMsStepAtTheBossColumnEnds) {
    // Slowing is once a step: as a loop, a 0 ms step would subtract 0 for ever.
    Play w;
    w.AtBossColumn(25);
    w.player.scrollSpeed = 5000;
    w.level->ProcessEntities(w.input, 0);
    EXPECT_EQ(w.player.scrollSpeed, 5000);
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.player.scrollSpeed, 4920) << "not stopped in one step";
}

TEST(PlayStep, BossesWithoutSlotsRestartTheScroll) {
    Play w;
    w.Kind(42, 4, 4, 0);
    for (int i = 0; i < 256; ++i)
        if (w.pool[i].kind == KIND_FREE) w.Make(word(i), 42, 0, 0);
    w.AtBossColumn(50);
    w.player.scrollSpeed = 100;
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.bossColumn, BOSS_COLUMN_NONE);
    EXPECT_EQ(w.player.scrollSpeed, 1);
    EXPECT_EQ(w.player.bossesAlive, 0);
}

TEST(PlayStep, BossBarMovesOneUnitPerTwoMs) {
    Play w;
    w.AtBossColumn(25);
    w.player.scrollSpeed = 0;
    w.player.bossHpTotal = 1000;
    w.player.bossBarShown = 0;
    w.player.bossHpNow = 0;
    // bossHpNow is summed by the bosses during the step; the bar follows last step's value.
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.bossBarShown, 0u);
    EXPECT_EQ(w.player.bossBarMs, 1u) << "35 ms: 17 moves and 1 ms left";
    w.player.bossBarShown = 100;
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.bossBarShown, 82u);
    EXPECT_EQ(w.player.bossBarMs, 0u);
}

TEST(PlayStep, WeaponPowerRunsOut) {
    Play w;
    w.Make(0, KIND_SHIP, 50, 300);
    w.player.weaponLevel = 3;
    w.player.powerMs = 50;
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.powerMs, 15u);
    EXPECT_EQ(w.player.weaponLevel, 3);
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.weaponLevel, 2);
    EXPECT_EQ(w.player.powerMs, 0u);
    w.player.powerMs = 500;
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.powerMs, 0u) << "below level 3 the power time is cleared";
}

TEST(PlayStep, RespawnThenGameOver) {
    Play w;
    w.player.lives = 1;
    w.player.weaponLevel = 2;
    w.player.scrollX = 1000 * 256;
    w.level->ProcessEntities(w.input, 10);
    ClassEntity* ship = nullptr;
    for (ClassEntity& e : w.level->entities)
        if (e.kind == KIND_SHIP) ship = &e;
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->value, 1) << "flies in";
    EXPECT_EQ(ship->CentreX(), (w.player.scrollX >> 8) - 12);
    EXPECT_EQ(w.player.lives, 0);
    EXPECT_EQ(w.player.weaponLevel, 1);
    EXPECT_EQ(w.player.respawnMs, 3000);
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.level->shipSlot, ship->index);
    ship->Destroy();
    w.player.shield = 40;
    w.level->ProcessEntities(w.input, 10);
    EXPECT_EQ(w.level->state, LEVEL_GAME_OVER);
    EXPECT_EQ(w.player.shield, 0);
    EXPECT_EQ(w.level->stateMs, 0u);
}

TEST(PlayStep, ANewShipComesInWhereItsWayInIsOpen) {
    // View at (1000, 300): the 24 x 12 ship comes in centred at x 988, its box from x 976; the
    // fly-in carries it at most 15 x 1035 / 256 = 60.6 pixels on, so its way in spans x 976 to
    // 1060, tile columns 65 to 70. The middle of the view is y 384 (box rows 378 to 389, tile
    // row 25). At full scroll speed the view follows the ship 16000 x 3 x 1000 / 2500 = 19200
    // units (75 pixels) during the fly-in, which lasts at least a second, so the ship may come in
    // with its box from row 225 to row 542 (centres 231 to 537); with a boss column ahead only
    // inside the view (rows 300 to 467, centres 306 to 462).
    struct Rock {
        int32_t column, firstRow, lastRow;
    };
    const struct Case {
        const char* what;
        std::vector<Rock> rock;
        bool bossAhead;
        int32_t centreY;
    } cases[] = {
        {"open", {}, false, 384},
        {"rock just past the way in", {{71, 25, 25}}, false, 384},
        {"rock above and below the middle's rows", {{66, 24, 24}, {66, 26, 26}}, false, 384},
        // Rows 375 to 404 taken: the nearest open heights are box rows 363 to 374 (centre 369)
        // above and 405 to 416 (centre 411) below.
        {"rock across the middle", {{66, 25, 26}}, false, 369},
        {"rock at the end of the way in", {{70, 25, 26}}, false, 369},
        // Rows 330 to 389 taken: box top 318 (centre 324) above, 390 (centre 396) below.
        {"nearer below", {{65, 22, 25}}, false, 396},
        // Rows 315 to 479 taken: box tops 300 to 303 fit, the nearest centre 309.
        {"open only at the view's top", {{67, 21, 31}}, false, 309},
        // Rows 300 to 479 taken: box top 288 (centre 294) above the view, 480 (486) below.
        {"open only outside the view", {{68, 20, 31}}, false, 294},
        {"open only outside the view, a boss ahead", {{68, 20, 31}}, true, 306},
        // Rows 180 to 554 taken: centre 174 above, 561 below, nearer; the view reaches 537.
        {"open only beyond the view's reach", {{68, 12, 36}}, false, 537},
        {"no open height", {{68, 0, 63}}, false, 384},
    };
    for (const Case& c : cases) {
        Play w;
        w.player.lives = 1;
        w.player.scrollX = 1000 * 256;
        w.player.scrollY = 300 * 256;
        if (c.bossAhead) w.player.bossColumn = 9;
        for (const Rock& r : c.rock)
            for (int32_t row = r.firstRow; row <= r.lastRow; ++row)
                w.level->ringMap[zlevel::Ring(row) * RING_SIZE + zlevel::Ring(r.column)] = 64;
        w.level->ProcessEntities(w.input, 10);
        const ClassEntity* ship = nullptr;
        for (const ClassEntity& e : w.level->entities)
            if (e.kind == KIND_SHIP) ship = &e;
        ASSERT_NE(ship, nullptr) << c.what;
        EXPECT_EQ(ship->value, 1) << c.what;
        EXPECT_EQ(ship->CentreX(), 988) << c.what;
        EXPECT_EQ(ship->CentreY(), c.centreY) << c.what;
    }
}

TEST(PlayStep, ALostShipCostsOneLifeAndBringsOneShip) {
    // The ship turns into its debris in its own slot (as its death does), in a step of its own and
    // in a step that also makes other entities; either way one life and one new ship.
    for (bool busy : {false, true}) {
        Play w;
        w.Kind(KIND_BIG_EXPLOSION, 12, 12, 0);
        w.Make(0, KIND_SHIP, 100, 400);
        w.level->ProcessEntities(w.input, 10);
        ASSERT_EQ(w.level->shipSlot, 0);
        const byte lives = w.player.lives;
        w.pool[0].OnCreate(w.pool[0].CentreX(), w.pool[0].CentreY(), KIND_BIG_EXPLOSION, 0, 0, 0);
        if (busy) w.Make(1, KIND_BIG_EXPLOSION, 200, 400);
        for (int step = 0; step < 40; ++step) {
            w.level->ProcessEntities(w.input, 35);
            int ships = 0;
            for (const ClassEntity& e : w.level->entities)
                ships += e.kind == KIND_SHIP;
            ASSERT_EQ(ships, 1) << "step " << step << (busy ? ", busy" : "");
            ASSERT_EQ(w.player.lives, lives - 1) << "step " << step << (busy ? ", busy" : "");
            ASSERT_EQ(w.level->entities[w.level->shipSlot].kind, KIND_SHIP);
        }
    }
}

TEST(PlayStep, ViewFollowsTheShip) {
    Play w;
    w.player.scrollY = 300 * 256;
    ClassEntity& ship = w.Make(0, KIND_SHIP, 100, 500);
    (void)ship;
    // Target: ship top + (6 - 84) pixels = 494 - 78 = 416; 16000 x 35 x 3 / 2500 units a step.
    w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.scrollY, 300 * 256 + 672);
    for (int i = 0; i < 100; ++i)
        w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.scrollY, 416 * 256);
    w.pool[0].y = 2000 * 256;
    for (int i = 0; i < 400; ++i)
        w.level->ProcessEntities(w.input, 35);
    EXPECT_EQ(w.player.scrollY, 756 * 256) << "limited to the world";
}

TEST(PlayFrame, GameOverLastsTwoToFourSeconds) {
    Play w;
    w.level->state = LEVEL_GAME_OVER;
    for (int i = 0; i < 39; ++i)
        w.Frame(100);
    EXPECT_EQ(w.level->state, LEVEL_GAME_OVER);
    w.Frame(100);
    EXPECT_EQ(w.level->state, LEVEL_SCORE_CHECK);
}

TEST(PlayHud, DivisionsWithoutData) {
    // The ship kind without hit points (no "entinfo.dat") and a fight whose total is 0 draw no bars:
    // the HUD is the one whose shield and boss bars are empty.
    Play w;
    Q2DSurface* back = Play::TheBack();
    auto render = [&] {
        w.graphics.Clear(back, 0);
        w.level->RenderHUD(back);
        std::vector<dword> pixels;
        for (int32_t y = 0; y < back->GetHeight(); ++y)
            for (int32_t x = 0; x < back->GetWidth(); ++x)
                pixels.push_back(back->GetPixel(x, y));
        return pixels;
    };
    w.player.scrollSpeed = 0;
    w.player.bossHpTotal = 20;
    w.player.bossBarShown = 0;
    w.player.shield = 0;
    const std::vector<dword> empty = render();
    w.player.shield = 50;
    ASSERT_NE(render(), empty) << "with data the shield bar shows";
    w.player.shield = 0;
    w.player.bossBarShown = 10;
    ASSERT_NE(render(), empty) << "with data the boss bar shows";
    w.player.shield = 50;

    w.kinds[KIND_SHIP].hp = 0;
    w.player.bossHpTotal = 0;
    EXPECT_EQ(render(), empty);
}

TEST(PlayHud, ShieldBarFollowsTheShield) {
    Play w;
    Q2DSurface* back = Play::TheBack();
    auto pixel = [&](int x, int y) { return back->GetPixel(x, y); };
    w.graphics.Clear(back, 0);
    w.player.shield = 0;
    w.level->RenderHUD(back);
    const dword empty = pixel(300, 192);
    w.graphics.Clear(back, 0);
    w.player.shield = 100;
    w.level->RenderHUD(back);
    EXPECT_NE(pixel(300, 192), empty);
    EXPECT_EQ(pixel(311, 192), empty) << "the bar ends at 106 + 204";
}

// The high-score table of the settings block.
struct Scores : Play {
    Scores() {
        const dword scores[5] = {5000, 4000, 3000, 2000, 1000};
        for (int i = 0; i < 5; ++i) {
            zcfg::Set32(cfg, CFG_SCORES + 4 * i, scores[i]);
            std::memset(cfg + CFG_NAMES + 32 * i, 0, 32);
            cfg[CFG_NAMES + 32 * i] = char('A' + i);
        }
        level->state = LEVEL_SCORE_CHECK;
    }
    std::string Name(int i) {
        char n[CFG_NAME_SIZE];
        zcfg::Name(cfg, i, n);
        return n;
    }
    dword Score(int i) { return zcfg::Get32(cfg, CFG_SCORES + 4 * i); }
    dword module = MODULE_LEVEL, param = PARAM_RUN;
    void Run() { level->Manage(TheBack(), &module, &param, input, 16); }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            console.PutC(*c, false);
            Run();
        }
    }
};

TEST(NameEntry, TieDoesNotEnter) {
    for (dword score : {1000u, 999u, 0u}) {
        Scores w;
        w.player.score = score;
        w.Run();
        EXPECT_EQ(w.module, dword(MODULE_TITLE)) << score;
        EXPECT_EQ(w.param, dword(PARAM_ENTER));
        EXPECT_EQ(w.Score(4), 1000u);
        EXPECT_EQ(w.data.saveRequest, 0);
    }
}

TEST(NameEntry, NameMovesTheLowerEntriesDown) {
    struct Case {
        dword score;
        const char* typed;
        char end;
        int rank;
        const char* stored;
    } cases[] = {{3000, "ZED", 13, 3, "ZED"},
                 {5001, "ZED", 7, 0, "..."},
                 {1001, "", 13, 4, "..."},
                 {4500, "ABCDEFGHIJKL", 13, 1, "ABCDEFGHIJ"},
                 {2500, "AB\bC", 13, 3, "AC"}};
    for (const Case& c : cases) {
        Scores w;
        w.player.score = c.score;
        w.Run();
        ASSERT_EQ(w.level->state, LEVEL_NAME_ENTRY);
        EXPECT_EQ(w.level->rank, c.rank);
        EXPECT_EQ(w.console.Busy(), CONSOLE_KEYBOARD);
        w.Type(c.typed);
        EXPECT_EQ(w.module, dword(MODULE_LEVEL));
        w.console.PutC(c.end, false);
        w.Run();
        EXPECT_EQ(w.module, dword(MODULE_TITLE));
        EXPECT_EQ(w.param, dword(PARAM_ENTER));
        EXPECT_EQ(w.data.saveRequest, 1) << "the entry is saved at once";
        EXPECT_EQ(w.Score(c.rank), c.score);
        EXPECT_EQ(w.Name(c.rank), c.stored) << c.typed;
        const char* names = "ABCDE";
        const dword scores[5] = {5000, 4000, 3000, 2000, 1000};
        for (int i = 0; i < 5; ++i) {
            if (i == c.rank) continue;
            const int from = i < c.rank ? i : i - 1;
            EXPECT_EQ(w.Score(i), scores[from]) << i;
            EXPECT_EQ(w.Name(i), std::string(1, names[from])) << i;
        }
    }
}

TEST(NameEntry, LineFeedFromTheKeyboardEnters) {
    Scores w;
    w.player.score = 4500;
    w.Run();
    w.Type("Q");
    w.console.PutC(10, false); // becomes 13
    w.Run();
    EXPECT_EQ(w.Name(1), "Q");
}

TEST(PlayModule, PauseQuitGoesThroughTheScoreCheck) {
    Play w;
    dword module = MODULE_LEVEL, param = PARAM_FROM + MODULE_TITLE;
    w.level->Manage(Play::TheBack(), &module, &param, w.input, 16);
    EXPECT_EQ(w.level->state, LEVEL_SCORE_CHECK);
    EXPECT_EQ(param, dword(PARAM_RUN));
    // Restoring after minimising in play opens the pause menu.
    w.level->state = LEVEL_PLAY;
    param = PARAM_RESTORE;
    w.level->Manage(Play::TheBack(), &module, &param, w.input, 16);
    EXPECT_EQ(module, dword(MODULE_TITLE));
    EXPECT_EQ(param, dword(PARAM_FROM + MODULE_LEVEL));
    // The stylus low on the screen pauses too.
    module = MODULE_LEVEL;
    w.player.lives = 3;
    w.input[INPUT_CLICK] = 1;
    w.input[INPUT_CLICK_Y] = 320;
    w.Frame(16);
    EXPECT_EQ(w.level->state, LEVEL_PLAY);
    w.input[INPUT_CLICK] = 1;
    w.input[INPUT_CLICK_Y] = 320;
    w.input[INPUT_SOFT_UP] = 5;
    param = PARAM_RUN;
    w.level->Manage(Play::TheBack(), &module, &param, w.input, 16);
    EXPECT_EQ(module, dword(MODULE_TITLE));
    EXPECT_EQ(w.input[INPUT_SOFT_UP], 0);
}

} // namespace
