// Collision masks: the bits against a per-pixel reference for widths 1 to 97, and Intersect
// against a per-pixel search of the overlap, on exactly sized masks.
#include <gtest/gtest.h>

#include <vector>

#include "surface_fixture.h"

namespace {

bool Solid(const Q2DSurface& s, int32_t x, int32_t y, uint8_t threshold) {
    const uint32_t raw = RawAt(s, x, y);
    if (raw == s.colorKey) return false;
    const dword c = QxNativeToColor(raw, s.format);
    const uint32_t sum = s.format == 1 ? c : (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
    return sum / 3 >= threshold;
}

TEST(CollisionMask, BitsFollowKeyAndThresholdForEveryWidth) {
    TestCore core;
    std::mt19937 rng(9);
    for (int f : {1, 2, 3, 4, 5, 6}) {
        for (int32_t w = 1; w <= 97; ++w) {
            Q2DSurface s;
            s.LinkQCD(&core.qcd);
            ASSERT_EQ(0, s.Create(dword(w), 3, byte(f), 1));
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < w; ++x)
                    SetRawAt(s, x, y, rng() % 4 ? RandomPixel(rng, f) : 0);
            s.colorKey = RawAt(s, 0, 0);
            const uint8_t threshold = uint8_t(w % 3 == 0 ? 0 : rng() % 200);
            s.BuildTableMask(threshold);
            ASSERT_NE(nullptr, s.mask);
            const int32_t words = (w + 31) / 32;
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t i = 0; i < words * 32; ++i) {
                    const bool bit = (s.mask[y * words + i / 32] >> (31 - i % 32)) & 1;
                    ASSERT_EQ(i < w && Solid(s, i, y, threshold), bit)
                        << "format " << f << " width " << w << " at " << i;
                }
        }
    }
    // Black is solid at threshold 0; only full white at 255.
    Q2DSurface s;
    s.LinkQCD(&core.qcd);
    ASSERT_EQ(0, s.Create(3, 1, QFMT_XRGB8888, 1));
    SetRawAt(s, 0, 0, 0);
    SetRawAt(s, 1, 0, 0xFFFFFF);
    SetRawAt(s, 2, 0, 0xFFFFFE);
    s.colorKey = 0xFF00FF;
    s.BuildTableMask(0);
    EXPECT_EQ(0xE0000000u, s.mask[0]);
    s.BuildTableMask(255);
    EXPECT_EQ(0x40000000u, s.mask[0]);
    // Bits of a stored word outside the format's colour do not tell a pixel from the key.
    for (int f : {2, 3}) {
        Q2DSurface t;
        t.LinkQCD(&core.qcd);
        ASSERT_EQ(0, t.Create(2, 1, byte(f), 1));
        SetRawAt(t, 0, 0, 0x0123u | (f == 2 ? 0xF000u : 0x8000u));
        SetRawAt(t, 1, 0, 0x0124);
        t.colorKey = 0x0123;
        t.BuildTableMask(0);
        EXPECT_EQ(0x40000000u, t.mask[0]) << "format " << f;
    }
}

// The reference: the first pixel, row by row over the overlap, solid in both masks.
bool Reference(int32_t x1, int32_t y1, const tagRECT& a, int32_t x2, int32_t y2, const tagRECT& b,
               const std::vector<uint32_t>& m1, int32_t w1, const std::vector<uint32_t>& m2, int32_t w2,
               tagPOINT& pt) {
    auto bit = [](const std::vector<uint32_t>& m, int32_t w, int32_t x, int32_t y) {
        return (m[size_t(y * ((w + 31) / 32) + x / 32)] >> (31 - x % 32)) & 1;
    };
    const int32_t left = std::max(x1, x2), right = std::min(x1 + a.right - a.left, x2 + b.right - b.left);
    const int32_t top = std::max(y1, y2), bottom = std::min(y1 + a.bottom - a.top, y2 + b.bottom - b.top);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            if (bit(m1, w1, a.left + x - x1, a.top + y - y1) &&
                bit(m2, w2, b.left + x - x2, b.top + y - y2)) {
                // The first surface's position plus the pixel's place in that surface.
                pt = tagPOINT{x + a.left, y + a.top};
                return true;
            }
    pt = tagPOINT{-1, -1};
    return false;
}

