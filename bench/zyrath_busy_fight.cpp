// zyrath's busy fight of the play benchmark as a plain program: it sets the fight up as the
// benchmark does and runs the given number of its frames (1 by default). Google Benchmark is not
// built for the handheld, so bench/frame-cost counts the fight with this program on both
// processors, as the difference of two runs of different lengths.
//
//   zyrath_busy_fight [FRAMES]
#include <cstdio>
#include <cstdlib>

#include "zyrath_busy_fight.h"

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 1;
    zbusy::Play& p = zbusy::ThePlay();
    if (!p.ready) {
        std::fprintf(stderr, "zyrath_busy_fight: no display, packs or kinds\n");
        return 1;
    }
    for (long i = 0; i < frames; ++i) {
        p.Restore(p.busy, p.busyPlayer);
        p.Frame();
    }
    return 0;
}
