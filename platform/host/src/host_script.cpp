// The input script of GP2X_INPUT: one event a line, "<frame> <BUTTON>+" or "<frame> <BUTTON>-",
// blank lines and "#" comments skipped.
#include "host_script.h"

#include "host_state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool parseScriptText(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error) {
    events.clear();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        error = {0, "starts with a UTF-8 byte-order mark; save it as plain text"};
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameText, buttonText, extra;
        if (!(words >> frameText)) continue;
        auto bad = [&](const std::string& why) {
            error = {lineNo, why};
            return false;
        };
        if (!(words >> buttonText) || (words >> extra))
            return bad("expected \"<frame> <BUTTON>+\" or \"<frame> <BUTTON>-\"");
        for (char c : frameText)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return bad("bad frame number \"" + frameText + "\"");
        if (frameText.size() > 9) return bad("frame number too large \"" + frameText + "\"");
        char sign = buttonText.size() > 1 ? buttonText.back() : 0;
        if (sign != '+' && sign != '-') return bad("button must end in + or -: \"" + buttonText + "\"");
        int button = host_button_from_name(buttonText.substr(0, buttonText.size() - 1).c_str());
        if (button < 0) return bad("unknown button \"" + buttonText.substr(0, buttonText.size() - 1) + "\"");
        events.push_back({uint32_t(std::stoul(frameText)), button, sign == '+', lineNo});
    }
    // Events keep their file order within a frame; frames need not be sorted in the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

std::vector<ScriptEvent> parseInputScript(const std::string& path) {
    // Only a plain file of bounded size is read. It is opened without blocking and judged by
    // what was opened, so a FIFO cannot hold the start and nothing can be swapped in between
    // the check and the read.
    const std::string cannotRead = "GP2X_INPUT: cannot read \"" + path + "\": ";
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(cannotRead + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        fail(cannotRead + std::strerror(error));
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        fail("GP2X_INPUT: \"" + path + "\" is a folder, not an input script");
    }
    const std::string tooLarge = cannotRead + "larger than " + std::to_string(kMaxScriptBytes) +
                                 " bytes, the most an input script may have";
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMaxScriptBytes) {
        close(fd);
        fail(S_ISREG(st.st_mode) ? tooLarge : cannotRead + "not a plain file");
    }
    // The file may grow under the reader: the bound holds for what is read, too.
    std::string text;
    text.reserve(size_t(st.st_size));
    char buf[16384];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            fail(cannotRead + std::strerror(error));
        }
        text.append(buf, size_t(n));
        if (text.size() > kMaxScriptBytes) {
            close(fd);
            fail(tooLarge);
        }
    }
    close(fd);
    std::vector<ScriptEvent> events;
    ScriptError error;
    if (!parseScriptText(text, events, error))
        fail("GP2X_INPUT " + path + (error.line ? " line " + std::to_string(error.line) : "") + ": " +
             error.reason);
    return events;
}

} // namespace host
