#include "ss_instance.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "host_sdl.h"
#include "ss_event.h"
#include "ss_hit_index.h"
#include "ss_host.h"
#include "ss_script.h"
#include "ss_sprite.h"
#include "ss_video.h"

namespace ss {

InstanceList lists[LIST_COUNT];
InstanceList& instance_list = lists[POOL];

namespace {

uint32_t frame_deadline = 0;
int walk_depth = 0;
bool lists_dirty = false;

// Moving to the pool never erases a list entry while some walk may stand on it: the entry
// becomes nullptr and is dropped when the outermost walk ends.
struct Walk {
    Walk() { ++walk_depth; }
    ~Walk() {
        if (--walk_depth == 0 && lists_dirty) {
            for (int i = 0; i < POOL; i++)
                lists[i].remove(nullptr);
            lists_dirty = false;
        }
    }
};

void MoveToPool(InstanceList::iterator it) {
    Instance* inst = *it;
    if (!inst) return;
    EnemyMayChange(inst);
    inst->list = POOL;
    *it = nullptr;
    lists_dirty = true;
    lists[POOL].push_back(inst);
}

inline int32_t Wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

inline FIXED Whole(int v) {
    return int32_t(uint32_t(v) << 16);
}

const int kMaxChain = POOL_SIZE + 1;

int ScreenX(const Instance* i) {
    int x = 0;
    for (int depth = 0; i && depth < kMaxChain; i = i->parent, depth++)
        x = Wrap(int64_t(x) + (i->x >> 16));
    return x;
}

int ScreenY(const Instance* i) {
    int y = 0;
    for (int depth = 0; i && depth < kMaxChain; i = i->parent, depth++)
        y = Wrap(int64_t(y) + (i->y >> 16));
    return y;
}

int SquaredDistance(int x1, int y1, int x2, int y2) {
    int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
    int64_t d = dx * dx + dy * dy;
    return d > INT_MAX ? INT_MAX : int(d);
}

} // namespace

void Object::SetAnimSize(byte n) {
    delete[] anims;
    anims = n ? new AnimRecord[n]() : nullptr;
    animsize = n;
}

void Object::SetAnim(byte i, int start, int end, byte d, bool loop) {
    if (i >= animsize || !anims) return;
    anims[i] = AnimRecord{byte(start), byte(end), d, byte(loop ? 1 : 0)};
}

AnimRecord Object::Anim(byte i) const {
    if (i >= animsize || !anims) return AnimRecord{0, 0, 0, 0};
    return anims[i];
}

void InitInstancePool() {
    // The pool lives in static storage for the whole run: nothing to free, nothing to leak.
    static Instance storage[POOL_SIZE];
    for (auto& l : lists)
        l.clear();
    for (Instance& i : storage) {
        i = Instance();
        lists[POOL].push_back(&i);
    }
    ++enemy_epoch;
}

int CountList(ListId id) {
    int n = 0;
    for (Instance* i : lists[id])
        if (i) n++;
    return n;
}

Object* NewObject() {
    return new Object;
}

void InitInstance(Instance* i, Object* o, const char* updater, int x, int y, FIXED vel, int dir, byte anim,
                  short life) {
    EnemyMayChange(i);
    i->hit = 0;
    i->anim = anim;
    i->dir = byte(dir);
    i->state = 0;
    i->anim_tick = 0;
    i->x = Whole(x);
    i->y = Whole(y);
    i->hp = o->hp;
    i->vel = vel;
    i->disposed = 0;
    i->object = o;
    i->age = 0;
    i->frame = o->Anim(anim).start;
    i->updater = updater ? updater : "";
    i->disposer.clear();
    i->life = life;
    i->parent = nullptr;
    i->children.clear();
}

Instance* Spawn(ListId id, Object* o, const char* updater, int x, int y, FIXED vel, int dir, byte anim,
                short life) {
    if (!o || instance_list.empty()) return nullptr;
    Instance* i = instance_list.front();
    instance_list.pop_front();
    lists[id].push_front(i);
    i->list = byte(id);
    InitInstance(i, o, updater, x, y, vel, dir, anim, life);
    return i;
}

#define SS_SPAWNER(name, list)                                                                               \
    Instance* name(Object* o, const char* f, int x, int y, FIXED vel, int dir, byte anim, short life) {      \
        return Spawn(list, o, f, x, y, vel, dir, anim, life);                                                \
    }
SS_SPAWNER(AddEnemy0, ENEMY0)
SS_SPAWNER(AddEnemy1, ENEMY1)
SS_SPAWNER(AddEBullet, EBULLET)
SS_SPAWNER(AddPBullet, PBULLET)
SS_SPAWNER(AddLayer0, LAYER0)
SS_SPAWNER(AddLayer1, LAYER1)
SS_SPAWNER(AddLayer2, LAYER2)
SS_SPAWNER(AddLayer3, LAYER3)
#undef SS_SPAWNER

void Instance::Tick() {
    if (disposed) return;
    if (life == 0) {
        Dispose(this);
        return;
    }
    if (!updater.empty()) CallScript(updater, this);
    if (vel != 0) {
        EnemyMayChange(this);
        int d = dir <= 119 ? dir : dir % 120;
        x = Wrap(int64_t(x) + int64_t(vel >> 8) * (dir_table[d][0] >> 8));
        y = Wrap(int64_t(y) + int64_t(vel >> 8) * (dir_table[d][1] >> 8));
    }
    AnimRecord rec = object ? object->Anim(anim) : AnimRecord{0, 0, 0, 0};
    if (anim_tick < rec.delay) {
        anim_tick++;
    } else {
        anim_tick = 0;
        if (rec.start < rec.end) {
            frame++;
            if (int16_t(frame) < rec.start)
                frame = rec.start;
            else if (int16_t(frame) > rec.end)
                frame = rec.loop ? rec.start : rec.end;
        } else {
            frame--;
            if (int16_t(frame) > rec.start)
                frame = rec.start;
            else if (int16_t(frame) < rec.end)
                frame = rec.loop ? rec.start : rec.end;
        }
    }
    age = Wrap(int64_t(age) + 1);
    life = int16_t(uint16_t(life) - 1);
}

void RemoveChild(Instance* parent, Instance* child) {
    if (!parent || !child) return;
    EnemyMayChange(child);
    parent->children.remove(child);
    child->parent = nullptr;
}

void AddChild(Instance* parent, Instance* child) {
    if (parent && child) parent->children.push_back(child);
}

void Dispose(Instance* i) {
    if (!i || i->disposed) return;
    EnemyMayChange(i);
    i->disposed = 1;
    if (!i->disposer.empty()) CallScript(i->disposer, i);
    if (i->parent) RemoveChild(i->parent, i);
    while (!i->children.empty()) {
        Instance* child = i->children.front();
        i->children.pop_front();
        EnemyMayChange(child);
        child->parent = nullptr;
        Dispose(child);
    }
}

void SetParent(Instance* child, Instance* parent) {
    if (!child) return;
    EnemyMayChange(child);
    if (!parent) {
        child->parent = nullptr;
        return;
    }
    // A loop in the chain would make every position query endless: refuse it.
    for (Instance* p = parent; p; p = p->parent)
        if (p == child) return;
    child->parent = parent;
    parent->children.push_back(child);
}

Instance* GetParent(Instance* i) {
    return i ? i->parent : nullptr;
}
int GetX(Instance* i) {
    return i ? ScreenX(i) : 160;
}
int GetY(Instance* i) {
    return i ? ScreenY(i) : 120;
}
void SetX(Instance* i, int v) {
    if (!i) return;
    EnemyMayChange(i);
    i->x = Whole(v);
}
void SetY(Instance* i, int v) {
    if (!i) return;
    EnemyMayChange(i);
    i->y = Whole(v);
}
int GetHP(Instance* i) {
    return i && i->object ? i->object->hp : 0;
}
void SetUpdater(Instance* i, const char* f) {
    if (i) i->updater = f ? f : "";
}
void SetDisposer(Instance* i, const char* f) {
    if (i) i->disposer = f ? f : "";
}

int GetDist(Instance* a, Instance* b) {
    if (!a || !b) return 99999;
    return SquaredDistance(GetX(a), GetY(a), GetX(b), GetY(b));
}

int GetDestDist(Instance* i, int x, int y) {
    if (!i) return 99999;
    return SquaredDistance(x, y, GetX(i), GetY(i));
}

byte DirectionOf(int dx, int dy) {
    if (dx == 0) return dy <= 0 ? 90 : 30;
    int64_t s64 = (int64_t(dy) * 64) / dx;
    int32_t s = s64 > INT_MAX ? INT_MAX : s64 < -INT_MAX ? -INT_MAX : int32_t(s64);
    if (s == 0) return dx > 0 ? 0 : 60;
    if (dy > 0 && dx > 0) return LookupAngle(s);
    if (dy > 0 && dx < 0) return byte(60 - LookupAngle(-s));
    if (dy < 0 && dx < 0) return byte(60 + LookupAngle(s));
    return byte(120 - LookupAngle(-s));
}

byte GetDir(Instance* a, Instance* b) {
    if (!a || !b) return 30;
    return DirectionOf(Wrap(int64_t(GetX(b)) - GetX(a)), Wrap(int64_t(GetY(b)) - GetY(a)));
}

byte GetDestDir(Instance* i, int x, int y) {
    if (!i) return 30;
    return DirectionOf(Wrap(int64_t(x) - GetX(i)), Wrap(int64_t(y) - GetY(i)));
}

HitCircle CircleOf(const Instance* i) {
    const int64_t r = i->object ? i->object->size : 0;
    return HitCircle{ScreenX(i), ScreenY(i), r * r};
}

bool CheckHit(Instance* a, Instance* b) {
    if (!a || !b) return false;
    return Touch(CircleOf(a), CircleOf(b));
}

bool CheckRectHit(Instance* i, int x, int y, int w, int h) {
    if (!i) return false;
    const int64_t px = GetX(i), py = GetY(i), r = i->object ? i->object->size : 0;
    const int64_t X = x, Y = y, Wd = w, Ht = h;
    if (X - r < px && px < X + Wd + r && Y < py && py < Y + Ht) return true;
    if (X < px && px < X + Wd && Y - r < py && py < Y + Ht + r) return true;
    int64_t ex = px >= X ? X + Wd - px : X - px;
    int64_t ey = py >= Y ? Y + Ht - py : Y - py;
    return ex * ex + ey * ey < r * r;
}

void DrawInstance(Instance* i) {
    if (!i || i->disposed || !i->object) return;
    SpriteSet* set = i->object->sprites;
    if (!set || i->frame >= set->count) return;
    const Sprite* s = set->sprites[i->frame];
    int x = Wrap(int64_t(GetX(i)) - i->object->cx), y = Wrap(int64_t(GetY(i)) - i->object->cy);
    if (i->hit == 0) {
        BlitSprite(back_surface, s, x, y);
    } else {
        BlitSpriteSolid(back_surface, s, x, y, i->hit);
        i->hit = 0;
    }
}

namespace {

// The plain walk of the collision pass: a player bullet against the enemies of list e from
// position from on, then against all of Enemy1 when e is Enemy0. The bullet's circle is read
// again only after a script call, the one thing in this loop that can move it or change its
// object.
void WalkEnemies(Instance* inst, HitCircle bullet, ListId e, InstanceList::iterator from) {
    for (;;) {
        for (auto eit = from; eit != lists[e].end(); ++eit) {
            Instance* enemy = *eit;
            if (!enemy) continue;
            if (Touch(bullet, CircleOf(enemy))) {
                CallScript("e_col", enemy, inst);
                bullet = CircleOf(inst);
            }
            if (*eit && (*eit)->disposed) MoveToPool(eit);
        }
        if (e == ENEMY1) return;
        e = ENEMY1;
        from = lists[ENEMY1].begin();
    }
}

// The collision test of one player bullet, with the hits in the plain walk's order. While no
// enemy is disposed, hangs on a parent or changes (enemy_epoch), the enemies the plain walk would
// pass over without a call are exactly those the index does not report, so only the touching
// ones are visited. Once a call changes an enemy or the bullet, the plain walk takes over right
// after that enemy.
void TestBullet(Instance* inst, EnemyHitIndex& index, std::vector<uint32_t>& hits) {
    HitCircle bullet = CircleOf(inst);
    if (!index.Refresh()) {
        WalkEnemies(inst, bullet, ENEMY0, lists[ENEMY0].begin());
        return;
    }
    const uint32_t epoch = enemy_epoch;
    index.Touching(bullet, &hits);
    for (uint32_t k : hits) {
        const EnemyHitIndex::Entry hit = index[k];
        CallScript("e_col", *hit.it, inst);
        const HitCircle now = CircleOf(inst);
        if (*hit.it && (*hit.it)->disposed) MoveToPool(hit.it);
        if (enemy_epoch != epoch || now != bullet) {
            WalkEnemies(inst, now, hit.list, std::next(hit.it));
            return;
        }
    }
}

// The enemy index of one stepping pass. A callback may run a whole frame of its own (Update), so
// each pass has its own; the outermost keeps its storage from frame to frame.
class BulletPass {
  public:
    BulletPass() : index(depth == 0 ? outer_index : own_index), hits(depth == 0 ? outer_hits : own_hits) {
        ++depth;
        // Positions may have been set from outside the scripts since the last frame.
        index.Invalidate();
    }
    ~BulletPass() { --depth; }
    BulletPass(const BulletPass&) = delete;
    BulletPass& operator=(const BulletPass&) = delete;

