// The device backend: the real framebuffer "/dev/fb0", the I/O registers through "/dev/mem" and
// the battery "/dev/batt". The device build links it in place of the start's choice.
#include "host_backend.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {
namespace {

// Process-wide handles of the mappings: a non-null fb or regs means that mapping is open, so a
// second open returns it again, and each close resets the pointer and descriptor together.
struct Device {
    void* fb = nullptr;
    size_t fbLength = 0;
    int fbFd = -1;
    volatile uint16_t* regs = nullptr;
    int regsFd = -1;
};

// A single instance, made on first use and shared by every function of this backend.
Device& device() {
    static Device d;
    return d;
}

// The device runs without the test controls: only the framebuffer's geometry has a default.
void start(State& s) {
    readFramebufferSetting(s);
    s.menuPath = "/usr/gp2x/gp2xmenu";
}

void* fbOpen(State& s) {
    Device& d = device();
    if (d.fb) return d.fb;
    int fd = open("/dev/fb0", O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        close(fd);
        return nullptr;
    }
    // The mapping covers the whole virtual height. For example, 640 bytes per line for 320 pixels
    // of 16 bits, times 240 lines, gives 153600 bytes.
    size_t length = size_t(fix.line_length) * var.yres_virtual;
    void* mem = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // s.fb is filled only after the mapping succeeds, so a failed open leaves the geometry as it
    // was.
    s.fb.xres = var.xres;
    s.fb.yres = var.yres;
    s.fb.xres_virtual = var.xres_virtual;
    s.fb.yres_virtual = var.yres_virtual;
    s.fb.bits_per_pixel = var.bits_per_pixel;
    s.fb.green_length = var.green.length;
    s.fb.line_length = fix.line_length;
    d.fb = mem;
    d.fbLength = length;
    d.fbFd = fd;
    return mem;
}

// Closing when nothing is open only resets the fields.
void fbClose(State&) {
    Device& d = device();
    if (d.fb) munmap(d.fb, d.fbLength);
    if (d.fbFd >= 0) close(d.fbFd);
    d.fb = nullptr;
    d.fbFd = -1;
}

bool regsOpen(State&) {
    Device& d = device();
    if (d.regs) return true;
    int fd = open("/dev/mem", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // Maps the 64 KB register block at physical 0xC0000000. The HOST_REG_* byte offsets index into
    // it.
    void* mem = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xC0000000);
    if (mem == MAP_FAILED) {
        close(fd);
        return false;
    }
    d.regs = static_cast<volatile uint16_t*>(mem);
    d.regsFd = fd;
    return true;
}

void regsClose(State&) {
    Device& d = device();
    if (d.regs) munmap(const_cast<uint16_t*>(d.regs), 0x10000);
    if (d.regsFd >= 0) close(d.regsFd);
    d.regs = nullptr;
    d.regsFd = -1;
}

// Before the registers are mapped, reads and writes go to the stand-in's block.
uint16_t regRead16(State& s, uint32_t offset) {
    const Device& d = device();
    // Offsets are in bytes and the block is read as 16-bit words. For example, HOST_REG_GPIO_C
    // 0x1184 becomes index 0x8C2.
    return d.regs ? d.regs[offset / 2] : standinRegRead16(s, offset);
}

void regWrite16(State& s, uint32_t offset, uint16_t value) {
    Device& d = device();
    if (d.regs)
        d.regs[offset / 2] = value;
    else
        standinRegWrite16(s, offset, value);
}

bool batteryPresent(State&) {
    // Presence means only that the file is readable, so batteryRead can still fail.
    return access("/dev/batt", R_OK) == 0;
}

bool batteryRead(State&, uint16_t* value) {
    int fd = open("/dev/batt", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint16_t v = 0;
    ssize_t n = read(fd, &v, sizeof v);
    close(fd);
    // A short read counts as failure, and *value is left unchanged.
    if (n != ssize_t(sizeof v)) return false;
    *value = v;
    return true;
}

// The device shows its framebuffer by itself.
bool showsFrames(const State&) {
    return false;
}

void present(State&, const std::vector<uint8_t>&, int, int) {}

void pump(State&) {}

// The initialisers follow Backend's field order: the name, then headless, then the operations.
const Backend kDeviceBackend = {
    "device",  false,      start,          fbOpen,      fbClose,     regsOpen, regsClose,
    regRead16, regWrite16, batteryPresent, batteryRead, showsFrames, present,  pump,
};

} // namespace

// The device build answers this table, so the start's choice between the window and the headless
// backend does not apply.
const Backend* builtBackend() {
    return &kDeviceBackend;
}

} // namespace host
