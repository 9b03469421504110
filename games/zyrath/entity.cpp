/*
 * Keeps the game's objects in one pool of ClassEntity slots, where kind 0 marks a free slot.
 * OnCreate fills a slot from its kind's ENTINFO record, and CreateAt finds a free slot through
 * SearchAvailable and fills it. TransForm turns a dying entity into its death kind; when that kind
 * is 0, the slot is freed. Behaviours are plain function pointers in a table indexed by each
 * record's behaviour number. SpriteColission tests pairs of slots against the group matrix and the
 * sprites' pixels. Positions are kept in 1/256 pixel.
 */
#include "entity.h"

#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "qfile.h"
#include "qmemory.h"
#include "sound.h"

namespace {

// The kinds of the score popups, by the score that drops them.
const dword popupScores[6] = {10, 20, 50, 100, 250, 500};

// Record 0 describes the free slot; a file can give it neither behaviour nor group.
const ENTINFO defaultKind = [] {
    ENTINFO e{};
    e.drawParam = 128;
    e.w = 4;
    e.h = 4;
    e.drawMode = 1;
    return e;
}();

} // namespace

// ---- The behaviour table's wrappers

#define ZYRATH_WRAPPER(wrapper, member)                                                                      \
    int32_t wrapper(void* e, int32_t* input, dword ms, byte event, dword param) {                            \
        return static_cast<ClassEntity*>(e)->member(input, ms, event, param);                                \
    }
// Each wrapper casts the void pointer back to ClassEntity and forwards to the member. This lets
// the behaviours sit in a table of plain function pointers.
ZYRATH_WRAPPER(WREntityTimeOut, RMoveTimeOut)
ZYRATH_WRAPPER(WREntityAniTimeOut, RMoveAniTimeOut)
ZYRATH_WRAPPER(WREntityBullet, RMoveBullet)
ZYRATH_WRAPPER(WREntityBulletOut, RMoveBulletOut)
ZYRATH_WRAPPER(WREntityChargeFx, RMoveChargeFx)
ZYRATH_WRAPPER(WREntityChargePart, RMoveChargePart)
ZYRATH_WRAPPER(WREntityScore, RMoveScore)
ZYRATH_WRAPPER(WREntityPowerup, RMovePowerup)
ZYRATH_WRAPPER(WREntityPupBubble, RMovePupBubble)
ZYRATH_WRAPPER(WREntityChargeMax, RMoveChargeMax)
ZYRATH_WRAPPER(WREntityExplode, RMoveExplode)
ZYRATH_WRAPPER(WAEntityHeatSeek, AMoveHeatSeek)
ZYRATH_WRAPPER(WAEntityBossCharge, AMoveBossCharge)
ZYRATH_WRAPPER(WAEntityBossPart, AMoveBossPart)
ZYRATH_WRAPPER(WAEntityBossHyper, AMoveBossHyper)
ZYRATH_WRAPPER(WAEntityShipGas, AMoveShipGas)
ZYRATH_WRAPPER(WPEntitySpaceShip, PMoveSpaceShip)
ZYRATH_WRAPPER(WEEntityGatling, EMoveGatling)
ZYRATH_WRAPPER(WEEntityRocket, EMoveRocket)
ZYRATH_WRAPPER(WEEntityDrill, EMoveDrill)
ZYRATH_WRAPPER(WEEntityBlob, EMoveBlob)
ZYRATH_WRAPPER(WEEntityAsteroid, EMoveAsteroid)
ZYRATH_WRAPPER(WEEntityBoss, EMoveBoss)
#undef ZYRATH_WRAPPER

