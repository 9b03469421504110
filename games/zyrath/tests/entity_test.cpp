// The entity core: the kind table file, creation, slot search, hits and popups, death, contact,
// animation, culling and the step protocol, on a pool with box-shaped sprites.
#include "play_fixture.h"

using playtest::Calls;
using playtest::World;

namespace {

// Builds a kind file image: a 16-bit count stored low byte first, then `records` 60-byte records,
// all other bytes zero. Count and record number are separate so that tests can give a header that
// claims more or fewer records than follow. Record i carries sheetX i % 100, a 5 x 6 box and hp i,
// so each loaded index can be checked on its own.
std::vector<byte> KindFile(word count, dword records) {
    std::vector<byte> f(2 + 60 * records, 0);
    f[0] = byte(count);
    f[1] = byte(count >> 8);
    for (dword i = 0; i < records; ++i) {
        ENTINFO e{};
        e.sheetX = word(i % 100);
        e.w = 5;
        e.h = 6;
        e.hp = i;
        std::memcpy(&f[2 + 60 * i], &e, 60);
    }
    return f;
}

// Pins the byte offsets of ENTINFO fields, so that the 60-byte records written by KindFile land on
// the fields the loader tests expect.
TEST(EntityKinds, RecordLayoutMatchesTheFile) {
    EXPECT_EQ(offsetof(ENTINFO, param1), 4u);
    EXPECT_EQ(offsetof(ENTINFO, param4), 16u);
    EXPECT_EQ(offsetof(ENTINFO, w), 40u);
    EXPECT_EQ(offsetof(ENTINFO, behaviour), 48u);
    EXPECT_EQ(offsetof(ENTINFO, deathKind), 50u);
    EXPECT_EQ(offsetof(ENTINFO, drawMode), 52u);
    EXPECT_EQ(offsetof(ENTINFO, group), 53u);
    EXPECT_EQ(offsetof(ENTINFO, sfxCreate), 54u);
    EXPECT_EQ(offsetof(ENTINFO, sfxDeath), 57u);
}

TEST(EntityKinds, CountsAndDefaults) {
    // The table is reused across the cases without being cleared. Defaults reappearing after an
    // earlier case filled up to 300 entries show that LoadKinds resets every entry it does not
    // load.
    static ENTINFO kinds[ENTITY_KINDS];
    struct Case {
        word count;
        dword records;
        dword taken;
    } cases[] = {{0, 0, 0}, {0, 5, 0}, {400, 320, 300}, {10, 4, 4}, {3, 10, 3}};
    for (const Case& c : cases) {
        std::vector<byte> f = KindFile(c.count, c.records);
        EXPECT_EQ(zentity::LoadKinds(kinds, f.data(), dword(f.size())), c.taken) << c.count;
        // Slot 0 is skipped here; its record is checked in IndicesBeyondTheTablesAreCleared.
        for (dword i = 1; i < ENTITY_KINDS; ++i) {
            if (i < c.taken) {
                EXPECT_EQ(kinds[i].hp, i);
                // Width and sheetX are tripled on load: the file's w of 5 becomes 15, and record
                // 7's sheetX of 7 becomes 21.
                EXPECT_EQ(kinds[i].w, 15);
                EXPECT_EQ(kinds[i].sheetX, word(3 * (i % 100)));
            } else {
                EXPECT_EQ(kinds[i].w, 12) << "a record the file does not give has a 12 x 12 box";
                EXPECT_EQ(kinds[i].h, 12);
                EXPECT_EQ(kinds[i].drawParam, 128u);
                EXPECT_EQ(kinds[i].drawMode, 1);
                EXPECT_EQ(kinds[i].hp, 0u);
            }
        }
    }
    // A missing file (or one too short for its count word) leaves the defaults.
    EXPECT_EQ(zentity::LoadKinds(kinds, nullptr, 0), 0u);
    // A single byte cannot hold the count word, so nothing loads and kind 7 keeps the 12 x 12
    // default.
    byte one = 7;
    EXPECT_EQ(zentity::LoadKinds(kinds, &one, 1), 0u);
    EXPECT_EQ(kinds[7].w, 12);
}

TEST(EntityKinds, IndicesBeyondTheTablesAreCleared) {
    static ENTINFO kinds[ENTITY_KINDS];
    std::vector<byte> f = KindFile(4, 4);
    // The records are edited in place inside the byte image before loading.
    ENTINFO* r = reinterpret_cast<ENTINFO*>(&f[2]);
    r[0].behaviour = 5; // the free slot's record must stay inert
    r[0].group = 2;
    // The values 64, 16 and 300 are zeroed, while 63, 15 and 299 in the next record survive. These
    // pairs pin the last kept index for behaviour, group and death kind.
    r[1].behaviour = 64;
    r[1].group = 16;
    r[1].deathKind = 300;
    r[2].behaviour = 63;
    r[2].group = 15;
    r[2].deathKind = 299;
    r[3].w = 30000; // the unit change wraps in 16 bits
    zentity::LoadKinds(kinds, f.data(), dword(f.size()));
    EXPECT_EQ(kinds[0].behaviour, 0);
    EXPECT_EQ(kinds[0].group, 0);
    EXPECT_EQ(kinds[1].behaviour, 0);
    EXPECT_EQ(kinds[1].group, 0);
    EXPECT_EQ(kinds[1].deathKind, 0);
    EXPECT_EQ(kinds[2].behaviour, 63);
    EXPECT_EQ(kinds[2].group, 15);
    EXPECT_EQ(kinds[2].deathKind, 299);
    // Tripling 30000 gives 90000, which a 16-bit word holds as 90000 - 65536 = 24464.
    EXPECT_EQ(kinds[3].w, word(90000));
}

// The matrix has 256 cells, one group in the low nibble of the index and the other in the high
// nibble. Nine symmetric pairs make 18 writes, and (3, 3) writes the same cell twice.
TEST(EntityKinds, MatrixHoldsTheEighteenPairs) {
    byte m[256];
    zentity::FillMatrix(m);
    int set = 0;
    for (int i = 0; i < 256; ++i)
        set += m[i] != 0;
    EXPECT_EQ(set, 17) << "eighteen entries, 3-3 twice on one cell";
    for (auto p :
         {std::pair<int, int>{1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 4}, {3, 3}, {3, 4}, {3, 5}, {4, 6}}) {
        // Both orders of each pair must be set, so contact does not depend on which entity checks.
        EXPECT_TRUE(m[p.second | p.first << 4]);
        EXPECT_TRUE(m[p.first | p.second << 4]);
    }
    EXPECT_FALSE(m[2 | 2 << 4]);
    EXPECT_FALSE(m[1 | 4 << 4]);
}

// Only 23 of the BEHAVIOURS slots get a wrapper; slot 12 is one of the gaps.
TEST(EntityBehaviours, TableHoldsTheTwentyThreeWrappers) {
    EntityBehaviour t[BEHAVIOURS];
    zentity::AttachBehaviours(t);
    int set = 0;
    for (int i = 0; i < BEHAVIOURS; ++i)
        set += t[i] != nullptr;
    EXPECT_EQ(set, 23);
    EXPECT_EQ(t[20], WPEntitySpaceShip);
    EXPECT_EQ(t[29], WEEntityBoss);
    EXPECT_EQ(t[12], nullptr);
}

TEST(EntityCreate, PositionAndRecordCopy) {
    World w;
    // The arguments used here are kind 40, a 13 x 9 box, group 2, hp 25 and 3. In the contact
    // tests the sixth argument is the damage the kind deals.
    ENTINFO& k = w.Kind(40, 13, 9, 2, 25, 3);
    k.param1 = 1;
    k.param2 = 2;
    k.param3 = 3;
    k.param4 = 4;
    k.flags = 0x123;
    k.score = 77;
    k.behaviour = 1;
    ClassEntity& e = w.Make(5, 40, 100, 50, 9);
    e.value2 = 1;
    // Positions are stored times 256 from the box's top-left. Half of 13 truncates to 6 and half
    // of 9 to 4, so x = 94 * 256 = 24064.
    EXPECT_EQ(e.x, (100 - 6) * 256);
    EXPECT_EQ(e.y, (50 - 4) * 256);
    EXPECT_EQ(e.refX, e.x);
    EXPECT_EQ(e.spawnY, e.y);
    EXPECT_EQ(e.param1, 1);
    EXPECT_EQ(e.param2, 2);
    EXPECT_EQ(e.param3, 3);
    EXPECT_EQ(e.param4, 4);
    EXPECT_EQ(e.flags, 0x123u);
    EXPECT_EQ(e.hp, 25u);
    EXPECT_EQ(e.value, 9);
    EXPECT_EQ(e.fresh, 1);
    EXPECT_EQ(e.skill, 80);
    // Behaviour index 1 resolves to the fixture's Recorder, whose calls are read back through
    // Calls().
    EXPECT_EQ(e.behaviour, playtest::Recorder);
    EXPECT_EQ(e.index, 5);
    // Negative centres place the box by truncated halves, times 256 (no shifts of negatives).
    ClassEntity& n = w.Make(6, 40, -3, -1);
    // -3 - 6 = -9 gives x = -2304, and -1 - 4 = -5 gives y = -1280.
    EXPECT_EQ(n.x, (-3 - 6) * 256);
    EXPECT_EQ(n.y, (-1 - 4) * 256);
}

// Each round reseeds, lets Make draw, then replays the expected draws from the same seed. Matching
// the next rand() on both sides proves Make used exactly as many draws.
TEST(EntityCreate, SkillDrawsOnlyFromDifficultyTwo) {
    World w;
    for (dword difficulty : {0u, 1u, 2u, 41u, 100u}) {
        w.player.difficulty = difficulty;
        std::srand(1234);
        w.Make(0, 40, 0, 0);
        const int after = std::rand();
        std::srand(1234);
        int skill = 80, expectAfter;
        // At difficulty 2, d is 1 and both modulo draws give 0, so skill stays 80 yet two or three
        // draws are still used. At 100, d is 50 and skill can reach 80 + 49 + 49 = 178.
        if (difficulty >= 2) {
            const int d = int(difficulty / 2);
            skill = 80 + std::rand() % d;
            if (std::rand() % 2 == 1) skill += std::rand() % d;
        }
        expectAfter = std::rand();
        EXPECT_EQ(w.pool[0].skill, byte(skill)) << difficulty;
        EXPECT_EQ(after, expectAfter) << "the number of draws at difficulty " << difficulty;
    }
}

TEST(EntitySlots, HighSlotsStayForKindsWithoutTheLowFlag) {
    World w;
    w.Kind(41, 6, 6, 0).flags = ENTITY_LOW_ONLY;
    w.Kind(42, 6, 6, 0);
    // Filling slots 0..191 leaves only the slots from 192 up.
    for (int i = 0; i < 192; ++i)
        w.Make(word(i), 42, 0, 0);
    // A kind with ENTITY_LOW_ONLY finds nothing at or above 192, so both search and Spawn report
    // ENTITY_NONE.
    EXPECT_EQ(w.pool[0].SearchAvailable(41), ENTITY_NONE);
    EXPECT_EQ(w.pool[0].Spawn(41, 0, 0, 0, 0, 0), ENTITY_NONE);
    EXPECT_EQ(w.pool[0].SearchAvailable(42), 192);
    // The child takes the lowest free slot, 192. Its centre lies 10 pixels right of the spawner's,
    // from the argument 10.
    EXPECT_EQ(w.pool[3].Spawn(42, 5, 10, -2, 0, 0), 192);
    EXPECT_EQ(w.pool[192].CentreX(), w.pool[3].CentreX() + 10);
    for (int i = 193; i < 256; ++i)
        w.Make(word(i), 42, 0, 0);
    EXPECT_EQ(w.pool[0].Spawn(42, 0, 0, 0, 0, 0), ENTITY_NONE);
    w.pool[7].Destroy();
    // Freeing slot 7 lets the low-only kind have it.
    EXPECT_EQ(w.pool[0].SearchAvailable(41), 7);
}

// Contact of two overlapping entities through the matrix.
struct ContactCase {
    const char* what;
    byte groupA, groupB;
    // A negative value on B keeps B out of contact entirely.
    int32_t valueB;
    int32_t hitMsA;
    dword flagsA;
    dword hpA, hpB;
};

// In the first case each entity takes the other's damage: A loses B's 2 (10 to 8) and B loses A's
// 5 (10 to 5). A hit timer or ENTITY_INVULNERABLE spares only A.
TEST(EntityContact, HitsByTable) {
    const ContactCase cases[] = {
        {"2 and 4 both lose", 2, 4, 0, 0, 0, 8, 5},
        {"2 and 2 do not touch", 2, 2, 0, 0, 0, 10, 10},
        {"negative value is never touched", 2, 4, -1, 0, 0, 10, 10},
        {"hit timer shields A", 2, 4, 0, 50, 0, 10, 5},
        {"invulnerable A", 2, 4, 0, 0, ENTITY_INVULNERABLE, 10, 5},
    };
    for (const ContactCase& c : cases) {
        World w;
        w.Kind(40, 12, 12, c.groupA, 10, 5).behaviour = 1;
        w.Kind(41, 12, 12, c.groupB, 10, 2).behaviour = 1;
        ClassEntity& a = w.Make(0, 40, 50, 50);
        ClassEntity& b = w.Make(3, 41, 55, 55, c.valueB);
        a.hitMs = c.hitMsA;
        a.flags |= c.flagsA;
        a.SpriteColission();
        EXPECT_EQ(a.hp, c.hpA) << c.what;
        EXPECT_EQ(b.hp, c.hpB) << c.what;
        // Any hit gives two recorder calls: first for slot 0 with the other slot, 3, as param,
        // then EVENT_CONTACT for slot 3 with param 0.
        if (c.hpA != 10 || c.hpB != 10) {
            ASSERT_EQ(Calls().size(), 2u) << c.what;
            EXPECT_EQ(Calls()[0].slot, 0);
            EXPECT_EQ(Calls()[0].param, 3u);
            EXPECT_EQ(Calls()[1].slot, 3);
            EXPECT_EQ(Calls()[1].event, EVENT_CONTACT);
            EXPECT_EQ(Calls()[1].param, 0u);
            if (c.hpB != 10) {
                EXPECT_EQ(b.hitMs, 200) << "the first hit starts 200 ms";
            }
        } else {
            // The no-contact cases expect an empty call log for their fresh World.
            EXPECT_TRUE(Calls().empty()) << c.what;
        }
    }
}

TEST(EntityContact, ApartOrFreeSlotsDoNotTouch) {
    World w;
    w.Kind(40, 12, 12, 2);
    w.Kind(41, 12, 12, 4);
    w.Make(0, 40, 50, 50);
    // With a 12-pixel box, the centres 50 and 62 give the touching-but-apart spans 44..55 and
    // 56..67. Moving b one pixel left makes 55 overlap, and b loses one hp.
    ClassEntity& b = w.Make(1, 41, 62, 50); // boxes 44..55 and 56..67
    w.pool[0].SpriteColission();
    EXPECT_EQ(b.hp, 10u);
    b.x -= 256;
    w.pool[0].SpriteColission();
    EXPECT_EQ(b.hp, 9u);
}

TEST(EntityContact, ContactEventGoesToTheDebrisBehaviour) {
    World w;
    // One hp with the fixture's damage dies on the first hit and becomes kind 45.
    w.Kind(40, 12, 12, 2, 1, 0).deathKind = 45; // dies on the first hit
    w.Kind(45, 12, 12, 0).behaviour = 1;        // its debris records
    w.Kind(41, 12, 12, 4, 10, 3);
    w.Make(0, 40, 50, 50);
    w.Make(1, 41, 50, 50);
    w.pool[0].SpriteColission();
    // The slot now holds the debris kind. The contact event is sent to the debris kind's
    // behaviour, with param 1 naming the other slot.
    EXPECT_EQ(w.pool[0].kind, 45);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].kind, 45);
    EXPECT_EQ(Calls()[0].event, EVENT_CONTACT);
    EXPECT_EQ(Calls()[0].param, 1u);
    EXPECT_EQ(w.pool[1].hp, 10u) << "i's damage was noted before the hit: debris deals none but i's";
}

