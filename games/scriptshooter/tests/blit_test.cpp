// The run-length blitters against a plain decoder, the file checks and the bitmap text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ss_sprite.h"
#include "ss_video.h"

namespace {

// A sprite described pixel by pixel: -1 transparent, else index with mode (-1 literal).
struct Pixels {
    int w, h;
    std::vector<int> index, mode;
};

// Little-endian 16 bits, low byte first: 0x8003 gives 03 80.
void Put16(std::vector<byte>& v, unsigned x) {
    v.push_back(byte(x));
    v.push_back(byte(x >> 8));
}

// Encodes a picture into runs (splitting runs at random so every run length is exercised).
std::vector<byte> Encode(const Pixels& p, std::mt19937& rng) {
    // Each line is a 16-bit byte count, then runs: 0x8000 | n skips n pixels, 0x4000 | n is
    // followed by n index and mode pairs, and a bare n by n index bytes.
    std::vector<byte> data;
    for (int y = 0; y < p.h; y++) {
        std::vector<byte> line;
        // Trailing transparent pixels get no run, so a fully transparent line is just a zero
        // count.
        int last = p.w;
        while (last > 0 && p.index[size_t(y * p.w + last - 1)] < 0)
            last--;
        int x = 0;
        while (x < last) {
            auto kind = [&](int xx) {
                int k = y * p.w + xx;
                return p.index[size_t(k)] < 0 ? 0 : p.mode[size_t(k)] < 0 ? 2 : 1;
            };
            int k = kind(x), n = 0;
            // Runs are cut at a random 1 to 9 pixels, so neighbouring runs of the same kind also
            // occur.
            int cap = 1 + int(rng() % 9);
            while (x + n < last && kind(x + n) == k && n < cap)
                n++;
            if (k == 0) {
                Put16(line, 0x8000u | unsigned(n));
            } else if (k == 1) {
                Put16(line, 0x4000u | unsigned(n));
                for (int i = 0; i < n; i++) {
                    line.push_back(byte(p.index[size_t(y * p.w + x + i)]));
                    line.push_back(byte(p.mode[size_t(y * p.w + x + i)]));
                }
            } else {
                Put16(line, unsigned(n));
                for (int i = 0; i < n; i++)
                    line.push_back(byte(p.index[size_t(y * p.w + x + i)]));
            }
            x += n;
        }
        Put16(data, unsigned(line.size()));
        data.insert(data.end(), line.begin(), line.end());
    }
    return data;
}

// Of ten draws, 0 to 2 make a transparent pixel; a visible one is literal for 3 to 6 and blended
// with mode 0 to 2 for 7 to 9.
Pixels RandomPixels(std::mt19937& rng, int w, int h) {
    Pixels p{w, h, std::vector<int>(size_t(w * h)), std::vector<int>(size_t(w * h))};
    for (size_t i = 0; i < p.index.size(); i++) {
        int r = int(rng() % 10);
        p.index[i] = r < 3 ? -1 : int(rng() % 256);
        p.mode[i] = r < 7 ? -1 : int(rng() % 3);
    }
    return p;
}

// The Sprite destructor frees data with delete[], so the unique_ptr owns both.
std::unique_ptr<ss::Sprite> MakeSprite(const Pixels& p, std::mt19937& rng) {
    std::vector<byte> data = Encode(p, rng);
    auto s = std::make_unique<ss::Sprite>();
    s->width = p.w;
    s->height = p.h;
    s->size = int(data.size());
    s->data = new byte[data.size() + 1];
    memcpy(s->data, data.data(), data.size());
    return s;
}

// Reference: every pixel of the sprite that lands on the surface, one at a time. Blended
// pixels of a silhouette are flat when the whole width fits, mixed otherwise.
void Reference(std::vector<byte>& dst, int W, int H, const Pixels& p, int x, int y, bool solid, byte colour) {
    // unclipped looks only at columns: a sprite cut at the top or bottom still draws its blended
    // pixels flat in a silhouette. Each blend reads the destination before writing it.
    bool unclipped = x >= 0 && x + p.w <= W;
    for (int sy = 0; sy < p.h; sy++)
        for (int sx = 0; sx < p.w; sx++) {
            int dx = x + sx, dy = y + sy;
            if (dx < 0 || dy < 0 || dx >= W || dy >= H) continue;
            int k = sy * p.w + sx;
            int idx = p.index[size_t(k)], mode = p.mode[size_t(k)];
            if (idx < 0) continue;
            byte& d = dst[size_t(dy * W + dx)];
            if (mode < 0)
                d = solid ? colour : byte(idx);
            else if (solid && unclipped)
                d = colour;
            else
                d = ss::blend_table[d * 768 + (solid ? colour : idx) * 3 + mode];
        }
}

class SsBlitter : public ::testing::Test {
  protected:
    // A seeded random table makes a blend rarely equal its source, so a blitter that skipped the
    // table or read the wrong slot fails.
    void SetUp() override {
        std::mt19937 rng(7);
        for (auto& b : ss::blend_table)
            b = byte(rng());
    }
};

TEST_F(SsBlitter, MatchesReferenceAtRandomPositions) {
    std::mt19937 rng(1234);
    const int W = 64, H = 48;
    for (int round = 0; round < 600; round++) {
        // Every tenth round allows widths up to 150, wider than the 64-pixel surface, so both
        // edges clip at once.
        int w = 1 + int(rng() % (round % 10 == 0 ? 150 : 40)), h = 1 + int(rng() % 30);
        Pixels p = RandomPixels(rng, w, h);
        auto s = MakeSprite(p, rng);
        ASSERT_TRUE(ss::ValidateSpriteData(s->data, s->size, w, h, nullptr));
        // Positions run from fully off one side to fully off the other: for w 10, rng() % 78 - 12
        // gives -12 to 65.
        int x = int(rng() % (W + 2 * w + 4)) - w - 2, y = int(rng() % (H + 2 * h + 4)) - h - 2;
        bool solid = round % 3 == 0;
        byte colour = byte(rng());
        ss::Surface surface(W, H);
        for (int i = 0; i < surface.size; i++)
            surface.pixels[i] = byte(rng());
        std::vector<byte> expect(surface.pixels, surface.pixels + surface.size);
        Reference(expect, W, H, p, x, y, solid, colour);
        if (solid)
            ss::BlitSpriteSolid(&surface, s.get(), x, y, colour);
        else
            ss::BlitSprite(&surface, s.get(), x, y);
        std::vector<byte> got(surface.pixels, surface.pixels + surface.size);
        ASSERT_EQ(got, expect) << "round " << round << ": " << w << "x" << h << " at " << x << "," << y
                               << (solid ? " solid" : "");
    }
}

// Indices 1 to 50 on a zero surface: the count of nonzero pixels is the visible area and the first
// visible pixel names its source. At (-3, 0) columns 3 to 9 show, so (0, 0) holds 10 * 0 + 3 + 1 =
// 4.
TEST_F(SsBlitter, EdgeColumnsAndRows) {
    // A 10x5 sprite whose pixel (c, r) has index 10 * r + c + 1.
    Pixels p{10, 5, std::vector<int>(50), std::vector<int>(50, -1)};
    for (int i = 0; i < 50; i++)
        p.index[size_t(i)] = i + 1;
    std::mt19937 rng(3);
    auto s = MakeSprite(p, rng);
    struct {
        int x, y, first_col, first_row, cols, rows; // visible part
    } cases[] = {{-3, 0, 3, 0, 7, 5},  {315, 0, 0, 0, 5, 5},  {320, 0, 0, 0, 0, 0}, {-10, 0, 0, 0, 0, 0},
                 {0, -2, 0, 2, 10, 3}, {0, 238, 0, 0, 10, 2}, {0, 240, 0, 0, 0, 0}, {-9, -4, 9, 4, 1, 1}};
    for (const auto& c : cases) {
        ss::Surface surface(320, 240);
        memset(surface.pixels, 0, size_t(surface.size));
        ss::BlitSprite(&surface, s.get(), c.x, c.y);
        int drawn = 0;
        for (int i = 0; i < surface.size; i++)
            drawn += surface.pixels[i] != 0;
        EXPECT_EQ(drawn, c.cols * c.rows) << "at " << c.x << "," << c.y;
        if (c.cols && c.rows) {
            int sx = std::max(c.x, 0), sy = std::max(c.y, 0);
            EXPECT_EQ(surface.pixels[sy * 320 + sx], 10 * c.first_row + c.first_col + 1)
                << "at " << c.x << "," << c.y;
        }
    }
}

TEST_F(SsBlitter, SpriteWiderThanTheScreenStaysInItsRows) {
    std::mt19937 rng(9);
    // At x -40, columns 40 to 359 cover each row exactly; pixels past either edge must not wrap
    // into neighbouring rows.
    Pixels p{400, 3, std::vector<int>(1200, 5), std::vector<int>(1200, -1)};
    auto s = MakeSprite(p, rng);
    ss::Surface surface(320, 240);
    memset(surface.pixels, 0, size_t(surface.size));
    ss::BlitSprite(&surface, s.get(), -40, 10);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            EXPECT_EQ(surface.pixels[y * 320 + x], (y >= 10 && y < 13) ? 5 : 0) << x << "," << y;
}

TEST_F(SsBlitter, BlendedPixelAndSilhouette) {
    // Over destination 40 with mode 2, source 7 blends to 99 and the solid colour 15 to 77; at x
    // 319 the literal pixel falls off the screen and the clipped blended one mixes to 77.
    ss::blend_table[40 * 768 + 7 * 3 + 2] = 99;
    ss::blend_table[40 * 768 + 15 * 3 + 2] = 77;
    Pixels p{2, 1, {7, 9}, {2, -1}}; // a blended pixel (7, mode 2) and a literal 9
    std::mt19937 rng(1);
    auto s = MakeSprite(p, rng);
    ss::Surface surface(320, 240);
    memset(surface.pixels, 40, size_t(surface.size));
    ss::BlitSprite(&surface, s.get(), 10, 10);
    EXPECT_EQ(surface.pixels[10 * 320 + 10], 99);
    EXPECT_EQ(surface.pixels[10 * 320 + 11], 9);
    memset(surface.pixels, 40, size_t(surface.size));
    ss::BlitSpriteSolid(&surface, s.get(), 10, 10, 15);
    EXPECT_EQ(surface.pixels[10 * 320 + 10], 15);
    EXPECT_EQ(surface.pixels[10 * 320 + 11], 15);
    memset(surface.pixels, 40, size_t(surface.size));
    ss::BlitSpriteSolid(&surface, s.get(), 319, 10, 15); // clipped: the blended pixel mixes
    EXPECT_EQ(surface.pixels[10 * 320 + 319], 77);
}

// A 16-bit count, then the records back to back; sprites[0] is read unchecked, so callers pass at
// least one record.
std::vector<byte> SetFile(const std::vector<std::vector<byte>>& sprites) {
    std::vector<byte> f;
    Put16(f, unsigned(sprites.size()));
    f.insert(f.end(), sprites[0].begin(), sprites[0].end());
    for (size_t i = 1; i < sprites.size(); i++)
        f.insert(f.end(), sprites[i].begin(), sprites[i].end());
    return f;
}

// Width, height and size as little-endian 32-bit values, size defaulting to the data length, then
// the data; -1 is written as FF FF FF FF.
std::vector<byte> Record(int w, int h, const std::vector<byte>& data, int size = -1) {
    std::vector<byte> r;
    for (int v : {w, h, size < 0 ? int(data.size()) : size})
        for (int k = 0; k < 4; k++)
            r.push_back(byte(unsigned(v) >> (8 * k)));
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

TEST(SsSpriteFiles, HostileDataIsRefused) {
    // One line of two literal pixels: length 4, code 2, pixels.
    const std::vector<byte> good = {4, 0, 2, 0, 1, 2};
    // Most cases change one thing of good: a width of 1 under two pixels, a line count of 9 over 4
    // bytes, run code 5 with two pixels left in its line, or a line count of 1 that cuts the
    // 16-bit code.
    struct {
        const char* what;
        std::vector<byte> file;
        bool ok;
    } cases[] = {
        {"valid", SetFile({Record(2, 1, good)}), true},
        {"valid, empty set", {0, 0}, true},
        {"valid, transparent line", SetFile({Record(3, 2, {0, 0, 0, 0})}), true},
        {"count larger than the file", {3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false},
        {"pixels wider than the sprite", SetFile({Record(1, 1, good)}), false},
        {"line longer than the data", SetFile({Record(2, 1, {9, 0, 2, 0, 1, 2})}), false},
        {"more lines than the data", SetFile({Record(2, 2, good)}), false},
        {"run past its line", SetFile({Record(8, 1, {4, 0, 5, 0, 1, 2, 3, 4, 5})}), false},
        {"blend mode 3", SetFile({Record(1, 1, {4, 0, 1, 0x40, 7, 3})}), false},
        {"literal code with bit 12", SetFile({Record(8, 1, {2, 0, 0, 0x10})}), false},
        {"cut run code", SetFile({Record(8, 1, {1, 0, 1})}), false},
        {"negative width", SetFile({Record(-1, 1, good)}), false},
        {"huge height", SetFile({Record(2, 0x7FFFFFFF, good)}), false},
        {"size beyond the file", SetFile({Record(2, 1, good, 1 << 30)}), false},
        {"short header", {1}, false},
    };
    // why only explains a wrong answer; a set that parses is freed by the unique_ptr.
    for (const auto& c : cases) {
        std::string why;
        std::unique_ptr<ss::SpriteSet> set(ss::ParseSpriteSet(c.file.data(), c.file.size(), &why));
        EXPECT_EQ(set != nullptr, c.ok) << c.what << " (" << why << ")";
    }
}

TEST(SsText, DrawFontPlacesGlyphs) {
    std::mt19937 rng(5);
    ss::SpriteSet font;
    font.count = 128;
    font.sprites = new ss::Sprite*[128]();
    for (int ch = 0; ch < 128; ch++) {
        // Glyph 0 is 4x7 and fully transparent, A is 3 wide, every other glyph 5x2 filled with its
        // own code, so a pixel's value tells which glyph drew it.
        int w = ch == 0 ? 4 : ch == 'A' ? 3 : 5, h = ch == 0 ? 7 : 2;
        Pixels p{w, h, std::vector<int>(size_t(w * h), ch == 0 ? -1 : ch),
                 std::vector<int>(size_t(w * h), -1)};
        font.sprites[ch] = MakeSprite(p, rng).release();
    }
    // DrawFont and Draw draw to back_surface, so it points at a local surface here and is put back
    // at the end.
    ss::Surface* saved = ss::back_surface;
    ss::Surface surface(320, 240);
    ss::back_surface = &surface;
    struct {
        int n;
        int a, b, c; // glyphs expected
    } cases[] = {{-1, 1, 1, 1}, {2, 1, 1, 0}, {0, 0, 0, 0}, {4, 1, 1, 1}, {3, 1, 1, 0}};
    for (const auto& c : cases) {
        memset(surface.pixels, 0, size_t(surface.size));
        ss::DrawFont(&font, 10, 20, "AB\nC", c.n);
        EXPECT_EQ(surface.pixels[20 * 320 + 10] == 'A', bool(c.a)) << "n " << c.n;
        EXPECT_EQ(surface.pixels[20 * 320 + 13] == 'B', bool(c.b)) << "n " << c.n;
        EXPECT_EQ(surface.pixels[27 * 320 + 10] == 'C', bool(c.c)) << "n " << c.n;
    }
    memset(surface.pixels, 0, size_t(surface.size));
    // Codes 128 and up, and -1, lie outside the 128 glyphs and must draw nothing.
    ss::DrawFont(&font, 0, 0, "\x80\xff", -1); // no such glyphs: nothing drawn, no fault
    ss::Draw(&font, 0, 0, 128);
    ss::Draw(&font, 0, 0, -1);
    for (int i = 0; i < surface.size; i++)
        ASSERT_EQ(surface.pixels[i], 0);
    ss::back_surface = saved;
}

} // namespace

namespace {

TEST(SsSurfaces, CopiesRectanglesAndLinesStayInside) {
    ss::Surface dst(10, 10), src(4, 4);
    for (int i = 0; i < 16; i++)
        src.pixels[i] = byte(i + 1);
    memset(dst.pixels, 0, 100);
    ss::BlitSurface(&dst, &src, -2, -2);
    // Source pixel (c, r) holds 4r + c + 1; drawn at (-2, -2), destination (0, 0) gets (2, 2) =
    // 11, (0, 1) gets (2, 3) = 15, and only two columns show.
    EXPECT_EQ(dst.pixels[0], 11); // source (2, 2)
    EXPECT_EQ(dst.pixels[1], 12);
    EXPECT_EQ(dst.pixels[10], 15);
    EXPECT_EQ(dst.pixels[2], 0);
    ss::BlitSurface(&dst, &src, 8, 9); // only (8..9, 9) receive pixels
    EXPECT_EQ(dst.pixels[98], 1);
    EXPECT_EQ(dst.pixels[99], 2);

    memset(dst.pixels, 0, 100);
    // The expected count treats x2 and y2 as exclusive: columns 2 to 5 and rows 2 to 4 give 4 + 4
    // + 2 = 10 edge pixels.
    ss::DrawRect(&dst, 2, 2, 6, 5, 7, false);
    int outline = 0;
    for (int i = 0; i < 100; i++)
        outline += dst.pixels[i] == 7;
    EXPECT_EQ(outline, 10); // rows 2 and 4, columns 2 and 5
    EXPECT_EQ(dst.pixels[3 * 10 + 3], 0);
    ss::DrawRect(&dst, -5, -5, 50, 50, 3, true); // clipped to the surface
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(dst.pixels[i], 3);
    // The diagonal must pass through every (i, i) on the surface though both ends lie outside it.
    ss::DrawLine(&dst, -20, -20, 30, 30, 9); // the visible part of a diagonal
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(dst.pixels[i * 10 + i], 9);

    // A surface record: width, height, then the pixels; a short one is refused.
    const unsigned char rec[] = {2, 0, 0, 0, 1, 0, 0, 0, 5, 6};
    // fmemopen reads the array as a stream: a 2x1 record with pixels 5 and 6; one byte less leaves
    // it short and ReadSurface answers null.
    FILE* fp = fmemopen(const_cast<unsigned char*>(rec), sizeof rec, "rb");
    std::unique_ptr<ss::Surface> s(ss::ReadSurface(fp));
    fclose(fp);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->pixels[1], 6);
    fp = fmemopen(const_cast<unsigned char*>(rec), sizeof rec - 1, "rb");
    EXPECT_EQ(ss::ReadSurface(fp), nullptr);
    fclose(fp);
}

} // namespace
