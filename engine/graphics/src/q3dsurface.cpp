// The 3D object: its arrays, the mesh setters, normals, transforms, light, texture binding and
// the model loader's callbacks.
#include "q3dsurface.h"

#include <cstring>

#include "q2dsurface.h"
#include "q3dsurface_internal.h"
#include "qloader.h"
#include "qloader_slots.h"
#include "qmath.h"
#include "qmemory.h"

using namespace q3d;

// Ambient and intensity start at 64, with a zero light direction.
Q3DSurface::Q3DSurface()
    : qcd(nullptr), vertexUsed(nullptr), polygonUsed(nullptr), vertices(nullptr), polygons(nullptr),
      drawList(nullptr), renderList(nullptr), lightX(0), lightY(0), lightZ(0), polygonCapacity(0),
      vertexCapacity(0), polygonTop(0), vertexTop(0), ambient(64), intensity(64), batch(0) {}

Q3DSurface::~Q3DSurface() {
    Free();
}

Q3DSurface* Q3DSurface::LinkQCD(QCD* core) {
    qcd = core;
    return this;
}

namespace {

ClassQMemory* MemoryOf(const QCD* core) {
    return core ? core->memory : nullptr;
}

// Frees only a non-null pointer and always leaves it null, so a second call does nothing.
template <typename T> void Release(ClassQMemory* mem, T*& p) {
    if (p) mem->DeAllocList(p);
    p = nullptr;
}

// A tracked array of count elements, cleared; null when the size does not fit in 32 bits.
template <typename T> T* AllocArray(ClassQMemory* mem, dword count) {
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    if (bytes > 0xFFFFFFFFull) return nullptr;
    void* p = mem->AllocList(dword(bytes));
    if (p) std::memset(p, 0, size_t(bytes));
    return static_cast<T*>(p);
}

} // namespace

int Q3DSurface::Create(dword vertexCount, dword polygonCount) {
    // A second Create discards the old mesh first.
    if (vertices || polygons) Free();
    if (vertexCount == 0 || polygonCount == 0) return QSURF_ERR_FAILED;
    ClassQMemory* mem = MemoryOf(qcd);
    if (!mem) return QSURF_ERR_MEMORY;
    // Every array's size must fit in 32 bits before any is made.
    if (uint64_t(vertexCount) * sizeof(QVERTEX3D) > 0xFFFFFFFFull ||
        uint64_t(polygonCount) * sizeof(QPOLYGON3D) > 0xFFFFFFFFull)
        return QSURF_ERR_MEMORY;
    vertices = AllocArray<QVERTEX3D>(mem, vertexCount);
    polygons = AllocArray<QPOLYGON3D>(mem, polygonCount);
    drawList = AllocArray<QPOLYGON3D*>(mem, polygonCount);
    renderList = AllocArray<QPOLYGON3D*>(mem, polygonCount);
    vertexUsed = AllocArray<uint8_t>(mem, vertexCount);
    polygonUsed = AllocArray<uint8_t>(mem, polygonCount);
    // If any array fails, Free releases those already made and the object is left empty.
    if (!vertices || !polygons || !drawList || !renderList || !vertexUsed || !polygonUsed) {
        Free();
        return QSURF_ERR_MEMORY;
    }
    for (dword i = 0; i < polygonCount; ++i) {
        QPOLYGON3D& p = polygons[i];
        p.texture = nullptr;
        // Unset polygons point all three corners at vertex 0, and both lists hold every polygon in
        // index order.
        p.corner[0] = p.corner[1] = p.corner[2] = vertices;
        drawList[i] = renderList[i] = &p;
    }
    vertexCapacity = vertexCount;
    polygonCapacity = polygonCount;
    vertexTop = polygonTop = 0;
    lightX = lightY = lightZ = 0;
    // Light and batch state are reset along with the mesh.
    ambient = intensity = 64;
    batch = 0;
    return QSURF_OK;
}

void Q3DSurface::Free() {
    // Without linked memory nothing is freed, but the counts are still zeroed.
    if (ClassQMemory* mem = MemoryOf(qcd)) {
        Release(mem, vertices);
        Release(mem, polygons);
        Release(mem, drawList);
        Release(mem, renderList);
        Release(mem, vertexUsed);
        Release(mem, polygonUsed);
    }
    vertexCapacity = polygonCapacity = 0;
    vertexTop = polygonTop = 0;
}

