// Input module: key sequences against action states and events, repeat timing, names.
#include "qinput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Step {
    char op; // 'd' key down, 'u' key up, 't' repeat check with ms, 'r' reset events
    dword arg;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<dword> held;                   // every action held afterwards
    std::vector<std::pair<dword, int>> events; // queued (code, type), oldest first
    dword lastKey;
};

// Applies the steps in order; an unknown op does nothing.
void run(ClassQInput& in, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.op) {
        case 'd':
            in.OnKeyDown(s.arg);
            break;
        case 'u':
            in.OnKeyUp(s.arg);
            break;
        case 't':
            in.CheckRepeat(s.arg);
            break;
        case 'r':
            in.ResetEvents();
            break;
        }
    }
}

// Tries every action code below QINPUT_FIRST_CLICK in ascending order, so the result compares
// directly with a sorted list.
std::vector<dword> heldActions(const ClassQInput& in) {
    std::vector<dword> held;
    for (dword a = 0; a < QINPUT_FIRST_CLICK; ++a)
        if (in.KeyHold(a)) held.push_back(a);
    return held;
}

// Pops every queued key event, oldest first, leaving the queue empty.
std::vector<std::pair<dword, int>> drain(ClassQInput& in) {
    std::vector<std::pair<dword, int>> out;
    Q_INPUTEVENT e;
    while (in.GetKeyEvent(&e))
        out.push_back({e.code, e.type});
    return out;
}

// Types: 1 down, 3 repeat, 4 up. A key press reports down for every mapped action even when
// another key already holds it, and a release reports up even while another key keeps the action
// held. Unmapped codes still become the last key, but key 0 does not.
const SequenceCase kSequences[] = {
    {"B raises three actions in table order",
     {{'d', QK_B}},
     {196, 200, 212},
     {{196, 1}, {200, 1}, {212, 1}},
     QK_B},
    {"B and Y, then B released: 196 stays held through Y yet reports up",
     {{'d', QK_B}, {'d', QK_Y}, {'u', QK_B}},
     {196, 213},
     {{196, 1}, {200, 1}, {212, 1}, {196, 1}, {213, 1}, {196, 4}, {200, 4}, {212, 4}},
     QK_Y},
    {"A pressed and released",
     {{'d', QK_A}, {'u', QK_A}},
     {},
     {{197, 1}, {213, 1}, {197, 4}, {213, 4}},
     QK_A},
    {"a diagonal code has no mapping", {{'d', QK_UPLEFT}}, {}, {}, QK_UPLEFT},
    {"key 0 is ignored", {{'d', 0}, {'u', 0}}, {}, {}, 0},
    {"events of the last frame are gone after a reset, holds stay",
     {{'d', QK_START}, {'r', 0}, {'d', QK_L}},
     {166, 198, 212, 214},
     {{166, 1}, {198, 1}, {212, 1}},
     QK_L},
    {"release of a key never pressed still frees and reports",
     {{'u', QK_R}},
     {},
     {{167, 4}, {199, 4}, {213, 4}},
     0},
    {"X held while B released keeps 212 held",
     {{'d', QK_X}, {'d', QK_B}, {'u', QK_B}, {'r', 0}},
     {197, 212},
     {},
     0},
    {"first repeat after the delay", {{'d', QK_START}, {'r', 0}, {'t', 299}, {'t', 1}}, {214}, {{214, 3}}, 0},
    {"repeats of click-free actions are queued in code order",
     {{'d', QK_UP}, {'r', 0}, {'t', 300}},
     {160, 192, 208},
     {{160, 3}, {192, 3}, {208, 3}},
     0},
};

TEST(Input, KeySequences) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        ClassQInput in;
        in.SetDefaultMappings();
        run(in, c.steps);
        EXPECT_EQ(heldActions(in), c.held);
        EXPECT_EQ(in.GetLastKey(), c.lastKey);
        EXPECT_EQ(drain(in), c.events);
    }
}

