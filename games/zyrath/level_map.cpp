// The endless map: the level file's super tiles and objects, the path generator that picks a super
// tile per band for each new column, the 64 x 64 ring of visible tiles, tile drawing and contact,
// the spawn buffer and the drawing order of the pool.
#include "level.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graphics.h"
#include "qdisplay.h"
#include "qfile.h"
#include "qmemory.h"

namespace {

// An entry's layout: a header of kHeaderBytes, kObjectBytes per object, a gap of kGapBytes, then
// nine blocks of kBlockBytes, each holding 16 file rows of kFileRowBytes.
const dword kHeaderBytes = 44;
const dword kObjectBytes = 12;
const dword kGapBytes = 2048;
const dword kBlockBytes = 4096;
const dword kFileRowBytes = 256;

// Little-endian read, assembled unsigned and then cast, so bytes 0xFF 0xFF 0xFF 0xFF give -1.
int32_t Get32(const byte* p) {
    return int32_t(dword(p[0]) | dword(p[1]) << 8 | dword(p[2]) << 16 | dword(p[3]) << 24);
}
// Little-endian 16-bit read: bytes 0x34 0x12 give 0x1234.
word Get16(const byte* p) {
    return word(p[0] | p[1] << 8);
}

// Linear search; an empty set never matches.
bool In(byte v, std::initializer_list<byte> set) {
    for (byte s : set)
        if (v == s) return true;
    return false;
}

} // namespace

namespace zlevel {

// The bytes an entry with objectCount objects needs: two objects take 44 + 24 + 2048 + 36864 =
// 38980.
dword EntrySize(dword objectCount) {
    return kHeaderBytes + kObjectBytes * objectCount + kGapBytes + 9 * kBlockBytes;
}

// Truncates toward zero after the scaling: editor (10, 10) becomes (30 / 4, (954 - 30) / 4) = (7,
// 231).
void ToLevel(int32_t ex, int32_t ey, int32_t& lx, int32_t& ly) {
    // In 64 bits, so that no editor value overflows on the way.
    lx = int32_t(3 * int64_t(ex) / 4);
    ly = int32_t((954 - 3 * int64_t(ey)) / 4);
}

// Inverse of ToLevel for the example there: (7, 231) gives x = 30 / 3 = 10, and y from n = 954 -
// 924 = 30, so 10.
void ToEditor(int32_t lx, int32_t ly, int32_t& ex, int32_t& ey) {
    // The smallest x and the largest y that convert back exactly (lx, ly >= 0).
    ex = int32_t((4 * int64_t(lx) + 2) / 3);
    const int64_t n = 954 - 4 * int64_t(ly);
    // This is floor(n / 3) for both signs, where plain division would round a negative n up: n =
    // -4 gives -((4 + 2) / 3) = -2.
    ey = int32_t(n >= 0 ? n / 3 : -((-n + 2) / 3));
}

} // namespace zlevel

ClassLevel::ClassLevel()
    : maindata(nullptr), objectCount(0),
      reserved(0), objects{}, spawnBuffer{}, levelHeader{}, drawList{}, tileSheet{}, ringMap{}, pathTypes{},
      pathRandom(0), stateMs(0), nameText{}, segment(0), shipSlot(ENTITY_TILE), state(0), rank(0),
      nameLen(0) {
    // The entity constructor already leaves kind, behaviour and group clear.
    timer.SetSpeed(1000);
    // Each slot is listed once; SortDrawEntities only swaps these pointers, so that stays true.
    for (int i = 0; i < ENTITY_SLOTS; ++i)
        drawList[i] = &entities[i];
}