namespace zentity {

// Entries not set below stay null, including entry 0, which the free slot uses.
void AttachBehaviours(EntityBehaviour table[BEHAVIOURS]) {
    for (int i = 0; i < BEHAVIOURS; ++i)
        table[i] = nullptr;
    table[1] = WREntityTimeOut;
    table[2] = WREntityAniTimeOut;
    table[3] = WREntityBullet;
    table[4] = WREntityBulletOut;
    table[5] = WREntityChargeFx;
    table[6] = WREntityChargePart;
    table[7] = WREntityScore;
    table[8] = WREntityPowerup;
    table[9] = WREntityPupBubble;
    table[10] = WREntityChargeMax;
    table[11] = WREntityExplode;
    table[15] = WAEntityHeatSeek;
    table[16] = WAEntityBossCharge;
    table[17] = WAEntityBossPart;
    table[18] = WAEntityBossHyper;
    table[19] = WAEntityShipGas;
    table[20] = WPEntitySpaceShip;
    table[24] = WEEntityGatling;
    table[25] = WEEntityRocket;
    table[26] = WEEntityDrill;
    table[27] = WEEntityBlob;
    table[28] = WEEntityAsteroid;
    table[29] = WEEntityBoss;
}

// The data is a little-endian 16-bit record count followed by raw records, which are copied byte
// for byte. The count is clipped to the table size and to the whole records present, so a partial
// trailing record is dropped. Records that were not read keep the defaults.
dword LoadKinds(ENTINFO kinds[ENTITY_KINDS], const byte* data, dword size) {
    for (int i = 0; i < ENTITY_KINDS; ++i)
        kinds[i] = defaultKind;
    dword taken = 0;
    if (data && size >= 2) {
        const dword count = dword(data[0]) | dword(data[1]) << 8;
        taken = count < dword(ENTITY_KINDS) ? count : dword(ENTITY_KINDS);
        if (taken > (size - 2) / sizeof(ENTINFO)) taken = (size - 2) / sizeof(ENTINFO);
        std::memcpy(kinds, data + 2, taken * sizeof(ENTINFO));
    }
    // Indices the tables cannot hold would reach past them; the free slot's record must stay
    // inert, as the pool steps and touches slots by these two fields alone.
    for (int i = 0; i < ENTITY_KINDS; ++i) {
        ENTINFO& k = kinds[i];
        if (k.behaviour >= BEHAVIOURS || i == 0) k.behaviour = 0;
        if (k.group >= 16 || i == 0) k.group = 0;
        if (k.deathKind >= ENTITY_KINDS) k.deathKind = 0;
        // Every record, the defaults included, has its sheet position and size multiplied by
        // three. For example, the default width of 4 becomes 12.
        k.sheetX = uint16_t(k.sheetX * 3);
        k.sheetY = uint16_t(k.sheetY * 3);
        k.w = uint16_t(k.w * 3);
        k.h = uint16_t(k.h * 3);
    }
    return taken;
}

// Returns true only when the file was read. Otherwise the table holds the defaults alone.
bool LoadKindFile(ENTINFO kinds[ENTITY_KINDS]) {
    byte* data = nullptr;
    dword size = 0;
    ClassQFile file;
    if (file.Open("res\\misc.qpk", 1)) {
        if (file.PackGetFileData(&data, &size, "entinfo.dat") != 0) data = nullptr;
        file.Close();
    }
    LoadKinds(kinds, data, data ? size : 0);
    if (data) ClassQMemory::DeAlloc(data);
    return data != nullptr;
}

// The entry for a pair of groups is indexed by the first group shifted into the high nibble, or-ed
// with the second. Each pair is set both ways, so {1, 2} sets entries 0x12 and 0x21. Groups are
// kept below 16, so the index fits in 256.
void FillMatrix(byte matrix[256]) {
    static const byte pairs[9][2] = {{1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 4}, {3, 3}, {3, 4}, {3, 5}, {4, 6}};
    std::memset(matrix, 0, 256);
    for (const auto& p : pairs) {
        matrix[p[1] | p[0] << 4] = 1;
        matrix[p[0] | p[1] << 4] = 1;
    }
}

} // namespace zentity

// ---- The entity

namespace {

// The pool of the play step under way and a slot below which every slot of it is known taken: the
// searches of one step (a busy fight spawns hundreds of shots, trails and popups, most of them
// into a nearly full pool) start there instead of at slot 0. Only the step's slots, all freed
// through OnCreate, are watched; outside a step every search starts at slot 0.
struct TakenBelow {
    const ClassEntity* pool = nullptr;
    word slot = 0;
} takenBelow;

} // namespace

