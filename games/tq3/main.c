/*
 * tq3 start-up and game loop: settings and high scores, SDL and the mixer, the menu and game
 * loop of the other modules, the high-score entry after each game, and the exit to the
 * device menu.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_sdl.h"
#include "tq3.h"
#include "tq3_internal.h"

/* The game's pause flag is called pause here, as everywhere in the game's code, but it must
 * not link under that name: the C library's pause() would be replaced by an int for every
 * module of the program. So the name is mapped in this file only (after every system header). */
#define pause tq3_pause

/* Data files are read relative to the current working directory. */
#define DATA_DIR "./data"

SDL_Surface* screen;
SDL_Surface* gfx;
Mix_Music* bgm;
Mix_Music* bgm_boss;
Mix_Chunk* efx[TQ3_EFFECTS];
/* Nonzero only when the audio subsystem started and Mix_OpenAudio succeeded. Every music and mixer
   call is guarded by it. */
int sound;
/* Used when no settings file can be read: sound on, player 1 on the pad. */
int conf[4] = {1, 1, 0, 0};
Hiscore hiscore[TQ3_HISCORES];
SDL_Joystick* joy[2];
int done;
Uint32 tick, ntick;
SDL_Event event;
int pause;
/* The earliest tick at which Start may toggle the pause again: 200 ms after the last toggle. */
Uint32 pause_tick;
/* The positions of the two background layers, counted down from 200 toward 0. */
float scroll, scroll2;

/* A game ends this many frames after both players are out. */
#define OUT_FRAMES 400

/* Returns 1 only when the whole path fit into size: snprintf reports the length it needed, so a
   truncated result fails the comparison. For example, HOME "/home/u" yields "/home/u/.tq3rc". */
int tq3UserConfigPath(char* path, size_t size) {
    const char* home = getenv("HOME");
    if (size) path[0] = 0;
    /* A HOME cut at 500 characters would name another file: then there is no per-user file. */
    if (!home || !*home || strlen(home) > 500) return 0;
    return snprintf(path, size, "%.500s/.tq3rc", home) < (int)size;
}

static void dataPath(char* path, size_t size, const char* name) {
    snprintf(path, size, "%s/%s", DATA_DIR, name);
}

/* A missing file is only logged, so its bgm or efx slot stays NULL and later code must test it.
   The function returns 0 in every case. Effect files efx1.wav … efxN.wav go into slots 0 … N−1 at
   half volume, 64 of 128. Passing freesrc 1 makes the mixer close rw. */
int soundLoad(void) {
    char path[TQ3_PATH_MAX];
    int n;
    dataPath(path, sizeof path, "bgm1.xm");
    bgm = Mix_LoadMUS(path);
    if (!bgm) fprintf(stderr, "Unable load bgm: %s\n", SDL_GetError());
    dataPath(path, sizeof path, "bgm2.xm");
    bgm_boss = Mix_LoadMUS(path);
    if (!bgm_boss) fprintf(stderr, "Unable load bgm_boss: %s\n", SDL_GetError());
    for (n = 1; n <= TQ3_EFFECTS; ++n) {
        SDL_RWops* rw;
        snprintf(path, sizeof path, "%s/efx%i.wav", DATA_DIR, n);
        rw = SDL_RWFromFile(path, "rb");
        efx[n - 1] = rw ? Mix_LoadWAV_RW(rw, 1) : NULL;
        if (efx[n - 1])
            Mix_VolumeChunk(efx[n - 1], 64);
        else
            fprintf(stderr, "Unable load efx: %s\n", SDL_GetError());
    }
    return 0;
}

/* One layer of the background: the band of the sheet from row 204, 200 rows tall, drawn so
 * that it wraps vertically by the layer's whole position. */
