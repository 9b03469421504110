// One slot of the level's entity pool: everything that moves in play (ship, shots, enemies, bosses,
// pickups, explosions, popups, timers). A slot is created from a numbered kind of the kind table;
// its behaviour, one of the behaviour table's functions, runs once a play slice and on contacts.
#ifndef ZYRATH_ENTITY_H
#define ZYRATH_ENTITY_H

#include "kind_numbers.h"
#include "maindata.h"

enum : int {
    ENTITY_SLOTS = 256,
    ENTITY_LOW_SLOTS = 192, // the limit of kinds with ENTITY_LOW_ONLY
    ENTITY_NONE = 0xFFFF,   // what slot searches answer when nothing is free
    ENTITY_TILE = 256       // the "other slot" of a tile contact; slot fields use it for "none"
};

// Flag word bits of kind records and entities.
enum : dword {
    ENTITY_BACKWARDS = 0x2,
    ENTITY_CULL = 0x4,
    ENTITY_TRACKED = 0x8,
    ENTITY_HIDDEN = 0x10,
    ENTITY_LAYER = 0xE0,
    ENTITY_FLASH = 0x100,
    ENTITY_LOW_ONLY = 0x200,
    ENTITY_INVULNERABLE = 0x400,
    ENTITY_NO_TILES = 0x800
};

// Behaviour events.
enum : byte { EVENT_STEP = 1, EVENT_CONTACT = 3, EVENT_RANDOM = 16, EVENT_BROADCAST = 17 };
// Step results that ask for more calls.
enum : int32_t { STEP_AGAIN = 128, STEP_BROADCAST = 129 };

class Q2DSurface;

class ClassEntity {
  public:
    ClassEntity();

    void LinkData(MAINDATA* data, ClassEntity* poolBase, word slot);
    void OnCreate(int32_t cx, int32_t cy, word newKind, int32_t newValue, word newDeathSpawn,
                  int32_t newValue2);
    void Destroy() { OnCreate(0, 0, 0, 0, 0, 0); }
    word SearchAvailable(word newKind) const;
    word Spawn(word newKind, int32_t newValue, int32_t dx, int32_t dy, word newDeathSpawn, int32_t newValue2);
    void TransForm();
    void DefaultColission(word other, dword hitDamage, byte otherGroup);
    void SpriteColission();
    void CheckBoundaries(int32_t viewX, int32_t viewY);
    int32_t GetAniSheetX() const;
    void Render(Q2DSurface* target, int32_t viewX, int32_t viewY);

    // ---- Shared helpers of the behaviours (entity.cpp)
    const ENTINFO& Info(word k) const;
    ENTINFO* KindTable() const { return maindata->kinds; }
    ClassPlayer* Player() const { return maindata->player; }
    void PlaySfx(byte n) const;
    // Centre in pixels.
    int32_t CentreX() const { return (x >> 8) + w / 2; }
    int32_t CentreY() const { return (y >> 8) + h / 2; }
    // Creates a kind in the first free slot for it, centred at (cx, cy) pixels: the slot or ENTITY_NONE.
    word CreateAt(int32_t cx, int32_t cy, word newKind, int32_t newValue, word newDeathSpawn,
                  int32_t newValue2);
    // Runs the behaviour of this slot for one event, with the follow-up calls of results 128 and 129.
    int32_t Step(int32_t* input, dword ms);
    int32_t Call(int32_t* input, dword ms, byte event, dword param) {
        return behaviour ? behaviour(this, input, ms, event, param) : 0;
    }

    // ---- Ship and weapons (entity_ship.cpp)
    void SetupShipKind();
    void SetupShipBehaviour(word index);
    int32_t AMoveShipGas(int32_t* input, dword ms, byte event, dword param);
    int32_t PMoveSpaceShip(int32_t* input, dword ms, byte event, dword param);
    bool ActionHeld(dword action) const;
    // The Charger's glow (kind 2) that param4 names, or null.
    ClassEntity* Glow() const;
    void ShowGlow();
    void FreeGlow();
    void ShipSteer(const int32_t* input, int32_t ms);
    void ShipFire(int32_t ms);
    void FireCharge(bool held, int32_t ms);
    void FireAutoCharge(int32_t ms);
    void FireBurst(bool fire, int32_t ms);
    void FireSpread(int level);
    void FireRockets(int level);