namespace zentity {

// Scopes nest: the constructor saves the outer pool and mark and starts this pool's mark at 0, and
// the destructor restores both.
SlotSearchScope::SlotSearchScope(const ClassEntity* pool)
    : outer(takenBelow.pool), outerSlot(takenBelow.slot) {
    takenBelow.pool = pool;
    takenBelow.slot = 0;
}

SlotSearchScope::~SlotSearchScope() {
    takenBelow.pool = outer;
    takenBelow.slot = outerSlot;
}

} // namespace zentity

ClassEntity::ClassEntity()
    : maindata(nullptr), pool(nullptr), matrix(nullptr), kind(0), group(0), behaviour(nullptr) {}

void ClassEntity::LinkData(MAINDATA* data, ClassEntity* poolBase, word slot) {
    maindata = data;
    pool = poolBase;
    matrix = data->collisionMatrix;
    index = slot;
}

const ENTINFO& ClassEntity::Info(word k) const {
    return k < ENTITY_KINDS ? maindata->kinds[k] : maindata->kinds[0];
}

void ClassEntity::PlaySfx(byte n) const {
    if (n && maindata->sound) maindata->sound->PlaySfx(n);
}

void ClassEntity::OnCreate(int32_t cx, int32_t cy, word newKind, int32_t newValue, word newDeathSpawn,
                           int32_t newValue2) {
    // A kind beyond the table has no record: the slot is freed instead.
    if (newKind >= ENTITY_KINDS) newKind = 0;
    // Freeing a slot below the mark lowers the mark to it, so the rule that every slot below the
    // mark is taken still holds.
    if (newKind == 0 && pool == takenBelow.pool && index < takenBelow.slot) takenBelow.slot = index;
    const ENTINFO& k = maindata->kinds[newKind];
    kind = newKind;
    aniMs = 0;
    hitMs = 0;
    value = newValue;
    param1 = int32_t(k.param1);
    param2 = int32_t(k.param2);
    param3 = int32_t(k.param3);
    param4 = int32_t(k.param4);
    sheetX = int16_t(k.sheetX);
    sheetY = int16_t(k.sheetY);
    w = k.w;
    h = k.h;
    frames = k.frames;
    frameMs = k.frameMs;
    drawMode = k.drawMode;
    flags = k.flags;
    group = k.group;
    score = k.score;
    hp = k.hp;
    damage = k.damage;
    drawParam = k.drawParam;
    behaviour = maindata->behaviours ? maindata->behaviours[k.behaviour] : nullptr;
    frameOffset = work1 = work2 = work3 = 0;
    fresh = 1;
    skill = 80;
    value2 = newValue2;
    deathSpawn = newDeathSpawn;

    // The top-left corner comes from the given centre. With cx 100 and w 12, x is (100 - 6) * 256
    // = 24064. refX and spawnX start at the same value.
    x = refX = spawnX = (cx - w / 2) * 256;
    y = refY = spawnY = (cy - h / 2) * 256;

    const dword difficulty = maindata->player ? maindata->player->difficulty : 0;
    // Skill starts at 80. From difficulty 2 up, d is half the difficulty, and skill gains rand() %
    // d, plus another rand() % d half of the time. Difficulty 6 therefore gives a skill from 80 to
    // 84.
    if (difficulty >= 2) {
        const int d = int(difficulty / 2);
        skill = byte(80 + std::rand() % d);
        if (std::rand() % 2 == 1) skill = byte(skill + std::rand() % d);
    }
    PlaySfx(k.sfxCreate);

    SetupShipKind();
    SetupShotKind();
    SetupEnemyKind();
    SetupBossKind();
    SetupShipBehaviour(k.behaviour);
    SetupShotBehaviour(k.behaviour);
    SetupEnemyBehaviour(k.behaviour);
    SetupBossBehaviour(k.behaviour);
}

