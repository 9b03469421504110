// Screen transitions of the display: one step of a change from one picture to another, drawn
// into a surface, and the random threshold map for the per-pixel dissolve.
#include <cstdlib>
#include <cstring>

#include "q2dsurface.h"
#include "qdisplay.h"

namespace {

// The dissolve's default order: an inward clockwise spiral over the 16 x 16 cells.
struct Spiral {
    unsigned char v[256];
    Spiral() {
        int top = 0, left = 0, bottom = 15, right = 15, step = 0;
        while (top <= bottom && left <= right) {
            for (int c = left; c <= right; ++c)
                v[top * 16 + c] = uint8_t(step++);
            for (int r = top + 1; r <= bottom; ++r)
                v[r * 16 + right] = uint8_t(step++);
            if (top < bottom)
                for (int c = right - 1; c >= left; --c)
                    v[bottom * 16 + c] = uint8_t(step++);
            if (left < right)
                for (int r = bottom - 1; r > top; --r)
                    v[r * 16 + left] = uint8_t(step++);
            ++top, ++left, --bottom, --right;
        }
    }
};

// Whether a cell or pixel of step v changes between the stored progress and the level.
inline bool Due(uint32_t v, uint32_t progress, uint32_t level) {
    return progress <= v && v <= level;
}

// One pixel of "to" into the destination at the same logical point, as stored; inside the
// destination's clipper only.
void CopyPixel(Q2DSurface& dst, const Q2DSurface& to, int32_t x, int32_t y) {
    const ClassQDisplay* d = dst.qcd ? dst.qcd->display : nullptr;
    if (d) d->VirtualPos(x, y, dst.width, dst.height);
    const tagRECT& c = dst.clipper;
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    const size_t bytes = dst.bpp / 8, at = (size_t(y) * size_t(dst.pitch) + size_t(x)) * bytes;
    const size_t from = (size_t(y) * size_t(to.pitch) + size_t(x)) * bytes;
    std::memcpy(dst.pixels + at, to.pixels + from, bytes);
}

constexpr int64_t kWipeBlock = 32;

// Whether any threshold of a block is within span of the first: the smallest wrapped byte
// difference tells, a minimum the compiler can take many bytes at a time.
inline bool AnyDue(const unsigned char* map, int64_t n, uint8_t first, uint8_t span) {
    uint8_t lowest = 255;
    if (n == kWipeBlock) {
        for (int64_t i = 0; i < kWipeBlock; ++i) {
            const uint8_t d = uint8_t(map[i] - first);
            lowest = d < lowest ? d : lowest;
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const uint8_t d = uint8_t(map[i] - first);
            lowest = d < lowest ? d : lowest;
        }
    }
    return lowest <= span;
}

// The due pixels of columns [from, to) of one row, copied as stored from "to" on the same
// physical row; the others are written back unchanged, a select without a branch per pixel.
template <typename Pixel>
void CopyDue(Pixel* dst, const Pixel* to, const unsigned char* map, int64_t from, int64_t end, uint8_t first,
             uint8_t span) {
    for (int64_t x = from; x < end; ++x) {
        const Pixel kept = dst[x], fresh = to[x];
        dst[x] = uint8_t(map[x] - first) <= span ? fresh : kept;
    }
}

} // namespace

const unsigned char* QDisplay_DefaultWipeOrder() {
    static const Spiral spiral;
    return spiral.v;
}

void ClassQDisplay::StartWipe(byte, Q2DSurface*) {
    wipeProgress = 0;
}

void ClassQDisplay::MapScreenWipe(unsigned char* map, dword width, dword height, byte type) {
    if (type != 0 || !map) return;
    const uint64_t n = uint64_t(width) * height;
    for (uint64_t i = 0; i < n; ++i)
        map[i] = uint8_t(std::rand());
}