    // ---- Shots, effects and pickups (entity_shots.cpp)
    void SetupShotKind();
    void SetupShotBehaviour(word index);
    int32_t RMoveTimeOut(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveAniTimeOut(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveBullet(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveBulletOut(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveChargeFx(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveChargePart(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveScore(int32_t* input, dword ms, byte event, dword param);
    int32_t RMovePowerup(int32_t* input, dword ms, byte event, dword param);
    int32_t RMovePupBubble(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveChargeMax(int32_t* input, dword ms, byte event, dword param);
    int32_t RMoveExplode(int32_t* input, dword ms, byte event, dword param);
    int32_t AMoveHeatSeek(int32_t* input, dword ms, byte event, dword param);
    // The live entity a slot field names (of kind k unless k is 0), or null: a slot field names
    // an entity only below 256.
    ClassEntity* At(int32_t slot, word k) const;
    // Moves along value (0 up, 1024 right) at speed for ms milliseconds.
    void MoveByAngle(int32_t speed, dword ms);
    // A shot's trail: kind param2 every param3 ms, param4 the clock.
    void LeaveTrail(dword ms);
    // The heat seeker's heading toward a point dx, dy pixels away.
    static int32_t HeadingTo(int32_t dx, int32_t dy);

    // ---- Enemies (entity_enemies.cpp)
    void SetupEnemyKind();
    void SetupEnemyBehaviour(word index);
    int32_t EMoveGatling(int32_t* input, dword ms, byte event, dword param);
    int32_t EMoveRocket(int32_t* input, dword ms, byte event, dword param);
    int32_t EMoveDrill(int32_t* input, dword ms, byte event, dword param);
    int32_t EMoveBlob(int32_t* input, dword ms, byte event, dword param);
    int32_t EMoveAsteroid(int32_t* input, dword ms, byte event, dword param);
    // The engine's sine and cosine (16.16, 4096 steps a turn, 0 up, 1024 right).
    int32_t Sine(int32_t angle) const;
    int32_t Cosine(int32_t angle) const;
    // The lowest slot holding a ship, or ENTITY_TILE (the slot fields' "none").
    int32_t FirstShip() const;
    // A clock that advances by ms from before goes past mark in this step.
    static bool Passes(int32_t before, int32_t ms, int32_t mark) {
        return before <= mark && before + ms > mark;
    }
    // from moved toward to by at most step.
    static int32_t Toward(int32_t from, int32_t to, int32_t step);

    // ---- Bosses and boss parts (entity_boss.cpp)
    void SetupBossKind();
    void SetupBossBehaviour(word index);
    int32_t EMoveBoss(int32_t* input, dword ms, byte event, dword param);
    int32_t AMoveBossCharge(int32_t* input, dword ms, byte event, dword param);
    int32_t AMoveBossPart(int32_t* input, dword ms, byte event, dword param);
    int32_t AMoveBossHyper(int32_t* input, dword ms, byte event, dword param);
    // What a fallen boss's marker (kind 6) counts, also when the marker found no slot.
    void BossFallen();
    void DeathSpawnLost(word lostKind);

    // The record, fields in this order.
    MAINDATA* maindata;
    ClassEntity* pool;
    byte* matrix;
    word frames, frameMs;
    byte drawMode;
    byte fresh;
    int32_t x, y;
    int32_t refX, refY;
    int32_t spawnX, spawnY;
    int32_t work1, work2, work3;
    int32_t value;
    int32_t frameOffset;
    int32_t value2;
    int16_t sheetX, sheetY;
    int32_t hitMs;
    int32_t param2, param3, param4, param1;
    dword aniMs;
    dword score, hp, damage;
    dword drawParam;
    dword flags;
    word index;
    word kind;
    word w, h;
    word deathSpawn;
    byte group;
    byte skill;
    EntityBehaviour behaviour;
};

// The behaviour table's wrappers: each calls the member of the same tag.
int32_t WREntityTimeOut(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityAniTimeOut(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityBullet(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityBulletOut(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityChargeFx(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityChargePart(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityScore(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityPowerup(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityPupBubble(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityChargeMax(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WREntityExplode(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WAEntityHeatSeek(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WAEntityBossCharge(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WAEntityBossPart(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WAEntityBossHyper(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WAEntityShipGas(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WPEntitySpaceShip(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityGatling(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityRocket(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityDrill(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityBlob(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityAsteroid(void* e, int32_t* input, dword ms, byte event, dword param);
int32_t WEEntityBoss(void* e, int32_t* input, dword ms, byte event, dword param);

namespace zentity {

// Fills the 64 entries (all cleared first).
void AttachBehaviours(EntityBehaviour table[BEHAVIOURS]);
// Sets every record to its defaults, takes the records of an "entinfo.dat" image (out-of-range
// indices made 0), then turns the sheet units into pixels. Answers how many records were taken.
dword LoadKinds(ENTINFO kinds[ENTITY_KINDS], const byte* data, dword size);
// The same from "entinfo.dat" of "res\\misc.qpk"; false (and the defaults) when it cannot be read.
bool LoadKindFile(ENTINFO kinds[ENTITY_KINDS]);
// Clears the matrix and sets the pairs of groups that touch.
void FillMatrix(byte matrix[256]);

// While one lives, the slot searches of the pool at POOL remember how far its slots are taken
// and start there; they find the same slots as from slot 0, as long as the pool's slots are freed
// only through OnCreate (Destroy, TransForm) while it lives. The play step holds one.
class SlotSearchScope {
  public:
    explicit SlotSearchScope(const ClassEntity* pool);
    ~SlotSearchScope();
    SlotSearchScope(const SlotSearchScope&) = delete;
    SlotSearchScope& operator=(const SlotSearchScope&) = delete;

  private:
    const ClassEntity* outer;
    word outerSlot;
};

} // namespace zentity

#endif
