/*
 * Records when data last arrived and how much came, then judges a fetch silent after kSilenceMs
 * without data, or slow once it outlasts kGraceMs plus kMsPerKB per KB.
 */
#include "qnet_deadline.h"

namespace qnet {

void Deadline::Arrived(uint64_t nowMs, uint64_t bytes) {
    last = nowMs;
    received += bytes;
}

Deadline::Verdict Deadline::Check(uint64_t nowMs) const {
    if (nowMs - last > kSilenceMs) return SILENT;
    // For example, after 2048 bytes the limit is 60000 + 2048 * 1000 / 1024 = 62000 ms from start.
    if (nowMs - start > kGraceMs + received * kMsPerKB / 1024) return SLOW;
    return GOING;
}

std::string Deadline::SlowReason(uint64_t nowMs) const {
    return "the reply came too slowly: " + std::to_string(received) + " bytes in " +
           std::to_string((nowMs - start) / 1000) +
           " seconds, where qnet allows a minute plus a second for every KB";
}

} // namespace qnet