// Each mapping packs the key code into bits 16 and up and the action into the low bits, and the 33
// entries follow the table order with START last.
TEST(Input, DefaultMappingsInstallThirtyThreeInTableOrder) {
    ClassQInput in;
    in.SetDefaultMappings();
    ASSERT_EQ(in.GetMappingCount(), 33u);
    EXPECT_EQ(in.GetMapping(0), (dword(QK_UP) << 16) | 160);
    EXPECT_EQ(in.GetMapping(12), (dword(QK_CLICK) << 16) | 196);
    EXPECT_EQ(in.GetMapping(13), (dword(QK_B) << 16) | 196);
    EXPECT_EQ(in.GetMapping(28), (dword(QK_A) << 16) | 213);
    EXPECT_EQ(in.GetMapping(31), (dword(QK_SELECT) << 16) | 213);
    EXPECT_EQ(in.GetMapping(32), (dword(QK_START) << 16) | 214);
}

// One frame of 20 ms: repeat check, then the poll's key changes, then the frame's events.
std::vector<std::pair<dword, dword>> repeatsOverFrames(ClassQInput& in, dword lateKey, dword lateAt) {
    std::vector<std::pair<dword, dword>> repeats; // (ms since the first press, action)
    for (dword t = 20; t <= 700; t += 20) {
        in.CheckRepeat(20);
        if (t == lateAt) in.OnKeyDown(lateKey);
        Q_INPUTEVENT e;
        while (in.GetKeyEvent(&e))
            if (e.type == QINPUT_EVENT_REPEAT) repeats.push_back({t, e.code});
        in.ResetEvents();
    }
    return repeats;
}

// The first repeat comes at the 300 ms delay, then one every 100 ms: 300, 400, 500, 600 and 700
// ms, with the three up actions reported in code order.
TEST(Input, HeldKeyRepeatsAfterDelayThenEveryInterval) {
    ClassQInput in;
    in.SetDefaultMappings();
    in.OnKeyDown(QK_UP);
    in.ResetEvents();
    std::vector<std::pair<dword, dword>> expect;
    for (dword t = 300; t <= 700; t += 100)
        for (dword a : {160u, 192u, 208u})
            expect.push_back({t, a});
    EXPECT_EQ(repeatsOverFrames(in, 0, 0), expect);
}

// Action 192 is already held by B, so pressing A at 120 ms does not restart its timer. With A
// alone, the hold counts from the 140 ms frame, and 15 frames of 20 ms reach 300 at 420, then
// every 100 ms after that.
TEST(Input, EachActionRepeatsOnItsOwnTimer) {
    ClassQInput in;
    in.AddKeyMapping(160, QK_UP);
    in.AddKeyMapping(192, QK_A);
    in.AddKeyMapping(192, QK_B);
    in.OnKeyDown(QK_UP);
    in.OnKeyDown(QK_B); // holds 192 from the start; pressing A later keeps its timer
    in.ResetEvents();
    const std::vector<std::pair<dword, dword>> expect = {{300, 160}, {300, 192}, {400, 160}, {400, 192},
                                                         {500, 160}, {500, 192}, {600, 160}, {600, 192},
                                                         {700, 160}, {700, 192}};
    EXPECT_EQ(repeatsOverFrames(in, QK_A, 120), expect);
    ClassQInput late;
    late.AddKeyMapping(160, QK_UP);
    late.AddKeyMapping(192, QK_A);
    late.OnKeyDown(QK_UP);
    late.ResetEvents();
    const std::vector<std::pair<dword, dword>> staggered = {{300, 160}, {400, 160}, {420, 192}, {500, 160},
                                                            {520, 192}, {600, 160}, {620, 192}, {700, 160}};
    EXPECT_EQ(repeatsOverFrames(late, QK_A, 120), staggered);
}

