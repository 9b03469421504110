// One frame of the application: the status machine, the frame limiter, the frames-per-second
// average and the button poll.
#include "qarn.h"

#include "host.h"

namespace {

// Sleep in microseconds for each MainLoop call that runs no frame, 100 ms.
constexpr dword kGatedSleepUs = 100000;
// Wait of 1 ms that Step returns in place of a zero wait when idle sleep is on.
constexpr dword kIdleSleepUs = 1000;
// Microseconds; Step folds elapsed and deadline together only once both have reached this value.
constexpr dword kFold = 10000000; // T and D are kept below ten seconds

} // namespace

// ---- Status machine ------------------------------------------------------------------------------------

void ClassQarn::ChangeAppStatus(byte request) {
    const byte from = status;
    // A request that is not allowed from the current status leaves status unchanged and calls
    // nothing.
    switch (request) {
    case QSTATUS_RUNNING:
        // Input state is cleared on return so that keys held while away do not stay held.
        if (from == QSTATUS_BACKGROUND || from == QSTATUS_MINIMIZED) {
            status = QSTATUS_RUNNING;
            display.Resume();
            input.ResetState();
            // The virtual timer is suspended only by a minimize; OnRestore runs after a minimize,
            // or after background when suspendInBackground also had background suspend the
            // display.
            if (from == QSTATUS_MINIMIZED || config.suspendInBackground) {
                vtimer.Resume();
                OnRestore();
            }
        } else if (from == QSTATUS_STARTING) {
            status = QSTATUS_RUNNING;
        }
        break;
    case QSTATUS_BACKGROUND:
        if (from == QSTATUS_RUNNING) {
            status = QSTATUS_BACKGROUND;
            if (config.suspendInBackground) display.Suspend();
        }
        break;
    case QSTATUS_MINIMIZED:
        if (from == QSTATUS_RUNNING || from == QSTATUS_BACKGROUND) {
            status = QSTATUS_MINIMIZED;
            // OnMinimize runs before the timer and the display are suspended.
            OnMinimize();
            vtimer.Suspend();
            display.Suspend();
        }
        break;
    case QSTATUS_STARTING:
        status = QSTATUS_STARTING;
        break;
    case QSTATUS_QUITTING:
        // Relies on the numeric order of the status constants: any status numbered at or below
        // QSTATUS_STARTING may quit.
        if (from <= QSTATUS_STARTING) status = QSTATUS_QUITTING;
        break;
    case QSTATUS_EXITED:
        // Only an exit through QUITTING calls OnExit and closes the display; an exit straight from
        // STARTING does neither.
        if (from == QSTATUS_QUITTING) {
            status = QSTATUS_EXITED;
            OnExit(data->instance);
            display.Close();
        } else if (from == QSTATUS_STARTING) {
            status = QSTATUS_EXITED;
        }
        break;
    default:
        break;
    }
}

// ---- Frame limiter --------------------------------------------------------------------------------------

dword QFrameLimiter::Step(dword deltaMs, dword fpsLimit, bool idleSleep) {
    // Waits are in microseconds, while deltaMs is in milliseconds and elapsed counts microseconds.
    const dword idle = idleSleep ? kIdleSleepUs : 0;
    dword wait;
    // With no limit, elapsed stops advancing and the deadline is pinned to it, so a limit set
    // later starts its schedule from that point.
    if (fpsLimit == 0) {
        deadline = elapsed;
        wait = idle;
    } else {
        elapsed += deltaMs * 1000;
        // A second split over fpsLimit frames with the rest carried, so that the deadlines of
        // fpsLimit frames add up to exactly one second.
        const dword n = remainder + 1000000;
        // At 60: 1,000,000/60 gives 16,666 with 40 carried, 1,000,040/60 gives 16,667 with 20,
        // 1,000,020/60 gives 16,667 with 0, so 50,000 µs over three frames.
        deadline += n / fpsLimit;
        remainder = n % fpsLimit;
        if (deadline <= elapsed) {
            // Late or just on time: the schedule starts again from now.
            deadline = elapsed;
            wait = idle;
        } else {
            // Rounded down to whole milliseconds: 13,667 µs ahead waits 13,000.
            wait = (deadline - elapsed) / 1000 * 1000;
            // Less than 1 ms ahead rounds to 0, which becomes the idle wait.
            if (wait == 0) wait = idle;
        }
    }
    if (elapsed > kFold - 1 && deadline > kFold - 1) {
        elapsed %= kFold;
        deadline %= kFold;
    }
    return wait;
}

