// The sound kit's output on a PC: SDL audio, mixed on SDL's audio thread (its dummy driver when
// headless).
#include "hss_output.h"

#include <SDL/SDL.h>

namespace hssout {

bool open(uint32_t rate, uint32_t bits, uint32_t channels, Fill fill, void* user) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = fill;
    want.userdata = user;
    if (SDL_OpenAudio(&want, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void start() {
    SDL_PauseAudio(0);
}

void close() {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void lock() {
    SDL_LockAudio();
}

void unlock() {
    SDL_UnlockAudio();
}

} // namespace hssout