// The expected states put the repeat count in bits 8 to 15: 0x101 after one repeat and 0xFF01
// after 255, after which the 256th carries into bit 16.
TEST(Input, RepeatCounterWrapsAfter256RepeatsIntoAFreshDelay) {
    ClassQInput in;
    in.AddKeyMapping(5, QK_A);
    in.OnKeyDown(QK_A);
    in.CheckRepeat(300);
    EXPECT_EQ(in.GetState(5), 0x101u);
    for (int i = 0; i < 254; ++i)
        in.CheckRepeat(100);
    EXPECT_EQ(in.GetState(5), 0xFF01u); // 255 repeats
    in.ResetEvents();
    in.CheckRepeat(100); // the 256th: counter wraps, the carry starts the hold time at 1
    EXPECT_EQ(in.GetState(5), 0x10001u);
    EXPECT_EQ(in.GetKeyEvent(5), QINPUT_EVENT_REPEAT);
    in.CheckRepeat(100);
    in.CheckRepeat(198); // hold 299: with the counter at 0 the full delay applies again
    EXPECT_EQ(in.GetKeyEvent(5), 0);
    in.CheckRepeat(1);
    EXPECT_EQ(in.GetKeyEvent(5), QINPUT_EVENT_REPEAT);
}

TEST(Input, HoldTimeStopsAt65535) {
    ClassQInput in;
    in.AddKeyMapping(7, QK_B);
    in.OnKeyDown(QK_B);
    in.SetRepeatRates(1000000, 1000000); // has no effect: the delay and interval stay
    EXPECT_EQ(in.GetRepeatDelay(), 300u);
    EXPECT_EQ(in.GetRepeatInterval(), 100u);
    in.ResetEvents();
    in.CheckRepeat(299);
    in.CheckRepeat(0xFFFFFFF0u); // a huge delta neither wraps the hold time nor skips the repeat
    EXPECT_EQ(in.GetKeyEvent(7), QINPUT_EVENT_REPEAT);
}

// Holding one key mapped to 40 actions holds all 40, but the event queue keeps only the first 32
// downs.
TEST(Input, EventQueueHoldsThirtyTwo) {
    ClassQInput in;
    for (dword a = 0; a < 40; ++a)
        ASSERT_TRUE(in.AddKeyMapping(a, QK_X));
    in.OnKeyDown(QK_X);
    EXPECT_EQ(in.GetEventCount(), 32u);
    for (dword a = 0; a < 40; ++a)
        EXPECT_TRUE(in.KeyHold(a)) << a; // states are not limited
    EXPECT_EQ(in.GetKeyEvent(31), QINPUT_EVENT_DOWN);
    EXPECT_EQ(in.GetKeyEvent(32), 0); // the 33rd was dropped
}

// CLICK maps to 196 and 200; reading 200 twice takes its down and then its up, and leaves 196's
// events queued.
TEST(Input, GetKeyEventByActionTakesOldestFirst) {
    ClassQInput in;
    in.SetDefaultMappings();
    in.OnKeyDown(QK_CLICK);
    in.OnKeyUp(QK_CLICK);
    EXPECT_EQ(in.GetKeyEvent(200), QINPUT_EVENT_DOWN);
    EXPECT_EQ(in.GetKeyEvent(200), QINPUT_EVENT_UP);
    EXPECT_EQ(in.GetKeyEvent(200), 0);
    EXPECT_EQ(in.GetKeyEvent(224), 0);
    EXPECT_EQ(in.GetKeyEvent(196), QINPUT_EVENT_DOWN); // other actions untouched
}

// Action 224 is refused, and the key count form adds exactly the keys it is given. The table holds
// 128 mappings, and adds past that fail.
TEST(Input, MappingTableLimitsAndRefusals) {
    ClassQInput in;
    EXPECT_FALSE(in.AddKeyMapping(224, QK_A));
    EXPECT_FALSE(in.AddKeyMapping(5, 0u, QK_A)); // a count of 0 adds nothing
    EXPECT_TRUE(in.AddKeyMapping(5, 2u, QK_A, QK_B));
    EXPECT_EQ(in.GetMappingCount(), 2u);
    while (in.GetMappingCount() < 128)
        ASSERT_TRUE(in.AddKeyMapping(1, QK_L));
    EXPECT_FALSE(in.AddKeyMapping(2, QK_R));
    EXPECT_FALSE(in.AddKeyMapping(2, 2u, QK_R, QK_L));
}