word ClassEntity::SearchAvailable(word newKind) const {
    // Kinds flagged ENTITY_LOW_ONLY may only use the first ENTITY_LOW_SLOTS slots. If the mark is
    // already at or past that limit, the search gives ENTITY_NONE at once.
    const word limit = (Info(newKind).flags & ENTITY_LOW_ONLY) ? word(ENTITY_LOW_SLOTS) : word(ENTITY_SLOTS);
    const bool watched = pool == takenBelow.pool;
    word i = watched ? takenBelow.slot : word(0);
    while (i < limit && pool[i].kind != 0)
        ++i;
    // Every slot below i has just been seen taken, so the mark can move up to i.
    if (watched && i > takenBelow.slot) takenBelow.slot = i;
    return i < limit ? i : word(ENTITY_NONE);
}

word ClassEntity::CreateAt(int32_t cx, int32_t cy, word newKind, int32_t newValue, word newDeathSpawn,
                           int32_t newValue2) {
    const word slot = SearchAvailable(newKind);
    if (slot != ENTITY_NONE) pool[slot].OnCreate(cx, cy, newKind, newValue, newDeathSpawn, newValue2);
    return slot;
}

word ClassEntity::Spawn(word newKind, int32_t newValue, int32_t dx, int32_t dy, word newDeathSpawn,
                        int32_t newValue2) {
    return CreateAt(CentreX() + dx, CentreY() + dy, newKind, newValue, newDeathSpawn, newValue2);
}

void ClassEntity::TransForm() {
    const int32_t cx = CentreX(), cy = CentreY();
    // The centre is taken before OnCreate changes the position and size. The death spawn gets
    // value2, and if no slot is free it goes to DeathSpawnLost. The entity itself keeps its value
    // through the change.
    if (deathSpawn && CreateAt(cx, cy, deathSpawn, value2, 0, 0) == ENTITY_NONE) DeathSpawnLost(deathSpawn);
    const ENTINFO& k = Info(kind);
    PlaySfx(k.sfxDeath);
    OnCreate(cx, cy, k.deathKind, value, 0, 0);
}

void ClassEntity::DefaultColission(word, dword hitDamage, byte otherGroup) {
    // For 200 ms after a hit, and while the entity is flagged invulnerable, further hits do
    // nothing.
    if (hitMs || (flags & ENTITY_INVULNERABLE)) return;
    if (hp <= hitDamage) {
        hp = 0;
        // A kill by group 1 or 4 drops a popup when the score is in the table. For example, score
        // 50 gives KIND_POPUP_10 + 2, with a random value from 0 to 4095.
        if (otherGroup == 4 || otherGroup == 1)
            for (int i = 0; i < 6; ++i)
                if (score == popupScores[i]) {
                    CreateAt(CentreX(), CentreY(), word(KIND_POPUP_10 + i), std::rand() % 4096, 0, 0);
                    break;
                }
        TransForm();
    } else if (hitDamage) {
        PlaySfx(Info(kind).sfxHit);
        hitMs = 200;
        hp -= hitDamage;
    }
}

void ClassEntity::SpriteColission() {
    // Trailing slots with no group take part in no pair, so the scan stops after the last grouped
    // slot. The limit is fixed for this call.
    int last = ENTITY_SLOTS;
    while (last > 0 && pool[last - 1].group == 0)
        --last;
    ClassGraphics* g = maindata->graphics;
    // Every pair in slot order. The tests of a pair only read, so between two contacts nothing
    // changes: the row's own fields are kept in locals, taken again after each contact (which may
    // change any slot), and the cheapest test, the boxes' columns, comes first.
    for (int i = 0; i < last; ++i) {
        ClassEntity& a = pool[i];
        int32_t ax, ay, ar, ab;
        unsigned ag;
        auto take = [&] {
            ax = a.x >> 8;
            ay = a.y >> 8;
            ar = ax + a.w;
            ab = ay + a.h;
            ag = unsigned(a.group) << 4;
            // A row whose own slot has no group or a negative value touches nothing more.
            return a.group != 0 && a.value >= 0;
        };
        if (!take()) continue;
        ClassEntity* const end = pool + last;
        for (ClassEntity* pb = &a + 1; pb < end; ++pb) {
            ClassEntity& b = *pb;
            const int32_t bx = b.x >> 8;
            // Edges that only touch do not count. With ax 10 and w 12, ar is 22, so a b at x 22 is
            // skipped.
            if (bx >= ar || ax >= bx + b.w) continue;
            const int32_t by = b.y >> 8;
            if (by >= ab || ay >= by + b.h) continue;
            if (!matrix[(b.group | ag) & 0xFF] || b.value < 0) continue;
            const int j = int(pb - pool);
            if (!g->CollideSprite(ax, ay, a.GetAniSheetX(), a.sheetY, a.w, a.h, bx, by, b.GetAniSheetX(),
                                  b.sheetY, b.w, b.h))
                continue;
            // a's damage and group are kept first, because a's DefaultColission may transform a
            // and change them before b is hit.
            const dword aDamage = a.damage;
            const byte aGroup = a.group;
            a.DefaultColission(word(j), b.damage, b.group);
            b.DefaultColission(word(i), aDamage, aGroup);
            a.Call(nullptr, 0, EVENT_CONTACT, dword(j));
            b.Call(nullptr, 0, EVENT_CONTACT, dword(i));
            if (!take()) break;
        }
    }
}

