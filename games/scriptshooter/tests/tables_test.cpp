// Direction tables, angle lookup, key packing and the small arithmetic of the script interface.
#include <gtest/gtest.h>

#include "host.h"
#include "runtime_fixture.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_sound.h"

namespace {

class SsTables : public ::testing::Test {
  protected:
    void SetUp() override { ss::InitDirTable(); }
};

// The expected values show 65536 as one unit and three degrees per entry: entry 30 points straight
// along y, entry 60 along −x, and entry 15 has both parts at 46340, about 65536·cos 45°. Each
// value is pinned exactly, including the rounding of the negative parts.
TEST_F(SsTables, DirectionTableCheckValues) {
    struct {
        int i, x, y;
    } cases[] = {{0, 65536, 0},       {1, 65446, 3429},     {10, 56755, 32768},  {15, 46340, 46340},
                 {20, 32767, 56755},  {30, 0, 65536},       {40, -32769, 56755}, {45, -46341, 46340},
                 {60, -65536, 0},     {80, -32768, -56756}, {90, 0, -65536},     {100, 32768, -56756},
                 {110, 56755, -32768}};
    for (const auto& c : cases) {
        EXPECT_EQ(ss::dir_table[c.i][0], c.x) << "entry " << c.i;
        EXPECT_EQ(ss::dir_table[c.i][1], c.y) << "entry " << c.i;
    }
    // The 31 expected entries match 64·tan(3i°) truncated: entry 10 gives 64·0.577 = 36.9, so 36,
    // and entry 15 gives 64. The last entry, at 90°, is capped at 65535.
    const int tan[31] = {0,  3,  6,  10, 13,  17,  20,  24,  28,  32,  36,  41,  46,  51,   57,   64,
                         71, 79, 88, 98, 110, 125, 143, 166, 196, 238, 301, 404, 608, 1221, 65535};
    for (int i = 0; i < 31; i++)
        EXPECT_EQ(ss::tan_table[i], tan[i]) << "tan entry " << i;
}

// The cases pin every boundary of the slope-to-direction mapping exactly as it behaves, including
// the irregular steps. Slope 1221 (tan entry 29) gives 0, while 1220 and 1222 give 25 and 30.
// Negative slopes land between 30 and 60 (−64 → 46, −2 → 60), and INT32_MIN gives 30.
TEST_F(SsTables, LookupAngle) {
    struct {
        int slope, dir;
    } cases[] = {{0, 0},         {1, 0},        {3, 0},    {4, 1},    {10, 1},    {11, 3},   {13, 3},
                 {14, 4},        {24, 4},       {25, 7},   {28, 7},   {29, 8},    {36, 8},   {37, 10},
                 {41, 10},       {42, 11},      {57, 11},  {58, 14},  {64, 14},   {65, 15},  {79, 15},
                 {80, 17},       {88, 17},      {89, 18},  {125, 18}, {126, 21},  {143, 21}, {144, 22},
                 {196, 22},      {197, 24},     {238, 24}, {239, 25}, {1220, 25}, {1221, 0}, {1222, 30},
                 {100000, 30},   {-100000, 30}, {-64, 46}, {2, 0},    {-2, 60},   {-4, 59},  {-1221, 60},
                 {INT32_MIN, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(ss::LookupAngle(c.slope), c.dir) << "slope " << c.slope;
}

// The parts are len times the table entry, shifted down by 16 bits, so they round downward.
// Direction 1 with len −1 gives 65446·−1 / 65536 = −0.99 → −1, and 3429·−1 / 65536 → −1.
// Directions wrap by 120: 150 acts as 30, and 255 acts as 15, giving 10·46340 / 65536 = 7.07 → 7.
TEST_F(SsTables, DirParts) {
    struct {
        int dir, len, x, y;
    } cases[] = {{30, 10, 0, 10}, {60, 10, -10, 0}, {150, 100, 0, 100}, {30, 100, 0, 100},
                 {1, -1, -1, -1}, {0, 7, 7, 0},     {255, 10, 7, 7},    {90, 5, 0, -5}};
    for (const auto& c : cases) {
        EXPECT_EQ(ss::GetDirX(byte(c.dir), c.len), c.x) << "dir " << c.dir << " len " << c.len;
        EXPECT_EQ(ss::GetDirY(byte(c.dir), c.len), c.y) << "dir " << c.dir << " len " << c.len;
    }
}

TEST_F(SsTables, DirectionToPoint) {
    // The pool is set up before AddLayer0 can hand out an instance, and it is cleared at the end
    // so that later tests start from an empty pool.
    ss::InitInstancePool();
    ss::Object o;
    ss::Instance* i = ss::AddLayer0(&o, nullptr, 100, 100, 0, 0, 0, -1);
    ASSERT_NE(i, nullptr);
    struct {
        int x, y, dir;
    } cases[] = {{150, 100, 0},  {50, 100, 60}, {100, 150, 30}, {100, 50, 90},  {100, 100, 90},
                 {150, 150, 14}, {50, 150, 46}, {50, 50, 74},   {150, 50, 106}, {130, 99, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(ss::GetDestDir(i, c.x, c.y), c.dir) << c.x << "," << c.y;
    EXPECT_EQ(ss::GetDestDir(nullptr, 0, 0), 30);
    // The result is the squared distance, with no root taken: offsets 3 and 4 give 9 + 16 = 25.
    EXPECT_EQ(ss::GetDestDist(i, 103, 104), 25);
    EXPECT_EQ(ss::GetDestDist(nullptr, 0, 0), 99999);
    ss::ClearInstance();
}

TEST(SsKeys, PackedKeyByte) {
    // B turns a button index into its bit in the mask. The cases show eight directions in steps of
    // 4 (right 4 … left 20, upleft 24), A adding 2 and X adding 1: upright 32 + A 2 = 34. Select,
    // B and Y contribute nothing.
    auto B = [](int b) { return 1u << b; };
    struct {
        uint32_t buttons;
        int key;
    } cases[] = {{0, 0},
                 {B(HOST_BTN_UPRIGHT) | B(HOST_BTN_A), 34},
                 {B(HOST_BTN_X), 1},
                 {B(HOST_BTN_UP) | B(HOST_BTN_LEFT), 28},
                 {B(HOST_BTN_RIGHT), 4},
                 {B(HOST_BTN_DOWNRIGHT), 8},
                 {B(HOST_BTN_DOWN), 12},
                 {B(HOST_BTN_DOWNLEFT), 16},
                 {B(HOST_BTN_LEFT), 20},
                 {B(HOST_BTN_UPLEFT) | B(HOST_BTN_A) | B(HOST_BTN_X), 27},
                 {B(HOST_BTN_UP) | B(HOST_BTN_UPRIGHT), 32},
                 {B(HOST_BTN_SELECT) | B(HOST_BTN_B) | B(HOST_BTN_Y), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ss::KeyFromButtons(c.buttons), c.key) << "buttons " << c.buttons;
}

TEST(SsArithmetic, ToFixedModAndRand) {
    // The second argument counts hundredths at 655 each, on top of whole·65536. For 1, 50: 65536 +
    // 50·655 = 98286. For −2, 50: −131072 + 32750 = −98322.
    EXPECT_EQ(ss::ToFIXED(0, 1), 655);
    EXPECT_EQ(ss::ToFIXED(3, 0), 196608);
    EXPECT_EQ(ss::ToFIXED(1, 50), 98286);
    EXPECT_EQ(ss::ToFIXED(-2, 50), -98322);
    // The remainder takes the sign of the dividend, as C's % does. INT32_MIN by −1 yields 0, and a
    // zero divisor throws.
    EXPECT_EQ(ss::Mod(-7, 3), -1);
    EXPECT_EQ(ss::Mod(7, -3), 1);
    EXPECT_EQ(ss::Mod(INT32_MIN, -1), 0);
    EXPECT_THROW(ss::Mod(1, 0), std::exception);
    for (int k = 0; k < 50; k++) {
        EXPECT_EQ(ss::GetRand(5, 6), 5);
        int r = ss::GetRand(10, 4);
        EXPECT_GE(r, 10);
        EXPECT_LE(r, 15);
    }
    EXPECT_THROW(ss::GetRand(3, 3), std::exception);
}

// The instance is a circle of radius o.size = 5 at the point. A hit needs a distance from the
// rectangle that is strictly below the radius, or, at a corner, a squared distance below 25.
TEST(SsGeometry, CheckRectHit) {
    ss::InitInstancePool();
    ss::Object o;
    o.size = 5;
    ss::Instance* i = ss::AddLayer0(&o, nullptr, 0, 0, 0, 0, 0, -1);
    struct {
        int px, py, x, y, w, h;
        bool hit;
    } cases[] = {
        {50, 50, 40, 40, 20, 20, true},  // inside
        {36, 50, 40, 40, 20, 20, true},  // left band, within the radius
        {35, 50, 40, 40, 20, 20, false}, // exactly radius away: strict
        {50, 64, 40, 40, 20, 20, true},  // bottom band
        {50, 65, 40, 40, 20, 20, false}, //
        {37, 37, 40, 40, 20, 20, true},  // corner: 3^2+3^2 < 25
        {36, 36, 40, 40, 20, 20, false}, // corner: 32 >= 25
        {40, 50, 40, 40, 20, 20, true},  // on the left edge
        {50, 40, 40, 40, 0, 0, false},   // empty rectangle, point 10 away
        {42, 43, 40, 40, 0, 0, true},    // empty rectangle, within the radius (4+9 < 25)
        {44, 43, 40, 40, 0, 0, false},   // 16+9 = 25: a miss
    };
    for (const auto& c : cases) {
        ss::SetX(i, c.px);
        ss::SetY(i, c.py);
        EXPECT_EQ(ss::CheckRectHit(i, c.x, c.y, c.w, c.h), c.hit)
            << "point " << c.px << "," << c.py << " rect " << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    EXPECT_FALSE(ss::CheckRectHit(nullptr, 0, 0, 10, 10));
    ss::ClearInstance();
}

// Two circles hit when the squared distance is below the sum of the squared sizes, 9 + 16 = 25,
// not (3 + 4)² = 49. A distance of 5 therefore misses and 4 hits. At 60000 the square, 3.6e9,
// exceeds the int32 range, and the test requires that case to stay a miss.
TEST(SsGeometry, CircleTestUsesSumOfSquares) {
    ss::InitInstancePool();
    ss::Object a, b;
    a.size = 3;
    b.size = 4;
    ss::Instance* i = ss::AddLayer0(&a, nullptr, 0, 0, 0, 0, 0, -1);
    ss::Instance* j = ss::AddLayer0(&b, nullptr, 5, 0, 0, 0, 0, -1);
    EXPECT_FALSE(ss::CheckHit(i, j)); // 25 is not below 9 + 16
    ss::SetX(j, 4);
    EXPECT_TRUE(ss::CheckHit(i, j));
    ss::SetX(j, 60000); // far away: no overflow into a false hit
    EXPECT_FALSE(ss::CheckHit(i, j));
    ss::ClearInstance();
}

} // namespace
