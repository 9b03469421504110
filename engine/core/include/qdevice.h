// The engine's device module: battery, clock and date, and identity texts of the handheld.
// None of the queries depends on state held in the object.
#ifndef QARN_ENGINE_QDEVICE_H
#define QARN_ENGINE_QDEVICE_H

#include "qarn_types.h"

// Battery status codes.
enum {
    QDEVICE_BATTERY_NORMAL = 4,
    QDEVICE_BATTERY_FULL = 5 // external power or a full battery (reading 900 or more)
};

class ClassQDevice {
  public:
    ClassQDevice();
    ~ClassQDevice();

    // Level 0-255 and status from one battery reading; a missing battery reads as 0.
    byte GetBatteryLevel();
    byte GetBatteryStatus();
    void GetBatteryInfo(byte* level, byte* status);

    // The current time of day and date, local or UTC.
    void CurrentTime(byte* hour, byte* minute, byte* second, bool local);
    void CurrentDate(dword* year, byte* month, byte* day, bool local);
    // Seconds since 1970; with local, the local wall-clock time counted as if it were UTC.
    dword TimestampNow(bool local);
    // Seconds the local zone is ahead of UTC right now (negative west of UTC), summer time
    // included.
    int32_t LocalTimeOffset();

    dword GetModelID();
    // "Embedded Linux device". The forms with a capacity (characters, terminator included) cut
    // the text to fit.
    void GetModelName(char* buffer);
    void GetModelName(wchar16* buffer);
    void GetModelName(char* buffer, dword capacity);
    void GetModelName(wchar16* buffer, dword capacity);
    // The empty text.
    void GetOwnerName(char* buffer);
    void GetOwnerName(wchar16* buffer);
    void GetIMEI(char* buffer);
    void GetIMEI(wchar16* buffer);
};

#endif