bool ClassLevel::ReadLevelEntry(const byte* data, dword size) {
    // The count is read only once the header is known to be there, and the whole entry is checked
    // before anything is written.
    if (!data || size < kHeaderBytes) return false;
    const dword n = Get16(data);
    if (size < zlevel::EntrySize(n)) return false;
    objectCount = word(n);
    reserved = Get16(data + 2);
    // Ten 32-bit words fill bytes 4 to 43, the rest of the header.
    for (int i = 0; i < 10; ++i)
        levelHeader[i] = dword(Get32(data + 4 + 4 * i));

    struct Converted {
        int32_t x, y;
        int32_t superTile;
    };
    // Never asks for zero bytes, so an entry without objects does not fail on an allocator that
    // returns null for a zero-byte request.
    Converted* c = static_cast<Converted*>(std::malloc(sizeof(Converted) * (n ? n : 1)));
    if (!c) return false;
    for (dword i = 0; i < n; ++i) {
        const byte* o = data + kHeaderBytes + kObjectBytes * i;
        zlevel::ToLevel(Get32(o), Get32(o + 4), c[i].x, c[i].y);
        // Super tiles are numbered row by row, four per row: x of 1.5 and y of 2.2 super tiles
        // give 1 + 4 * 2 = 9.
        c[i].superTile = c[i].x / SUPER_PIXELS + 4 * (c[i].y / SUPER_PIXELS);
    }
    int taken = 0;
    // Copies objects grouped by ascending super tile, in file order within a tile, until
    // LEVEL_OBJECTS are taken. Objects whose number falls outside 0 to SUPER_TILES - 1 are
    // dropped, and slots past the last one taken keep what Load cleared into them.
    for (int s = 0; s < SUPER_TILES && taken < LEVEL_OBJECTS; ++s)
        for (dword i = 0; i < n && taken < LEVEL_OBJECTS; ++i) {
            if (c[i].superTile != s) continue;
            const byte* o = data + kHeaderBytes + kObjectBytes * i;
            LEVELOBJECT& to = objects[taken++];
            to.x = c[i].x % SUPER_PIXELS;
            // y is measured from the opposite edge of the super tile, so a remainder of 0 becomes
            // SUPER_PIXELS.
            to.y = SUPER_PIXELS - c[i].y % SUPER_PIXELS;
            to.type = Get16(o + 8);
            to.param = Get16(o + 10);
            to.superTile = byte(s);
        }
    std::free(c);

    // Tile rows start after the header, the object records and the gap.
    const byte* rows = data + kHeaderBytes + kObjectBytes * n + kGapBytes;
    // Each block stores its 16 rows bottom first: sheet row 17 comes from block 1, file row 14.
    // Only the first SHEET_ROW_BYTES of each file row are copied.
    for (int m = 0; m < SHEET_ROWS; ++m)
        std::memcpy(&tileSheet[m * SHEET_ROW_BYTES],
                    rows + kBlockBytes * (m / 16) + kFileRowBytes * (15 - m % 16), SHEET_ROW_BYTES);
    return true;
}

void ClassLevel::Load() {
    ClassPlayer* player = maindata->player;
    // The band, 0 to 3, in which the path opens.
    const int startBand = std::rand() % 4;
    for (ClassEntity& e : entities)
        e.Destroy();
    std::memset(spawnBuffer, 0, sizeof spawnBuffer);
    std::memset(objects, 0, sizeof objects);
    // 255 matches none of the super tile numbers 0 to 35 that DrawSuperTile picks, so an unused
    // slot places nothing.
    for (LEVELOBJECT& o : objects)
        o.superTile = 255;

    // scrollY is 24.8 fixed point: band 2 gives (2 * SUPER_PIXELS + 36) * 256.
    player->scrollY = (SUPER_PIXELS * startBand + 36) * 256;
    const int32_t shipW = maindata->kinds[KIND_SHIP].w;
    // The ship takes slot 0, centred on the view's x and 84 pixels below its y.
    entities[0].OnCreate(player->scrollX / 256 - shipW / 2, player->scrollY / 256 + 84, KIND_SHIP, 1, 0, 0);

    // With no readable level the map stays all zero: tile 0 is drawn by neither layer and has
    // neither collision bit set.
    std::memset(ringMap, 0, sizeof ringMap);
    std::memset(tileSheet, 0, sizeof tileSheet);
    ClassQFile file;
    if (file.Open("res\\level.qpk", 1)) {
        byte* data = nullptr;
        dword size = 0;
        // Reads entry 0 of the pack; a nonzero result or no data leaves the cleared map and
        // objects in place.
        if (file.PackGetFileData(&data, &size, 0) == 0 && data) {
            // An entry too short for its own object count counts as missing.
            if (size && !ReadLevelEntry(data, size)) {
                std::memset(objects, 0, sizeof objects);
                for (LEVELOBJECT& o : objects)
                    o.superTile = 255;
            }
            // Everything needed has been copied into objects and tileSheet, so the block can go.
            ClassQMemory::DeAlloc(data);
        }
        file.Close();
    }

    // Cleared once more right before the first columns place their objects, so their entries start
    // from slot 0.
    std::memset(spawnBuffer, 0, sizeof spawnBuffer);
    segment = 0;
    player->bossColumn = BOSS_COLUMN_NONE;
    // pathTypes holds four columns per band at band * 4 + segment % 4. Column 0 opens only the
    // start band, with type 1; the other bands get type 0 and so super tile 0.
    for (int b = 0; b < 4; ++b) {
        pathTypes[b * 4] = b == startBand ? 1 : 0;
        DrawSuperTile(0, dword(b), pathTypes[b * 4]);
    }
    // CalculatePath reads column (seg + 3) % 4 as the previous one, which for segment 1 is the
    // column just drawn.
    segment = 1;
    CalculatePath(1);
    player->shield = int32_t(maindata->kinds[KIND_SHIP].hp);
}