TEST(EntityContact, DamageOfIIsNotedBeforeItsHit) {
    World w;
    w.Kind(40, 12, 12, 2, 1, 7).deathKind = 46; // dies, its debris deals 0
    w.Kind(46, 12, 12, 2, 1, 0);
    w.Kind(41, 12, 12, 4, 20, 3);
    w.Make(0, 40, 50, 50);
    w.Make(1, 41, 50, 50);
    w.pool[0].SpriteColission();
    // The dying entity's 7 is applied even though its debris kind deals 0, so 20 - 7 = 13.
    EXPECT_EQ(w.pool[1].hp, 13u);
}

TEST(EntityHit, PopupsByScoreAndHitter) {
    struct Case {
        dword score;
        byte hitter;
        word popup;
    } cases[] = {
        {30, 4, 0}, {50, 4, KIND_POPUP_50}, {10, 1, KIND_POPUP_10}, {500, 1, KIND_POPUP_500}, {50, 2, 0},
        {250, 3, 0}};
    for (const Case& c : cases) {
        World w;
        w.Kind(40, 12, 12, 2, 3, 0).score = c.score;
        // A popup kind is defined even when none is expected, so a wrongly spawned one would show
        // up in slot 0.
        w.Kind(c.popup ? c.popup : word(KIND_POPUP_50), 6, 6, 0);
        ClassEntity& e = w.Make(4, 40, 90, 30);
        // The first draw after seed 99, modulo 4096, is the value the popup must get. Reseeding
        // lets DefaultColission draw the same number.
        std::srand(99);
        const int angle = std::rand() % 4096;
        std::srand(99);
        // Damage 3 against hp 3 kills the entity. Death kind 0 frees the slot, and the popup lands
        // in slot 0 at the dead entity's centre.
        e.DefaultColission(7, 3, c.hitter);
        EXPECT_EQ(e.kind, KIND_FREE) << "freed by its death kind 0";
        if (c.popup) {
            EXPECT_EQ(w.pool[0].kind, c.popup) << c.score;
            EXPECT_EQ(w.pool[0].value, c.popup ? angle : 0);
            EXPECT_EQ(w.pool[0].CentreX(), 90);
        } else {
            EXPECT_EQ(w.pool[0].kind, KIND_FREE) << c.score << " by group " << int(c.hitter);
        }
    }
}

