// The input script of GP2X_INPUT: its file read and its lines parsed. Not for programs: they use
// host.h.
#ifndef QARN_PLATFORM_HOST_SCRIPT_H
#define QARN_PLATFORM_HOST_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ScriptEvent {
    uint32_t frame;
    int button;
    bool down;
    int line;
};

// The largest script file taken: far above any real one (4 MB holds some 300 000 events, a
// button changing every frame for over an hour), and a huge file under the name cannot fill the
// memory before the program starts.
constexpr size_t kMaxScriptBytes = size_t(4) << 20;

// What is wrong with a script: the line (0: the file as a whole) and why.
struct ScriptError {
    int line = 0;
    std::string reason;
};

// The events of a script's text, by frame and in file order within a frame; false with the first
// fault found.
bool parseScriptText(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// Reads the script file (a plain file of at most kMaxScriptBytes) and parses it; a script that
// cannot be read or is bad ends the program with the reason, naming the line.
std::vector<ScriptEvent> parseInputScript(const std::string& path);

} // namespace host

#endif
