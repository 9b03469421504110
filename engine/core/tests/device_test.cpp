// Device and console modules. Battery, clock and time-zone cases run the probe program under a
// chosen environment, since the host layer reads its settings once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <sys/time.h>

#include "qconsole.h"
#include "qdevice.h"
#include "qstd.h"

namespace {

// 2026-01-01 00:00:00 UTC, where the host layer's virtual clock starts.
const long long kVirtualStart = 1767225600;

std::map<std::string, std::string> probe(const std::string& env, long long advance = 0) {
    std::string command =
        "env -u GP2X_BATTERY GP2X_CLOCK=virtual " + env + " '" DEVICE_PROBE "' " + std::to_string(advance);
    std::map<std::string, std::string> out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        size_t space = s.find(' ');
        if (space != std::string::npos) out[s.substr(0, space)] = s.substr(space + 1);
    }
    EXPECT_EQ(0, pclose(p)) << command;
    return out;
}

TEST(DeviceBattery, ReadingToLevelAndStatus) {
    struct Case {
        const char* env;
        const char* expect; // level, status, then the single queries again
    } cases[] = {
        {"", "0 4 0 4"}, // no battery device
        {"GP2X_BATTERY=0", "0 4 0 4"},
        {"GP2X_BATTERY=599", "0 4 0 4"},
        {"GP2X_BATTERY=600", "0 4 0 4"},
        {"GP2X_BATTERY=750", "127 4 127 4"},
        {"GP2X_BATTERY=899", "254 4 254 4"},
        {"GP2X_BATTERY=900", "255 5 255 5"},
        {"GP2X_BATTERY=65535", "255 5 255 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, probe(std::string("TZ=UTC0 ") + c.env)["battery"]) << c.env;
}

TEST(DeviceClock, ZonesWithAndWithoutSummerTime) {
    const long long summer = 182LL * 86400 + 12 * 3600; // 2026-07-02 12:00 UTC
    struct Case {
        const char* zone;
        long long advance;
        long long offset;
        const char* utcDate;
        const char* localDate;
    } cases[] = {
        {"UTC0", 0, 0, "2026-01-01 00:00:00", "2026-01-01 00:00:00"},
        {"<+02>-2", 0, 7200, "2026-01-01 00:00:00", "2026-01-01 02:00:00"},
        {"<+02>-2", summer, 7200, "2026-07-02 12:00:00", "2026-07-02 14:00:00"},
        // West of UTC: the offset is negative and the local date is still the old year.
        {"EST5EDT,M3.2.0,M11.1.0", 0, -18000, "2026-01-01 00:00:00", "2025-12-31 19:00:00"},
        {"EST5EDT,M3.2.0,M11.1.0", summer, -14400, "2026-07-02 12:00:00", "2026-07-02 08:00:00"},
        // A zone with summer time counts the extra hour only in summer.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 0, 3600, "2026-01-01 00:00:00", "2026-01-01 01:00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, 7200, "2026-07-02 12:00:00", "2026-07-02 14:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " +" + std::to_string(c.advance));
        auto r = probe(std::string("TZ='") + c.zone + "'", c.advance);
        long long now = kVirtualStart + c.advance;
        EXPECT_EQ(std::to_string(now), r["clock"]);
        EXPECT_EQ(std::to_string(now), r["utc"]);
        EXPECT_EQ(std::to_string(now + c.offset), r["local"]);
        EXPECT_EQ(std::to_string(c.offset), r["offset"]);
        EXPECT_EQ(c.utcDate, r["utcdate"]);
        EXPECT_EQ(c.localDate, r["localdate"]);
    }
}

TEST(DeviceClock, TimestampNowFollowsTheWallClock) {
    ClassQDevice device;
    // time() reads a coarse clock that can still show the previous second just after the
    // precise clock behind TimestampNow has moved on: both bounds come from the precise one.
    auto wall = [] {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        return (long long)tv.tv_sec;
    };
    long long before = wall();
    long long now = device.TimestampNow(false);
    long long after = wall();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    dword year = 0;
    byte month = 0, day = 0;
    device.CurrentDate(&year, &month, &day, false);
    Q_DATETIME dt{};
    ClassQStd::TimestampToDateTime(&dt, dword(now));
    if (dt.hour != 23 || dt.minute != 59) { // no date change between the two reads
        EXPECT_EQ(dt.year, year);
        EXPECT_EQ(dt.month, month);
        EXPECT_EQ(dt.day, day);
    }
}

TEST(DeviceIdentity, TextsInBothWidths) {
    ClassQDevice device;
    EXPECT_EQ(0u, device.GetModelID());
    char name8[64];
    wchar16 name16[64];
    device.GetModelName(name8);
    device.GetModelName(name16);
    EXPECT_STREQ("Embedded Linux device", name8);
    EXPECT_TRUE(ClassQStd::StrEqual(name16, name8, true));
    char cut[9];
    device.GetModelName(cut, sizeof cut);
    EXPECT_STREQ("Embedded", cut);
    wchar16 cut16[4];
    device.GetModelName(cut16, 4);
    EXPECT_TRUE(ClassQStd::StrEqual(cut16, "Emb", true));
    char owner[4] = "xyz", imei[4] = "xyz";
    wchar16 owner16[4] = u"xyz", imei16[4] = u"xyz";
    device.GetOwnerName(owner);
    device.GetIMEI(imei);
    device.GetOwnerName(owner16);
    device.GetIMEI(imei16);
    EXPECT_EQ(0, owner[0] | imei[0] | owner16[0] | imei16[0]);
}

TEST(Console, AcceptsEveryKindOfMessage) {
    ClassQConsole console;
    int window = 0;
    console.LinkWindow(&window);
    std::string longText(5000, 'm');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    console.Empty();
    console.ShowMsg("short", true);
    console.ShowMsg(longText.c_str(), false);
    console.ShowMsg(static_cast<const char*>(nullptr));
    console.ShowMsg(u"wide");
    console.ShowMsg(-2147483647 - 1);
    console.MsgWindow("title", longText.c_str());
    console.MsgWindow(u"title", u"text");
    console.MsgWindow(42, nullptr);
    console.MsgWindow(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
    // The handheld has no console to show them on: nothing reaches the terminal and the linked
    // window is left as it was.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(window, 0);
}

} // namespace