TEST(EntityHit, ZeroDamageAndZeroHp) {
    World w;
    w.Kind(40, 12, 12, 2, 5, 0);
    w.Kind(41, 12, 12, 2, 0, 0);
    ClassEntity& a = w.Make(0, 40, 0, 0);
    // Zero damage leaves hp unchanged and starts no hit timer.
    a.DefaultColission(1, 0, 4);
    EXPECT_EQ(a.hp, 5u);
    EXPECT_EQ(a.hitMs, 0);
    ClassEntity& b = w.Make(1, 41, 0, 0);
    b.DefaultColission(0, 0, 4);
    EXPECT_EQ(b.kind, KIND_FREE) << "0 <= 0 kills";
}

TEST(EntityDeath, DeathSpawnAndDebris) {
    World w;
    w.Kind(40, 12, 12, 2).deathKind = 47;
    w.Kind(47, 30, 30, 0);
    w.Kind(60, 6, 6,
           0); // a kind without a set-up of its own (KIND_MEDIUM_ASTEROID_BREAKS breaks up at creation)
    ClassEntity& e = w.pool[2];
    // The creation values used are centre (100, 80), kind 40, value 33, and a death spawn of kind
    // 60 with value 7.
    e.OnCreate(100, 80, 40, 33, 60, 7);
    // The death spawn goes to the first free slot, 0, at the same centre. The entity becomes kind
    // 47 with its value and centre kept despite the 30 x 30 box, and deathSpawn and value2 are
    // cleared.
    e.TransForm();
    EXPECT_EQ(w.pool[0].kind, 60);
    EXPECT_EQ(w.pool[0].value, 7);
    EXPECT_EQ(w.pool[0].CentreX(), 100);
    EXPECT_EQ(w.pool[0].deathSpawn, 0);
    EXPECT_EQ(e.kind, 47);
    EXPECT_EQ(e.value, 33);
    EXPECT_EQ(e.CentreX(), 100);
    EXPECT_EQ(e.CentreY(), 80);
    EXPECT_EQ(e.deathSpawn, 0);
    EXPECT_EQ(e.value2, 0);
}