void ClassLevel::DrawSuperTile(dword seg, dword band, byte type) {
    ClassPlayer* player = maindata->player;
    // f picks one of up to three variants of a super tile, and density is the lowest chance, in
    // percent, that an enemy object is placed. Level 0 keeps f = 0, level 1 gives f = 1 two times
    // in five, and higher levels lean toward f = 2, level 4 and up with 71 percent.
    int f = 0, density = 40;
    switch (player->level) {
    case 0:
        break;
    case 1:
        f = std::rand() % 50 < 20 ? 1 : 0;
        density = 60;
        break;
    case 2:
        if (std::rand() % 100 < 41)
            f = 0;
        else
            f = std::rand() % 100 < 10 ? 2 : 1;
        density = 75;
        break;
    case 3:
        if (std::rand() % 100 < 61)
            f = 2;
        else
            f = std::rand() % 100 < 50 ? 0 : 1;
        density = 90;
        break;
    default:
        if (std::rand() % 100 < 71)
            f = 2;
        else
            f = std::rand() % 100 > 29 ? 1 : 0;
        density = 100;
        break;
    }
    // Types 2 to 5 have two variants: f 2 becomes 1 and f 1 becomes 0. Types 7 to 11 turn f 1 into
    // 0, and f 2 into 0 or 1 with even odds.
    if (type >= 2 && type <= 5) {
        f = f == 2 ? 1 : 0;
    } else if (type >= 7 && type <= 11) {
        if (f == 1)
            f = 0;
        else if (f == 2)
            f = std::rand() % 100 > 49 ? 1 : 0;
    }
    int s = 0;
    // Maps the path type and variant to a super tile number: type 3 with f = 1 gives 21. Type 1
    // keeps 8 on every fourth segment, and unlisted types, 0 among them, get 0.
    switch (type) {
    case 1:
        if (seg % 4 == 0)
            s = 8;
        else if (f == 0)
            s = 8 + std::rand() % 6;
        else if (f == 1)
            s = 14 + std::rand() % 2;
        else
            s = 30 + std::rand() % 5;
        break;
    case 2:
        s = 16 + f;
        break;
    case 3:
        s = 20 + f;
        break;
    case 4:
        s = 18 + f;
        break;
    case 5:
        s = 22 + f;
        break;
    case 6:
        s = 1 + f;
        break;
    case 7:
        s = 4 + f;
        break;
    case 8:
        s = 6 + f;
        break;
    case 9:
        s = 26 + f;
        break;
    case 10:
        s = 24 + f;
        break;
    case 11:
        s = 28 + f;
        break;
    case BOSS_ARENA:
        s = 35;
        break;
    default:
        s = 0;
        break;
    }

    // The sheet holds four super tiles per 16-row band, so s = 21 is read from sheet rows 80 to
    // 95, columns 16 to 31. Rows and columns written to the ring wrap through Ring, starting at
    // column 16 * (seg % 4).
    const int column = 16 * int(seg % 4);
    for (int r = 0; r < 16; ++r) {
        const byte* from = &tileSheet[(16 * (s / 4) + r) * SHEET_ROW_BYTES + 16 * (s % 4)];
        byte* to = &ringMap[zlevel::Ring(int32_t(16 * band) + r) * RING_SIZE];
        for (int c = 0; c < 16; ++c)
            to[zlevel::Ring(column + c)] = from[c];
    }

    // at only moves forward, so each object's search for a free spawn slot resumes where the last
    // one ended. A slot that PlaceObject leaves with kind 0 is offered to the next object, and
    // once the buffer is full the rest are dropped.
    int at = 0;
    // One running chance per call, starting at density and shared by this super tile's objects.
    int32_t chance = density;
    for (const LEVELOBJECT& o : objects) {
        if (o.type == 0 || o.superTile != s) continue;
        while (at < SPAWN_ENTRIES && spawnBuffer[at].kind != 0)
            ++at;
        if (at == SPAWN_ENTRIES) continue;
        PlaceObject(o, spawnBuffer[at], seg, band, chance, density);
    }
}

