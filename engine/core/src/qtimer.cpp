/*
 * Supplies a millisecond wall clock and a virtual timer that moves by real time scaled by speed,
 * in thousandths. Leftover sub-millisecond parts carry over in remainder. While suspended, time
 * stays put, and Resume restarts counting from the given moment, so the paused span is skipped.
 */
#include "qtimer.h"

#include "host.h"

dword ClassQRTimer::Count() {
    timeval tv{};
    host_gettimeofday(&tv);
    return dword(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}

ClassQVTimer::ClassQVTimer()
    : suspended(0), resetReal(0), lastReal(0), remainder(0), speed(1000), previousTime(0), time(0),
      updateReal(0), updateRealBefore(0) {}

void ClassQVTimer::Reset(dword realNow) {
    lastReal = resetReal = realNow;
    time = 0;
    remainder = 0;
    suspended = 0;
}

void ClassQVTimer::Update() {
    dword now = ClassQRTimer::Count();
    Advance(now, ClassQRTimer::Count());
}

void ClassQVTimer::Update(dword realNow) {
    Advance(realNow, realNow);
}

void ClassQVTimer::Advance(dword now, dword updateStamp) {
    updateRealBefore = updateReal;
    updateReal = updateStamp;
    if (suspended) {
        previousTime = time;
        return;
    }
    dword n = remainder + (now - lastReal) * speed;
    previousTime = time;
    // With speed 1500, 7 ms and remainder 400, n = 10900, so time gains 10 and remainder keeps
    // 900.
    time += n / 1000;
    remainder = n % 1000;
    lastReal = now;
}

void ClassQVTimer::Increase(dword ms) {
    previousTime = time;
    if (suspended) return;
    dword n = remainder + ms * speed;
    time += n / 1000;
    remainder = n % 1000;
}

void ClassQVTimer::Resume(dword realNow) {
    if (!suspended) return;
    suspended = 0;
    lastReal = realNow;
}
