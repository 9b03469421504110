/*
 * Device facts for the engine on a Linux host: battery figures come from the host's battery
 * reading, times and dates from the host clock broken into calendar fields, and the model name
 * from a fixed text. Each battery getter reads the host afresh, so GetBatteryInfo is the way to
 * get a level and status from one reading. Owner name and IMEI are always returned as empty text.
 */
#include "qdevice.h"

#include <ctime>

#include "host.h"
#include "qstd.h"

namespace {

const char kModelName[] = "Embedded Linux device";

word readBattery() {
    uint16_t value = 0;
    // No battery or a failed read yields 0, which reports as level 0 with normal status.
    if (!host_battery_present() || !host_battery_read(&value)) return 0;
    return value;
}

void batteryFromReading(word reading, byte* level, byte* status) {
    if (reading >= 900) {
        *level = 255;
        *status = QDEVICE_BATTERY_FULL;
        return;
    }
    *status = QDEVICE_BATTERY_NORMAL;
    *level = reading >= 600 ? byte((dword(reading) * 255 - 153000) / 300) : 0;
}

// The calendar record of now, through the host clock so that a virtual clock applies.
void calendarNow(std::tm* out, bool local) {
    std::time_t now = std::time_t(host_time());
    if (local)
        localtime_r(&now, out);
    else
        gmtime_r(&now, out);
}

// Copies at most capacity - 1 characters and always terminates; each byte is widened as unsigned
// so high bytes don't turn negative in wide text.
template <typename Char> void writeText(Char* buffer, const char* text, dword capacity) {
    if (!buffer || capacity == 0) return;
    dword i = 0;
    for (; text[i] && i + 1 < capacity; ++i)
        buffer[i] = Char(static_cast<unsigned char>(text[i]));
    buffer[i] = 0;
}

} // namespace

ClassQDevice::ClassQDevice() {}

ClassQDevice::~ClassQDevice() {}

byte ClassQDevice::GetBatteryLevel() {
    byte level, status;
    batteryFromReading(readBattery(), &level, &status);
    return level;
}

byte ClassQDevice::GetBatteryStatus() {
    byte level, status;
    batteryFromReading(readBattery(), &level, &status);
    return status;
}

void ClassQDevice::GetBatteryInfo(byte* level, byte* status) {
    byte l, s;
    batteryFromReading(readBattery(), &l, &s);
    if (level) *level = l;
    if (status) *status = s;
}

void ClassQDevice::CurrentTime(byte* hour, byte* minute, byte* second, bool local) {
    std::tm t{};
    calendarNow(&t, local);
    if (hour) *hour = byte(t.tm_hour);
    if (minute) *minute = byte(t.tm_min);
    if (second) *second = byte(t.tm_sec);
}

void ClassQDevice::CurrentDate(dword* year, byte* month, byte* day, bool local) {
    std::tm t{};
    calendarNow(&t, local);
    if (year) *year = dword(t.tm_year + 1900);
    if (month) *month = byte(t.tm_mon + 1);
    if (day) *day = byte(t.tm_mday);
}

dword ClassQDevice::TimestampNow(bool local) {
    std::tm t{};
    calendarNow(&t, local);
    Q_DATETIME dt;
    dt.year = dword(t.tm_year + 1900);
    dt.month = byte(t.tm_mon + 1);
    dt.day = byte(t.tm_mday);
    dt.hour = byte(t.tm_hour);
    dt.minute = byte(t.tm_min);
    // A leap second (60) is kept as it is: it counts into the next minute, as the clock does.
    dt.second = byte(t.tm_sec);
    return ClassQStd::DateTimeToTimestamp(&dt);
}

int32_t ClassQDevice::LocalTimeOffset() {
    // The zone's offset at this moment, summer time included; west of UTC it is negative.
    std::tm t{};
    calendarNow(&t, true);
    return int32_t(t.tm_gmtoff);
}

dword ClassQDevice::GetModelID() {
    return 0;
}

void ClassQDevice::GetModelName(char* buffer) {
    // sizeof kModelName counts the terminator, so the whole name fits, and the caller's buffer
    // must hold that many units.
    writeText(buffer, kModelName, sizeof kModelName);
}

void ClassQDevice::GetModelName(wchar16* buffer) {
    writeText(buffer, kModelName, sizeof kModelName);
}

void ClassQDevice::GetModelName(char* buffer, dword capacity) {
    writeText(buffer, kModelName, capacity);
}

void ClassQDevice::GetModelName(wchar16* buffer, dword capacity) {
    writeText(buffer, kModelName, capacity);
}

void ClassQDevice::GetOwnerName(char* buffer) {
    // A capacity of 1 writes only the terminator, leaving empty text.
    writeText(buffer, "", 1);
}

void ClassQDevice::GetOwnerName(wchar16* buffer) {
    writeText(buffer, "", 1);
}

void ClassQDevice::GetIMEI(char* buffer) {
    writeText(buffer, "", 1);
}

void ClassQDevice::GetIMEI(wchar16* buffer) {
    writeText(buffer, "", 1);
}
