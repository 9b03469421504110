// A build for a PC: the start chooses between the window and the headless backend.
#include "host_backend.h"

namespace host {

const Backend* builtBackend() {
    return nullptr;
}

} // namespace host