static void drawBandColumn(int srcX, int dstX, int width, float position) {
    /* With s = 150, sheet rows 354–403 are drawn at screen rows 0–49, then rows 204–353 at rows
       50–199. Position 0 takes a single blit. At 200, the first blit is zero rows tall and the
       second covers the screen. */
    const int top = 204, height = 200;
    SDL_Rect src, dst;
    int s = (int)position;
    if (position == 0.0f) {
        src.x = (Sint16)srcX, src.y = top, src.w = (Uint16)width, src.h = height;
        dst.x = (Sint16)dstX, dst.y = 0;
        SDL_UpperBlit(gfx, &src, screen, &dst);
        return;
    }
    src.x = (Sint16)srcX, src.y = (Sint16)(top + s), src.w = (Uint16)width, src.h = (Uint16)(height - s);
    dst.x = (Sint16)dstX, dst.y = 0;
    SDL_UpperBlit(gfx, &src, screen, &dst);
    src.x = (Sint16)srcX, src.y = top, src.w = (Uint16)width, src.h = (Uint16)s;
    dst.x = (Sint16)dstX, dst.y = (Sint16)(height - s);
    SDL_UpperBlit(gfx, &src, screen, &dst);
}

void tq3DrawBackground(void) {
    /* !(x > 0) also resets a value that is not a number. The main layer wraps every 400 frames at
       0.5 per frame; the side strips wrap every 100 frames at 2 per frame. */
    if (!(scroll > 0.0f))
        scroll = 200.0f;
    else
        scroll -= 0.5f;
    drawBandColumn(1, 0, 320, scroll);

    if (!(scroll2 > 0.0f))
        scroll2 = 200.0f;
    else
        scroll2 -= 2.0f;
    /* The two side strips are 25 pixels wide, at screen x 0 and x 295, taken from sheet columns
       324 and 358. */
    drawBandColumn(324, 0, 25, scroll2);
    drawBandColumn(358, 295, 25, scroll2);
}

static void saveScreenshot(void) {
    /* Each screenshot overwrites the previous one in the working directory. Passing freedst 1
       closes rw after saving. */
    SDL_RWops* rw = SDL_RWFromFile("scnshot.bmp", "wb");
    if (rw) SDL_SaveBMP_RW(screen, rw, 1);
}

/* The loop runs until done is set or OUT_FRAMES frames have been drawn with both players out.
   Input and player control run on every pass, even while paused; drawing and the engines run only
   once more than 15 ms have passed. */
void gameLoop(void) {
    int outFrames = 0;
    done = 0;
    tick = host_SDL_GetTicks();
    while (!done && outFrames < OUT_FRAMES) {
        Uint32 now;
        while (host_SDL_PollEvent(&event)) {
            /* Only the first player's pad is checked when that player uses one. The replaced event
               is no longer SDL_JOYBUTTONDOWN, so the checks below skip it. */
            if (player[0].joy && joy[0]) {
                host_SDL_JoystickUpdate();
                if (host_SDL_JoystickGetButton(joy[0], HOST_BTN_UPLEFT)) {
                    event.type = SDL_KEYDOWN;
                    event.key.type = SDL_KEYDOWN;
                    event.key.state = SDL_PRESSED;
                    event.key.keysym.sym = (SDLKey)112;
                }
            } else if (player[1].joy && joy[1]) {
                host_SDL_JoystickUpdate();
                if (host_SDL_JoystickGetButton(joy[1], HOST_BTN_UPLEFT)) {
                    event.type = SDL_KEYDOWN;
                    event.key.type = SDL_KEYDOWN;
                    event.key.state = SDL_PRESSED;
                    event.key.keysym.sym = (SDLKey)112;
                }
            }
            /* Quit, pause and screenshot are read from pad 0 only. */
            if (event.type == SDL_JOYBUTTONDOWN) {
                if (host_SDL_JoystickGetButton(joy[0], HOST_BTN_SELECT)) {
                    done = 1;
                } else if (host_SDL_JoystickGetButton(joy[0], HOST_BTN_START) &&
                           host_SDL_GetTicks() > pause_tick) {
                    writeCString(gfx, screen, 98, 20, "game paused", 0);
                    host_SDL_Flip(screen);
                    pause = !pause;
                    pause_tick = host_SDL_GetTicks() + 200;
                } else if (host_SDL_JoystickGetButton(joy[0], HOST_BTN_R)) {
                    saveScreenshot();
                }
            }
        }
        if (player[0].energy) control_player_joy(joy[0], &player[0]);
        if (player[1].energy) control_player_joy(joy[1], &player[1]);
        if (pause) continue;

        now = host_SDL_GetTicks();
        ntick = now;
        /* Unsigned subtraction keeps the difference correct across a wrap of the tick counter. */
        if (now - tick <= 15) continue;
        tick = now;

        tq3DrawBackground();
        engine_enemy();
        engine_fire();
        if (player[0].energy) engine_player(&player[0]);
        if (player[1].energy) engine_player(&player[1]);
        /* Only drawn frames count toward OUT_FRAMES, so a pause delays the end of the game. */
        if (!player[0].energy && !player[1].energy) ++outFrames;
        engine_obj();
        engine_vefx();
        drawPanel(gfx, screen, player);
        host_SDL_Flip(screen);
    }
}

