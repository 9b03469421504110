// Any bytes as a GP2X_INPUT script: a script is taken or refused with the line at fault, and what
// is taken holds only real buttons, in frame order.
#include "host.h"
#include "host_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > host::kMaxScriptBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptEvent> events;
    host::ScriptError error;
    if (!host::parseScriptText(text, events, error)) {
        if (error.reason.empty() || error.line < 0) std::abort();
        return 0;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const host::ScriptEvent& e = events[i];
        if (e.button < 0 || e.button >= HOST_BUTTON_COUNT || e.frame > 999999999u || e.line < 1) std::abort();
        if (i > 0 && (events[i - 1].frame > e.frame ||
                      (events[i - 1].frame == e.frame && events[i - 1].line >= e.line)))
            std::abort();
    }
    return 0;
}
