/*
 * The host device layer: everything the programs need of the handheld that a PC lacks.
 *
 * Game and engine code reach the device only through these calls. On a PC the layer stands in
 * for the framebuffer, the I/O registers, the battery, the device menu, joystick 0 and the
 * clock, in a window or headless (chosen at start); the device build talks to the real device
 * files instead.
 *
 * Environment controls (read once, on the first call of any function here):
 *   GP2X_HEADLESS=1        no window, SDL's dummy video and audio drivers
 *   GP2X_SCALE=1..4        window scale (default 2)
 *   GP2X_FB=WxHxBPP        framebuffer geometry (default 320x240x16)
 *   GP2X_INPUT=FILE        scripted input, "<frame> <BUTTON>+" / "<frame> <BUTTON>-" per line (a plain
 *                          file of at most 4 MB)
 *   GP2X_MAX_FRAMES=N      end with status 0 right after frame N is shown
 *   GP2X_SHOT_DIR=DIR      where screenshots go, with GP2X_SHOTS=1,60,300 or GP2X_SHOTS=all
 *   GP2X_CLOCK=virtual     time advances only by what the program sleeps or waits
 *   GP2X_SEED=N            seed of every random source
 *   GP2X_BATTERY=N         the battery reading; unset, the battery device is missing
 *   GP2X_MENU=PATH         the device menu to exec on exit
 *   GP2X_AUDIO_OUT=FILE    the sound kit's mixed output as a WAV file (read by the kit, hss.h)
 *
 * All functions have C linkage so that modules written in C can call them too. The calls that
 * stand in for SDL's are in host_sdl.h, so that code without SDL (the engine) needs no SDL here.
 */
#ifndef QARN_PLATFORM_HOST_H
#define QARN_PLATFORM_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Buttons -------------------------------------------------------------------------------
 * Numbered as the device's SDL joystick 0 numbers them. */
enum HostButton {
    HOST_BTN_UP = 0,
    HOST_BTN_UPLEFT = 1,
    HOST_BTN_LEFT = 2,
    HOST_BTN_DOWNLEFT = 3,
    HOST_BTN_DOWN = 4,
    HOST_BTN_DOWNRIGHT = 5,
    HOST_BTN_RIGHT = 6,
    HOST_BTN_UPRIGHT = 7,
    HOST_BTN_START = 8,
    HOST_BTN_SELECT = 9,
    HOST_BTN_L = 10,
    HOST_BTN_R = 11,
    HOST_BTN_A = 12,
    HOST_BTN_B = 13,
    HOST_BTN_X = 14,
    HOST_BTN_Y = 15,
    HOST_BTN_VOLUP = 16,
    HOST_BTN_VOLDOWN = 17,
    HOST_BTN_CLICK = 18,
    HOST_BUTTON_COUNT = 19
};

/* Name of a button as the input script writes it ("UP", "START", ...), or NULL. */
const char* host_button_name(int button);
/* Button number of a script name, or -1. */
int host_button_from_name(const char* name);

/* ---- Start-up ------------------------------------------------------------------------------ */

/* Reads the environment and chooses the backend. Called implicitly by every other function;
 * a bad setting is reported on stderr and ends the program with status 2. Ctrl+C and SIGTERM
 * end the program as if switched off (status 0) at its next call of the layer. */
void host_init(void);
/* Nonzero when the program runs without a window. */
int host_is_headless(void);
/* Number of the last frame shown (0 before the first). */
uint32_t host_frame_count(void);
/* A function called with ctx whenever a frame is shown, before screenshots and the frame limit
 * (the sound kit renders the sound owed to the virtual clock there). One at a time: setting a
 * hook replaces the last; hook NULL removes it when ctx is the one it was set with. */
void host_set_frame_hook(void (*hook)(void* ctx), void* ctx);

/* ---- Framebuffer "/dev/fb0" ---------------------------------------------------------------- */

typedef struct HostFbInfo {
    uint32_t xres, yres;   /* visible size */
    uint32_t xres_virtual; /* pixels per line */
    uint32_t yres_virtual;
    uint32_t bits_per_pixel; /* 8, 15, 16, 24 or 32 */
    uint32_t green_length;   /* bits of green: 5 for 15-bit, 6 for 16-bit, 8 above */
    uint32_t line_length;    /* bytes per line of the mapping */
} HostFbInfo;

