// Hit circles, and the enemies' circles sorted by x for the player-bullet pass.
#ifndef SCRIPTSHOOTER_SS_HIT_INDEX_H
#define SCRIPTSHOOTER_SS_HIT_INDEX_H

#include <cstdint>
#include <vector>

#include "ss_instance.h"

namespace ss {

// An instance's screen position and squared collision radius, as the circle test reads them.
struct HitCircle {
    int64_t x, y, r2;
    bool operator==(const HitCircle& o) const { return x == o.x && y == o.y && r2 == o.r2; }
    bool operator!=(const HitCircle& o) const { return !(*this == o); }
};

HitCircle CircleOf(const Instance* i);

// Screen positions are sums of 16-bit whole parts over at most the pool, and sizes are ints, so
// neither the squares nor their sums leave 64 bits.
inline bool Touch(const HitCircle& a, const HitCircle& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < a.r2 + b.r2;
}

// Counts every change that can move an enemy's circle, change the enemy lists or dispose an
// enemy: the index below is valid while the count stands still.
extern uint32_t enemy_epoch;
inline bool IsEnemyList(int list) {
    return list == ENEMY0 || list == ENEMY1;
}
// Called before an instance's position, parent, object or disposal changes.
inline void EnemyMayChange(const Instance* i) {
    if (IsEnemyList(i->list)) ++enemy_epoch;
}

// The live enemies of Enemy0 then Enemy1 at one moment, in list order, with their circles sorted
// by x. Usable only while no enemy is disposed or hangs on a parent (a parent may move in any
// step); the pass falls back to the plain walk otherwise.
class EnemyHitIndex {
  public:
    struct Entry {
        HitCircle circle;
        ListId list;
        InstanceList::iterator it;
    };

    // Builds the index from the lists when enemy_epoch moved since the last build. True when it
    // can answer.
    bool Refresh();
    // Makes the next Refresh build anew.
    void Invalidate() { built_ = false; }
    // Positions (list order, ascending) of the entries whose circles touch c.
    void Touching(const HitCircle& c, std::vector<uint32_t>* out) const;
    const Entry& operator[](uint32_t k) const { return entries_[k]; }

  private:
    bool built_ = false;
    bool usable_ = false;
    uint32_t epoch_ = 0;
    int64_t max_r2_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::pair<int64_t, uint32_t>> by_x_; // (x, position)
};

} // namespace ss

#endif