int Q3DSurface::LoadModel(void* data, dword length, byte) {
    int r = QxLoaderSlotSearch(qcd, this, data, length);
    if (r == QSURF_OK) {
        // The loader's create callback starts batch mode; success ends it and computes vertex
        // normals once.
        batch = 0;
        PolygonNormals();
    }
    return r;
}

int Q3DSurface::LoadModel(const wchar16* fileName, byte format) {
    return QxWithFileData(qcd, fileName,
                          [&](void* data, dword length) { return LoadModel(data, length, format); });
}

// ---- Mesh -----------------------------------------------------------------------------------

void Q3DSurface::SetVertex(dword n, int32_t x, int32_t y, int32_t z) {
    if (n >= vertexCapacity) return;
    QVERTEX3D& v = vertices[n];
    // Model and world positions start equal, in 24.8: x = 3 is stored as 768.
    v.x = v.wx = Mul(x, 256);
    v.y = v.wy = Mul(y, 256);
    v.z = v.wz = Mul(z, 256);
    vertexUsed[n] = 1;
    if (n + 1 > vertexTop) vertexTop = n + 1;
}

void Q3DSurface::GetVertex(QVERTEX3D* out, dword n) const {
    // An unused or out-of-range vertex leaves *out as it was.
    if (!out || n >= vertexCapacity || !vertexUsed[n]) return;
    *out = vertices[n];
}

void Q3DSurface::PolygonNormal(QPOLYGON3D& p) {
    // The normal comes from model-space positions, not the transformed world ones.
    const QVERTEX3D &A = *p.corner[0], &B = *p.corner[1], &C = *p.corner[2];
    const int32_t a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
    int32_t n[3];
    TriangleNormal(a, b, c, n);
    p.nx = p.wnx = n[0];
    p.ny = p.wny = n[1];
    p.nz = p.wnz = n[2];
}

void Q3DSurface::SetPolygon(dword n, dword a, dword b, dword c, dword colour) {
    // Out-of-range polygon or vertex indices make the call do nothing, which is how
    // FindOrMakeVertex's full-array result is dropped.
    if (n >= polygonCapacity || a >= vertexCapacity || b >= vertexCapacity || c >= vertexCapacity) return;
    QPOLYGON3D& p = polygons[n];
    p.corner[0] = &vertices[a];
    p.corner[1] = &vertices[b];
    p.corner[2] = &vertices[c];
    p.colour = colour;
    PolygonNormal(p);
    polygonUsed[n] = 1;
    if (n + 1 > polygonTop) polygonTop = n + 1;
    // Outside batch mode, every call recomputes all vertex normals; StartList and EndList let a
    // whole set of polygons share one pass.
    if (!batch) PolygonNormals();
}

dword Q3DSurface::FindOrMakeVertex(int32_t x, int32_t y, int32_t z) {
    const int32_t px = Mul(x, 256), py = Mul(y, 256), pz = Mul(z, 256);
    // An exact 24.8 match among the used vertices below vertexTop reuses that index, so matching
    // corners share one vertex.
    for (dword i = 0; i < vertexTop; ++i) {
        const QVERTEX3D& v = vertices[i];
        if (vertexUsed[i] && v.x == px && v.y == py && v.z == pz) return i;
    }
    // With no match, the lowest unused slot takes the position.
    for (dword i = 0; i < vertexCapacity; ++i)
        if (!vertexUsed[i]) {
            SetVertex(i, x, y, z);
            return i;
        }
    return vertexCapacity; // none free: the polygon is ignored
}

void Q3DSurface::SetPolygon(dword n, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                            int32_t x2, int32_t y2, int32_t z2, dword colour) {
    if (!vertices) return;
    const dword a = FindOrMakeVertex(x0, y0, z0);
    const dword b = FindOrMakeVertex(x1, y1, z1);
    const dword c = FindOrMakeVertex(x2, y2, z2);
    SetPolygon(n, a, b, c, colour);
}