void ClassLevel::PlaceObject(const LEVELOBJECT& o, SPAWNENTRY& e, dword seg, dword band, int32_t& chance,
                             int32_t density) {
    ClassPlayer* player = maindata->player;
    // Positions use the unwrapped segment and band, so spawn x keeps growing with the scroll while
    // the ring column wraps.
    e.x = o.x + int32_t(SUPER_PIXELS * seg);
    e.y = o.y + int32_t(SUPER_PIXELS * band);
    e.param = o.param;
    // Objects of type 5 and up pass a chance that falls by 15 on each placement, down to density,
    // and rises by 15 on each skip, up to 100. With density 40, a skip lifts the next chance to 55
    // and a placement after it brings it back to 40.
    if (o.type >= 5) {
        if (std::rand() % 100 < chance) {
            chance = chance - 15 > density ? chance - 15 : density;
        } else {
            chance = chance + 15 < 100 ? chance + 15 : 100;
            return;
        }
    }
    auto allowed = [&] {
        // Pickups are first refused with odds of difficulty / 3 + 26 in 100 (26 at difficulty 0).
        // Then param 0 always passes, param 1 needs an odd pathRandom, params 2 to 5 need
        // pathRandom % 4 to equal param % 4, and larger params pass one time in ten.
        if (std::rand() % 100 <= int32_t(player->difficulty / 3 + 25)) return false;
        const word p = o.param;
        if (p == 0) return true;
        if (p == 1) return pathRandom % 2 == 1;
        if (p <= 5) return pathRandom % 4 == p % 4;
        return std::rand() % 100 < 10;
    };
    switch (o.type) {
    case 1:
        if (allowed()) e.kind = word(KIND_PICKUP_CHARGER + std::rand() % 3);
        break;
    case 2:
        if (allowed()) e.kind = word(KIND_PICKUP_100 + std::rand() % 2);
        break;
    case 3:
        if (allowed()) e.kind = KIND_PICKUP_REPAIR;
        break;
    case 5:
        e.kind = KIND_GUNSHIP;
        break;
    case 6: {
        // A rocket's param sets its mode in CheckBufferEntities: 10000 and up moves right, below
        // that moves left.
        e.kind = KIND_ENEMY_ROCKET;
        const int32_t view = player->scrollX / 256;
        // Param 1 starts the rocket moving right from the mirrored side: with the view at 0, an x
        // of 400 becomes -600.
        if (o.param == 1) {
            e.param = 10000;
            e.x = (5 * view) / 2 + (-3 * e.x) / 2;
        } else {
            e.param = 0;
            const int32_t d = e.x - view;
            // A left-mover placed more than 320 pixels ahead is pushed further out by (5d - 1600)
            // / 4: d = 400 puts it 500 pixels ahead.
            if (d > 320) e.x += (5 * d - 1600) / 4;
        }
        break;
    }
    case 7:
        e.kind = KIND_DRILL;
        break;
    case 8:
        e.kind = KIND_BLOB;
        break;
    case 9:
        e.kind = word(KIND_BIG_ASTEROID + std::rand() % 3);
        // A value from 2560 to 3583.
        e.param = word(2560 + std::rand() % 1024);
        break;
    default:
        break;
    }
}

