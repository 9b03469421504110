// Ordered-dither tables: for a row index r and the fraction a channel loses to the target
// precision, 0 or one step of that precision to add before truncating.
#ifndef QARN_GRAPHICS_QDITHER_H
#define QARN_GRAPHICS_QDITHER_H

#include <cstdint>

extern const int32_t qdithertable4[4][4];    // 2 bits dropped, step 4
extern const int32_t qdithertable8[8][8];    // 3 bits dropped, step 8
extern const int32_t qdithertable16[16][16]; // 4 bits dropped, step 16

#endif
