// The name a program is shown by, read from its name file.
#include "host_name.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

// Keeps only the first line and drops control bytes and DEL. Overlong names are cut at
// kProgramNameBytes, and trailing spaces are trimmed.
std::string programNameFromBytes(const char* bytes, size_t size) {
    std::string name;
    for (size_t i = 0; i < size && bytes[i] != '\n' && bytes[i] != '\r'; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) continue;
        name += char(c);
    }
    if (name.size() > kProgramNameBytes) {
        size_t cut = kProgramNameBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a lead byte and
        // no character is split; name[cut] exists because the name is longer than the cut.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string readProgramName(const std::string& folder, const std::string& fallback) {
    // O_NONBLOCK keeps a FIFO named name.txt from holding the open, and the fstat below then
    // rejects it as not a regular file.
    const int fd = open((folder + "/name.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fallback;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fallback;
    }
    // The first line is all that counts, and a name is short: a few bytes more than one tell.
    char buf[128];
    ssize_t got;
    do
        got = read(fd, buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    close(fd);
    // A failed read gives size 0, hence an empty name and the fallback.
    const std::string name = programNameFromBytes(buf, got > 0 ? size_t(got) : 0);
    return name.empty() ? fallback : name;
}

std::string ownProgramName() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "GP2X";
    const std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    // For "/prog" the folder is "/" and the fallback "prog"; with no slash, npos + 1 wraps to 0
    // and the whole path is the fallback.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return readProgramName(folder, path.substr(slash + 1));
}

} // namespace host