// Fills the new column's four bands from the previous column's types in three passes: two-band
// pairs, single bands with the neighbours they open, then openings. The result is stored and
// drawn.
void ClassLevel::CalculatePath(dword seg) {
    const int c = int(seg % 4), p = int((seg + 3) % 4);
    byte cur[4], prev[4];
    for (int b = 0; b < 4; ++b)
        prev[b] = pathTypes[b * 4 + p];
    // Drawn once per column before its super tiles are drawn, so every pickup in the column tests
    // the same value in PlaceObject.
    pathRandom = std::rand();
    std::memset(cur, 0, sizeof cur);

    static const byte pairs[5][2] = {{1, 1}, {10, 7}, {8, 9}, {3, 9}, {10, 2}};
    // A pair needs both bands empty in this column and a type from {1, 4, 5} in both previous
    // bands. The scan runs from band 0, and a filled band blocks the pair after it: previous {1,
    // 1, 1, 1} fills bands 0 and 1, skips 1 and 2, then fills 2 and 3.
    for (int b = 0; b < 3; ++b)
        if (cur[b] == 0 && cur[b + 1] == 0 && In(prev[b], {1, 4, 5}) && In(prev[b + 1], {1, 4, 5})) {
            const int r = std::rand() % 5;
            cur[b] = pairs[r][0];
            cur[b + 1] = pairs[r][1];
        }

    static const byte singles[7] = {1, 6, 2, 7, 3, 8, 11};
    // Empty bands after a boss arena go back to type 1; after a path type they take a random
    // single. Bands after other types stay 0 unless a neighbour opens them.
    for (int b = 0; b < 4; ++b) {
        if (cur[b] != 0) continue;
        if (prev[b] == BOSS_ARENA) {
            cur[b] = 1;
        } else if (In(prev[b], {1, 4, 5, 7, 8, 9, 10, 11})) {
            int r = std::rand() % 7;
            // Room above or below means that neighbour is empty both now and in the previous
            // column. Without room above, r 1, 2, 3 and 6 fall back to r = 0; without room below,
            // r 1, 4, 5 and 6 give type 1.
            const bool up = b > 0 && cur[b - 1] == 0 && prev[b - 1] == 0;
            const bool down = b < 3 && cur[b + 1] == 0 && prev[b + 1] == 0;
            if (!up && (r == 1 || r == 2 || r == 3 || r == 6)) r = 0;
            byte type;
            if (!down && (r == 1 || r == 4 || r == 5 || r == 6))
                type = 1;
            else
                type = singles[r];
            // Types that open upward make an empty band above type 4, and those opening downward
            // make an empty band below type 5. A band below that is set here is passed over when
            // the loop reaches it.
            if (In(type, {6, 11, 2, 7}) && b > 0 && cur[b - 1] == 0) cur[b - 1] = 4;
            if (In(type, {6, 11, 3, 8}) && b < 3 && cur[b + 1] == 0) cur[b + 1] = 5;
            cur[b] = type;
        }
    }

    // Openings: (band, +1 down / -1 up) in this order.
    static const int openings[6][2] = {{0, 1}, {1, -1}, {1, 1}, {2, -1}, {2, 1}, {3, -1}};
    // Types 4 and 5 belong to neither set, so a band filled here never opens another.
    for (const auto& o : openings) {
        const int b = o[0];
        if (o[1] > 0) {
            if (In(cur[b], {3, 6, 8, 10, 11}) && cur[b + 1] == 0) cur[b + 1] = 5;
        } else {
            if (In(cur[b], {2, 6, 7, 9, 11}) && cur[b - 1] == 0) cur[b - 1] = 4;
        }
    }
    for (int b = 0; b < 4; ++b) {
        pathTypes[b * 4 + c] = cur[b];
        DrawSuperTile(seg, dword(b), cur[b]);
    }
}

// Creates the layer's tile picture on first use, fills it with the key colour and resets its
// bookkeeping: every cell shows tile 0 and no tile's cell kind is known yet. Returns null when
// there is no display or tile sheet, or when creation fails; RenderTiles then draws tile by tile.
Q2DSurface* ClassLevel::TileCache(byte layer) {
    Q2DSurface& cache = tileCache[layer];
    if (cache.IsCreated()) return &cache;
    ClassGraphics* g = maindata->graphics;
    const int32_t w = TILE_CACHE_COLUMNS * TILE_PIXELS, h = TILE_CACHE_ROWS * TILE_PIXELS;
    if (!g->display || !g->tiles.IsCreated() || g->display->CreateSurface(&cache, w, h, 0) != 0)
        return nullptr;
    cache.SetColorKey(0xFF00FF);
    tagRECT all{0, 0, w, h};
    cache.FillRect(&all, 0xFF00FF, 0, 0);
    std::memset(tileCacheShows[layer], 0, sizeof tileCacheShows[layer]);
    std::memset(tileCellKinds[layer], TILE_CELL_UNKNOWN, sizeof tileCellKinds[layer]);
    return &cache;
}