/* The table is kept in descending order. The scan climbs from the bottom past every entry strictly
   lower than the score, so an equal score stays above the new one. With scores 900, 500 and 100, a
   new 500 stops at index 1: pos is 2, nothing shifts, and the last entry is replaced. If no entry
   was passed, the score does not qualify and 1 is returned. The result is 0 only when getName
   fails. */
int tq3InsertScore(int number) {
    Player* p = &player[number - 1];
    uint32_t s = (uint32_t)p->score;
    int last = TQ3_HISCORES - 1, pos;
    while (last >= 0 && hiscore[last].score < s)
        --last;
    if (last == TQ3_HISCORES - 1) return 1;
    pos = last + 1;
    /* Moves the entries from pos down by one slot; the bottom entry is dropped. */
    memmove(&hiscore[pos + 1], &hiscore[pos], sizeof(Hiscore) * (size_t)(TQ3_HISCORES - 1 - pos));
    memset(hiscore[pos].name, 0, sizeof hiscore[pos].name);
    hiscore[pos].stage = p->stage;
    hiscore[pos].score = s;
    if (!getName(&hiscore[pos], pos + 1, number)) return 0;
    hiscores();
    return 1;
}

static void printNotice(void) {
    printf("tq3 1.0: a vertically scrolling arcade game for one or two players\n"
           "no options: start it without arguments and play with the pad\n");
}

