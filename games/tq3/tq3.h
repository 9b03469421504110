/*
 * tq3: what the start-up module (main.c) and the drawing helpers (textpanel.c) share with the
 * game's other modules (menus, engine steps, player control, name entry, settings and score
 * files). Everything has C linkage, so modules written in C or C++ link against the same names.
 */
#ifndef TQ3_H
#define TQ3_H

#include <stdint.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One player. main.c and textpanel.c read only joy..lives; the fields around them belong to the
 * other modules. The order of joy..lives is fixed. */
typedef struct Player {
    int x, y;       /* position on the screen */
    int joy;        /* the controls come from the player's joystick when nonzero */
    int score;      /* compared as an unsigned number when entering the high scores */
    uint8_t stage;  /* stored with a high score */
    uint8_t energy; /* 0: the player is out */
    uint8_t weapon; /* kind shown by the panel icon, 0 to 2 */
    uint8_t lives;  /* shown increased by one on the panel */
    int fire_delay;
    int anim;
} Player;

/* One entry of the high-score table, best first. */
typedef struct Hiscore {
    char name[12];
    uint32_t stage;
    uint32_t score;
} Hiscore;

#define TQ3_HISCORES 10
#define TQ3_EFFECTS 8

/* ---- Defined by main.c ---------------------------------------------------------------------- */

extern SDL_Surface* screen; /* the video surface, 320x200 */
extern SDL_Surface* gfx;    /* the graphics sheet, colour key (255, 0, 255) */
extern Mix_Music* bgm;      /* game music */
extern Mix_Music* bgm_boss; /* played by the other modules when the boss comes */
extern Mix_Chunk* efx[TQ3_EFFECTS];
extern int sound;   /* audio open and sound switched on */
extern int conf[4]; /* [0] sound on, [1] player 1 on the joystick, [2] player 2 likewise, [3] free */
extern Hiscore hiscore[TQ3_HISCORES];
extern SDL_Joystick* joy[2]; /* NULL when absent */
extern int done;             /* ends the game loop */
extern Uint32 tick, ntick;   /* time of the last game frame; the clock at the last loop pass */
extern SDL_Event event;      /* the event last taken by the game loop */
/* The pause flag links as tq3_pause: a global named pause would take the place of the C
 * library's pause() for the whole program. main.c calls it pause through a macro of its own. */
extern int tq3_pause;
extern Uint32 pause_tick; /* earliest time of the next pause toggle */
extern float scroll, scroll2;

int soundLoad(void);
void gameLoop(void);

/* ---- Defined by textpanel.c ----------------------------------------------------------------- */

SDL_Surface* loadBMP(const char* path);
void writeNumber(SDL_Surface* sheet, SDL_Surface* target, int x, int y, int value, int digits);
void writeCString(SDL_Surface* sheet, SDL_Surface* target, int x, int y, const char* text, int row);
void drawPanel(SDL_Surface* sheet, SDL_Surface* target, Player* players);
char SDLK2ascii(SDLKey key);

/* ---- Defined by the other modules ----------------------------------------------------------- */

extern Player player[2];
extern int boss;

int loadCFG(const char* path, int* settings);
int saveCFG(const char* path, int* settings);
int loadScore(const char* path, Hiscore* table);
int saveScore(const char* path, Hiscore* table);
int menu(void);
void engine_init(void);
void engine_release(void);
void engine_enemy(void);
void engine_fire(void);
void engine_obj(void);
void engine_vefx(void);
void engine_player(Player* p);
/* joystick may be NULL (no such joystick). */
void control_player_joy(SDL_Joystick* joystick, Player* p);
/* rank 1 to 10, number 1 or 2; 0 aborts the rest of the insertion. */
int getName(Hiscore* entry, int rank, int number);
void hiscores(void);

#ifdef __cplusplus
}
#endif

#endif