namespace {

// Whether a cell of the picture holds only key pixels, none, or both (read as the keyed blit
// reads them: the stored pixels against the stored key).
byte CellKind(Q2DSurface* picture, const tagRECT& cell) {
    Q2DSURFACEINFO info;
    const unsigned char* pixels = static_cast<const unsigned char*>(picture->Lock(&info));
    // A picture that cannot be locked counts as keyed, the kind that still draws the cell with the
    // key test.
    if (!pixels) return TILE_CELL_KEYED;
    const int32_t bytes = info.bitsPerPixel / 8;
    const uint32_t key = picture->PixelKey();
    int32_t keys = 0;
    for (int32_t y = cell.top; y < cell.bottom; ++y)
        for (int32_t x = cell.left; x < cell.right; ++x) {
            // Each pixel's bytes are assembled little-endian and compared whole with the key.
            const unsigned char* p = pixels + info.origin + x * info.xStep + y * info.yStep;
            uint32_t v = 0;
            for (int32_t b = 0; b < bytes; ++b)
                v |= uint32_t(p[b]) << (8 * b);
            keys += v == key;
        }
    picture->Unlock();
    const int32_t all = (cell.right - cell.left) * (cell.bottom - cell.top);
    return keys == all ? TILE_CELL_EMPTY : keys == 0 ? TILE_CELL_SOLID : TILE_CELL_KEYED;
}

} // namespace

void ClassLevel::RenderTiles(Q2DSurface* target, int32_t viewX, int32_t viewY, byte layer) {
    ClassGraphics* g = maindata->graphics;
    // Floor division keeps tiles aligned for negative views: viewX = -5 gives col0 = -1 and sx = 5
    // - TILE_PIXELS. The offsets always lie above -TILE_PIXELS and at most 0.
    const int32_t col0 = zlevel::FloorDiv(viewX, TILE_PIXELS), row0 = zlevel::FloorDiv(viewY, TILE_PIXELS);
    const int32_t sx = TILE_PIXELS * col0 - viewX, sy = TILE_PIXELS * row0 - viewY;
    const int32_t rows = VIEW_TILE_ROWS, columns = VIEW_TILE_COLUMNS;
    // Layer 0 shows tile values below 64 and every other layer those from 64 up; the rest count as
    // empty.
    auto shown = [layer](byte t) { return (layer == 0) == (t < 64) ? t : byte(0); };
    Q2DSurface* cache = TileCache(layer);
    // Without a picture, each visible tile is blitted from the sheet on its own.
    if (!cache) {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                if (const byte t = shown(RingByte(col0 + c, row0 + r)))
                    g->DrawTile(target, sx + TILE_PIXELS * c, sy + TILE_PIXELS * r, t);
        return;
    }
    // Bring the view's cells of the picture up to date: each holds its tile, pixels of the tile's
    // key included, or the key alone.
    const int32_t cc0 = zlevel::FloorMod(col0, TILE_CACHE_COLUMNS),
                  cr0 = zlevel::FloorMod(row0, TILE_CACHE_ROWS);
    byte* shows = tileCacheShows[layer];
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t cr = (cr0 + r) % TILE_CACHE_ROWS;
        const byte* ring = &ringMap[zlevel::Ring(row0 + r) * RING_SIZE];
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t cc = (cc0 + c) % TILE_CACHE_COLUMNS;
            const byte t = shown(ring[zlevel::Ring(col0 + c)]);
            byte& was = shows[cr * TILE_CACHE_COLUMNS + cc];
            if (t == was) continue;
            tagRECT cell{TILE_PIXELS * cc, TILE_PIXELS * cr, TILE_PIXELS * (cc + 1), TILE_PIXELS * (cr + 1)};
            if (t) {
                tagRECT from;
                ClassGraphics::TileRect(&from, t);
                cache->BltFast(cell.left, cell.top, &g->tiles, &from, 0, 0);
                // A tile's kind is measured once per layer, from the first cell it is blitted
                // into, and reused for every later cell showing it.
                byte& kind = tileCellKinds[layer][t];
                if (kind == TILE_CELL_UNKNOWN) kind = CellKind(cache, cell);
            } else {
                cache->FillRect(&cell, 0xFF00FF, 0, 0);
            }
            was = t;
        }
    }
    // The view's cells, row by row in runs of cells alike that do not wrap in the picture: cells
    // of the key alone are passed over and cells without a key pixel are copied without the key
    // test. The view is the same as from one keyed blit of the whole view, for far fewer pixels
    // tested.
    const byte* kinds = tileCellKinds[layer];
    auto kindAt = [shows, kinds](int32_t cr, int32_t cc) {
        const byte t = shows[cr * TILE_CACHE_COLUMNS + cc];
        return t ? kinds[t] : byte(TILE_CELL_EMPTY);
    };
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t cr = (cr0 + r) % TILE_CACHE_ROWS;
        // Four solid cells then a keyed one in a row give one unkeyed blit four cells wide and one
        // keyed blit. A run also ends at the picture's right edge, where the next cell wraps to
        // column 0.
        for (int32_t c = 0; c < columns;) {
            const int32_t cc = (cc0 + c) % TILE_CACHE_COLUMNS;
            const byte kind = kindAt(cr, cc);
            int32_t n = 1;
            while (c + n < columns && cc + n < TILE_CACHE_COLUMNS && kindAt(cr, cc + n) == kind)
                ++n;
            if (kind != TILE_CELL_EMPTY) {
                tagRECT from{TILE_PIXELS * cc, TILE_PIXELS * cr, TILE_PIXELS * (cc + n),
                             TILE_PIXELS * (cr + 1)};
                target->BltFast(sx + TILE_PIXELS * c, sy + TILE_PIXELS * r, cache, &from,
                                kind == TILE_CELL_SOLID ? 0 : QBLT_COLORKEY, 0);
            }
            c += n;
        }
    }
}