void ClassQDisplay::Wipe(Q2DSurface* dst, Q2DSurface* from, Q2DSurface* to, dword progress, byte type,
                         const void* data, int32_t parameter) {
    if (!dst || !dst->IsCreated() || type > 7) return;
    const int64_t W = dst->GetWidth(), H = dst->GetHeight();
    const int64_t p = progress > 0x10000 ? 0x10000 : progress;
    const uint32_t level = uint32_t(p >> 8);
    const bool separate = dst != from;
    // Starts from a fresh copy of "from" when drawing elsewhere; false when there is none.
    auto copyFrom = [&]() {
        if (!separate) return true;
        if (!from) return false;
        dst->BltFast(0, 0, from, nullptr, 0, 0);
        return true;
    };
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3: {
        if (!copyFrom()) return;
        int64_t x = 0, y = 0;
        if (type == 0) x = W - ((W * p) >> 16);
        if (type == 1) x = ((W * p) >> 16) - W;
        if (type == 2) y = H - ((H * p) >> 16);
        if (type == 3) y = ((H * p) >> 16) - H;
        if (to) dst->BltFast(int32_t(x), int32_t(y), to, nullptr, 0, 0);
        return;
    }
    case 4: {
        if (!copyFrom()) return;
        if (separate) wipeProgress = 0;
        const unsigned char* order =
            data ? static_cast<const unsigned char*>(data) : QDisplay_DefaultWipeOrder();
        const int64_t larger = W > H ? W : H;
        // A parameter whose low 16 bits are 0 would make cells of no size: the default then.
        int64_t n = parameter > 0 ? (parameter & 0xFFFF) : 0;
        if (n == 0) n = larger / 15;
        if (n == 0) n = 1;
        int64_t ox = (W - 16 * n) / 2, oy = (H - 16 * n) / 2;
        if (ox > 0) ox = 0;
        if (oy > 0) oy = 0;
        const int64_t across = W / (16 * n) + 1, down = H / (16 * n) + 1;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                if (!Due(order[r * 16 + c], wipeProgress, level)) continue;
                for (int64_t j = 0; j < down; ++j)
                    for (int64_t i = 0; i < across; ++i) {
                        const int64_t cx = ox + n * c + 16 * n * i, cy = oy + n * r + 16 * n * j;
                        if (cx >= W || cy >= H || cx + n <= 0 || cy + n <= 0) continue;
                        if (n == 1) {
                            dst->PutPixel(int32_t(cx), int32_t(cy),
                                          to ? to->GetPixel(int32_t(cx), int32_t(cy)) : 0, 0, 0);
                            continue;
                        }
                        tagRECT cell{int32_t(cx), int32_t(cy), int32_t(cx + n), int32_t(cy + n)};
                        if (to)
                            dst->BltFast(cell.left, cell.top, to, &cell, 0, 0);
                        else
                            dst->FillRect(&cell, 0, 0, 0);
                    }
            }
        wipeProgress = level + 1;
        return;
    }
    case 5: {
        if (!from) return;
        const int64_t s = ((W > H ? W : H) * p) >> 16;
        if (s < 2) return;
        for (int64_t r = 0; r <= H / s; ++r)
            for (int64_t c = 0; c <= W / s; ++c) {
                int64_t px = s * c + s / 2, py = s * r + s / 2;
                if (px > W - 1) px = W - 1;
                if (py > H - 1) py = H - 1;
                const dword colour = from->GetPixel(int32_t(px), int32_t(py));
                tagRECT block{int32_t(s * c), int32_t(s * r), int32_t(s * (c + 1)), int32_t(s * (r + 1))};
                dst->FillRect(&block, colour, 0, 0);
            }
        return;
    }
    case 6:
        if (!from) return;
        dst->BltFast(0, 0, from, nullptr, 0, 0);
        if (to) dst->BltFast(0, 0, to, nullptr, 0x08, dword((p * 255) >> 16));
        return;
    default: {
        if (!data || !copyFrom()) return;
        if (separate) wipeProgress = 0;
        const unsigned char* map = static_cast<const unsigned char*>(data);
        if (wipeProgress <= level && wipeProgress <= 255) {
            // Thresholds are bytes: the due ones are those within span of the first, which a
            // wrapping byte difference tells for a whole block at once.
            const uint8_t first = uint8_t(wipeProgress);
            const uint8_t span = uint8_t((level > 255 ? 255 : level) - wipeProgress);
            // A "to" stored like the destination is copied pixel by pixel as stored.
            const bool raw = to && to->IsCreated() && to->pixels && dst->pixels &&
                             to->format == dst->format && to->width == dst->width &&
                             to->height == dst->height;
            // Unturned rows (logical x along physical x) of whole-word pixels are selected whole.
            // (The destination's display turns its pixels, as for a single one.)
            const ClassQDisplay* turn = dst->qcd ? dst->qcd->display : nullptr;
            const bool rows = raw && (!turn || (!turn->swapXY && turn->dirX >= 0)) &&
                              (dst->bpp == 8 || dst->bpp == 16 || dst->bpp == 32);
            const bool upward = turn && turn->dirY < 0;
            const tagRECT& clip = dst->clipper;
            // (A branch per block would mispredict at about every other one.)
            const int64_t block = rows ? W : kWipeBlock;
            for (int64_t y = 0; y < H; ++y) {
                const unsigned char* row = map + y * W;
                const int64_t py = upward ? int64_t(dst->height) - 1 - y : y;
                if (rows && (py < clip.top || py >= clip.bottom)) continue;
                for (int64_t x0 = 0; x0 < W; x0 += block) {
                    const int64_t n = W - x0 < block ? W - x0 : block;
                    if (!AnyDue(row + x0, n, first, span)) continue;
                    if (rows) {
                        const int64_t from = x0 < clip.left ? clip.left : x0;
                        const int64_t end = x0 + n > clip.right ? clip.right : x0 + n;
                        unsigned char* d = dst->pixels + size_t(py) * size_t(dst->pitch) * (dst->bpp / 8);
                        const unsigned char* t = to->pixels + size_t(py) * size_t(to->pitch) * (to->bpp / 8);
                        if (dst->bpp == 8)
                            CopyDue(d, t, row, from, end, first, span);
                        else if (dst->bpp == 16)
                            CopyDue(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(t), row,
                                    from, end, first, span);
                        else
                            CopyDue(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(t), row,
                                    from, end, first, span);
                        continue;
                    }
                    for (int64_t x = x0; x < x0 + n; ++x) {
                        if (uint8_t(row[x] - first) > span) continue;
                        if (raw)
                            CopyPixel(*dst, *to, int32_t(x), int32_t(y));
                        else
                            dst->PutPixel(int32_t(x), int32_t(y),
                                          to ? to->GetPixel(int32_t(x), int32_t(y)) : 0, 0, 0);
                    }
                }
            }
        }
        wipeProgress = level + 1;
        return;
    }
    }
}