int main(int argc, char* argv[]) {
    char path[TQ3_PATH_MAX];
    int haveUserConfig;
    Uint32 flags;
    const SDL_VideoInfo* info;
    int depth;
    SDL_Rect area;

    /* Any first argument starting with "-v" prints the notice and exits with status 1. */
    if (argc == 2 && argv[1][0] == '-' && argv[1][1] == 'v') {
        printNotice();
        return 1;
    }

    /* The per-user file comes first, then the data file; when neither can be read, conf keeps its
       initial values. */
    haveUserConfig = tq3UserConfigPath(path, sizeof path);
    if (!haveUserConfig || !loadCFG(path, conf)) {
        dataPath(path, sizeof path, "tq3.cfg");
        if (!loadCFG(path, conf)) fprintf(stderr, "unable to read configuration, using defaults\n");
    }

    dataPath(path, sizeof path, "tq3-hiscore");
    if (!loadScore(path, hiscore)) fprintf(stderr, "unable to read hi-scores, using defaults\n");

    /* With conf[0] zero, audio is never started, so sound stays 0. */
    flags = conf[0] ? (SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK)
                    : (SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    if (host_SDL_Init(flags) < 0) {
        fprintf(stderr, "Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    atexit(host_SDL_Quit);

    sound = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (sound && conf[0]) {
        /* Opens the mixer at 16000 Hz, 16-bit little-endian, stereo, with a 256-sample buffer. */
        if (Mix_OpenAudio(16000, AUDIO_S16LSB, 2, 256) < 0) {
            fprintf(stderr, "Unable to set audio: %s\n", SDL_GetError());
            sound = 0;
        } else {
            soundLoad();
        }
    }

    info = host_SDL_GetVideoInfo();
    /* Uses the current display depth, or 8 bits when no format is reported. */
    depth = (info && info->vfmt) ? info->vfmt->BitsPerPixel : 8;
    screen = host_SDL_SetVideoMode(320, 200, depth, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_HWPALETTE);
    if (!screen) {
        fprintf(stderr, "Unable to set video mode: %s\n", SDL_GetError());
        return 1;
    }
    area.x = 0, area.y = 0, area.w = 320, area.h = 200;
    host_SDL_GP2X_Display(&area);

    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        int count = host_SDL_NumJoysticks();
        /* Pads are opened by index. A slot without a pad stays NULL, as statics start zeroed. */
        if (count > 0) joy[0] = host_SDL_JoystickOpen(0);
        if (count > 1) joy[1] = host_SDL_JoystickOpen(1);
    }

    SDL_ShowCursor(SDL_DISABLE);
    dataPath(path, sizeof path, "gfx.bmp");
    gfx = loadBMP(path);
    if (!gfx) {
        fprintf(stderr, "Unable load gfx: %s\n", SDL_GetError());
        return 1;
    }
    /* Magenta pixels of the sheet become transparent in every blit from gfx. */
    if (SDL_SetColorKey(gfx, SDL_SRCCOLORKEY, SDL_MapRGB(gfx->format, 255, 0, 255)) < 0) {
        fprintf(stderr, "Unable to setup gfx: %s\n", SDL_GetError());
        return 1;
    }

    /* Each pass of menu() that returns nonzero plays one game. The engine, the boss flag, the pad
       choice and the pause state are reset before gameLoop, and the 2 s delay matches the music's
       fade-in. */
    while (menu()) {
        engine_init();
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 0, 0, 0));
        host_SDL_Flip(screen);
        if (sound && bgm) {
            Mix_VolumeMusic(128);
            Mix_FadeInMusic(bgm, -1, 2000);
            host_SDL_Delay(2000);
        }
        boss = 0;
        /* A setting of 1 means that player is driven by a pad. */
        player[0].joy = conf[1] == 1;
        player[1].joy = conf[2] == 1;
        pause = 0;
        pause_tick = 0;

        gameLoop();

        if (sound && bgm) {
            Mix_FadeOutMusic(2000);
            host_SDL_Delay(3000);
        }
        /* Player 2's score is entered only if player 1's entry returned 1. */
        if (tq3InsertScore(1)) tq3InsertScore(2);
    }

    /* Everything is released and saved before host_exec_menu, since the process is replaced there.
       The return 0 below runs only if that call comes back. */
    if (sound) {
        int n;
        if (bgm) Mix_FreeMusic(bgm);
        if (bgm_boss) Mix_FreeMusic(bgm_boss);
        bgm = bgm_boss = NULL;
        for (n = 0; n < TQ3_EFFECTS; ++n)
            if (efx[n]) {
                Mix_FreeChunk(efx[n]);
                efx[n] = NULL;
            }
        Mix_CloseAudio();
    }
    if (joy[0]) host_SDL_JoystickClose(joy[0]);
    if (joy[1]) host_SDL_JoystickClose(joy[1]);
    joy[0] = joy[1] = NULL;
    SDL_FreeSurface(gfx);
    gfx = NULL;
    engine_release();
    /* Without a usable HOME there is no per-user file to write the settings to. */
    if (tq3UserConfigPath(path, sizeof path)) saveCFG(path, conf);
    /* Scores are written back to the data directory, not to the per-user file. */
    dataPath(path, sizeof path, "tq3-hiscore");
    if (!saveScore(path, hiscore))
        fprintf(stderr, "unable to save hi-scores\ndo you have permissions to write into %s?\n", path);

    /* Changes to the menu's folder and replaces this program with it. */
    host_exec_menu();
    return 0;
}
