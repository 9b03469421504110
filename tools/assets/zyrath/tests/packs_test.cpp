// The builder run twice under the virtual clock writes the same packs byte for byte, and the play
// data in them is the kind table's and the level's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "kinds.h"
#include "level_data.h"
#include "qfile.h"
#include "qmemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder under TMPDIR (default /tmp) of packs made by the builder, removed with everything in it
// when the test is done, failed or not. res is empty when the builder failed.
struct Built {
    std::string dir, res;
    Built() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zyrath-packs-XXXXXX";
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        const std::string cmd = std::string("GP2X_CLOCK=virtual GP2X_HEADLESS=1 '") + QARN_ZYRATH_ASSETS +
                                "' '" + dir + "/res' > /dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) res = dir + "/res";
    }
    ~Built() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
};

Bytes Entry(const std::string& pack, int index) {
    ClassQFile f;
    Bytes out;
    if (!f.Open(pack.c_str(), 1)) return out;
    byte* data = nullptr;
    dword size = 0;
    if (f.PackGetFileData(&data, &size, index) == 0 && data) {
        out.assign(data, data + size);
        ClassQMemory::DeAlloc(data);
    }
    f.Close();
    return out;
}

TEST(ZyrathPacks, TwoBuildsAreByteIdenticalAndHoldThePlayData) {
    const Built built_a, built_b;
    const std::string &a = built_a.res, &b = built_b.res;
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (const char* name : {"gfx.qpk", "sfx.qpk", "bgm.qpk", "misc.qpk", "level.qpk"}) {
        const Bytes x = ReadAll(a + "/" + name), y = ReadAll(b + "/" + name);
        EXPECT_FALSE(x.empty()) << name;
        EXPECT_TRUE(x == y) << name << " differs between two builds";
    }
    EXPECT_EQ(Entry(a + "/misc.qpk", 0), zyrath::EntInfoFile());
    EXPECT_EQ(Entry(a + "/level.qpk", 0), zyrath::LevelFile(zyrath::Level()));
}

// A 24-bit BMP of a pack, its pixels top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[size_t(3 * (y * w + x))]; }
    bool keyed(int x, int y) const { return at(x, y)[0] == 255 && at(x, y)[1] == 0 && at(x, y)[2] == 255; }
};

Picture Bmp(const std::string& pack, const char* name) {
    Picture p;
    ClassQFile f;
    dword index = 0;
    if (!f.Open(pack.c_str(), 1)) return p;
    const bool found = f.PackSearchFile(name, &index);
    f.Close();
    if (!found) return p;
    const Bytes b = Entry(pack, int(index));
    if (b.size() < 54 || b[28] != 24) return p;
    auto le = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    p.w = int(le(18));
    p.h = int(le(22));
    const size_t data = le(10), stride = (size_t(p.w) * 3 + 3) / 4 * 4;
    if (b.size() < data + stride * size_t(p.h)) return Picture{};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* q = &b[data + size_t(p.h - 1 - y) * stride + size_t(x) * 3];
            p.rgb.insert(p.rgb.end(), {q[2], q[1], q[0]});
        }
    return p;
}

