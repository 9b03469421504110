// The host layer built without SDL (the cross build for the handheld's processor): there is no
// window backend, and no program reads SDL events.
#include "host_backend.h"

namespace host {

const Backend* windowBackend() {
    return nullptr;
}

void padChanged(int, bool) {}

} // namespace host