  private:
    static int depth;
    static EnemyHitIndex outer_index;
    static std::vector<uint32_t> outer_hits;
    EnemyHitIndex own_index;
    std::vector<uint32_t> own_hits;

  public:
    EnemyHitIndex& index;
    std::vector<uint32_t>& hits;
};
int BulletPass::depth = 0;
EnemyHitIndex BulletPass::outer_index;
std::vector<uint32_t> BulletPass::outer_hits;

// Steps every instance of a list; disposed ones go back to the pool. Enemy bullets are culled on
// four sides; player bullets on three, then tested against the enemies.
void StepList(ListId id, BulletPass& pass) {
    InstanceList& l = lists[id];
    for (auto it = l.begin(); it != l.end(); ++it) {
        Instance* inst = *it;
        if (!inst) continue;
        inst->Tick();
        if (id == EBULLET) {
            int x = GetX(inst), y = GetY(inst);
            if (x < -5 || x > 325 || y < -5 || y > 245) Dispose(inst);
        } else if (id == PBULLET) {
            int x = GetX(inst), y = GetY(inst);
            if (x < -5 || x > 325 || y < -5) Dispose(inst);
            TestBullet(inst, pass.index, pass.hits);
        }
        if (*it && (*it)->disposed) MoveToPool(it);
    }
}

} // namespace

void UpdateInstances() {
    Walk walk;
    BulletPass pass;
    for (ListId id : {ENEMY0, ENEMY1, EBULLET, PBULLET, LAYER0, LAYER1, LAYER2, LAYER3})
        StepList(id, pass);
}

void DrawAll() {
    Walk walk;
    for (ListId id : {LAYER0, LAYER1, ENEMY0, LAYER2, ENEMY1, PBULLET, EBULLET, LAYER3})
        for (Instance* i : lists[id])
            if (i) DrawInstance(i);
}

void ResetFrameDeadline() {
    frame_deadline = 0;
}

void Update() {
    host_SDL_JoystickUpdate();
    ProcessEvents();
    UpdateInstances();
    uint32_t now = host_SDL_GetTicks();
    if (frame_deadline < now) {
        frame_deadline = now + frame_period;
        return;
    }
    host_SDL_Delay(frame_deadline - now);
    frame_deadline += frame_period;
    if (back_surface) memset(back_surface->pixels, 0, size_t(back_surface->size));
    DrawAll();
}

void CheckEnemy(Instance* inst, const char* f) {
    if (!inst) return;
    std::string function = f ? f : "";
    Walk walk;
    for (ListId e : {ENEMY0, ENEMY1})
        for (auto it = lists[e].begin(); it != lists[e].end(); ++it) {
            Instance* enemy = *it;
            if (!enemy) continue;
            if (CheckHit(inst, enemy)) CallScript(function, enemy);
            if (*it && (*it)->disposed) MoveToPool(it);
        }
}

void CheckEBullet(Instance* inst, const char* f) {
    if (!inst) return;
    std::string function = f ? f : "";
    Walk walk;
    for (auto it = lists[EBULLET].begin(); it != lists[EBULLET].end(); ++it) {
        Instance* bullet = *it;
        if (!bullet) continue;
        if (CheckHit(inst, bullet)) {
            CallScript(function, bullet);
            // The removed bullet is disposed, so it does not sit in the pool live, attached to
            // a parent or holding children.
            Dispose(bullet);
            MoveToPool(it);
            return;
        }
        if (bullet->disposed) MoveToPool(it);
    }
}

void SetDamage(int x, int y, int w, int h) {
    Walk walk;
    for (ListId e : {ENEMY0, ENEMY1})
        for (auto it = lists[e].begin(); it != lists[e].end(); ++it) {
            Instance* enemy = *it;
            if (!enemy) continue;
            if (CheckRectHit(enemy, x, y, w, h)) CallScript("damage", enemy);
            if (*it && (*it)->disposed) MoveToPool(it);
        }
}

void ClearInstance() {
    Walk walk;
    for (ListId id : {ENEMY0, ENEMY1, EBULLET, PBULLET, LAYER0, LAYER1, LAYER2, LAYER3})
        for (auto it = lists[id].begin(); it != lists[id].end(); ++it)
            MoveToPool(it);
}

} // namespace ss
