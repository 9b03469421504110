#include "model_3ds.h"

#include <cstring>

#include "asset_kit.h"

namespace assetkit {

namespace {

void putFloat(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}

// A chunk around its body: id, length counting the 6-byte header.
std::vector<uint8_t> chunk(uint16_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> b;
    put16(b, id);
    put32(b, uint32_t(body.size() + 6));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

std::vector<uint8_t> encode3ds(const Mesh& mesh) {
    std::vector<uint8_t> vertexList, faceList, mapping, meshBody, object, editor, version, main;
    put16(vertexList, unsigned(mesh.vertices.size()));
    for (const auto& v : mesh.vertices)
        for (float c : v)
            putFloat(vertexList, c);
    put16(faceList, unsigned(mesh.faces.size()));
    for (const auto& f : mesh.faces) {
        for (uint16_t i : f)
            put16(faceList, i);
        put16(faceList, 7); // edge visibility flags
    }
    append(meshBody, chunk(0x4110, vertexList));
    append(meshBody, chunk(0x4120, faceList));
    if (!mesh.texels.empty()) {
        put16(mapping, unsigned(mesh.texels.size()));
        for (const auto& t : mesh.texels)
            for (float c : t)
                putFloat(mapping, c);
        append(meshBody, chunk(0x4140, mapping));
    }
    object.insert(object.end(), mesh.name.begin(), mesh.name.end());
    object.push_back(0);
    append(object, chunk(0x4100, meshBody));
    append(editor, chunk(0x4000, object));
    put32(version, 3);
    append(main, chunk(0x0002, version));
    append(main, chunk(0x3D3D, editor));
    return chunk(0x4D4D, main);
}

bool write3ds(const std::string& path, const Mesh& mesh) {
    return writeFile(path, encode3ds(mesh));
}

Mesh box3ds(float sx, float sy, float sz) {
    Mesh m;
    m.name = "box";
    const float hx = sx / 2, hy = sy / 2, hz = sz / 2;
    // Each face: its outward axis and two in-plane axes whose cross product points outward.
    struct Side {
        int axis, sign;
    } sides[6] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    const float half[3] = {hx, hy, hz};
    for (const Side& s : sides) {
        const int a = (s.axis + 1) % 3, b = (s.axis + 2) % 3;
        // Corners (-,-), (+,-), (+,+), (-,+) in (a, b); a x b = axis, so this runs
        // counter-clockwise seen from the + side; the - side takes them in the other order.
        const float ca[4] = {-1, 1, 1, -1}, cb[4] = {-1, -1, 1, 1};
        const uint16_t base = uint16_t(m.vertices.size());
        for (int k = 0; k < 4; ++k) {
            std::array<float, 3> p{};
            p[s.axis] = half[s.axis] * float(s.sign);
            p[a] = half[a] * ca[k];
            p[b] = half[b] * cb[k];
            m.vertices.push_back(p);
            m.texels.push_back({ca[k] > 0 ? 1.0f : 0.0f, cb[k] > 0 ? 1.0f : 0.0f});
        }
        if (s.sign > 0) {
            m.faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2)});
            m.faces.push_back({base, uint16_t(base + 2), uint16_t(base + 3)});
        } else {
            m.faces.push_back({base, uint16_t(base + 2), uint16_t(base + 1)});
            m.faces.push_back({base, uint16_t(base + 3), uint16_t(base + 2)});
        }
    }
    return m;
}

} // namespace assetkit