TEST(EntityAnimation, SheetXByFrame) {
    World w;
    ENTINFO& k = w.Kind(40, 10, 10, 0);
    k.frames = 4;
    k.frameMs = 100;
    ClassEntity& e = w.Make(0, 40, 0, 0);
    struct Case {
        dword aniMs;
        dword flags;
        int32_t frameOffset;
        int32_t sheetX;
    } cases[] = {{0, 0, 0, 12},   {99, 0, 0, 12},   {100, 0, 0, 22}, {350, 0, 0, 42},
                 {450, 0, 0, 12}, {350, 2, 0, -18}, {350, 0, 2, 62}, {250, 2, 1, 2}};
    for (const Case& c : cases) {
        e.aniMs = c.aniMs;
        e.flags = c.flags;
        e.frameOffset = c.frameOffset;
        EXPECT_EQ(e.GetAniSheetX(), c.sheetX) << c.aniMs << " " << c.flags;
    }
    // A kind at sheet (0, 0) shows the empty cell, except the ship.
    w.kinds[41] = w.kinds[40];
    w.kinds[41].sheetX = w.kinds[41].sheetY = 0;
    w.kinds[KIND_SHIP] = w.kinds[41];
    ClassEntity& plain = w.Make(1, 41, 0, 0);
    ClassEntity& ship = w.Make(2, KIND_SHIP, 0, 0);
    plain.aniMs = ship.aniMs = 100;
    EXPECT_EQ(plain.GetAniSheetX(), 0);
    // At 100 ms frame 1 gives 10, and the ship's start two frames on adds 20.
    EXPECT_EQ(ship.GetAniSheetX(), 10 + 2 * 10) << "the ship is created on its level-flight frame, 2";
    // Slot 3 was never made, so the free slot shows 0.
    EXPECT_EQ(w.pool[3].GetAniSheetX(), 0);
}

