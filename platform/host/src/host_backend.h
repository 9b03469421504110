// The backends of the host layer, one table of operations each, in the way of SDL's video
// drivers: the window and the headless backend stand in for the device and the start chooses
// one of them; the device backend talks to the real device files and the build chooses it.
// Not for programs: they use host.h.
#ifndef QARN_PLATFORM_HOST_BACKEND_H
#define QARN_PLATFORM_HOST_BACKEND_H

#include "host_state.h"

#include <cstdint>
#include <vector>

namespace host {

struct Backend {
    const char* name;
    // No window and no real device behind SDL (its dummy drivers): what host_is_headless answers.
    bool headless;
    // Reads what the backend needs of the environment; a bad setting ends the program.
    void (*start)(State& s);
    // The framebuffer: its memory with s.fb filled, or nullptr.
    void* (*fbOpen)(State& s);
    void (*fbClose)(State& s);
    // The I/O registers; offsets are even.
    bool (*regsOpen)(State& s);
    void (*regsClose)(State& s);
    uint16_t (*regRead16)(State& s, uint32_t offset);
    void (*regWrite16)(State& s, uint32_t offset, uint16_t value);
    // The battery device.
    bool (*batteryPresent)(State& s);
    bool (*batteryRead)(State& s, uint16_t* value);
    // A frame was shown: whether showing it needs the picture as RGB, and showing it.
    bool (*showsFrames)(const State& s);
    void (*present)(State& s, const std::vector<uint8_t>& rgb, int w, int h);
    // Reads the window's keyboard and a real joystick 0 into the pad.
    void (*pump)(State& s);
};

extern const Backend kHeadlessBackend;
// The window backend, or nullptr in a build without SDL.
const Backend* windowBackend();
// The backend the build fixes (the device's), or nullptr when the start chooses one.
const Backend* builtBackend();

// The settings of the environment that the window and the headless backend read.
void readStandinSettings(State& s);
// GP2X_FB, or the device's 320x240 16-bit default.
void readFramebufferSetting(State& s);

// The stand-ins of the device's framebuffer, registers and battery that the window and the
// headless backend share.
void* standinFbOpen(State& s);
void standinFbClose(State& s);
bool standinRegsOpen(State& s);
void standinRegsClose(State& s);
uint16_t standinRegRead16(State& s, uint32_t offset);
void standinRegWrite16(State& s, uint32_t offset, uint16_t value);
bool standinBatteryPresent(State& s);
bool standinBatteryRead(State& s, uint16_t* value);

} // namespace host

#endif