void Q3DSurface::SetColor(dword n, dword colour) {
    if (n < polygonCapacity) polygons[n].colour = colour;
}

void Q3DSurface::SetColor(dword colour) {
    for (dword i = 0; i < polygonCapacity; ++i)
        polygons[i].colour = colour;
}

void Q3DSurface::StartList() {
    batch = 1;
}

void Q3DSurface::EndList() {
    batch = 0;
    // Ending the batch makes the single normal pass that SetPolygon skipped.
    PolygonNormals();
}

dword Q3DSurface::VerticesInUse() const {
    dword n = 0;
    for (dword i = 0; i < vertexCapacity; ++i)
        n += vertexUsed[i] ? 1 : 0;
    return n;
}

dword Q3DSurface::PolygonsInUse() const {
    dword n = 0;
    for (dword i = 0; i < polygonCapacity; ++i)
        n += polygonUsed[i] ? 1 : 0;
    return n;
}

// Every vertex takes the mean normal of the polygon corners that lie exactly at its position,
// whichever vertex those corners use. Vertices are grouped by position once (hashed), so a model
// of tens of thousands of vertices costs one pass rather than a pass over the polygons per
// vertex; the sums are 64-bit.
void Q3DSurface::PolygonNormals() {
    if (!vertices || !polygons) return;
    const dword count = vertexCapacity;
    // Open addressing over a table of at least twice as many slots as vertices; each vertex's
    // group is the first vertex found at its position.
    dword slots = 1;
    // The table size is a power of two at least twice the vertex count, capped at 2^30; 1000
    // vertices give 2048 slots.
    while (slots < count * 2u && slots < 0x40000000u)
        slots <<= 1;
    // These scratch blocks come from the static allocator, not from the mesh's memory object.
    dword* table = static_cast<dword*>(ClassQMemory::Alloc(slots * 4));
    dword* group = static_cast<dword*>(ClassQMemory::Alloc(count * 4));
    struct Sum {
        int64_t x, y, z;
        int64_t k;
    };
    // A Sum array too large for 32 bits is requested as zero bytes.
    Sum* sums = static_cast<Sum*>(ClassQMemory::Alloc(
        uint64_t(count) * sizeof(Sum) > 0xFFFFFFFFull ? 0 : dword(uint64_t(count) * sizeof(Sum))));
    if (table && group && sums) {
        std::memset(table, 0, size_t(slots) * 4);
        for (dword i = 0; i < count; ++i) {
            const QVERTEX3D& v = vertices[i];
            dword h =
                (uint32_t(v.x) * 0x9E3779B1u) ^ (uint32_t(v.y) * 0x85EBCA77u) ^ (uint32_t(v.z) * 0xC2B2AE3Du);
            h ^= h >> 15;
            for (h &= slots - 1;; h = (h + 1) & (slots - 1)) {
                if (table[h] == 0) {
                    // Slots hold index + 1, so that 0 marks an empty slot.
                    table[h] = i + 1;
                    group[i] = i;
                    break;
                }
                // On a collision, the slot's first vertex is compared by exact position, and a
                // different position moves on to the next slot.
                const QVERTEX3D& first = vertices[table[h] - 1];
                if (first.x == v.x && first.y == v.y && first.z == v.z) {
                    group[i] = table[h] - 1;
                    break;
                }
            }
        }
        // Sums are indexed by each group's first vertex, so count entries cover every group.
        const dword groups = count - 1;
        std::memset(sums, 0, size_t(groups + 1) * sizeof(Sum));
        for (dword n = 0; n < polygonTop; ++n) {
            if (!polygonUsed[n]) continue;
            const QPOLYGON3D& p = polygons[n];
            for (const QVERTEX3D* c : p.corner) {
                // A corner's vertex index is its offset in the vertex array, and the polygon's
                // normal is added to that vertex's group.
                Sum& s = sums[group[dword(c - vertices)]];
                s.x += p.nx;
                s.y += p.ny;
                s.z += p.nz;
                ++s.k;
            }
        }
        // Only vertices below vertexTop are written. A vertex whose group no used polygon touches
        // gets a zero model normal.
        for (dword i = 0; i < vertexTop; ++i) {
            QVERTEX3D& v = vertices[i];
            const Sum& s = sums[group[i]];
            v.nx = v.ny = v.nz = 0;
            if (s.k == 0) continue;
            // Integer division truncates toward zero: sums of 7 and -7 over two corners give 3 and
            // -3.
            v.nx = v.wnx = int32_t(s.x / s.k);
            v.ny = v.wny = int32_t(s.y / s.k);
            v.nz = v.wnz = int32_t(s.z / s.k);
        }
    } else {
        // Without memory for the grouping: the same result, polygon pass by vertex.
        for (dword i = 0; i < vertexTop; ++i) {
            QVERTEX3D& v = vertices[i];
            int64_t x = 0, y = 0, z = 0, k = 0;
            for (dword n = 0; n < polygonTop; ++n) {
                if (!polygonUsed[n]) continue;
                const QPOLYGON3D& p = polygons[n];
                for (const QVERTEX3D* c : p.corner)
                    if (c->x == v.x && c->y == v.y && c->z == v.z) {
                        x += p.nx;
                        y += p.ny;
                        z += p.nz;
                        ++k;
                    }
            }
            v.nx = v.ny = v.nz = 0;
            if (k == 0) continue;
            v.nx = v.wnx = int32_t(x / k);
            v.ny = v.wny = int32_t(y / k);
            v.nz = v.wnz = int32_t(z / k);
        }
    }
    ClassQMemory::DeAlloc(table);
    ClassQMemory::DeAlloc(group);
    ClassQMemory::DeAlloc(sums);
}