// Removing an action drops its mappings, frees its hold, and moves later mappings down. In
// GetMapping, 0x100 marks a mapping whose key is down.
TEST(Input, RemovingMappings) {
    ClassQInput in;
    in.AddKeyMapping(10, QK_A);
    in.AddKeyMapping(10, QK_B); // adjacent mappings of one action
    in.AddKeyMapping(11, QK_A);
    in.AddKeyMapping(12, QK_X);
    in.OnKeyDown(QK_A);
    in.OnKeyDown(QK_B);
    EXPECT_TRUE(in.RemoveActionMapping(10));
    EXPECT_FALSE(in.KeyHold(10));
    EXPECT_EQ(in.GetMappingCount(), 2u);
    EXPECT_EQ(in.GetMapping(0), (dword(QK_A) << 16) | 0x100 | 11);
    EXPECT_FALSE(in.RemoveActionMapping(10));
    // Removing one key of a held action keeps it held while its other key is down.
    in.AddKeyMapping(11, QK_Y);
    in.OnKeyDown(QK_Y);
    EXPECT_TRUE(in.RemoveKeyMapping(QK_A));
    EXPECT_TRUE(in.KeyHold(11));
    EXPECT_TRUE(in.RemoveKeyMapping(QK_Y));
    EXPECT_FALSE(in.KeyHold(11));
    EXPECT_EQ(in.GetMappingCount(), 1u);
    EXPECT_FALSE(in.RemoveKeyMapping(QK_Y));
}

TEST(Input, ClicksAndTheirEvents) {
    ClassQInput in;
    in.OnClickDown(10, 20, 2);
    EXPECT_FALSE(in.ClickHold(1));
    EXPECT_TRUE(in.ClickHold(2));
    // Button 0 held answers for buttons 1 to 3 but not for 4, and ClickHold(0) answers for any
    // held button.
    EXPECT_TRUE(in.ClickHold(0)); // any button for 0
    in.OnClickUp(11, 21, 2);
    in.OnClickDown(5, 6, 0);
    EXPECT_TRUE(in.ClickHold(3)); // button 0 held answers for every button
    EXPECT_FALSE(in.ClickHold(4));
    in.OnClickDown(1, 1, 3);   // button 3's events are never handed out
    in.OnClickDouble(7, 8, 9); // button above 3: the position only
    int32_t x, y;
    in.GetClickPosition(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    Q_INPUTEVENT e;
    ASSERT_TRUE(in.GetClickEvent(&e));
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.type, QINPUT_EVENT_DOWN);
    EXPECT_EQ(e.x, 10);
    ASSERT_TRUE(in.GetClickEvent(&e));
    EXPECT_EQ(e.type, QINPUT_EVENT_UP);
    EXPECT_EQ(e.y, 21);
    ASSERT_TRUE(in.GetClickEvent(&e));
    EXPECT_EQ(e.code, 0);
    EXPECT_FALSE(in.GetClickEvent(&e));
    EXPECT_FALSE(in.GetKeyEvent(&e));
    // The button-3 event is still counted in the queue even though it is never handed out.
    EXPECT_EQ(in.GetEventCount(), 1u);
}

TEST(Input, WheelCharsAndReset) {
    ClassQInput in;
    in.OnWheelScroll(5);
    in.OnWheelScroll(0);
    in.OnWheelScroll(3);
    in.OnWheelScroll(-9);
    EXPECT_EQ(in.GetWheelScroll(), 1);
    EXPECT_EQ(in.GetWheelScroll(), 0);
    // The character queue keeps 32 entries; GetChar returns them oldest first and writes the
    // stored value when it is given a pointer.
    for (int i = 0; i < 33; ++i)
        in.PutChar(wchar16(u'a' + i), dword(i));
    dword v = 99;
    EXPECT_EQ(in.GetChar(&v), u'a');
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(in.GetChar(), u'b');
    for (int i = 2; i < 32; ++i)
        in.GetChar();
    EXPECT_EQ(in.GetChar(&v), 0); // the 33rd was dropped
    in.AddKeyMapping(3, QK_A);
    in.OnKeyDown(QK_A);
    in.OnWheelScroll(1);
    // ResetState clears holds, pressed marks, the wheel, the last key and the queue, but keeps the
    // mappings.
    in.ResetState();
    EXPECT_FALSE(in.KeyHold(3));
    EXPECT_EQ(in.GetMapping(0) & 0x100, 0u);
    EXPECT_EQ(in.GetWheelScroll(), 0);
    EXPECT_EQ(in.GetLastKey(), 0u);
    EXPECT_EQ(in.GetEventCount(), 0u);
    int32_t tx, ty;
    in.OnTilt(3, -4);
    in.GetTiltAngle(tx, ty);
    EXPECT_EQ(tx, 3);
    EXPECT_EQ(ty, -4);
    EXPECT_EQ(in.GetTiltData(nullptr, &tx, &ty), 3);
}

