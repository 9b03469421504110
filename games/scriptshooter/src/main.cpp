// scriptshooter: a shooter runtime whose game lives entirely in the scripts of its data folder.
#include <cstdlib>
#include <ctime>

#include "host_sdl.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_sound.h"
#include "ss_video.h"

int main() {
    // The display runs in its 8-bit palette mode; the host layer's framebuffer takes its
    // geometry from GP2X_FB, so ask for that mode unless a test chose one.
    setenv("GP2X_FB", "320x240x8", 0);
    host_init();
    srand(host_seed(uint32_t(host_time())));

    ss::frame_period = 16;
    if (!ss::InitSystem()) ss::ExitToMenu(0);
    ss::InitDirTable();
    ss::InitVideo();
    if (!ss::InitSound()) ss::ExitToMenu(0);
    ss::InitInstancePool();
    ss::InitScript();
    ss::RegisterInterface(ss::script_state);
    ss::RunScript("start.lua");

    ss::CloseScript();
    ss::CloseSound();
    ss::CloseVideo();
    host_SDL_Quit();
    ss::ExitToMenu(0);
}
