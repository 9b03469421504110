#include "qfile_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kReplaced = "its temporary file was replaced by another program";

// The folder a file of that name lies in.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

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
    // The temporary name must fit the folder's limit on a name's length like the target's own:
    // the target's name is cut to leave room for the suffix, the suffix keeping it unique.
    const size_t slash = target.rfind('/');
    const size_t baseAt = slash == std::string::npos ? 0 : slash + 1;
    const size_t baseLength = target.size() - baseAt;
    const long limit = pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
    const size_t nameMax = limit > 0 ? size_t(limit) : size_t(NAME_MAX);
    if (baseLength > nameMax) {
        Fail(ENAMETOOLONG);
        return;
    }
    const size_t suffixLength = 11; // ".tmp-" and six characters
    const size_t kept = nameMax > suffixLength ? std::min(baseLength, nameMax - suffixLength) : 0;
    const std::string stem = target.substr(0, baseAt + kept) + ".tmp-";
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = stem + UniqueSuffix();
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) {
        Fail(errno ? errno : EEXIST);
        return;
    }
    created = true;
    // What the file written is, whatever its name comes to hold: the name is only ever trusted
    // again after comparing it with these.
    struct stat own;
    if (fstat(fd, &own) != 0) {
        Fail(errno);
        return;
    }
    device = own.st_dev;
    inode = own.st_ino;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
}

QFileReplace::~QFileReplace() {
    // Checked while the file is still open, so that its inode number cannot have been reused.
    if (created && !committed && HoldsOurFile(temporary)) unlink(temporary.c_str());
    if (fd >= 0) close(fd);
}

void QFileReplace::Fail(int code, const char* reason) {
    if (error != 0) return;
    error = code ? code : EIO;
    why = reason;
}

bool QFileReplace::HoldsOurFile(const std::string& name) const {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

bool QFileReplace::Write(const void* data, size_t n) {
    // The file is kept open after the rename only to hold its inode; it is not written again.
    if (committed) return false;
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
    // Another program that can write to the folder may have put a link or a file of its own under
    // the temporary name: that is never put in place of the target, nor removed. The file stays
    // open until the end, so that its inode number cannot be reused by another file meanwhile.
    if (Ok() && !HoldsOurFile(temporary)) Fail(EEXIST, kReplaced);
    if (Ok()) PutInPlace();
    committed = Ok();
    return committed;
}

void QFileReplace::PutInPlace() {
    const char *from = temporary.c_str(), *to = target.c_str();
    // The name can still change between that look and the rename. So the two names are exchanged
    // in one step and the target checked: when it did not get the file written, the exchange is
    // undone and the target is as it was. A new target is made without replacing anything and
    // moved back the same way.
    struct stat old;
    const bool exists = lstat(to, &old) == 0;
    if (exists && !S_ISDIR(old.st_mode) && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
        if (HoldsOurFile(target)) {
            // The old file, now under the temporary name, goes as a rename would have removed it.
            struct stat st;
            if (lstat(from, &st) == 0 && st.st_dev == old.st_dev && st.st_ino == old.st_ino) unlink(from);
            return;
        }
        renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
        Fail(EEXIST, kReplaced);
        return;
    }
    if (!exists && errno == ENOENT && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        if (HoldsOurFile(target)) return;
        renameat2(AT_FDCWD, to, AT_FDCWD, from, RENAME_NOREPLACE);
        Fail(EEXIST, kReplaced);
        return;
    }
    // A folder, or a file system that cannot exchange names: a plain rename, and what was put in
    // place is checked after, so that another program's file is at least never reported as done.
    if (rename(from, to) != 0)
        Fail(errno);
    else if (!HoldsOurFile(target))
        Fail(EEXIST, "its temporary file was replaced by another program as it was put in place");
}

const char* QFileReplace::Reason() const {
    if (!error) return nullptr;
    return why ? why : std::strerror(error);
}

const char* QFileReplace::Refusal(const char* name) {
    struct stat st;
    if (!name || !*name) return "no file name";
    if (lstat(name, &st) != 0) return errno == ENOENT ? nullptr : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return nullptr;
    return S_ISDIR(st.st_mode) ? "is a folder" : "is not a plain file";
}

const char* QFileReplace::FolderRefusal(const char* name) {
    if (!name || !*name) return "no file name";
    const std::string folder = FolderOf(name);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return nullptr;
}