// ---- Textures -------------------------------------------------------------------------------

namespace {

// Coordinates already on the polygon are multiplied by four times the texture's width and height,
// so binding twice multiplies them again. A null texture only unbinds.
void BindScaled(QPOLYGON3D& p, Q2DSurface* texture) {
    if (!texture) {
        p.texture = nullptr;
        return;
    }
    const int32_t w = Mul(texture->GetWidth(), 4), h = Mul(texture->GetHeight(), 4);
    for (int i = 0; i < 3; ++i) {
        p.u[i] = Mul(p.u[i], w);
        p.v[i] = Mul(p.v[i], h);
    }
    p.texture = texture;
}

} // namespace

void Q3DSurface::BindTexture(Q2DSurface* texture) {
    for (dword i = 0; i < polygonCapacity; ++i)
        BindScaled(polygons[i], texture);
}

void Q3DSurface::BindTexture(dword slot, Q2DSurface* texture) {
    // textureSlot holds the slot plus one, so 0 marks a polygon with no slot; slot 0 binds the
    // polygons whose record held 1.
    for (dword i = 0; i < polygonCapacity; ++i)
        if (polygons[i].textureSlot == slot + 1) BindScaled(polygons[i], texture);
}

void Q3DSurface::BindTexture(dword n, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2,
                             Q2DSurface* texture) {
    if (n >= polygonCapacity) return;
    QPOLYGON3D& p = polygons[n];
    if (!texture) {
        p.texture = nullptr;
        return;
    }
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    // A texture of zero size leaves the polygon's binding and coordinates unchanged.
    if (w == 0 || h == 0) return;
    const int32_t us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        // Each coordinate is multiplied by the texture's size and then by 4.
        p.u[i] = Mul(Mul(us[i], w), 4);
        p.v[i] = Mul(Mul(vs[i], h), 4);
    }
    p.texture = texture;
}

// ---- Transforms -----------------------------------------------------------------------------

void Q3DSurface::Translate(int32_t x, int32_t y, int32_t z) {
    // Only world positions move. Normals and model positions stay, and Reset restores the world
    // positions from the model ones.
    if (polygonCapacity == 0) return;
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        v.wx = Add(v.wx, x);
        v.wy = Add(v.wy, y);
        v.wz = Add(v.wz, z);
    }
}

void Q3DSurface::Scale(int32_t x, int32_t y, int32_t z) {
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        // The factor and the position each lose 8 fraction bits before multiplying. A factor of
        // 131072 with wx 2560 gives 512 * 10 = 5120, twice the position.
        v.wx = Mul(x >> 8, v.wx >> 8);
        v.wy = Mul(y >> 8, v.wy >> 8);
        v.wz = Mul(z >> 8, v.wz >> 8);
    }
}