TEST(EntityCulling, TwelveStaysThirteenGoes) {
    struct Case {
        int32_t right; // right side relative to the view's left, pixels
        dword flags;
        bool stays;
    } cases[] = {{-12, ENTITY_CULL, true}, {-13, ENTITY_CULL, false}, {-13, 0, true}, {400, 0, true}};
    for (const Case& c : cases) {
        World w;
        w.Kind(40, 10, 10, 0).flags = c.flags;
        ClassEntity& e = w.Make(0, 40, 0, 0);
        const int32_t viewX = 1000 * 256;
        // x is the left edge of the 10-pixel box, so the right edge sits c.right pixels from the
        // view's left. A right edge at -12 stays, and -13 is culled only with ENTITY_CULL.
        e.x = viewX + (c.right - 10) * 256;
        e.CheckBoundaries(viewX, 0);
        EXPECT_EQ(e.kind != KIND_FREE, c.stays) << c.right;
    }
    // Right of the view: gone beyond 332 pixels.
    World w;
    w.Kind(40, 10, 10, 0).flags = ENTITY_CULL;
    ClassEntity& e = w.Make(0, 40, 0, 0);
    // With the view at 0, a left edge at 332 pixels stays, and one 256th further is culled.
    e.x = 332 * 256;
    e.CheckBoundaries(0, 0);
    EXPECT_EQ(e.kind, 40);
    e.x += 1;
    e.CheckBoundaries(0, 0);
    EXPECT_EQ(e.kind, KIND_FREE);
}

