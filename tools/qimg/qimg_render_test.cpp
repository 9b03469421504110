// qimg --render draws the corpus cube where a projection computed here in floating point puts
// it: every pixel well inside the outline of the projected corners is lit, every pixel well
// outside is black. The corners come from the tests' own chunk reader, not the engine's loader.
#include "files_support.h"
#include "model_reference.h"
#include "q2dsurface.h"
#include "qcore_record.h"
#include "qloader_bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Pt {
    double x, y;
};

double CrossOf(const Pt& o, const Pt& a, const Pt& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, counter-clockwise (in a y-down picture: clockwise on screen).
std::vector<Pt> Hull(std::vector<Pt> p) {
    std::sort(p.begin(), p.end(),
              [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Pt> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && CrossOf(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && CrossOf(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

// Signed distance to the hull's outline: positive inside.
double Inside(const std::vector<Pt>& hull, Pt q) {
    double d = 1e9;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Pt &a = hull[i], &b = hull[(i + 1) % hull.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        d = std::min(d, CrossOf(a, b, q) / len);
    }
    return d;
}

TEST(QimgRender, CubeWhereAnOutsideProjectionPutsIt) {
    qarn_files_test::TempDir dir;
    const std::string model = std::string(QARN_CORPUS_DIR) + "/3ds/RotatingCube.3DS";
    const std::string bmp = dir.At("cube.bmp");
    const int ax = 300, ay = 500;
    ASSERT_EQ(system((std::string(QIMG_PROGRAM) + " --render '" + model + "' '" + bmp +
                      "' --scale 6 --rotate " + std::to_string(ax) + "," + std::to_string(ay) + ",0")
                         .c_str()),
              0);

    // Corners scaled by 6, turned about y then x, projected with a render size of 240 around the
    // picture's middle.
    std::ifstream f(model, std::ios::binary);
    const modelref::RefModel ref = modelref::RefRead(
        modelref::Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    std::vector<Pt> screen;
    const double turn = 2 * M_PI / 4096;
    for (const modelref::Vec3& v : ref.vertices) {
        const double x = v[0] * 6.0, y = v[1] * 6.0, z = v[2] * 6.0;
        const double x1 = std::cos(ay * turn) * x - std::sin(ay * turn) * z;
        const double z1 = std::cos(ay * turn) * z + std::sin(ay * turn) * x;
        const double y2 = std::cos(ax * turn) * y - std::sin(ax * turn) * z1;
        const double z2 = std::cos(ax * turn) * z1 + std::sin(ax * turn) * y;
        screen.push_back({160 + 2 * 240 * x1 / (z2 + 2048), 120 + 2 * 240 * y2 / (z2 + 2048)});
    }
    ASSERT_GE(screen.size(), 8u);
    const std::vector<Pt> hull = Hull(screen);

    QCoreRecord record;
    ClassQDisplay& display = record.display;
    QCD& core = record.qcd;
    display.RegisterLoader(new QLoader_BMP);
    Q2DSurface picture;
    picture.LinkQCD(&core);
    std::u16string wide(bmp.begin(), bmp.end());
    ASSERT_EQ(picture.LoadImage(reinterpret_cast<const wchar16*>(wide.c_str()), 6, 1), 0);
    ASSERT_EQ(picture.GetWidth(), 320);
    int lit = 0, checked = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const double d = Inside(hull, Pt{x + 0.5, y + 0.5});
            // The BMP loader keeps opaque black apart from the key colour 0 as 0x010101.
            dword c = picture.GetPixel(x, y) & 0xFFFFFF;
            if (c == 0x010101) c = 0;
            if (d > 2) {
                ++checked;
                EXPECT_NE(c, 0u) << x << "," << y;
                lit += c != 0;
            } else if (d < -2) {
                EXPECT_EQ(c, 0u) << x << "," << y;
            }
        }
    EXPECT_GT(checked, 2000);
    EXPECT_EQ(lit, checked);
}

} // namespace
