// A reader of 3DS files written for the tests from the public chunk description: a plain parse
// of the chunk tree, each chunk within its parent's bounds, giving the first named object's mesh
// in the engine's axes (x, -z, y), truncated to whole units, faces reversed and white.
#ifndef QARN_TESTS_MODEL_REFERENCE_H
#define QARN_TESTS_MODEL_REFERENCE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace modelref {

using Bytes = std::vector<uint8_t>;
using Vec3 = std::array<int32_t, 3>;

inline uint32_t Le(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(at + i < b.size() ? b[at + i] : 0) << (8 * i);
    return v;
}

inline float FloatAt(const Bytes& b, size_t at) {
    uint32_t v = Le(b, at, 4);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

struct Chunk {
    uint16_t id;
    size_t data, end; // data begins behind the header; end clipped to the parent
};

inline std::vector<Chunk> Children(const Bytes& b, size_t from, size_t end) {
    std::vector<Chunk> out;
    while (from + 6 <= end) {
        uint32_t len = Le(b, from + 2, 4);
        if (len < 6) break;
        size_t e = std::min<uint64_t>(end, uint64_t(from) + len);
        out.push_back({uint16_t(Le(b, from, 2)), from + 6, e});
        from = e;
    }
    return out;
}

struct RefModel {
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 4>> faces;
    std::vector<std::array<int32_t, 2>> texels;
    std::string name;
};

inline int32_t Trunc(float f, int bits) {
    return int32_t(std::trunc(double(f) * double(1 << bits)));
}

inline RefModel RefRead(const Bytes& b) {
    RefModel m;
    if (Le(b, 0, 2) != 0x4D4D) return m;
    // The main chunk holds the version chunk, then the editor.
    for (const Chunk& editor : Children(b, 16, b.size())) {
        if (editor.id != 0x3D3D) continue;
        for (const Chunk& object : Children(b, editor.data, editor.end)) {
            if (object.id != 0x4000) continue;
            size_t p = object.data;
            std::string name;
            while (p < object.end && b[p])
                name += char(b[p++]);
            m = RefModel();
            m.name = name.substr(0, 30);
            size_t vertexData = 0, mappingData = 0;
            for (const Chunk& mesh : Children(b, p + 1, object.end)) {
                if (mesh.id != 0x4100) continue;
                for (const Chunk& list : Children(b, mesh.data, mesh.end)) {
                    size_t count = Le(b, list.data, 2);
                    if (list.id == 0x4110) {
                        vertexData = list.data + 2;
                        m.vertices.resize(count);
                    } else if (list.id == 0x4120) {
                        m.faces.clear();
                        for (size_t i = 0; i < count; ++i) {
                            size_t at = list.data + 2 + 8 * i;
                            m.faces.push_back({Le(b, at + 4, 2), Le(b, at + 2, 2), Le(b, at, 2), 0x00FFFFFF});
                        }
                    } else if (list.id == 0x4140) {
                        mappingData = list.data + 2;
                    }
                }
            }
            for (size_t i = 0; i < m.vertices.size(); ++i) {
                size_t at = vertexData + 12 * i;
                m.vertices[i] = {Trunc(FloatAt(b, at), 0), Trunc(-FloatAt(b, at + 8), 0),
                                 Trunc(FloatAt(b, at + 4), 0)};
            }
            if (mappingData)
                for (size_t i = 0; i < m.vertices.size(); ++i)
                    m.texels.push_back({Trunc(FloatAt(b, mappingData + 8 * i), 8),
                                        Trunc(FloatAt(b, mappingData + 8 * i + 4), 8)});
            break; // the first named object of an editor
        }
    }
    return m;
}

} // namespace modelref

#endif