namespace {

// One plane turn of a 24.8 pair: a' = c a - s b, b' = c b + s a, on whole units.
inline void Turn(int32_t& a, int32_t& b, int32_t s, int32_t c) {
    // Both coordinates lose 8 fraction bits before the turn, so each call drops low-order
    // precision.
    const int32_t wa = a >> 8, wb = b >> 8;
    a = Cross(c, wa, s, wb);
    b = Add(Mul(c, wb), Mul(s, wa));
}

struct Turns {
    bool z;
    int32_t sz, cz, sy, cy, sx, cx;
    // z about z (when its angle is nonzero), then y, then x.
    void Apply(int32_t& x, int32_t& y, int32_t& zc) const {
        // The z turn comes first and is skipped when its angle is zero; then y, then x.
        if (z) Turn(x, y, sz, cz);
        Turn(x, zc, sy, cy);
        Turn(y, zc, sx, cx);
    }
};

} // namespace

void Q3DSurface::Rotate(int32_t ax, int32_t ay, int32_t az) {
    if (polygonCapacity == 0) return;
    const ClassQMath* math = qcd ? qcd->math : nullptr;
    if (!math) return;
    Turns t;
    t.z = az != 0;
    // Sine and cosine from the math object are shifted down by 8 before use.
    t.sz = math->Sin(dword(az)) >> 8;
    t.cz = math->Cos(dword(az)) >> 8;
    t.sy = math->Sin(dword(ay)) >> 8;
    t.cy = math->Cos(dword(ay)) >> 8;
    t.sx = math->Sin(dword(ax)) >> 8;
    t.cx = math->Cos(dword(ax)) >> 8;
    // Positions and vertex normals turn in world space only, so repeated calls compose; Reset
    // returns them to the model values.
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        t.Apply(v.wx, v.wy, v.wz);
        t.Apply(v.wnx, v.wny, v.wnz);
    }
    for (dword i = 0; i < polygonTop; ++i) {
        QPOLYGON3D& p = polygons[i];
        // Only the normals of used polygons are turned.
        if (polygonUsed[i]) t.Apply(p.wnx, p.wny, p.wnz);
    }
}

void Q3DSurface::Reset() {
    // Only used entries below the tops are restored.
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        if (!vertexUsed[i]) continue;
        v.wx = v.x;
        v.wy = v.y;
        v.wz = v.z;
        v.wnx = v.nx;
        v.wny = v.ny;
        v.wnz = v.nz;
    }
    for (dword i = 0; i < polygonTop; ++i) {
        QPOLYGON3D& p = polygons[i];
        if (!polygonUsed[i]) continue;
        p.wnx = p.nx;
        p.wny = p.ny;
        p.wnz = p.nz;
    }
}

void Q3DSurface::SetLightSource(int32_t x, int32_t y, int32_t z, dword ambientLevel, dword lightIntensity) {
    ambient = ambientLevel;
    intensity = lightIntensity;
    // Takes the length of the given vector, negates x and z, and scales each component so the
    // length becomes 65536. (3, 0, 4) gives length 5 and about (-39321, 0, -52428). A zero vector
    // leaves all three at 0.
    const int32_t length = ClassQMath::IntSqrt(Add(Add(Mul(x, x), Mul(y, y)), Mul(z, z)));
    const int32_t d[3] = {Neg(x), y, Neg(z)};
    int32_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = length ? Div(Mul(d[i], 65536), length) : Mul(d[i], 65536);
    lightX = out[0];
    lightY = out[1];
    lightZ = out[2];
}

// ---- Loader callbacks -----------------------------------------------------------------------

// Defined here so that a program that uses the model loader also links the object's callbacks.
int32_t QLdrModelSink::LdrOnCreate(QLDR_3DCALLBACKINFO* info) {
    // Only creation checks for a missing target; the stream callbacks use m_target without
    // checking.
    return m_target ? m_target->LdrOnCreate(info) : QLDR_ERR_DATA;
}
int32_t QLdrModelSink::LdrOnVertexStream(QLDR_3DCALLBACKINFO* info) {
    return m_target->LdrOnVertexStream(info);
}
int32_t QLdrModelSink::LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info) {
    return m_target->LdrOnPolygonStream(info);
}
int32_t QLdrModelSink::LdrOnTexelStream(QLDR_3DCALLBACKINFO* info) {
    return m_target->LdrOnTexelStream(info);
}

