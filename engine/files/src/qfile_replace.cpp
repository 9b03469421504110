#include "qfile_replace.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six characters for a temporary name; the system's random source, or the clock, the process
// and a counter where it has none (the exclusive creation catches any repeat).
std::string UniqueSuffix() {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char raw[6];
    if (getrandom(raw, sizeof raw, GRND_NONBLOCK) != ssize_t(sizeof raw)) {
        timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        uint64_t v = uint64_t(t.tv_nsec) * 2654435761u ^ uint64_t(getpid()) << 20 ^ ++counter;
        for (unsigned char& c : raw) {
            c = static_cast<unsigned char>(v);
            v = v >> 8 | v << 56;
        }
    }
    std::string s;
    for (unsigned char c : raw)
        s += kDigits[c % (sizeof kDigits - 1)];
    return s;
}

} // namespace

QFileReplace::QFileReplace(const char* name) : target(name ? name : "") {
    if (target.empty()) {
        Fail(ENOENT);
        return;
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + UniqueSuffix();
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) {
        Fail(errno ? errno : EEXIST);
        return;
    }
    created = true;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
}

QFileReplace::~QFileReplace() {
    if (fd >= 0) close(fd);
    if (created && !committed) unlink(temporary.c_str());
}

void QFileReplace::Fail(int code) {
    if (error == 0) error = code ? code : EIO;
}

bool QFileReplace::Write(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (Ok() && n) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            Fail(w < 0 ? errno : ENOSPC);
            break;
        }
        p += w;
        n -= size_t(w);
    }
    return Ok();
}

bool QFileReplace::Commit() {
    if (!Ok() || committed) return Ok() && committed;
    if (fsync(fd) != 0) Fail(errno);
    if (close(fd) != 0) Fail(errno);
    fd = -1;
    if (Ok() && rename(temporary.c_str(), target.c_str()) != 0) Fail(errno);
    committed = Ok();
    return committed;
}

const char* QFileReplace::Reason() const {
    return error ? std::strerror(error) : nullptr;
}

const char* QFileReplace::Refusal(const char* name) {
    struct stat st;
    if (!name || !*name) return "no file name";
    if (lstat(name, &st) != 0) return errno == ENOENT ? nullptr : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return nullptr;
    return S_ISDIR(st.st_mode) ? "is a folder" : "is not a plain file";
}
