/*
 * The host layer's stand-ins for the SDL calls it covers, for the programs written on SDL.
 * See host.h for the rest of the layer; C linkage as there.
 */
#ifndef QARN_PLATFORM_HOST_SDL_H
#define QARN_PLATFORM_HOST_SDL_H

#include "host.h"

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- SDL programs ---------------------------------------------------------------------------
 * Drop-in replacements for the SDL calls the layer covers. */

int host_SDL_Init(Uint32 flags);
void host_SDL_Quit(void);
/* What the device's SDL answers before a mode is set: its display is 16-bit 5:6:5. */
const SDL_VideoInfo* host_SDL_GetVideoInfo(void);
SDL_Surface* host_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
/* Shows the screen surface: this is one frame. */
int host_SDL_Flip(SDL_Surface* screen);
void host_SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
Uint32 host_SDL_GetTicks(void);
void host_SDL_Delay(Uint32 ms);
/* Joystick button events of the pad come first, then the other SDL events; keys that stand for
 * buttons are consumed, and Escape or closing the window ends the program. */
int host_SDL_PollEvent(SDL_Event* event);
int host_SDL_WaitEvent(SDL_Event* event);
int host_SDL_NumJoysticks(void);
SDL_Joystick* host_SDL_JoystickOpen(int index);
void host_SDL_JoystickClose(SDL_Joystick* joystick);
int host_SDL_JoystickNumButtons(SDL_Joystick* joystick);
Uint8 host_SDL_JoystickGetButton(SDL_Joystick* joystick, int button);
void host_SDL_JoystickUpdate(void);
/* The device's SDL display-area call: nothing to do on a PC. */
void host_SDL_GP2X_Display(SDL_Rect* area);

#ifdef __cplusplus
}
#endif

#endif