TEST(EntityCulling, TrackedKindsAreParked) {
    World w;
    w.Kind(KIND_ENEMY_ROCKET, 10, 10, 0).flags = ENTITY_CULL | ENTITY_TRACKED;
    w.Kind(40, 10, 10, 0).flags = ENTITY_CULL | ENTITY_TRACKED;
    // Entry 0 is occupied, so parked entries are expected to go to entries 1, 2 and 3 in turn.
    w.level->spawnBuffer[0].kind = KIND_PICKUP_CHARGER;
    struct Case {
        word kind;
        int32_t value;
        word param;
    } cases[] = {{KIND_ENEMY_ROCKET, 100, 10000}, {KIND_ENEMY_ROCKET, 2048, 0}, {40, 100, 0}};
    int entry = 1;
    for (const Case& c : cases) {
        ClassEntity& e = w.Make(0, c.kind, -500, 77, c.value);
        e.CheckBoundaries(0, 0);
        EXPECT_EQ(e.kind, KIND_FREE);
        const SPAWNENTRY& s = w.level->spawnBuffer[entry++];
        // The parked entry keeps the kind with SPAWN_PARKED added and the centre in pixels.
        EXPECT_EQ(s.kind, c.kind | SPAWN_PARKED);
        EXPECT_EQ(s.param, c.param);
        EXPECT_EQ(s.x, -500);
        EXPECT_EQ(s.y, 77);
    }
    // A full buffer: not parked, still freed.
    for (SPAWNENTRY& s : w.level->spawnBuffer)
        s.kind = KIND_PICKUP_CHARGER;
    ClassEntity& e = w.Make(0, 40, -500, 0);
    e.CheckBoundaries(0, 0);
    EXPECT_EQ(e.kind, KIND_FREE);
}

