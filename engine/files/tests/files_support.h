// Small helpers of the file, pack and settings tests: a temporary folder and whole-file access.
#ifndef QARN_FILES_TEST_SUPPORT_H
#define QARN_FILES_TEST_SUPPORT_H

#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace qarn_files_test {

// A fresh folder under TMPDIR (default /tmp), removed with everything in it at the end. Tests
// write nowhere else, so that a run can be checked to leave nothing behind.
struct TempDir {
    static std::string Base() {
        const char* base = getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }
    std::string path;
    TempDir() {
        std::string pattern = Base() + "/qarn-files-XXXXXX";
        char buf[512];
        snprintf(buf, sizeof(buf), "%s", pattern.c_str());
        if (!mkdtemp(buf)) abort();
        path = buf;
    }
    ~TempDir() {
        nftw(
            path.c_str(),
            [](const char* p, const struct stat*, int type, struct FTW*) {
                if (type == FTW_D || type == FTW_DP) chmod(p, 0755);
                return remove(p);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    std::string At(const std::string& name) const { return path + "/" + name; }
};

inline std::u16string U16(const std::string& s) {
    std::u16string w;
    for (char c : s)
        w += static_cast<char16_t>(static_cast<unsigned char>(c));
    return w;
}

// Little-endian 32-bit values inside byte strings, as pack files hold them.
inline uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

inline std::string Le32s(uint32_t v) {
    std::string s(4, '\0');
    Put32(s, 0, v);
    return s;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Runs body in a child process whose files cannot grow beyond limit bytes (a full disk as the
// program sees it: writes past the limit fail) and answers the child's exit status, or -1 when
// it did not exit by itself. A limit of 0 leaves file sizes alone.
inline int InChild(std::function<int()> body, rlim_t limit = 0) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (limit) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit r = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace qarn_files_test

#endif