struct NameCase {
    dword key;
    const char* name;
};

TEST(Input, KeyNames) {
    // Named codes give fixed names, and any other code gives '#' and its decimal value, up to the
    // full 32-bit range; the return value is the name's length.
    const NameCase cases[] = {{0, "None"},    {1, "Up"},           {3, "Left"},
                              {5, "Down"},    {7, "Right"},        {9, "Start"},
                              {10, "Select"}, {11, "L"},           {12, "R"},
                              {13, "A"},      {14, "B"},           {15, "X"},
                              {16, "Y"},      {23, "Volume down"}, {24, "Volume up"},
                              {28, "Enter"},  {2, "#2"},           {17, "#17"},
                              {255, "#255"},  {300, "#300"},       {4294967295u, "#4294967295"}};
    ClassQInput in;
    for (const NameCase& c : cases) {
        char name8[32];
        wchar16 name16[32];
        EXPECT_EQ(in.GetKeyName(c.key, name8, sizeof name8), std::string(c.name).size());
        EXPECT_STREQ(name8, c.name);
        in.GetKeyName(c.key, name16, 32);
        EXPECT_EQ(std::u16string(name16), std::u16string(c.name, c.name + std::string(c.name).size()));
    }
}

TEST(Input, KeyNamesRespectTheCapacity) {
    ClassQInput in;
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The capacity counts the terminator: 5 gives four characters and a zero, and the byte after
    // is left alone. A capacity of 1 gives an empty string, and a null buffer returns 0.
    EXPECT_EQ(in.GetKeyName(23, small, 5), 4u);
    EXPECT_STREQ(small, "Volu");
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(in.GetKeyName(300, small, 1), 0u);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(in.GetKeyName(300, static_cast<char*>(nullptr), 8), 0u);
}

TEST(Input, LoadKeyDescriptorTakesNonEmptyLines) {
    ClassQInput in;
    // The empty line between "\r\n" pairs takes no index, so "Down" becomes the second name.
    ASSERT_TRUE(in.LoadKeyDescriptor("Up\r\n\r\nDown"));
    char name[32];
    in.GetKeyName(QK_UP, name, sizeof name);
    EXPECT_STREQ(name, "Up");
    in.GetKeyName(QK_DOWN, name, sizeof name);
    EXPECT_STREQ(name, "Down");
    in.GetKeyName(QK_LEFT, name, sizeof name); // index 98 keeps offset 0: the space's name
    EXPECT_STREQ(name, " ");
    in.GetKeyName(QK_A, name, sizeof name); // one-character names stay
    EXPECT_STREQ(name, "A");
    // Lines past the 64th take no index; the 16-bit form reads the same way.
    std::u16string many;
    for (int i = 0; i < 70; ++i)
        many += u"L" + std::u16string(1, char16_t(u'0' + i % 10)) + u"\n";
    ASSERT_TRUE(in.LoadKeyDescriptor(many.c_str()));
    in.GetKeyName(QK_UP, name, sizeof name);
    EXPECT_STREQ(name, "L0");
    in.GetKeyName(QK_START, name, sizeof name); // line 40
    EXPECT_STREQ(name, "L0");
    in.GetKeyName(QK_VOLDOWN, name, sizeof name); // line 46
    EXPECT_STREQ(name, "L6");
}

} // namespace
