/*
 * Builds three tables of dithered channel levels at compile time, one from each ordered pattern of
 * size 4, 8 and 16. For each of 16 phases and each 8-bit value, the pattern's step is added where
 * the pattern says so, and then the low 2, 3 or 4 bits are dropped.
 */
#include "qdither.h"

#include <cstddef>

constexpr int32_t qdithertable4[4][4] = {
    {0, 0, 4, 4},
    {0, 0, 0, 4},
    {0, 4, 4, 0},
    {0, 0, 0, 4},
};

constexpr int32_t qdithertable8[8][8] = {
    {0, 0, 0, 0, 8, 8, 8, 8}, {0, 0, 0, 8, 0, 0, 8, 8}, {0, 0, 0, 0, 8, 8, 8, 8}, {0, 0, 8, 0, 0, 8, 0, 8},
    {0, 0, 0, 8, 8, 0, 8, 8}, {0, 8, 0, 0, 0, 8, 8, 0}, {0, 0, 0, 0, 8, 8, 8, 8}, {0, 0, 8, 8, 0, 0, 0, 8},
};

constexpr int32_t qdithertable16[16][16] = {
    {0, 0, 0, 0, 0, 0, 16, 0, 16, 16, 0, 16, 16, 16, 16, 16},
    {0, 0, 0, 0, 16, 0, 0, 16, 0, 0, 16, 16, 0, 16, 16, 16},
    {0, 0, 0, 0, 0, 16, 0, 0, 16, 16, 16, 0, 16, 16, 16, 16},
    {0, 0, 16, 0, 0, 0, 16, 16, 0, 0, 0, 16, 16, 16, 0, 16},
    {0, 0, 0, 0, 0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16},
    {0, 0, 0, 16, 16, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 16},
    {0, 0, 0, 0, 0, 16, 16, 0, 16, 16, 0, 0, 16, 16, 16, 16},
    {0, 16, 0, 0, 0, 0, 0, 16, 0, 0, 16, 16, 16, 16, 16, 0},
    {0, 0, 0, 0, 0, 0, 16, 0, 16, 16, 0, 16, 16, 16, 16, 16},
    {0, 0, 0, 0, 16, 16, 0, 0, 0, 16, 16, 0, 0, 16, 16, 16},
    {0, 0, 0, 16, 0, 0, 0, 16, 16, 0, 16, 16, 16, 0, 16, 16},
    {0, 0, 16, 0, 0, 0, 16, 0, 0, 16, 0, 16, 16, 16, 0, 16},
    {0, 0, 0, 0, 0, 16, 0, 16, 16, 0, 16, 0, 16, 16, 16, 16},
    {0, 0, 0, 0, 16, 0, 0, 0, 0, 16, 16, 16, 0, 16, 16, 16},
    {0, 0, 0, 0, 0, 0, 16, 16, 16, 0, 0, 16, 16, 16, 16, 16},
    {0, 0, 0, 16, 0, 16, 0, 0, 0, 16, 16, 0, 16, 0, 16, 16},
};

namespace {

// Levels of one table: a channel below the limit gets the table's step where it says so, then
// loses its low bits; phases beyond the table's own repeat it.
template <std::size_t N>
constexpr QxDitherLevels MakeLevels(const int32_t (&table)[N][N], uint32_t limit, int dropped) {
    // With the 4 table, value 2 at phase 0 gets +4 and becomes 1, where plain 2 >> 2 would give 0.
    QxDitherLevels l{};
    for (std::size_t phase = 0; phase < 16; ++phase)
        for (uint32_t c = 0; c < 256; ++c) {
            // The limit keeps the top level in range: 250 + 4 is 254, or 63 after the shift, while
            // 255 + 4 would give 64.
            const uint32_t v = c < limit ? c + uint32_t(table[phase % N][c % N]) : c;
            l.level[phase][c] = uint8_t(v >> dropped);
        }
    return l;
}

} // namespace

// The limits 251, 248 and 240 leave the largest stepped sums at 254, 255 and 255, so no level
// exceeds what 255 itself reduces to.
constexpr QxDitherLevels qditherlevels4 = MakeLevels(qdithertable4, 251, 2);
constexpr QxDitherLevels qditherlevels8 = MakeLevels(qdithertable8, 248, 3);
constexpr QxDitherLevels qditherlevels16 = MakeLevels(qdithertable16, 240, 4);