// Tests each entity of the pool against the ring's solid tiles: the box first, then the pixel
// test. On a hit the entity gets the default collision handling and a contact event with
// ENTITY_TILE.
void ClassLevel::TileColission(int32_t*) {
    // Trailing slots with group 0 are cut off the scan; empty slots before them are skipped one by
    // one.
    int last = ENTITY_SLOTS;
    while (last > 0 && entities[last - 1].group == 0)
        --last;
    ClassGraphics* g = maindata->graphics;
    for (int i = 0; i < last; ++i) {
        ClassEntity& e = entities[i];
        if (e.group == 0 || (e.flags & ENTITY_NO_TILES)) continue;
        const int32_t px = e.x >> 8, py = e.y >> 8;
        const int32_t c0 = zlevel::FloorDiv(px, TILE_PIXELS), r0 = zlevel::FloorDiv(py, TILE_PIXELS);
        const int32_t sheetX = e.GetAniSheetX();
        bool hit = false;
        // The byte comes from the ring; the tile's place is the unwrapped world position.
        for (int32_t r = r0; r <= r0 + e.h / TILE_PIXELS + 1 && !hit; ++r)
            for (int32_t c = c0; c <= c0 + e.w / TILE_PIXELS + 1 && !hit; ++c) {
                // Only tiles with either of the two top bits set take part. A box spans at most w
                // / TILE_PIXELS + 2 cells across and h / TILE_PIXELS + 2 down, which the loops
                // cover.
                const byte t = RingByte(c, r);
                const int32_t tx = TILE_PIXELS * c, ty = TILE_PIXELS * r;
                // A tile beside the box cannot touch it: the pixel test is spared.
                if (!(t & 0xC0) || px >= tx + TILE_PIXELS || tx >= px + e.w || py >= ty + TILE_PIXELS ||
                    ty >= py + e.h)
                    continue;
                // A hit ends both loops, so there is one contact per entity per call.
                hit = g->CollideTile(px, py, sheetX, e.sheetY, e.w, e.h, tx, ty, t);
            }
        if (!hit) continue;
        e.DefaultColission(ENTITY_TILE, 100, 3);
        e.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
    }
}

