// Objects (templates) and the pool of instances in their role lists; the frame step, the
// collision queries and the draw order.
#ifndef SCRIPTSHOOTER_SS_INSTANCE_H
#define SCRIPTSHOOTER_SS_INSTANCE_H

#include <list>
#include <string>

#include "ss_types.h"

namespace ss {

struct SpriteSet;

struct AnimRecord {
    byte start, end, delay, loop;
};

struct Object {
    int cx = 0;
    int cy = 0;
    int hp = 0;
    int size = 0;
    byte animsize = 0;
    byte delay = 0;
    SpriteSet* sprites = nullptr;
    AnimRecord* anims = nullptr;

    Object() = default;
    ~Object() { delete[] anims; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void SetSpriteSet(SpriteSet* set) { sprites = set; }
    void SetAnimSize(byte n);
    void SetAnim(byte i, int start, int end, byte delay, bool loop);
    void Release() { delete this; }
    // Record i, or an all-zero record when the table has no such slot.
    AnimRecord Anim(byte i) const;
};

enum ListId { LAYER0, LAYER1, LAYER2, LAYER3, ENEMY0, ENEMY1, PBULLET, EBULLET, POOL, LIST_COUNT };

struct Instance {
    FIXED vel = 0;
    byte dir = 0;
    byte state = 0;
    byte anim = 0;
    byte hit = 0;
    int hp = 0;
    int age = 0;
    int16_t life = 0;
    std::string updater; // empty: none; kept as copies, the script's strings may go away
    std::string disposer;
    FIXED x = 0;
    FIXED y = 0;
    Object* object = nullptr;
    byte anim_tick = 0;
    uint16_t frame = 0;
    byte disposed = 1;
    Instance* parent = nullptr;
    std::list<Instance*> children;
    byte list = POOL; // the list that holds it

    virtual void Tick();
    virtual ~Instance() = default;
};

enum { POOL_SIZE = 1000 };

// A list entry is nullptr while a walk is in progress and its instance has gone back to the
// pool; the entries are dropped when the outermost walk ends, so walks never lose their place.
typedef std::list<Instance*> InstanceList;
extern InstanceList lists[LIST_COUNT];
extern InstanceList& instance_list; // the free pool, lists[POOL]

void InitInstancePool();
// Live instances of a list (entries that are not nullptr), and all entries of the pool.
int CountList(ListId id);

Object* NewObject();
// Fills a pool instance for a spawn.
void InitInstance(Instance* i, Object* o, const char* updater, int x, int y, FIXED vel, int dir, byte anim,
                  short life);
// Takes the front of the pool into a list; nullptr when the object is null or the pool is empty.
Instance* Spawn(ListId id, Object* o, const char* updater, int x, int y, FIXED vel, int dir, byte anim,
                short life);
Instance* AddEnemy0(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddEnemy1(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddEBullet(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddPBullet(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddLayer0(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddLayer1(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddLayer2(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);
Instance* AddLayer3(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life);

void Dispose(Instance* i);
void SetParent(Instance* child, Instance* parent);
Instance* GetParent(Instance* i);
void AddChild(Instance* parent, Instance* child);
void RemoveChild(Instance* parent, Instance* child);
int GetX(Instance* i);
int GetY(Instance* i);
void SetX(Instance* i, int v);
void SetY(Instance* i, int v);
int GetHP(Instance* i);
void SetUpdater(Instance* i, const char* f);
void SetDisposer(Instance* i, const char* f);
int GetDist(Instance* a, Instance* b);
int GetDestDist(Instance* i, int x, int y);
byte GetDir(Instance* a, Instance* b);
byte GetDestDir(Instance* i, int x, int y);
// Direction of (dx, dy) in steps 0 to 120.
byte DirectionOf(int dx, int dy);

bool CheckHit(Instance* a, Instance* b);
bool CheckRectHit(Instance* i, int x, int y, int w, int h);
void DrawInstance(Instance* i);

// The frame step and the collision queries.
void Update();
void UpdateInstances();
void DrawAll();
void CheckEnemy(Instance* i, const char* f);
void CheckEBullet(Instance* i, const char* f);
void SetDamage(int x, int y, int w, int h);
void ClearInstance();
// Resets the frame deadline (tests).
void ResetFrameDeadline();

} // namespace ss

#endif
