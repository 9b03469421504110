#include "hss_capture.h"

#include "host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hsscapture {
namespace {

struct Capture {
    std::FILE* file = nullptr;
    std::string path;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t dataBytes = 0;
};

Capture& capture() {
    static Capture c;
    return c;
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void writeHeader(Capture& c) {
    uint8_t h[44] = {'R',
                     'I',
                     'F',
                     'F',
                     0,
                     0,
                     0,
                     0,
                     'W',
                     'A',
                     'V',
                     'E',
                     'f',
                     'm',
                     't',
                     ' ',
                     16,
                     0,
                     0,
                     0,
                     1,
                     0,
                     uint8_t(c.channels),
                     0};
    put32(h + 4, 36 + c.dataBytes);
    put32(h + 24, c.rate);
    put32(h + 28, c.rate * c.channels * 2);
    h[32] = uint8_t(c.channels * 2);
    h[34] = 16;
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    put32(h + 40, c.dataBytes);
    std::fseek(c.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, c.file);
    std::fseek(c.file, 0, SEEK_END);
}

// A capture that cannot be written is a bad setting, ended like the host layer's own.
[[noreturn]] void badSetting(const std::string& message) {
    std::fprintf(stderr, "gp2x: %s\n", message.c_str());
    host_power_off(2);
    std::abort();
}

std::string cannotWrite(const std::string& path) {
    return "GP2X_AUDIO_OUT: cannot write the sound capture \"" + path + "\": ";
}

// Everything written so far is on the file, or the run ends: a capture cut by a full disk or a
// file-size limit must not pass for the whole sound of a run.
void flushOrFail(Capture& c) {
    if (std::fflush(c.file) == 0 && !std::ferror(c.file)) return;
    const int error = errno;
    badSetting(cannotWrite(c.path) + std::strerror(error ? error : EIO));
}

} // namespace

bool wanted() {
    const char* path = std::getenv("GP2X_AUDIO_OUT");
    return path && *path;
}

void begin(uint32_t rate, uint32_t channels) {
    Capture& c = capture();
    const char* path = std::getenv("GP2X_AUDIO_OUT");
    if (!path || !*path) return;
    if (c.file && c.path == path) return;
    if (c.file) std::fclose(c.file);
    c = Capture{};
    // A capture that cannot be written is a bad setting. Only a plain file is taken: opened
    // without blocking and emptied only once it is known to be one, so that a FIFO or a device
    // under the name is refused instead of waited on or written to.
    const std::string name = cannotWrite(path);
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) badSetting(name + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        badSetting(name + "not a plain file");
    }
    const int flags = fcntl(fd, F_GETFL);
    if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        badSetting(name + std::strerror(error));
    }
    c.file = fdopen(fd, "wb");
    if (!c.file) {
        const int error = errno;
        close(fd);
        badSetting(name + std::strerror(error));
    }
    c.path = path;
    c.rate = rate;
    c.channels = channels;
    errno = 0;
    writeHeader(c);
    flushOrFail(c);
}

void write(const int16_t* samples, uint32_t frames) {
    Capture& c = capture();
    if (!c.file || frames == 0) return;
    const size_t count = size_t(frames) * c.channels;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(uint16_t(samples[i]));
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    if (c.dataBytes > 0xFFFFFFFFu - 44 - bytes.size()) return; // a WAV file ends at 4 GB
    errno = 0;
    std::fwrite(bytes.data(), 1, bytes.size(), c.file);
    c.dataBytes += uint32_t(bytes.size());
    writeHeader(c);
    flushOrFail(c);
}

} // namespace hsscapture