namespace {

// Reads the i-th 32-bit integer of a record in native byte order, at any alignment.
inline int32_t Field(const unsigned char* record, int i) {
    int32_t v;
    std::memcpy(&v, record + 4 * i, 4);
    return v;
}

} // namespace

int Q3DSurface::LdrOnCreate(QLDR_3DCALLBACKINFO* info) {
    int r = Create(info->vertices, info->polygons);
    // Batch mode defers the normal pass until LoadModel finishes.
    if (r == QSURF_OK) batch = 1;
    return r;
}

int Q3DSurface::LdrOnVertexStream(QLDR_3DCALLBACKINFO* info) {
    // Records are 12 bytes of x, y, z, and a partial record at the end is ignored.
    const dword n = info->bytes / 12;
    const unsigned char* d = static_cast<const unsigned char*>(info->data);
    for (dword i = 0; i < n; ++i) {
        const dword index = info->vertexIndex + i;
        // Indices that wrap past 32 bits or reach capacity are skipped, yet vertexIndex still
        // advances by every record.
        if (index < vertexCapacity && index >= info->vertexIndex)
            SetVertex(index, Field(d + 12 * i, 0), Field(d + 12 * i, 1), Field(d + 12 * i, 2));
    }
    info->vertexIndex += n;
    return QLDR_OK;
}

int Q3DSurface::LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info) {
    // Records are 16 bytes: three vertex indices and a colour. SetPolygon drops any that are out
    // of range.
    const dword n = info->bytes / 16;
    const unsigned char* d = static_cast<const unsigned char*>(info->data);
    for (dword i = 0; i < n; ++i) {
        const unsigned char* r = d + 16 * i;
        // Skips indices that wrapped past 32 bits.
        if (info->polygonIndex + i >= info->polygonIndex)
            SetPolygon(info->polygonIndex + i, dword(Field(r, 0)), dword(Field(r, 1)), dword(Field(r, 2)),
                       dword(Field(r, 3)));
    }
    info->polygonIndex += n;
    return QLDR_OK;
}

int Q3DSurface::LdrOnTexelStream(QLDR_3DCALLBACKINFO* info) {
    const unsigned char* d = static_cast<const unsigned char*>(info->data);
    const dword first = info->texelIndex;
    if (info->perVertexTexels) {
        // Records are 12 bytes, and the first two fields are the u and v of one vertex.
        const dword n = info->bytes / 12;
        // One pass over the polygons for the whole run: each corner whose vertex the run covers
        // takes that record.
        for (dword k = 0; k < polygonCapacity && vertices; ++k) {
            QPOLYGON3D& p = polygons[k];
            for (int c = 0; c < 3; ++c) {
                const dword vertex = dword(p.corner[c] - vertices);
                // Unsigned subtraction turns vertices before first into large numbers, so only
                // first to first + n - 1 match. With first 100 and n 50, vertex 120 takes record
                // 20 and vertex 90 is skipped.
                if (vertex - first < n) {
                    const unsigned char* r = d + 12 * (vertex - first);
                    p.u[c] = Field(r, 0);
                    p.v[c] = Field(r, 1);
                }
            }
        }
        info->texelIndex += n;
    } else {
        // Records are 28 bytes: u and v for each of the three corners, then the slot byte at
        // offset 24.
        const dword n = info->bytes / 28;
        for (dword i = 0; i < n; ++i) {
            const dword index = first + i;
            if (index >= polygonCapacity || index < first) continue;
            const unsigned char* r = d + 28 * i;
            QPOLYGON3D& p = polygons[index];
            for (int c = 0; c < 3; ++c) {
                p.u[c] = Field(r, c * 2);
                p.v[c] = Field(r, c * 2 + 1);
            }
            // The slot byte is stored as read, and BindTexture(slot, ...) matches it against slot
            // + 1.
            p.textureSlot = r[24];
        }
        info->texelIndex += n;
    }
    return QLDR_OK;
}
