#include "model_3ds.h"

#include <cmath>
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

namespace {

using P3 = std::array<float, 3>;

// Builds convex parts: every triangle is turned to face away from its part's centre, so the
// faces come out counter-clockwise seen from outside whatever order they are given in.
struct Builder {
    Mesh& m;
    P3 centre{};
    uint16_t add(const P3& p) {
        m.vertices.push_back(p);
        return uint16_t(m.vertices.size() - 1);
    }
    void tri(uint16_t a, uint16_t b, uint16_t c) {
        const P3 &A = m.vertices[a], &B = m.vertices[b], &C = m.vertices[c];
        const P3 u{B[0] - A[0], B[1] - A[1], B[2] - A[2]}, v{C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        const P3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        float out = 0;
        for (int i = 0; i < 3; ++i)
            out += n[i] * ((A[i] + B[i] + C[i]) / 3 - centre[i]);
        if (out >= 0)
            m.faces.push_back({a, b, c});
        else
            m.faces.push_back({a, c, b});
    }
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    // A prism from a convex outline (given in order) moved by +-half along an axis.
    void prism(const std::vector<P3>& outline, int axis, float half) {
        std::vector<uint16_t> lo, hi;
        centre = P3{};
        for (const P3& p : outline)
            for (int i = 0; i < 3; ++i)
                centre[i] += p[i] / float(outline.size());
        for (const P3& p : outline) {
            P3 a = p, b = p;
            a[axis] -= half;
            b[axis] += half;
            lo.push_back(add(a));
            hi.push_back(add(b));
        }
        for (size_t i = 1; i + 1 < outline.size(); ++i) {
            tri(lo[0], lo[i], lo[i + 1]);
            tri(hi[0], hi[i], hi[i + 1]);
        }
        for (size_t i = 0; i < outline.size(); ++i) {
            const size_t j = (i + 1) % outline.size();
            quad(lo[i], lo[j], hi[j], hi[i]);
        }
    }
};

} // namespace

Mesh ship3ds() {
    Mesh m;
    m.name = "ship";
    Builder b{m};
    // Fuselage: elliptic rings along x, closed by a nose cone and a flat tail.
    const float ringX[6] = {-150, -90, -20, 50, 110, 150}, ringR[6] = {32, 48, 55, 50, 40, 30};
    const int segments = 8;
    std::vector<std::vector<uint16_t>> rings;
    b.centre = P3{0, 0, 0};
    for (int r = 0; r < 6; ++r) {
        std::vector<uint16_t> ring;
        for (int s = 0; s < segments; ++s) {
            const float a = float(s) * 6.2831853f / float(segments);
            ring.push_back(b.add({ringX[r], ringR[r] * std::cos(a), 0.7f * ringR[r] * std::sin(a)}));
        }
        rings.push_back(ring);
    }
    for (int r = 0; r + 1 < 6; ++r)
        for (int s = 0; s < segments; ++s) {
            const int t = (s + 1) % segments;
            b.quad(rings[r][s], rings[r][t], rings[r + 1][t], rings[r + 1][s]);
        }
    const uint16_t nose = b.add({215, 0, 0}), tail = b.add({-170, 0, 0});
    for (int s = 0; s < segments; ++s) {
        const int t = (s + 1) % segments;
        b.tri(rings[5][s], rings[5][t], nose);
        b.tri(rings[0][s], rings[0][t], tail);
    }
    // Wings, swept back, 16 units thick; the fin on top.
    for (float side : {1.0f, -1.0f})
        b.prism({{40, 40 * side, 0}, {-80, 40 * side, 0}, {-95, 200 * side, 0}, {-55, 200 * side, 0}}, 2, 8);
    b.prism({{-70, 0, 30}, {-150, 0, 20}, {-145, 0, 110}}, 1, 8);
    return m;
}

} // namespace assetkit
