// The handheld's sound device: OSS "/dev/dsp", set to the speaker's format; a write returns once
// the driver has queued the block, which paces the kit's thread.
#include "hss_output_thread.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <unistd.h>

#include <cerrno>

namespace hssout {
namespace {

int device = -1;

bool set(unsigned long request, int wanted) {
    int v = wanted;
    return ioctl(device, request, &v) == 0 && v == wanted;
}

} // namespace

bool sinkOpen(uint32_t rate, uint32_t bits, uint32_t channels) {
    device = ::open("/dev/dsp", O_WRONLY | O_CLOEXEC);
    if (device < 0) return false;
    // The driver keeps a few short fragments (4 of 2^11 bytes), so a change of sound is heard soon.
    int fragments = 4 << 16 | 11;
    ioctl(device, SNDCTL_DSP_SETFRAGMENT, &fragments);
    int speed = int(rate);
    if (!set(SNDCTL_DSP_SETFMT, bits == 16 ? AFMT_S16_NE : AFMT_U8) ||
        !set(SNDCTL_DSP_CHANNELS, int(channels)) || ioctl(device, SNDCTL_DSP_SPEED, &speed) != 0) {
        sinkClose();
        return false;
    }
    return true;
}

bool sinkPlay(const uint8_t* block, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(device, block, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        block += n;
        bytes -= size_t(n);
    }
    return true;
}

void sinkClose() {
    if (device >= 0) ::close(device);
    device = -1;
}

} // namespace hssout