// True when any tile touching the pixel rectangle x to x + w - 1, y to y + h - 1 has either of the
// two top bits set, the same test TileColission makes before its pixel check.
bool ClassLevel::RockIn(int32_t x, int32_t y, int32_t w, int32_t h) const {
    using zlevel::FloorDiv;
    for (int32_t r = FloorDiv(y, TILE_PIXELS); r <= FloorDiv(y + h - 1, TILE_PIXELS); ++r)
        for (int32_t c = FloorDiv(x, TILE_PIXELS); c <= FloorDiv(x + w - 1, TILE_PIXELS); ++c)
            if (RingByte(c, r) & 0xC0) return true;
    return false;
}

// Runs per frame: moves rocket entries, drops entries that fell far behind the view, and creates
// the kind of each entry whose box meets the 320 x 240 view. The entry is then cleared, so it
// spawns once.
void ClassLevel::CheckBufferEntities(dword ms, int32_t viewX, int32_t viewY) {
    const ClassPlayer* player = maindata->player;
    for (SPAWNENTRY& e : spawnBuffer) {
        if (e.kind == 0) continue;
        const word kind = e.kind & SPAWN_KIND;
        const ENTINFO& k = entities[0].Info(kind);
        const int32_t hw = k.w / 2, hh = k.h / 2;
        if (kind == KIND_ENEMY_ROCKET) {
            // Rockets keep fractional steps in param at 3 units per ms. Moving left takes one
            // pixel per 100 units, 30 pixels every 1000 ms; moving right, above 10000, takes one
            // per 50 units, 60 every 1000 ms.
            const word step = word(3 * ms);
            if (e.param < 10000) {
                e.param = word(e.param + step);
                while (e.param >= 100) {
                    e.param = word(e.param - 100);
                    e.x -= 1;
                }
                // Dropped once its right edge plus 12 lies more than 420 pixels left of the view.
                if (e.x + hw + 12 < viewX - 420) {
                    e.kind = 0;
                    continue;
                }
                // While scrollSpeed is below 16000, a left-mover past the view's right edge
                // switches to moving right, and further down a right-mover left of the view
                // switches back. Each switch drops the fraction.
                if (player->scrollSpeed < 16000 && e.x > viewX + 320) e.param = 10000;
            } else {
                e.param = word(e.param + step);
                while (e.param >= 10050) {
                    e.param = word(e.param - 50);
                    e.x += 1;
                }
                if (e.x + hw + 12 > viewX + 600) {
                    e.kind = 0;
                    continue;
                }
                if (player->scrollSpeed < 16000 && e.x < viewX) e.param = 0;
            }
        } else if (e.x + hw + 12 < viewX - 420) {
            e.kind = 0;
            continue;
        }
        // Parked entries still move and expire but are never created.
        if (e.kind & SPAWN_PARKED) continue;
        // Compares a box of the kind's size around the centre with the view rectangle, half-open
        // on both axes.
        if (viewX <= e.x + hw && e.x - hw < viewX + 320 && viewY <= e.y + hh && e.y - hh < viewY + 240) {
            entities[0].CreateAt(e.x, e.y, kind, e.param, 0, 0);
            e.kind = 0;
        }
    }
}

void ClassLevel::SortDrawEntities() {
    // A heap on 0-based positions whose children of i are 2i and 2i + 1 (position 0 has only 1);
    // equal layers end in the order this particular sort leaves them.
    auto layer = [this](int i) { return drawList[i]->flags & ENTITY_LAYER; };
    // Moves drawList[i] down while a child within the first n has a higher layer; the l != i test
    // keeps position 0 from being its own child.
    auto sift = [&](int i, int n) {
        for (;;) {
            int top = i;
            const int l = 2 * i, r = 2 * i + 1;
            if (l < n && l != i && layer(l) > layer(top)) top = l;
            if (r < n && layer(r) > layer(top)) top = r;
            if (top == i) return;
            ClassEntity* t = drawList[i];
            drawList[i] = drawList[top];
            drawList[top] = t;
            i = top;
        }
    };
    // Builds the heap from the last position with children down to 0. Each later round swaps the
    // highest layer to the end and shrinks the heap, leaving drawList in ascending layer order.
    for (int i = ENTITY_SLOTS / 2 - 1; i >= 0; --i)
        sift(i, ENTITY_SLOTS);
    for (int end = ENTITY_SLOTS - 1; end > 0; --end) {
        ClassEntity* t = drawList[0];
        drawList[0] = drawList[end];
        drawList[end] = t;
        sift(0, end);
    }
}
