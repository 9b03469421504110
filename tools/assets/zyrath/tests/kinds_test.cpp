// The kind table against the rules the play code relies on: groups of the collision matrix, the
// flags that keep pickups and shots alive, slot fields, sizes in units of 3 and the record layout.
#include <gtest/gtest.h>

#include <set>

#include "kinds.h"

namespace {

using zyrath::Kind;

// Checks the kind table from kinds.h against the rules the play code depends on. Get32 and Get16
// read little-endian fields from the bytes that EntInfoFile returns. K looks up a kind and records
// a failure when it is missing. Range builds inclusive spans of kind numbers. The tests cover the
// order of the table, the group of each kind, the flag rules, special slot values, where sheet
// cells sit, and the 60-byte record layout.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Reads a little-endian 16-bit value from at and at + 1; operator[] checks no bounds, so callers
// keep both bytes inside the vector.
unsigned Get16(const std::vector<uint8_t>& b, size_t at) {
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
}

// EXPECT_NE only records a failure. On a miss, K returns a static default-built Kind so the field
// checks that follow still run instead of dereferencing null.
const Kind& K(unsigned kind) {
    const Kind* k = zyrath::FindKind(kind);
    EXPECT_NE(k, nullptr) << "kind " << kind;
    static const Kind none{};
    return k ? *k : none;
}

// Both ends are included, so Range(KIND_SHIP, KIND_SHIP) gives one kind and a > b gives none.
std::vector<unsigned> Range(unsigned a, unsigned b) {
    std::vector<unsigned> v;
    for (unsigned i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

// Kinds() must list kind 0 and then exactly these spans, ascending, with nothing in between;
// vector equality compares order as well as length.
TEST(KindTable, HoldsEveryKindThePlayCreatesInOrder) {
    std::vector<unsigned> used = {0};
    for (auto r : {Range(KIND_TIMER, KIND_SPARKS_7), Range(KIND_PICKUP_CHARGER, KIND_PICKUP_REPAIR),
                   Range(KIND_TAP_SHOT, KIND_STAR_SHOT), Range(KIND_GUNSHIP_SHOT, KIND_BOSS_SPREAD_SHOT),
                   Range(KIND_SHIP, KIND_SHIP), Range(KIND_GUNSHIP, KIND_BOSS),
                   Range(KIND_CHARGE_SPARK, KIND_SUB_BLAST)})
        used.insert(used.end(), r.begin(), r.end());
    std::vector<unsigned> have;
    for (const Kind& k : zyrath::Kinds())
        have.push_back(k.kind);
    EXPECT_EQ(have, used);
}

TEST(KindTable, GroupsFollowTheCollisionMatrix) {
    struct Case {
        std::vector<unsigned> kinds;
        uint8_t group;
    };
    // Only the kinds listed here are checked; a kind left out of every case may have any group.
    const Case cases[] = {
        {{KIND_SHIP}, zyrath::G_SHIP},
        {{KIND_GUNSHIP, KIND_ENEMY_ROCKET, KIND_DRILL, KIND_BOSS}, zyrath::G_ENEMY},
        {{KIND_BIG_ASTEROID, KIND_MEDIUM_ASTEROID, KIND_SMALL_ASTEROID}, zyrath::G_ROCK},
        {Range(KIND_TAP_SHOT, KIND_STAR_SHOT), zyrath::G_PLAYER_SHOT},
        {{KIND_GUNSHIP_SHOT, KIND_DRILL_SHOT, KIND_BOSS_SHOT, KIND_BOSS_FAN_SHOT, KIND_BOSS_HOP_SHOT,
          KIND_ROCKET_FLAME, KIND_BOSS_SPREAD_SHOT, KIND_BOSS_BOMB, KIND_PICKUP_CHARGER, KIND_PICKUP_SPREADER,
          KIND_PICKUP_ROCKETS, KIND_PICKUP_100, KIND_PICKUP_500, KIND_PICKUP_REPAIR, KIND_PICKUP_BUBBLE},
         zyrath::G_ENEMY_SHOT},
        {{KIND_BLOB}, zyrath::G_BLOB},
        {{KIND_FREE,
          KIND_TIMER,
          KIND_CHARGE_GLOW,
          KIND_SMOKE_PUFF,
          KIND_BIG_ASTEROID_BREAKS,
          KIND_MEDIUM_ASTEROID_BREAKS,
          KIND_BOSS_DOWN,
          KIND_BOSS_BARRAGE,
          KIND_SMALL_ASTEROID_BREAKS,
          KIND_BIG_EXPLOSION,
          KIND_SPARKS_2,
          KIND_SPARKS_3,
          KIND_SPARKS_7,
          KIND_ROCKET_SMOKE,
          KIND_CHARGE_SPARK,
          KIND_SPARK,
          KIND_EXPLOSION,
          KIND_SMOKE,
          KIND_DRIFTING_SMOKE,
          KIND_BOSS_SMOKE,
          KIND_BOSS_AFTERIMAGE,
          KIND_DEBRIS,
          KIND_EXHAUST,
          KIND_SUB_BLAST},
         zyrath::G_NONE},
    };
    // K reports any listed kind that the table lacks before its group is compared.
    for (const Case& c : cases)
        for (unsigned k : c.kinds)
            EXPECT_EQ(K(k).group, c.group) << "kind " << k;
}

TEST(KindTable, FlagsKeepPickupsShotsAndTrackedKindsWorking) {
    for (const Kind& k : zyrath::Kinds()) {
        // Anything that can be touched must survive a touch of damage 0 (hp <= damage kills).
        if (k.group != zyrath::G_NONE) {
            EXPECT_GE(k.hp, 1u) << "kind " << k.kind;
        }
        // Shots and particles leave the top 64 slots to enemies and bosses.
        if (k.group == zyrath::G_PLAYER_SHOT || k.kind == KIND_GUNSHIP_SHOT ||
            (k.kind >= KIND_DRILL_SHOT && k.kind <= KIND_BOSS_SPREAD_SHOT) ||
            (k.kind >= KIND_CHARGE_SPARK && k.kind <= KIND_SUB_BLAST && k.kind != KIND_WEAPON_ICON &&
             k.kind != KIND_PICKUP_BUBBLE && k.kind != KIND_RADAR_DOTS && k.kind != KIND_RADAR_SHIP &&
             k.kind != KIND_RADAR_BOSS)) {
            // Every player shot, the gunship shot, the drill-shot-to-boss-spread-shot span and the
            // charge-spark-to-sub-blast span need KF_LOW_SLOTS, except the weapon icon, pickup
            // bubble and the three radar kinds inside that last span.
            EXPECT_TRUE(k.flags & zyrath::KF_LOW_SLOTS) << "kind " << k.kind;
        }
        EXPECT_LT(k.behaviour, 64u);
        EXPECT_LT(k.group, 16u);
        EXPECT_LT(k.deathKind, 300u);
        // Zero means no death kind; any other value must name a kind present in the table.
        if (k.deathKind) {
            EXPECT_NE(zyrath::FindKind(k.deathKind), nullptr) << "kind " << k.kind;
        }
    }
    for (unsigned k : Range(KIND_PICKUP_CHARGER, KIND_PICKUP_REPAIR)) {
        // A touch would kill a pickup before the ship's contact event collects it.
        EXPECT_TRUE(K(k).flags & zyrath::KF_INVULNERABLE) << "kind " << k;
        // A pickup's param1 is its offset from KIND_PICKUP_CHARGER, so the fifth pickup in the
        // span gets 4.
        EXPECT_EQ(K(k).param1, k - KIND_PICKUP_CHARGER) << "pickup type";
    }
    EXPECT_EQ(K(KIND_PICKUP_100).score, 100u);
    EXPECT_EQ(K(KIND_PICKUP_500).score, 500u);
    EXPECT_TRUE(K(KIND_FULL_CHARGE_SHOT).flags & zyrath::KF_INVULNERABLE)
        << "contact must not stop the full charge";
    // These kinds are given by number and must carry both the tracked and the offscreen flag.
    for (unsigned k : {50u, 51u, 52u, 53u, 54u, 55u, 125u, 126u, 127u, 128u, 129u, 130u, 131u}) {
        EXPECT_TRUE(K(k).flags & zyrath::KF_TRACKED) << "kind " << k;
        EXPECT_TRUE(K(k).flags & zyrath::KF_OFFSCREEN) << "kind " << k;
    }
    // Kind 120 is the ship (the record test reads record 120 as KIND_SHIP); it and kind 132 must
    // have neither flag.
    for (unsigned k : {120u, 132u})
        EXPECT_EQ(K(k).flags & (zyrath::KF_TRACKED | zyrath::KF_OFFSCREEN), 0u) << "kind " << k;
}

// 256 is the value these slot fields hold in the table, which this test treats as an empty slot.
TEST(KindTable, SlotFieldsStartEmptyAndSpecialKindsHoldTheirValues) {
    EXPECT_EQ(K(KIND_SHIP).param4, 256u) << "ship's charge glow";
    EXPECT_EQ(K(KIND_DRILL).param4, 256u) << "drill's ship";
    EXPECT_EQ(K(KIND_BLOB).param4, 256u) << "blob's ship";
    EXPECT_EQ(K(KIND_GUNSHIP).param3, 256u) << "gun ship's ship";
    EXPECT_GT(K(KIND_SHIP).hp, 0u) << "the shield bar divides by it";
    EXPECT_EQ(K(KIND_TIMER).deathKind, 0u) << "a timer leaves nothing behind";
    EXPECT_EQ(K(KIND_BOSS_DOWN).group, 0u);
    EXPECT_EQ(K(KIND_BOSS_BARRAGE).group, 0u);
    EXPECT_EQ(K(KIND_FREE).behaviour, 0u);
    EXPECT_EQ(K(KIND_EXHAUST).param1, 0u) << "the ship's exhaust is the main flame";
    // The boss bar moves a unit per 2 ms; the boss shows about 47 pixels after its fly-in.
    EXPECT_GE(K(KIND_BOSS).hp, 300u);
    EXPECT_LE(K(KIND_BOSS).hp, 1500u);
    // Together with the units-of-3 rule, the boss width can only be 51, 54, 57, 60, 63, 66 or 69.
    EXPECT_GE(K(KIND_BOSS).w, 51);
    EXPECT_LE(K(KIND_BOSS).w, 69);
    // Every behaviour the table names exists.
    const std::set<unsigned> behaviours = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           15, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29};
    // Behaviours 12 to 14 and 21 to 23 are absent from the set, so any kind using them fails.
    for (const Kind& k : zyrath::Kinds())
        EXPECT_TRUE(behaviours.count(k.behaviour)) << "kind " << k.kind << " behaviour " << k.behaviour;
}

TEST(KindTable, SheetCellsAreInUnitsOfThreeInsideTheSheetAndApart) {
    const auto& l = zyrath::Layout();
    EXPECT_EQ(l.width % 3, 0);
    struct Box {
        int x0, y0, x1, y1;
        unsigned kind;
    };
    std::vector<Box> boxes;
    for (const Kind& k : zyrath::Kinds()) {
        EXPECT_EQ(k.w % 3, 0) << "kind " << k.kind;
        EXPECT_EQ(k.h % 3, 0) << "kind " << k.kind;
        const auto c = l.cells[k.kind];
        EXPECT_EQ(c.x % 3, 0);
        EXPECT_EQ(c.y % 3, 0);
        // A kind without art must keep cell 0,0. Only a kind with art gets a box and is checked
        // for bounds and overlap.
        if (k.art == zyrath::Art::None) {
            EXPECT_EQ(c.x, 0);
            EXPECT_EQ(c.y, 0);
            continue;
        }
        EXPECT_FALSE(c.x == 0 && c.y == 0) << "kind " << k.kind << " would be drawn empty";
        // The cell marks row baseRow of the art, so the box starts baseRow rows higher. For
        // example, y 36, baseRow 1 and h 12 with 2 rows spans y 24 to 48, and x spans cols * w.
        Box b{c.x, c.y - k.baseRow * k.h, c.x + k.cols * k.w, c.y + (k.rows - k.baseRow) * k.h, k.kind};
        EXPECT_GE(b.x0, 0);
        EXPECT_GE(b.y0, 0);
        EXPECT_LE(b.x1, l.width);
        EXPECT_LE(b.y1, l.height);
        boxes.push_back(b);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The keyed top-left cell holds the largest art-less kind (12 x 12 defaults).
        EXPECT_FALSE(boxes[i].x0 < 24 && boxes[i].y0 < 24) << "kind " << boxes[i].kind;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            // This is a half-open overlap test, so boxes that only share an edge pass; every pair
            // is compared once.
            EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                << "kinds " << a.kind << " and " << b.kind << " overlap";
        }
    }
}

TEST(KindTable, FileRecordsAreSixtyBytesInUnitsOfThree) {
    const auto f = zyrath::EntInfoFile();
    const unsigned count = Get16(f, 0);
    // ASSERT stops the test here, because the reads below index records by count.
    ASSERT_EQ(count, 248u);
    // The file is a 2-byte count followed by one 60-byte record per kind, with kind k at byte 2 +
    // 60 * k.
    ASSERT_EQ(f.size(), 2 + 60 * size_t(count));
    auto rec = [&](unsigned kind) {
        return std::vector<uint8_t>(f.begin() + 2 + 60 * kind, f.begin() + 62 + 60 * kind);
    };
    // Record 0: the free slot, no behaviour and no group.
    EXPECT_EQ(Get16(rec(0), 48), 0u);
    EXPECT_EQ(rec(0)[53], 0u);
    // An unused kind keeps the loader's defaults.
    auto gap = rec(60);
    EXPECT_EQ(Get16(gap, 40), 4u);
    EXPECT_EQ(Get16(gap, 42), 4u);
    EXPECT_EQ(gap[52], 1u);
    EXPECT_EQ(Get32(gap, 32), 128u);
    // The ship, field by field.
    const Kind& s = K(KIND_SHIP);
    auto r = rec(120);
    // The cell position is stored divided by 3, so a cell at x 300 is written as 100; this is why
    // cells must sit in units of 3.
    EXPECT_EQ(Get16(r, 0) * 3, unsigned(zyrath::Layout().cells[KIND_SHIP].x));
    EXPECT_EQ(Get16(r, 2) * 3, unsigned(zyrath::Layout().cells[KIND_SHIP].y));
    EXPECT_EQ(Get32(r, 16), 256u);
    EXPECT_EQ(Get32(r, 24), s.hp);
    EXPECT_EQ(Get32(r, 28), s.damage);
    EXPECT_EQ(Get32(r, 36), s.flags);
    EXPECT_EQ(Get16(r, 40), 11u);
    EXPECT_EQ(Get16(r, 42), 6u);
    EXPECT_EQ(Get16(r, 48), 20u);
    EXPECT_EQ(Get16(r, 50), s.deathKind);
    EXPECT_EQ(r[53], 1u);
    EXPECT_EQ(r[55], s.sfxHit);
    EXPECT_EQ(r[57], s.sfxDeath);
    // A pickup's parameter, score and flags.
    auto p = rec(54);
    EXPECT_EQ(Get32(p, 4), 4u);
    EXPECT_EQ(Get32(p, 20), 500u);
    EXPECT_TRUE(Get32(p, 36) & 0x400);
}

} // namespace