// The pictures fit the places the game gives them: the boss all inside what its fly-in brings into
// view, the logo above the main menu, and the main font's letters filling their cells evenly.
TEST(ZyrathPacks, PicturesFitWhereThePlayAndTheMenusPutThem) {
    const Built built;
    const std::string& res = built.res;
    ASSERT_FALSE(res.empty());
    const Picture sheet = Bmp(res + "/gfx.qpk", "sheet.bmp");
    ASSERT_GT(sheet.w, 0);
    // The boss flies in from just off the view's right edge, 12 units of 1/256 pixel a millisecond
    // for a second: 46 pixels of its box come into view. Six frames (three by two).
    const auto& cell = zyrath::Layout().cells[KIND_BOSS];
    const zyrath::Kind* boss = zyrath::FindKind(KIND_BOSS);
    ASSERT_NE(boss, nullptr);
    int rightmost = -1;
    for (int y = cell.y; y < cell.y + 2 * boss->h; ++y)
        for (int x = cell.x; x < cell.x + 3 * boss->w; ++x)
            if (!sheet.keyed(x, y)) rightmost = std::max(rightmost, (x - cell.x) % boss->w);
    EXPECT_GE(rightmost, 30) << "a boss of some size";
    EXPECT_LT(rightmost, 12 * 1000 / 256) << "the boss's picture ends inside what its fly-in shows";

    // The main menu's first box has its top at y 37 (seven items of the 12-pixel font).
    const Picture title = Bmp(res + "/gfx.qpk", "title.bmp");
    ASSERT_EQ(title.w, 320);
    int lowest = -1;
    for (int y = 0; y < 80; ++y) {
        int bright = 0;
        for (int x = 40; x < 280; ++x)
            bright += title.at(x, y)[0] > 100 && title.at(x, y)[1] > 180 && title.at(x, y)[2] > 230;
        if (bright >= 10) lowest = y; // the logo, not a star or two
    }
    EXPECT_GE(lowest, 10);
    EXPECT_LT(lowest, 36) << "the logo ends above \"Start Game\"";

    // Font 0: 128 cells of 8 x 12; the ink of each letter and digit spans most of its cell.
    const Picture font = Bmp(res + "/gfx.qpk", "font.bmp");
    ASSERT_EQ(font.w, 128 * 8);
    for (int ch = '0'; ch <= 'z'; ++ch) {
        if (!std::isalnum(ch)) continue;
        int left = 8, right = -1;
        for (int y = 0; y < font.h; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t* p = font.at(8 * ch + x, y);
                if (p[0] > 150 && p[1] > 150 && p[2] > 150)
                    left = std::min(left, x), right = std::max(right, x);
            }
        EXPECT_GE(right - left + 1, 4) << "'" << char(ch) << "' stands alone in its cell";
    }
}

// The radar's dots in the sheet the game loads: the ship white, pickups blue and enemies red, as
// the help text describes them.
TEST(ZyrathPacks, RadarDotsHaveTheColoursTheHelpNames) {
    const Built built;
    const std::string& res = built.res;
    ASSERT_FALSE(res.empty());
    ClassQFile f;
    ASSERT_TRUE(f.Open((res + "/gfx.qpk").c_str(), 1));
    dword index = 0;
    ASSERT_TRUE(f.PackSearchFile("sheet.bmp", &index));
    f.Close();
    const Bytes bmp = Entry(res + "/gfx.qpk", int(index));
    ASSERT_GT(bmp.size(), 54u);
    auto le = [&](size_t at) {
        return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    const uint32_t data = le(10), width = le(18), height = le(22), bpp = bmp[28];
    ASSERT_EQ(bpp, 24u);
    const size_t stride = (width * 3 + 3) / 4 * 4;
    struct Sum {
        long r = 0, g = 0, b = 0;
        int n = 0;
    };
    // The unkeyed pixels of a w x h cell (bottom-up rows).
    auto cell = [&](int x0, int y0, int w, int h) {
        Sum s;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint8_t* p = &bmp[data + (height - 1 - uint32_t(y)) * stride + uint32_t(x) * 3];
                if (p[2] == 255 && p[1] == 0 && p[0] == 255) continue;
                s.r += p[2], s.g += p[1], s.b += p[0], ++s.n;
            }
        return s;
    };
    const auto& l = zyrath::Layout();
    const Sum ship = cell(l.cells[KIND_RADAR_SHIP].x, l.cells[KIND_RADAR_SHIP].y, 6, 6);
    ASSERT_GT(ship.n, 16) << "a large dot";
    EXPECT_GT(ship.r / ship.n, 180);
    EXPECT_GT(ship.g / ship.n, 180);
    EXPECT_GT(ship.b / ship.n, 180);
    EXPECT_LT(std::abs(ship.r - ship.b) / ship.n, 30) << "white, not tinted";
    // Kind 236: five fading rows of enemy dots, then five of pickup dots, 3 x 3 each.
    for (int fade = 0; fade < 5; ++fade) {
        const Sum foe = cell(l.cells[KIND_RADAR_DOTS].x, l.cells[KIND_RADAR_DOTS].y + 3 * fade, 3, 3);
        const Sum pickup = cell(l.cells[KIND_RADAR_DOTS].x, l.cells[KIND_RADAR_DOTS].y + 15 + 3 * fade, 3, 3);
        ASSERT_GT(foe.n, 0);
        ASSERT_GT(pickup.n, 0);
        EXPECT_GT(foe.r, 2 * foe.b) << "enemies red, fade " << fade;
        EXPECT_GT(foe.r, 2 * foe.g) << "fade " << fade;
        EXPECT_GT(pickup.b, 2 * pickup.r) << "pickups blue, fade " << fade;
        EXPECT_GT(pickup.b, pickup.g + pickup.g / 4) << "fade " << fade;
    }
}

} // namespace
