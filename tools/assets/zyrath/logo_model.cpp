// "qarnlogo.3ds": the engine's emblem, a ring with a tail, 120 triangles. The game colours
// polygons by index (70 of them red), so the red ones are the emblem's front: the ring and the
// tail; the white ones its rim and back plate.
//
// The shape is laid out as the player sees it at the middle of the logo sequence, after the
// game's fixed turn (x 2488, y 1536 of 4096 a turn), and turned back into file coordinates here.
#include "model_3ds.h"
#include "zyrath_assets.h"

#include <array>
#include <cmath>

namespace zyrath {
namespace {

using V = std::array<double, 3>;

const int kRedQuads[35] = {0,  2,  5,  11, 14, 15, 16, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                           32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 45, 48, 50, 51, 56, 57};

V Sub(V a, V b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V Cross(V a, V b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(V a, V b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The engine turns a pair (a, b) by an angle as a' = c a - s b, b' = c b + s a; undone here.
void Unturn(double& a, double& b, double turns) {
    const double t = -turns * 2 * M_PI, c = std::cos(t), s = std::sin(t);
    const double na = c * a - s * b, nb = c * b + s * a;
    a = na;
    b = nb;
}

// Seen position (x right, y down, z away from the viewer) to file coordinates: undo the x turn,
// then the y turn, then the loader's (x, y, z) -> (x, -z, y).
std::array<float, 3> ToFile(V p) {
    double x = p[0], y = p[1], z = p[2];
    Unturn(y, z, 2488.0 / 4096);
    Unturn(x, z, 1536.0 / 4096);
    return {float(std::lround(x)), float(std::lround(z)), float(std::lround(-y))};
}

// The seen facing of a triangle as the renderer tests it (projected, y down): visible below 0.
double Facing(V a, V b, V c) {
    auto sx = [](V p) { return p[0] / (p[2] + 2048); };
    auto sy = [](V p) { return p[1] / (p[2] + 2048); };
    return (sx(a) - sx(b)) * (sy(c) - sy(b)) - (sy(a) - sy(b)) * (sx(c) - sx(b));
}

struct Quad {
    V p[4];
    V outward;
};

} // namespace

std::vector<uint8_t> LogoModel() {
    std::vector<Quad> red, white;
    const double inner = 250, outer = 400, front = -40, back = 40;
    auto at = [](double r, double a, double z) { return V{r * std::cos(a), r * std::sin(a), z}; };
    for (int i = 0; i < 24; ++i) {
        const double a0 = i * M_PI / 12, a1 = (i + 1) * M_PI / 12;
        red.push_back(
            {{at(outer, a0, front), at(outer, a1, front), at(inner, a1, front), at(inner, a0, front)},
             {0, 0, -1}});
        const double mid = (a0 + a1) / 2;
        white.push_back(
            {{at(outer, a0, front), at(outer, a0, back), at(outer, a1, back), at(outer, a1, front)},
             {std::cos(mid), std::sin(mid), 0}});
    }
    // The tail: a bar from inside the ring out past its lower right, in 11 pieces.
    const V d = {std::cos(M_PI / 4), std::sin(M_PI / 4), 0}, n = {-d[1], d[0], 0};
    for (int i = 0; i < 11; ++i) {
        const double s0 = 170 + i * 30, s1 = s0 + 30, w = 45, z = front - 12;
        auto pt = [&](double s, double o) { return V{d[0] * s + n[0] * o, d[1] * s + n[1] * o, z}; };
        red.push_back({{pt(s0, -w), pt(s1, -w), pt(s1, w), pt(s0, w)}, {0, 0, -1}});
    }
    white.push_back(
        {{V{-outer, -outer, back}, V{outer, -outer, back}, V{outer, outer, back}, V{-outer, outer, back}},
         {0, 0, 1}});

    // Whether the renderer shows a triangle whose cross product points at the viewer decides the
    // winding every triangle gets relative to its outward side.
    const V ta{0, 0, -10}, tb{100, 0, -10}, tc{0, 100, -10};
    const bool crossTowardViewer = Dot(Cross(Sub(tb, ta), Sub(tc, ta)), V{0, 0, -1}) > 0;
    const bool shownWhenCrossOutward = (Facing(ta, tb, tc) < 0) == crossTowardViewer;

    assetkit::Mesh mesh;
    mesh.name = "qarnlogo";
    mesh.faces.resize(120);
    size_t nextRed = 0, nextWhite = 0;
    for (int q = 0; q < 60; ++q) {
        bool isRed = false;
        for (int r : kRedQuads)
            isRed |= r == q;
        const Quad& quad = isRed ? red[nextRed++] : white[nextWhite++];
        const V* p = quad.p;
        const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            V a = p[tris[t][0]], b = p[tris[t][1]], c = p[tris[t][2]];
            const bool crossOutward = Dot(Cross(Sub(b, a), Sub(c, a)), quad.outward) > 0;
            if (crossOutward != shownWhenCrossOutward) std::swap(b, c);
            // Engine corner order a, b, c; the loader reverses the file's order.
            uint16_t base = uint16_t(mesh.vertices.size());
            for (const V& v : {c, b, a})
                mesh.vertices.push_back(ToFile(v));
            mesh.faces[size_t(2 * q + t)] = {base, uint16_t(base + 1), uint16_t(base + 2)};
        }
    }
    return assetkit::encode3ds(mesh);
}

} // namespace zyrath