/* Opens the framebuffer: fills the geometry and answers the mapped memory, or NULL. */
void* host_fb_open(HostFbInfo* info);
void host_fb_close(void);
/* One frame has been written to the framebuffer: present it (window), take the screenshots,
 * apply the scripted input of the next frame and end the program after GP2X_MAX_FRAMES. */
void host_fb_present(void);

/* ---- I/O registers (64 KB at physical 0xC0000000) ----------------------------------------- */

enum {
    HOST_REG_GPIO_C = 0x1184, /* buttons, active-low: START..Y in the high byte */
    HOST_REG_GPIO_D = 0x1186, /* buttons, active-low: volume and stick click */
    HOST_REG_GPIO_M = 0x1198, /* buttons, active-low: the d-pad */
    HOST_REG_VSYNC = 0x1182,  /* bit 0x10: vertical sync */
    HOST_REG_PAL_INDEX = 0x2958,
    HOST_REG_PAL_DATA = 0x295A
};

/* Maps the register block; nonzero on success. */
int host_regs_open(void);
void host_regs_close(void);
uint16_t host_reg_read16(uint32_t offset);
void host_reg_write16(uint32_t offset, uint16_t value);
uint32_t host_reg_read32(uint32_t offset);
void host_reg_write32(uint32_t offset, uint32_t value);
/* The 256-entry palette decoded from the palette port, as 0x00RRGGBB. */
const uint32_t* host_palette(void);

/* ---- Battery "/dev/batt" ------------------------------------------------------------------- */

/* Nonzero when the battery device is there. */
int host_battery_present(void);
/* Reads the 16-bit value; nonzero on success. */
int host_battery_read(uint16_t* value);

/* ---- Clock ---------------------------------------------------------------------------------- */

/* Microseconds since the layer started (virtual under GP2X_CLOCK=virtual). */
uint64_t host_time_us(void);
/* gettimeofday() in place: wall clock, or a fixed epoch plus the virtual time. */
void host_gettimeofday(struct timeval* tv);
/* time() in place. */
int64_t host_time(void);
void host_sleep_us(uint64_t us);
int host_virtual_clock(void);

/* ---- Random seed ---------------------------------------------------------------------------- */

/* GP2X_SEED when set, otherwise the given fallback (usually the time). */
uint32_t host_seed(uint32_t fallback);
int host_seed_is_set(void);

/* ---- Device menu and power ----------------------------------------------------------------- */

/* Changes to the menu's folder and replaces the program with the device menu (GP2X_MENU, else
 * "/usr/gp2x/gp2xmenu" when it exists); when there is no menu the program ends with status 0.
 * Returns only when the menu could not be started (the reason is on stderr). */
void host_exec_menu(void);
/* Replaces the program with the one at path, started in folder. The test controls (GP2X_INPUT,
 * GP2X_MAX_FRAMES, GP2X_SHOT_DIR, GP2X_SHOTS) drive only the program they were given to, so the
 * new program does not inherit them, nor any open file but the standard three. Returns only on
 * failure: 1 when the folder cannot be entered, 2 when the program cannot be started; errno
 * tells why. */
int host_exec_program(const char* folder, const char* path);
/* Path of the menu host_exec_menu would start, or NULL when there is none. */
const char* host_menu_path(void);
/* Ends the program at once with the status, as if switched off: nothing more is saved. */
void host_power_off(int status);
/* A function called with ctx once before the layer switches the program off (status 0): a
 * Ctrl+C or SIGTERM seen at the layer's next call, the frame GP2X_MAX_FRAMES shown, or the window
 * closed or Escape pressed. It runs in the program's own flow, never in a signal handler, so it
 * may save what the program would lose; the layer's calls made from it work, but switch nothing
 * off (a second signal still ends the program at once). host_power_off and a program that ends
 * by itself do not call it. One at a time: setting a hook replaces the last; hook NULL removes it
 * when ctx is the one it was set with. */
void host_set_power_off_hook(void (*hook)(void* ctx), void* ctx);

/* ---- The pad (SDL joystick 0) --------------------------------------------------------------- */

/* Reads the window's keyboard and a real joystick 0; called by every read below. */
void host_pump(void);
/* Bit n set while button n is held. */
uint32_t host_pad_state(void);
int host_pad_button(int button);

/* ---- Screenshots ---------------------------------------------------------------------------- */

/* Writes an RGB picture as PNG; rgb holds width*height*3 bytes. Nonzero on success. */
int host_write_png(const char* path, const uint8_t* rgb, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