TEST(EntityStep, AgainAndBroadcast) {
    World w;
    w.Kind(40, 10, 10, 0).behaviour = 1;
    ClassEntity& a = w.Make(2, 40, 0, 0);
    w.Make(9, 40, 0, 0);
    a.work1 = STEP_AGAIN;
    std::srand(5);
    a.Step(nullptr, 35);
    const dword r = dword(std::rand());
    ASSERT_EQ(Calls().size(), 2u);
    // STEP_AGAIN gives the step call with param 256, then an EVENT_RANDOM call carrying the first
    // draw after seed 5.
    EXPECT_EQ(Calls()[0].param, 256u);
    EXPECT_EQ(Calls()[1].event, EVENT_RANDOM);
    std::srand(5);
    EXPECT_EQ(Calls()[1].param, dword(std::rand()));
    (void)r;
    Calls().clear();
    a.work1 = STEP_BROADCAST;
    a.Step(nullptr, 35);
    // STEP_BROADCAST reaches the sender in slot 2 first, with its kind 40 as param, then slot 9
    // with the step's 35 ms.
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[1].slot, 2);
    EXPECT_EQ(Calls()[1].event, EVENT_BROADCAST);
    EXPECT_EQ(Calls()[1].param, 40u);
    EXPECT_EQ(Calls()[2].slot, 9);
    EXPECT_EQ(Calls()[2].ms, 35u);
}

TEST(EntityCreate, KindsBeyondTheTableFreeTheSlot) {
    World w;
    w.Kind(40, 10, 10, 2);
    ClassEntity& e = w.Make(0, 40, 0, 0);
    // Kind 300 frees the slot and clears its group rather than taking a record.
    e.OnCreate(0, 0, 300, 0, 0, 0);
    EXPECT_EQ(e.kind, KIND_FREE);
    EXPECT_EQ(e.group, 0);
}

} // namespace
