// Prints what the device module answers, for the device tests to run under a chosen time zone,
// battery reading and virtual clock. An argument moves the virtual clock forward by that many
// seconds first.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "host.h"
#include "qdevice.h"

int main(int argc, char** argv) {
    if (argc > 1) host_sleep_us(uint64_t(std::strtoull(argv[1], nullptr, 10)) * 1000000u);
    ClassQDevice device;
    byte level = 0, status = 0;
    device.GetBatteryInfo(&level, &status);
    std::printf("battery %d %d %d %d\n", level, status, device.GetBatteryLevel(), device.GetBatteryStatus());
    std::printf("clock %lld\n", static_cast<long long>(host_time()));
    std::printf("utc %u\n", device.TimestampNow(false));
    std::printf("local %u\n", device.TimestampNow(true));
    std::printf("offset %d\n", device.LocalTimeOffset());
    for (bool local : {false, true}) {
        dword year = 0;
        byte month = 0, day = 0, hour = 0, minute = 0, second = 0;
        device.CurrentDate(&year, &month, &day, local);
        device.CurrentTime(&hour, &minute, &second, local);
        std::printf("%s %04u-%02d-%02d %02d:%02d:%02d\n", local ? "localdate" : "utcdate", year, month, day,
                    hour, minute, second);
    }
    return 0;
}
