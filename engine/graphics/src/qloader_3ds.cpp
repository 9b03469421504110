// 3DS files are a tree of chunks (16-bit id, 32-bit length counting the 6-byte header, the data
// and every nested chunk). The walks below run from a position to the end of the data rather
// than to their parent's end, and skip every chunk they do not know whole.
#include "qloader_3ds.h"

#include <cstring>

#include "qmath.h"

namespace {

enum : word {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_EDITOR = 0x3D3D,
    CHUNK_OBJECT = 0x4000,
    CHUNK_MESH = 0x4100,
    CHUNK_VERTICES = 0x4110,
    CHUNK_FACES = 0x4120,
    CHUNK_MAPPING = 0x4140,
};

// Run sizes of the 3D protocol: at most 1024 bytes of records.
constexpr dword RUN_VERTICES = 85, RUN_FACES = 64, RUN_TEXELS = 85;

} // namespace

// Calls visit(id, data position) for each chunk from position on and moves to the chunk's end.
// A chunk shorter than its header ends the walk (it cannot move the walk forward), and so does
// the end of the data. Positions are 64-bit, so no length wraps a walk back.
template <typename Visit> static bool WalkChunks(ClassQLoaderBase& r, uint64_t position, Visit visit) {
    const uint64_t end = r.LinkedLength();
    while (position + 6 <= end) {
        r.SeekSet(dword(position));
        word id = 0;
        dword length = 0;
        r.Read16(&id);
        r.Read32(&length);
        if (length < 6) return false;
        if (visit(id, position + 6)) return true;
        position += length;
    }
    return false;
}

void QLoader_3DS::LoadObjectMeshInfo(uint64_t position, QLDR_3DSOBJECT* object) {
    WalkChunks(*this, position, [&](word id, uint64_t data) {
        if (id != CHUNK_VERTICES && id != CHUNK_FACES && id != CHUNK_MAPPING) return false;
        word count = 0;
        if (!Read16(&count)) return false;
        const dword behind = dword(data + 2);
        if (id == CHUNK_VERTICES) {
            object->vertices = count;
            object->vertexData = behind;
        } else if (id == CHUNK_FACES) {
            object->faces = count;
            object->faceData = behind;
        } else {
            object->mappingData = behind;
        }
        return false;
    });
}

void QLoader_3DS::LoadObjectInfo(uint64_t position, QLDR_3DSOBJECT* object) {
    WalkChunks(*this, position, [&](word id, uint64_t data) {
        if (id == CHUNK_MESH) LoadObjectMeshInfo(data, object);
        return false;
    });
}

void QLoader_3DS::LoadObjectData(uint64_t position, QLDR_3DSOBJECT* object) {
    WalkChunks(*this, position, [&](word id, uint64_t data) {
        if (id != CHUNK_OBJECT) return false;
        // The name up to and including its terminator, or to the end of the data.
        SeekSet(dword(data));
        size_t kept = 0;
        byte c = 1;
        while (c != 0 && Read8(&c))
            if (c != 0 && kept < sizeof object->name - 1) object->name[kept++] = char(c);
        object->name[kept] = 0;
        LoadObjectInfo(Tell(), object);
        return true;
    });
}

bool QLoader_3DS::FindObject(const void* data, dword length, QLDR_3DSOBJECT* object) {
    std::memset(object, 0, sizeof *object);
    LinkData(data, length);
    SetByteOrder(false);
    word id = 0;
    if (!Read16(&id) || id != CHUNK_MAIN) return false;
    // The main chunk's length and the version chunk that follows the main header.
    WalkChunks(*this, 16, [&](word chunk, uint64_t at) {
        if (chunk == CHUNK_EDITOR) LoadObjectData(at, object);
        return false;
    });
    return true;
}

int32_t QLoader_3DS::Start(Q3DSurface* target, const void* data, dword length) {
    QLdrModelSink sink(target);
    return Decode(&sink, data, length);
}

int32_t QLoader_3DS::Decode(QLdr3DSink* target, const void* data, dword length) {
    QLDR_3DSOBJECT object;
    if (!FindObject(data, length, &object)) return QLDR_ERR_FORMAT;
    if (!target) return QLDR_ERR_DATA;

    QLDR_3DCALLBACKINFO info;
    std::memset(&info, 0, sizeof info);
    info.vertices = object.vertices;
    info.polygons = object.faces;
    info.perVertexTexels = 1;
    int32_t r = target->LdrOnCreate(&info);
    if (r != 0) return r;

    unsigned char in[1024];
    int32_t out[256];
    info.data = out;
    auto word32 = [&](dword at) {
        dword v;
        std::memcpy(&v, in + at, 4);
        return v;
    };
    auto word16 = [&](dword at) { return int32_t(in[at] | in[at + 1] << 8); };
    // Sends count records from a list's data in runs: each run is read (what the data does not
    // hold reads as zero), converted record by record into out and handed to the target.
    auto sendRuns = [&](dword at, dword count, dword perRun, dword fileSize, dword recordSize, auto convert,
                        int32_t (QLdr3DSink::*callback)(QLDR_3DCALLBACKINFO*)) {
        SeekSet(at);
        for (dword done = 0; done < count;) {
            const dword n = count - done < perRun ? count - done : perRun;
            std::memset(in, 0, sizeof in);
            ReadStream(in, n * fileSize);
            for (dword i = 0; i < n; ++i)
                convert(i * fileSize, out + i * recordSize / 4);
            info.bytes = n * recordSize;
            const int32_t result = (target->*callback)(&info);
            if (result != 0) return result;
            done += n;
        }
        return int32_t(QLDR_OK);
    };

    // Model x, y, z to x, -z, y in whole units.
    if (object.vertexData && (r = sendRuns(
                                  object.vertexData, object.vertices, RUN_VERTICES, 12, 12,
                                  [&](dword at, int32_t* rec) {
                                      rec[0] = ClassQMath::FloatToFixed(word32(at), 0);
                                      rec[1] = ClassQMath::FloatToFixed(word32(at + 8) ^ 0x80000000u, 0);
                                      rec[2] = ClassQMath::FloatToFixed(word32(at + 4), 0);
                                  },
                                  &QLdr3DSink::LdrOnVertexStream)) != 0)
        return r;
    // Corners reversed, white, the face flags dropped.
    if (object.faceData && (r = sendRuns(
                                object.faceData, object.faces, RUN_FACES, 8, 16,
                                [&](dword at, int32_t* rec) {
                                    rec[0] = word16(at + 4);
                                    rec[1] = word16(at + 2);
                                    rec[2] = word16(at);
                                    rec[3] = 0x00FFFFFF;
                                },
                                &QLdr3DSink::LdrOnPolygonStream)) != 0)
        return r;
    // As many texels as vertices, whatever the list's own count says.
    if (object.mappingData && (r = sendRuns(
                                   object.mappingData, object.vertices, RUN_TEXELS, 8, 12,
                                   [&](dword at, int32_t* rec) {
                                       rec[0] = ClassQMath::FloatToFixed(word32(at), 8);
                                       rec[1] = ClassQMath::FloatToFixed(word32(at + 4), 8);
                                       rec[2] = 1;
                                   },
                                   &QLdr3DSink::LdrOnTexelStream)) != 0)
        return r;
    return QLDR_OK;
}