TEST(CollisionMask, IntersectMatchesAPixelSearchOnExactlySizedMasks) {
    std::mt19937 rng(17);
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t w1 = 1 + int32_t(rng() % 97), h1 = 1 + int32_t(rng() % 6);
        const int32_t w2 = 1 + int32_t(rng() % 97), h2 = 1 + int32_t(rng() % 6);
        // Sparse masks, so that many overlaps find nothing or only a late pixel.
        std::vector<uint32_t> m1(size_t((w1 + 31) / 32 * h1)), m2(size_t((w2 + 31) / 32 * h2));
        for (std::vector<uint32_t>* m : {&m1, &m2})
            for (uint32_t& word : *m)
                word = rng() & rng() & rng() & rng();
        tagRECT rects[2];
        rects[0].left = int32_t(rng() % uint32_t(w1));
        rects[0].right = rects[0].left + 1 + int32_t(rng() % uint32_t(w1 - rects[0].left));
        rects[0].top = 0;
        rects[0].bottom = h1;
        rects[1].left = int32_t(rng() % uint32_t(w2));
        rects[1].right = rects[1].left + 1 + int32_t(rng() % uint32_t(w2 - rects[1].left));
        rects[1].top = int32_t(rng() % uint32_t(h2));
        rects[1].bottom = h2;
        const int32_t x1 = int32_t(rng() % 40), y1 = int32_t(rng() % 4), x2 = int32_t(rng() % 40),
                      y2 = int32_t(rng() % 4);
        // Only bits inside each mask's width count; clear the rest as a built mask has them.
        for (int32_t y = 0; y < h1; ++y)
            if (w1 % 32) m1[size_t((y + 1) * ((w1 + 31) / 32) - 1)] &= ~(0xFFFFFFFFu >> (w1 % 32));
        for (int32_t y = 0; y < h2; ++y)
            if (w2 % 32) m2[size_t((y + 1) * ((w2 + 31) / 32) - 1)] &= ~(0xFFFFFFFFu >> (w2 % 32));
        tagPOINT got{7, 7}, want;
        const bool hit = QxMiscIntersect(x1, y1, x2, y2, rects, m1.data(), m2.data(), w1, w2, &got);
        const bool ref = Reference(x1, y1, rects[0], x2, y2, rects[1], m1, w1, m2, w2, want);
        ASSERT_EQ(ref, hit) << "trial " << trial;
        ASSERT_EQ(want.x, got.x) << "trial " << trial;
        ASSERT_EQ(want.y, got.y) << "trial " << trial;
    }
}

class IntersectTest : public ::testing::Test {
  protected:
    TestCore core;
    Q2DSurface a, b;
    void SetUp() override {
        for (Q2DSurface* s : {&a, &b}) {
            s->LinkQCD(&core.qcd);
            ASSERT_EQ(0, s->Create(40, 8, QFMT_XRGB8888, 1));
            s->Clear(0xFF00FF);
            s->SetColorKey(0xFF00FF);
        }
    }
};

TEST_F(IntersectTest, SurfacePlacementEdgesAndMasklessRectangles) {
    a.PutPixel(39, 5, 0xFFFFFF, 0, 0);
    b.PutPixel(2, 1, 0xFFFFFF, 0, 0);
    // Without masks the rectangles decide, and the point is the overlap's first corner.
    tagPOINT pt;
    EXPECT_TRUE(a.Intersect(0, 0, nullptr, 30, 2, nullptr, &b, &pt));
    EXPECT_EQ(30, pt.x);
    EXPECT_EQ(2, pt.y);
    EXPECT_FALSE(a.Intersect(0, 0, nullptr, 40, 0, nullptr, &b, &pt)); // touching only
    EXPECT_EQ(-1, pt.x);
    a.BuildTableMask(0);
    b.BuildTableMask(0);
    // The last column of a (in its second word) meets b's only pixel.
    EXPECT_TRUE(a.Intersect(0, 0, nullptr, 37, 4, nullptr, &b, &pt));
    EXPECT_EQ(39, pt.x);
    EXPECT_EQ(5, pt.y);
    EXPECT_FALSE(a.Intersect(0, 0, nullptr, 36, 4, nullptr, &b, &pt));
    EXPECT_EQ(-1, pt.y);
    // A rectangle of a that ends before the pixel: one column short, no collision.
    const tagRECT most{0, 0, 39, 8};
    EXPECT_FALSE(a.Intersect(0, 0, &most, 37, 4, nullptr, &b, &pt));
    Q2DSurface none;
    EXPECT_FALSE(a.Intersect(0, 0, nullptr, 0, 0, nullptr, &none, &pt));
}

} // namespace
