// The SDL side of the host layer shared by the window backend and the SDL programs' calls. Not
// for programs: they use host_sdl.h.
#ifndef QARN_PLATFORM_HOST_SDL_STATE_H
#define QARN_PLATFORM_HOST_SDL_STATE_H

#include "host_backend.h"

#include <SDL/SDL.h>

#include <deque>

namespace host {

struct Sdl {
    std::deque<SDL_Event> events;  // what the SDL programs read
    SDL_Surface* window = nullptr; // the real window surface
    SDL_Surface* shadow = nullptr; // what SDL programs draw into when the window is scaled
    SDL_Joystick* realJoystick[2] = {nullptr, nullptr};
};

Sdl& sdl();

void queueEvent(const SDL_Event& e);
// Starts SDL's video on the named display, only ever as a window; a display that cannot be
// opened ends the program with the reason.
void openDisplay();
// Opens the window for a picture of width x height, scaled; a display that cannot be opened
// ends the program with the reason.
void openWindow(int width, int height);

} // namespace host

#endif
