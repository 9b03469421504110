#include "ss_hit_index.h"

#include <algorithm>
#include <cmath>

namespace ss {

uint32_t enemy_epoch = 0;

bool EnemyHitIndex::Refresh() {
    if (built_ && epoch_ == enemy_epoch) return usable_;
    built_ = true;
    epoch_ = enemy_epoch;
    usable_ = true;
    max_r2_ = 0;
    entries_.clear();
    by_x_.clear();
    for (ListId e : {ENEMY0, ENEMY1}) {
        for (auto it = lists[e].begin(); it != lists[e].end(); ++it) {
            const Instance* enemy = *it;
            if (!enemy) continue;
            if (enemy->disposed || enemy->parent) {
                usable_ = false;
                return false;
            }
            const HitCircle c = CircleOf(enemy);
            max_r2_ = std::max(max_r2_, c.r2);
            by_x_.emplace_back(c.x, uint32_t(entries_.size()));
            entries_.push_back(Entry{c, e, it});
        }
    }
    std::sort(by_x_.begin(), by_x_.end());
    return true;
}

void EnemyHitIndex::Touching(const HitCircle& c, std::vector<uint32_t>* out) const {
    out->clear();
    // A touch needs dx * dx < c.r2 + r2 <= c.r2 + max_r2_, so |dx| < reach. The square root of a
    // double is off by far less than the margin.
    const int64_t reach = int64_t(std::sqrt(double(c.r2) + double(max_r2_))) + 2;
    auto first = std::lower_bound(by_x_.begin(), by_x_.end(), std::make_pair(c.x - reach, uint32_t(0)));
    for (auto p = first; p != by_x_.end() && p->first <= c.x + reach; ++p)
        if (Touch(c, entries_[p->second].circle)) out->push_back(p->second);
    std::sort(out->begin(), out->end());
}

} // namespace ss