void ClassQarn::LockFPS() {
    host_sleep_us(limiter.Step(vtimer.RetrieveDelta(), config.fpsLimit, config.idleSleep != 0));
}

// ---- Frames per second
// -------------------------------------------------------------------------------------

void ClassQarn::UpdateFPS(dword now) {
    const dword span = now - fpsTime;
    if (span > 500) {
        // With now in milliseconds this is frames per second times 100: 31 frames over 510 ms
        // gives 6,078, or 60.78.
        fpsAverage = dword(frameCounter) * 100000u / span;
        fpsTime = now;
        frameCounter = 0;
    }
    // Counted after the reset, so the frame that closes a window opens the next one with a count
    // of 1.
    ++frameCounter;
}

void ClassQarn::CalculateFPS() {
    UpdateFPS(ClassQRTimer::Count());
}

// ---- Button poll
// ---------------------------------------------------------------------------------------------

dword ClassQarn::ButtonWord(word dpad, word gpioC, word gpioD) {
    // Only the low byte of dpad is read; a clear bit is a pressed direction, as the inversion
    // below shows.
    dword pad = dpad & 0xFF;
    // A lone diagonal reads as its two neighbouring directions.
    switch (pad) {
    case 0xFD:
        // 0xFD has only bit 1 clear; 0xFA clears bits 0 and 2 instead, which become button codes 1
        // and 3.
        pad = 0xFA;
        break;
    case 0x7F:
        pad = 0xBE;
        break;
    case 0xF7:
        pad = 0xEB;
        break;
    case 0xDF:
        pad = 0xAF;
        break;
    default:
        break;
    }
    // gpioC supplies bits 8 to 15 and gpioD bits 16 to 31; the inversion turns each clear input
    // bit into a set button bit.
    return ~(pad | (dword(gpioC) & 0xFF00) | (dword(gpioD) << 16));
}

void ClassQarn::ProcessButtons(dword buttons) {
    // Only bits that differ from the last poll produce calls, each with code bit + 1, so code 0 is
    // never sent.
    for (dword bit = 0; bit < 32; ++bit) {
        const dword mask = 1u << bit;
        const bool now = buttons & mask;
        const bool before = previousButtons & mask;
        if (now == before) continue;
        dword code = bit + 1;
        // The display sees each change before the application handler and the input object.
        display.VirtualDPad(code, &buttonList);
        if (now) {
            OnButtonDown(code, &buttonList);
            input.OnKeyDown(code);
        } else {
            OnButtonUp(code, &buttonList);
            input.OnKeyUp(code);
        }
    }
    previousButtons = buttons;
}

void ClassQarn::CheckInput() {
    const word dpad = host_reg_read16(HOST_REG_GPIO_M);
    const word gpioC = host_reg_read16(HOST_REG_GPIO_C);
    const word gpioD = host_reg_read16(HOST_REG_GPIO_D);
    ProcessButtons(ButtonWord(dpad, gpioC, gpioD));
}

// ---- One frame
// --------------------------------------------------------------------------------------------------

int ClassQarn::MainLoop(bool) {
    // A frame runs only while running, or in background when background does not suspend;
    // otherwise this call just sleeps.
    if (status != QSTATUS_RUNNING && !(status == QSTATUS_BACKGROUND && !config.suspendInBackground)) {
        host_sleep_us(kGatedSleepUs);
        return 0;
    }
    vtimer.SetSpeed(1000);
    vtimer.Update();
    LockFPS();
    UpdateFPS(ClassQRTimer::Count());
    // Walks the smaller of the configured count and QARN_MAX_CONNECTIONS, skipping empty slots.
    for (dword i = 0; i < config.connections && i < QARN_MAX_CONNECTIONS; ++i)
        if (ClassQConnect* c = connections.connection[i]) c->CheckSockets(window);
    const dword ms = vtimer.RetrieveDelta();
    // Repeats are aged before OnNextFrame, so repeat events raised here are read in this same
    // frame.
    input.CheckRepeat(ms);
    OnNextFrame(&display, ms);
    // What the last poll raised has had its frame; this frame's poll raises the next ones.
    input.ResetEvents();
    CheckInput();
    // With QCFG_NOAUTOFLIP set, the back buffer is shown only if the application flips it.
    if (!(config.flags & QCFG_NOAUTOFLIP)) display.Flip(false);
    return 0;
}