void ClassEntity::CheckBoundaries(int32_t viewX, int32_t) {
    if (kind == 0 || !(flags & ENTITY_CULL)) return;
    // viewX is also in 1/256 pixel. The entity is culled once its left edge is more than 332
    // pixels right of the view, or its right edge is more than 12 pixels left of it.
    if (!(x > viewX + 332 * 256 || x + int32_t(w) * 256 < viewX - 12 * 256)) return;
    if ((flags & ENTITY_TRACKED) && maindata->spawnBuffer) {
        SPAWNENTRY* buffer = maindata->spawnBuffer;
        // Only the first free entry is used. If every entry is taken, the entity is destroyed
        // without a record.
        for (int i = 0; i < SPAWN_ENTRIES; ++i)
            if (buffer[i].kind == 0) {
                buffer[i].kind = word(kind | SPAWN_PARKED);
                buffer[i].param = (kind == KIND_ENEMY_ROCKET && value < 2048) ? 10000 : 0;
                buffer[i].x = CentreX();
                buffer[i].y = CentreY();
                break;
            }
    }
    Destroy();
}

int32_t ClassEntity::GetAniSheetX() const {
    if (kind == 0 || (sheetX == 0 && sheetY == 0 && kind != KIND_SHIP)) return 0;
    int32_t base = sheetX;
    if (frames && frameMs) {
        // The frame advances every frameMs milliseconds and steps by w. With sheetX 30, w 12,
        // frameMs 100, 4 frames and aniMs 250, the frame is 2 and the result is 54, or 6
        // backwards. frameOffset then adds whole widths.
        const int32_t n = int32_t((aniMs / frameMs) % frames);
        base = (flags & ENTITY_BACKWARDS) ? sheetX - n * w : sheetX + n * w;
    }
    return base + frameOffset * w;
}

void ClassEntity::Render(Q2DSurface* target, int32_t viewX, int32_t viewY) {
    if (kind == 0 || value < 0 || (flags & ENTITY_HIDDEN)) return;
    byte mode = drawMode;
    dword property = drawParam;
    if (hitMs && (flags & ENTITY_FLASH)) {
        // While a flashing entity is in its hit time, it is drawn with mode bits 6 set and
        // property 255.
        mode |= 6;
        property = 255;
    }
    maindata->graphics->DrawSprite(target, (x - viewX) >> 8, (y - viewY) >> 8, GetAniSheetX(), sheetY, w, h,
                                   mode, property);
}

int32_t ClassEntity::Step(int32_t* input, dword ms) {
    const int32_t r = Call(input, ms, EVENT_STEP, ENTITY_TILE);
    if (r == STEP_AGAIN) {
        Call(input, ms, EVENT_RANDOM, dword(std::rand()));
    } else if (r == STEP_BROADCAST) {
        const dword sender = kind;
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            pool[i].Call(input, ms, EVENT_BROADCAST, sender);
    }
    return r;
}
