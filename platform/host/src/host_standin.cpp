// The stand-ins of the device's framebuffer, I/O registers and battery that the window and the
// headless backend share: memory blocks and the settings of the environment.
#include "host_backend.h"

namespace host {

void* standinFbOpen(State& s) {
    if (!s.fbOpen) s.fbMemory.assign(size_t(s.fb.line_length) * s.fb.yres_virtual, 0);
    return s.fbMemory.data();
}

void standinFbClose(State&) {}

bool standinRegsOpen(State&) {
    return true;
}

void standinRegsClose(State&) {}

uint16_t standinRegRead16(State& s, uint32_t offset) {
    const uint32_t pad = s.reportedBits;
    switch (offset) {
    case HOST_REG_GPIO_M:
        return uint16_t(~(pad & 0xFF));
    case HOST_REG_GPIO_C:
        return uint16_t(~(pad & 0xFF00));
    case HOST_REG_GPIO_D: {
        uint16_t held = uint16_t(((pad >> HOST_BTN_VOLDOWN) & 1) << 6 | ((pad >> HOST_BTN_VOLUP) & 1) << 7 |
                                 ((pad >> HOST_BTN_CLICK) & 1) << 11);
        return uint16_t(~held);
    }
    case HOST_REG_VSYNC:
        // The flag changes on every read so that a wait for either edge ends at once.
        s.regs[offset / 2] ^= 0x10;
        return s.regs[offset / 2];
    default:
        return s.regs[offset / 2];
    }
}

void standinRegWrite16(State& s, uint32_t offset, uint16_t value) {
    s.regs[offset / 2] = value;
    if (offset == HOST_REG_PAL_INDEX) {
        s.paletteIndex = value & 0xFF;
        s.paletteSecondHalf = false;
    } else if (offset == HOST_REG_PAL_DATA) {
        if (!s.paletteSecondHalf) {
            s.paletteGreenBlue = value;
        } else {
            s.palette[s.paletteIndex] = uint32_t(value & 0xFF) << 16 | (s.paletteGreenBlue & 0xFFFFu);
            s.paletteIndex = (s.paletteIndex + 1) & 0xFF;
        }
        s.paletteSecondHalf = !s.paletteSecondHalf;
    }
}

bool standinBatteryPresent(State& s) {
    return s.batteryPresent;
}

bool standinBatteryRead(State& s, uint16_t* value) {
    if (!s.batteryPresent) return false;
    *value = s.batteryValue;
    return true;
}

} // namespace host
