/*
 * Opens the mixer, loads sound chunks from the sound folder, and reads the joystick's buttons as
 * single bytes. InitSound must succeed before LoadSound is of use, and CloseSound stops the music
 * before it closes the device. GetKey collects the held direction, A and X buttons into a bit
 * mask, and KeyFromButtons turns that mask into one key byte.
 */
#include "ss_sound.h"

#include <cstdlib>

#include "host_sdl.h"
#include "ss_host.h"

namespace ss {

bool InitSound() {
    // If the device cannot be opened, the audio subsystem is restarted on SDL's dummy driver so
    // that sound calls still work with no output. Only a second failure returns false.
    if (Mix_OpenAudio(11025, AUDIO_S8, 1, 512) < 0) {
        WriteLog(SDL_GetError());
        // A PC without a sound device: play silently instead of leaving at once.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(11025, AUDIO_S8, 1, 512) < 0) {
            WriteLog(SDL_GetError());
            return false;
        }
    }
    // Up to eight sound chunks can play at once.
    Mix_AllocateChannels(8);
    return true;
}

void CloseSound() {
    Mix_HaltMusic();
    Mix_CloseAudio();
}

Mix_Chunk* LoadSound(const char* name) {
    if (!name) return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(GetSoundPath(name).c_str(), "rb");
    if (!rw) return nullptr;
    // The nonzero second argument hands rw to the mixer, which closes it.
    return Mix_LoadWAV_RW(rw, 1);
}

static byte Button(int b) {
    return byte(host_SDL_JoystickGetButton(joystick, b));
}

byte IsU() {
    return Button(HOST_BTN_UP);
}
byte IsD() {
    return Button(HOST_BTN_DOWN);
}
byte IsL() {
    return Button(HOST_BTN_LEFT);
}
byte IsR() {
    return Button(HOST_BTN_RIGHT);
}
byte IsUL() {
    return Button(HOST_BTN_UPLEFT);
}
byte IsDL() {
    return Button(HOST_BTN_DOWNLEFT);
}
byte IsDR() {
    return Button(HOST_BTN_DOWNRIGHT);
}
byte IsUR() {
    return Button(HOST_BTN_UPRIGHT);
}
byte IsStart() {
    return Button(HOST_BTN_START);
}
byte IsA() {
    return Button(HOST_BTN_A);
}
byte IsX() {
    return Button(HOST_BTN_X);
}
byte IsY() {
    return Button(HOST_BTN_Y);
}

// Example: UP and A held gives 7 * 4 + 2 = 30. If UPRIGHT is held as well, its 8 wins, giving 34.
// X alone gives 0 * 4 + 1 = 1.
byte KeyFromButtons(uint32_t buttons) {
    // Diagonals are tested first, so they win over the straight directions.
    static const int order[8][2] = {{HOST_BTN_UPRIGHT, 8},  {HOST_BTN_UPLEFT, 6}, {HOST_BTN_DOWNRIGHT, 2},
                                    {HOST_BTN_DOWNLEFT, 4}, {HOST_BTN_UP, 7},     {HOST_BTN_DOWN, 3},
                                    {HOST_BTN_LEFT, 5},     {HOST_BTN_RIGHT, 1}};
    int code = 0;
    for (const auto& o : order)
        if (buttons & (1u << o[0])) {
            code = o[1];
            break;
        }
    int key = code * 4;
    if (buttons & (1u << HOST_BTN_A)) key += 2;
    if (buttons & (1u << HOST_BTN_X)) key += 1;
    return byte(key);
}

byte GetKey() {
    uint32_t buttons = 0;
    static const int read[] = {HOST_BTN_UP,   HOST_BTN_UPLEFT,    HOST_BTN_LEFT,  HOST_BTN_DOWNLEFT,
                               HOST_BTN_DOWN, HOST_BTN_DOWNRIGHT, HOST_BTN_RIGHT, HOST_BTN_UPRIGHT,
                               HOST_BTN_A,    HOST_BTN_X};
    // Each held button sets the bit numbered after that button, which is the layout KeyFromButtons
    // tests.
    for (int b : read)
        if (Button(b)) buttons |= 1u << b;
    return KeyFromButtons(buttons);
}

} // namespace ss
