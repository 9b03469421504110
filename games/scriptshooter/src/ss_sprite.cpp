/*
 * Loads run-length-coded sprites, sprite sets and raw 8-bit surfaces from the sprite folder or
 * from memory, and draws them onto surfaces. Every loader reads through a FILE (a real file or an
 * fmemopen buffer): ReadSprite reads the header, ReadBytes reads the data, and ValidateSpriteData
 * walks every line before the sprite is accepted. BlitImpl can therefore follow line lengths and
 * run codes without checking them. BlitImpl has a fast path for sprites fully inside the surface
 * and a per-run clipping path for the rest. Blended pixels go through blend_table, and the line,
 * rectangle and surface-copy helpers clip to the target surface.
 */
#include "ss_sprite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ss_host.h"

namespace ss {

namespace {

// A file of the sprite folder that cannot be opened: a sentence that names it and says why, with
// the failed call and the record it was for.
std::string OpenFailure(const char* what, const std::string& path, const char* record) {
    // errno is saved first because building the message strings may change it.
    const int error = errno;
    return std::string("cannot open the ") + what + " " + path + ": " + strerror(error) +
           " (fp= fopen(GetSpritePath(filename),\"rb\") failed in " + record + ")";
}

// Little-endian 16-bit value. Each line length and each run code in sprite data is stored this
// way.
inline unsigned Rd16(const byte* p) {
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

bool ReadU32(FILE* fp, uint32_t* v) {
    byte b[4];
    if (fread(b, 1, 4, fp) != 4) return false;
    *v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool ReadU16(FILE* fp, uint16_t* v) {
    byte b[2];
    if (fread(b, 1, 2, fp) != 2) return false;
    *v = uint16_t(b[0] | (b[1] << 8));
    return true;
}

// Reads n bytes, growing the buffer only as data arrives, so a huge size in a short file costs
// nothing.
bool ReadBytes(FILE* fp, size_t n, std::vector<byte>* out) {
    out->clear();
    const size_t chunk = 1 << 16;
    while (out->size() < n) {
        size_t want = std::min(chunk, n - out->size());
        size_t at = out->size();
        out->resize(at + want);
        // A short read returns false with the buffer partly filled. Callers discard it.
        if (fread(out->data() + at, 1, want, fp) != want) return false;
    }
    return true;
}

// Lets FilePtr close the file on every return path, including thrown errors.
struct FileCloser {
    void operator()(FILE* fp) const {
        if (fp) fclose(fp);
    }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;

} // namespace

// The set owns every sprite and the array. Entries still null after a failed read are deleted
// harmlessly.
SpriteSet::~SpriteSet() {
    if (sprites) {
        for (unsigned i = 0; i < count; i++)
            delete sprites[i];
        delete[] sprites;
    }
}

SurfaceSet::~SurfaceSet() {
    if (surfaces) {
        for (unsigned i = 0; i < count; i++)
            delete surfaces[i];
        delete[] surfaces;
    }
}

// Each line is a 16-bit byte length followed by runs. A run starts with a 16-bit code: a skip
// carries no payload, a blend carries count pairs of (source, mode) bytes, and a literal carries
// count bytes. Example: a 6-byte line holding literal code 2, its 2 bytes, then a skip of 1 covers
// 3 pixels. That line passes for width 3 and fails for width 2.
bool ValidateSpriteData(const byte* data, int size, int width, int height, std::string* why) {
    auto fail = [why](const std::string& m) {
        if (why) *why = m;
        return false;
    };
    if (width < 0 || height < 0 || size < 0) return fail("negative sprite size");
    if (width > SPRITE_MAX_SIDE || height > SPRITE_MAX_SIDE) return fail("sprite larger than supported");
    // pos never passes total, so the differences total - pos and end - p below cannot wrap.
    size_t pos = 0, total = size_t(size);
    for (int line = 0; line < height; line++) {
        if (total - pos < 2) return fail("line " + std::to_string(line) + " outside the data");
        size_t len = Rd16(data + pos);
        pos += 2;
        if (total - pos < len) return fail("line " + std::to_string(line) + " longer than the data");
        size_t p = pos, end = pos + len;
        long pixels = 0;
        while (p < end) {
            if (end - p < 2) return fail("run code cut at the end of line " + std::to_string(line));
            unsigned code = Rd16(data + p);
            p += 2;
            size_t payload = 0;
            long count;
            if (code & RUN_SKIP) {
                count = long(code & RUN_COUNT_MASK);
            } else if (code & RUN_BLEND) {
                count = long(code & RUN_COUNT_MASK);
                payload = size_t(count) * 2;
            } else {
                // A literal code may hold nothing beyond its count bits.
                if (code & ~unsigned(RUN_COUNT_MASK)) return fail("bad literal run code");
                count = long(code);
                payload = size_t(count);
            }
            if (end - p < payload) return fail("run outside line " + std::to_string(line));
            // The mode byte is the last index of blend_table's three entries per (destination,
            // source), so a value above 2 would read the next entry's slot.
            if (code & RUN_BLEND && !(code & RUN_SKIP)) {
                for (long k = 0; k < count; k++)
                    if (data[p + size_t(k) * 2 + 1] > 2) return fail("blend mode above 2");
            }
            p += payload;
            pixels += count;
            // Skipped pixels count toward the width too. This bound is what lets BlitImpl's fast
            // path write a full row without checks.
            if (pixels > width) return fail("line " + std::to_string(line) + " wider than the sprite");
        }
        // Bytes left after the last line are allowed and ignored.
        pos = end;
    }
    return true;
}

// Header: width, height and data size as little-endian 32-bit values. The size cap keeps n within
// an int for the validator and the Sprite fields. At least one byte is allocated, so data is never
// null. The caller owns the result.
Sprite* ReadSprite(FILE* fp) {
    uint32_t w, h, n;
    if (!ReadU32(fp, &w) || !ReadU32(fp, &h) || !ReadU32(fp, &n)) return nullptr;
    if (w > SPRITE_MAX_SIDE || h > SPRITE_MAX_SIDE || n > 0x7FFFFFFFu) return nullptr;
    std::vector<byte> data;
    if (!ReadBytes(fp, n, &data)) return nullptr;
    if (!ValidateSpriteData(data.data(), int(n), int(w), int(h), nullptr)) return nullptr;
    Sprite* s = new Sprite;
    s->width = int(w);
    s->height = int(h);
    s->size = int(n);
    s->data = new byte[n ? n : 1];
    if (n) memcpy(s->data, data.data(), n);
    return s;
}

// A 16-bit count, then that many sprites back to back. count is stored before reading, so on a
// failure the unique_ptr deletes the sprites already read and null fills the rest.
SpriteSet* ReadSpriteSet(FILE* fp) {
    uint16_t count;
    if (!ReadU16(fp, &count)) return nullptr;
    std::unique_ptr<SpriteSet> set(new SpriteSet);
    if (count > 0) {
        set->sprites = new Sprite*[count]();
        set->count = count;
        for (unsigned i = 0; i < count; i++) {
            set->sprites[i] = ReadSprite(fp);
            if (!set->sprites[i]) return nullptr;
        }
    }
    return set.release();
}

SpriteSet* ParseSpriteSet(const byte* data, size_t length, std::string* why) {
    if (length < 2) {
        if (why) *why = "short sprite set";
        return nullptr;
    }
    // The buffer is opened for reading only, so the const_cast never leads to a write.
    FilePtr fp(fmemopen(const_cast<byte*>(data), length, "rb"));
    if (!fp) {
        if (why) *why = "cannot read";
        return nullptr;
    }
    SpriteSet* set = ReadSpriteSet(fp.get());
    if (!set && why) *why = "short or corrupt sprite set";
    return set;
}

// On success, *pos advances by the bytes the sprite used (ftell on the memory stream), so repeated
// calls walk a buffer of concatenated sprites. On failure, *pos is unchanged.
Sprite* ParseSprite(const byte* data, size_t length, size_t* pos, std::string* why) {
    if (*pos >= length) {
        if (why) *why = "short sprite";
        return nullptr;
    }
    FilePtr fp(fmemopen(const_cast<byte*>(data + *pos), length - *pos, "rb"));
    if (!fp) return nullptr;
    Sprite* s = ReadSprite(fp.get());
    if (s)
        *pos += size_t(ftell(fp.get()));
    else if (why)
        *why = "short or corrupt sprite";
    return s;
}

// Unlike the other loaders, this one throws for a null name, an unopenable file or bad data,
// rather than returning null.
SpriteSet* LoadSpriteSet(const char* name) {
    if (!name) throw std::runtime_error("LoadSpriteSet was given no file name");
    const std::string path = GetSpritePath(name);
    FilePtr fp(fopen(path.c_str(), "rb"));
    if (!fp) throw std::runtime_error(OpenFailure("sprite set", path, "SpriteSet::SpriteSet(const char*)"));
    SpriteSet* set = ReadSpriteSet(fp.get());
    if (!set) throw std::runtime_error("the sprite set " + path + " is short or corrupt");
    return set;
}

// An open failure is printed and gives null. A bad file gives null silently.
Sprite* LoadSprite(const char* name) {
    if (!name) return nullptr;
    const std::string path = GetSpritePath(name);
    FilePtr fp(fopen(path.c_str(), "rb"));
    if (!fp) {
        fprintf(stderr, "scriptshooter: %s\n",
                OpenFailure("sprite", path, "Sprite::Sprite(const char*)").c_str());
        return nullptr;
    }
    return ReadSprite(fp.get());
}

namespace {

// n blended pixels: each destination byte becomes blend_table[d][src][mode] of its (src, mode)
// payload pair. Four at a time, as they make most of a typical sprite's cost.
inline void BlendRun(byte* d, const byte* p, unsigned n) {
    // The index is (destination * 256 + source) * 3 + mode. For example, d = 10, src = 20, mode 1
    // gives (2560 + 20) * 3 + 1 = 7741.
    for (; n >= 4; n -= 4, d += 4, p += 8) {
        d[0] = blend_table[(d[0] * 256u + p[0]) * 3u + p[1]];
        d[1] = blend_table[(d[1] * 256u + p[2]) * 3u + p[3]];
        d[2] = blend_table[(d[2] * 256u + p[4]) * 3u + p[5]];
        d[3] = blend_table[(d[3] * 256u + p[6]) * 3u + p[7]];
    }
    for (; n; n--, d++, p += 2)
        d[0] = blend_table[(d[0] * 256u + p[0]) * 3u + p[1]];
}

// n bytes, sizeof (Word) <= n <= 2 * sizeof (Word), as two words that may overlap.
template <typename Word> void CopyBothEnds(byte* d, const byte* p, unsigned n) {
    Word a, b;
    memcpy(&a, p, sizeof a);
    memcpy(&b, p + n - sizeof b, sizeof b);
    memcpy(d, &a, sizeof a);
    memcpy(d + n - sizeof b, &b, sizeof b);
}

// A literal run: the short ones of sprites copied in place rather than through a library call.
inline void CopyRun(byte* d, const byte* p, unsigned n) {
    // Above 16 bytes, memcpy is used. From 8 to 16, two uint64_t copies are used; from 4 to 7, two
    // uint32_t copies; below 4, a byte loop.
    if (n > 16)
        memcpy(d, p, n);
    else if (n >= 8)
        CopyBothEnds<uint64_t>(d, p, n);
    else if (n >= 4)
        CopyBothEnds<uint32_t>(d, p, n);
    else
        for (unsigned k = 0; k < n; k++)
            d[k] = p[k];
}

// A sprite lying just off an edge still enters and ends up with zero rows or columns. The long
// long copies of x and y keep x + w and y + h from overflowing.
template <bool Solid> void BlitImpl(Surface* dst, const Sprite* s, int x, int y, byte colour) {
    if (!dst || !s) return;
    const int W = dst->width, H = dst->height, w = s->width, h = s->height;
    const long long xl = x, yl = y;
    if (xl > W || yl > H || xl + w < 0 || yl + h < 0) return;

    const byte* line = s->data;
    int row0, rows;
    if (y < 0) {
        // Lines vary in length, so rows above the top edge are passed by following each line's
        // length field.
        for (int i = 0; i < -y; i++)
            line += 2 + Rd16(line);
        row0 = 0;
        // Example: H = 240, y = -5, h = 20 skips 5 lines and draws 15 rows from row 0. y = 230, h
        // = 20 draws 10 rows from row 230.
        rows = yl + h > H ? H : y + h;
    } else {
        row0 = y;
        rows = yl + h > H ? H - y : h;
    }
    byte* drow = dst->pixels + size_t(row0) * size_t(W);

    // The whole width fits, so runs are drawn without clipping. The validated width bound keeps
    // every write inside the row.
    if (x >= 0 && xl + w <= W) {
        for (int r = 0; r < rows; r++, drow += W) {
            unsigned len = Rd16(line);
            const byte* p = line + 2;
            const byte* end = p + len;
            line = end;
            byte* d = drow + x;
            while (p < end) {
                unsigned code = Rd16(p);
                p += 2;
                if (code & RUN_SKIP) {
                    d += code & RUN_COUNT_MASK;
                } else if (code & RUN_BLEND) {
                    unsigned n = code & RUN_COUNT_MASK;
                    // In the solid fast path, blended and literal runs alike are filled with the
                    // plain colour.
                    if (Solid)
                        memset(d, colour, n);
                    else
                        BlendRun(d, p, n);
                    d += n;
                    p += 2 * n;
                } else {
                    if (Solid)
                        memset(d, colour, code);
                    else
                        CopyRun(d, p, code);
                    d += code;
                    p += code;
                }
            }
        }
        return;
    }

    // c is the sprite column where the current run starts. Columns [skip, limit) are visible, and
    // d starts at the screen column that shows sprite column skip. Example: x = -3, w = 10, W =
    // 320 gives skip 3, x0 0, visible 7, limit 10.
    const int skip = x < 0 ? -x : 0;
    const int x0 = x < 0 ? 0 : x;
    // Never past the row: a sprite wider than the screen is clipped on both sides at once.
    const int visible = int(std::min<long long>(xl + w, W) - x0);
    const int limit = skip + visible;
    for (int r = 0; r < rows; r++, drow += W) {
        unsigned len = Rd16(line);
        const byte* p = line + 2;
        const byte* end = p + len;
        line = end;
        byte* d = drow + x0;
        int c = 0;
        // Runs past the right edge are never read, since their payload is skipped run by run only
        // while c <= limit.
        while (c <= limit && p < end) {
            unsigned code = Rd16(p);
            p += 2;
            int n;
            int kind; // 0 skip, 1 blended, 2 literal
            if (code & RUN_SKIP) {
                n = int(code & RUN_COUNT_MASK);
                kind = 0;
            } else if (code & RUN_BLEND) {
                n = int(code & RUN_COUNT_MASK);
                kind = 1;
            } else {
                n = int(code);
                kind = 2;
            }
            // Only the run's overlap with the visible columns is drawn, and off is its offset into
            // the payload. Example: a literal run of 5 at c = 0 with skip 3 gives from 3, to 5, k
            // 2, off 3, so payload bytes 3 and 4 go to d[0] and d[1].
            int from = std::max(c, skip), to = std::min(c + n, limit);
            if (from < to) {
                int k = to - from, off = from - c;
                if (kind == 0) {
                    // d moves only over drawn columns, so the hidden left part of a run never
                    // shifts it.
                    d += k;
                } else if (kind == 1) {
                    const byte* q = p + off * 2;
                    if (Solid) {
                        for (int i = 0; i < k; i++, q += 2, d++)
                            *d = blend_table[*d * 768 + colour * 3 + q[1]];
                    } else {
                        BlendRun(d, q, unsigned(k));
                        d += k;
                    }
                } else {
                    if (Solid)
                        memset(d, colour, size_t(k));
                    else
                        CopyRun(d, p + off, unsigned(k));
                    d += k;
                }
            }
            // The payload is passed whether or not any of it was visible.
            p += kind == 0 ? 0 : kind == 1 ? n * 2 : n;
            c += n;
        }
    }
}

} // namespace

void BlitSprite(Surface* dst, const Sprite* s, int x, int y) {
    BlitImpl<false>(dst, s, x, y, 0);
}
void BlitSpriteSolid(Surface* dst, const Sprite* s, int x, int y, byte colour) {
    BlitImpl<true>(dst, s, x, y, colour);
}

// A null set or an index outside the set draws nothing. Drawing always targets back_surface.
void Draw(SpriteSet* set, int x, int y, int i) {
    if (!set || i < 0 || i >= set->count) return;
    BlitSprite(back_surface, set->sprites[i], x, y);
}

// Byte value v draws sprites[v], and sprite 0 supplies the space width and the line height. A
// newline returns to x_start one line lower. n limits the bytes read, including newlines, spaces
// and bytes with no glyph. A negative n means no limit, and 0 draws nothing. Bytes at or above
// count are passed over without moving x.
void DrawFont(SpriteSet* font, int x, int y, const char* text, int n) {
    if (!font || !text || font->count == 0 || n == 0) return;
    const int space = font->sprites[0]->width, line_height = font->sprites[0]->height;
    const int x_start = x;
    int done = 0;
    for (const byte* p = reinterpret_cast<const byte*>(text); *p; p++) {
        if (n > 0 && done >= n) break;
        done++;
        if (*p == 10) {
            x = x_start;
            y += line_height;
        } else if (*p == 32) {
            x += space;
        } else if (*p < font->count) {
            const Sprite* s = font->sprites[*p];
            BlitSprite(back_surface, s, x, y);
            x += s->width;
        }
    }
}

// Width and height as little-endian 32-bit values, then width * height bytes row by row. The
// caller owns the result.
Surface* ReadSurface(FILE* fp) {
    uint32_t w, h;
    if (!ReadU32(fp, &w) || !ReadU32(fp, &h)) return nullptr;
    if (w > SPRITE_MAX_SIDE || h > SPRITE_MAX_SIDE) return nullptr;
    std::vector<byte> data;
    if (!ReadBytes(fp, size_t(w) * h, &data)) return nullptr;
    Surface* s = new Surface(int(w), int(h));
    if (!data.empty()) memcpy(s->pixels, data.data(), data.size());
    return s;
}

Surface* LoadSurface(const char* name) {
    if (!name) return nullptr;
    const std::string path = GetSpritePath(name);
    FilePtr fp(fopen(path.c_str(), "rb"));
    if (!fp) {
        fprintf(stderr, "scriptshooter: %s\n",
                OpenFailure("surface", path, "Surface::Surface(const char*)").c_str());
        return nullptr;
    }
    return ReadSurface(fp.get());
}

// A 16-bit count, then that many surfaces. A failure partway through frees the set and the
// surfaces already read through the unique_ptr and the set's destructor.
SurfaceSet* LoadSurfaceSet(const char* name) {
    if (!name) return nullptr;
    const std::string path = GetSpritePath(name);
    FilePtr fp(fopen(path.c_str(), "rb"));
    if (!fp) {
        fprintf(stderr, "scriptshooter: %s\n",
                OpenFailure("surface set", path, "SurfaceSet::SurfaceSet(const char*)").c_str());
        return nullptr;
    }
    uint16_t count;
    if (!ReadU16(fp.get(), &count)) return nullptr;
    std::unique_ptr<SurfaceSet> set(new SurfaceSet);
    set->name = name;
    if (count) {
        set->surfaces = new Surface*[count]();
        set->count = count;
        for (unsigned i = 0; i < count; i++)
            if (!(set->surfaces[i] = ReadSurface(fp.get()))) return nullptr;
    }
    return set.release();
}

// The drawing helpers below clip per pixel: callers are meant to stay inside, but a stray
// coordinate must not write outside the surface.
static inline void Plot(Surface* s, int x, int y, byte c) {
    if (x >= 0 && y >= 0 && x < s->width && y < s->height)
        s->pixels[size_t(y) * size_t(s->width) + size_t(x)] = c;
}

// Integer line walk from (x1, y1) to (x2, y2), plotting both ends. err tracks the distance from
// the ideal line, and each step moves in x, y or both. The differences are taken in long so
// extreme coordinates cannot overflow an int.
void DrawLine(Surface* s, int x1, int y1, int x2, int y2, byte colour) {
    if (!s) return;
    long dx = labs(long(x2) - x1), dy = -labs(long(y2) - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long err = dx + dy;
    for (;;) {
        Plot(s, x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// x2 and y2 are exclusive. The outline uses the rectangle's first and last rows and columns, so x1
// = 2, x2 = 5 draws columns 2 to 4 with borders at 2 and 4. Parts off the surface are skipped.
void DrawRect(Surface* s, int x1, int y1, int x2, int y2, byte colour, bool fill) {
    if (!s) return;
    for (int y = std::max(y1, 0); y < std::min(y2, s->height); y++)
        for (int x = std::max(x1, 0); x < std::min(x2, s->width); x++)
            if (fill || y == y1 || y == y2 - 1 || x == x1 || x == x2 - 1) Plot(s, x, y, colour);
}

// [sx0, sx1) × [sy0, sy1) is the part of src that lands inside dst, copied row by row. Example: x
// = -4, source width 10, destination width 320 gives sx0 4, sx1 10, so 6 bytes per row land at
// column 0. The long long arithmetic keeps dst->width - x from overflowing.
void BlitSurface(Surface* dst, const Surface* src, int x, int y) {
    if (!dst || !src) return;
    int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
    int sx1 = int(std::min<long long>(src->width, (long long)dst->width - x));
    int sy1 = int(std::min<long long>(src->height, (long long)dst->height - y));
    for (int sy = sy0; sy < sy1; sy++)
        if (sx1 > sx0)
            memcpy(dst->pixels + size_t(sy + y) * size_t(dst->width) + size_t(sx0 + x),
                   src->pixels + size_t(sy) * size_t(src->width) + size_t(sx0), size_t(sx1 - sx0));
}

} // namespace ss
