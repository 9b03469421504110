// The host layer built without SDL (the cross build for the handheld's processor): frames are
// never shown in a window, and no program reads SDL events.
#include "host_state.h"

namespace host {

bool openWindow(int, int) {
    return false;
}

bool windowShown() {
    return false;
}

void presentRgb(const std::vector<uint8_t>&, int, int) {}

void pumpWindow() {}

void padChanged(int, bool) {}

} // namespace host
