/*
 * tq3 drawing helpers: images in the display format, numbers and text from the glyphs of the
 * graphics sheet, the players' status panel, and key symbols as characters.
 */
#include <stdio.h>

#include "tq3.h"

typedef struct FontGlyph {
    unsigned char c;
    SDL_Rect r;
} FontGlyph;

/* Glyphs of the normal row; the second row lies 19 pixels lower. */
static const FontGlyph font_descr[39] = {
    {'a', {288, 0, 12, 17}}, {'b', {302, 0, 11, 17}}, {'c', {314, 0, 11, 17}}, {'d', {327, 0, 11, 17}},
    {'e', {340, 0, 11, 17}}, {'f', {354, 0, 7, 17}},  {'g', {362, 0, 11, 17}}, {'h', {376, 0, 10, 17}},
    {'i', {389, 0, 6, 17}},  {'j', {396, 0, 9, 17}},  {'k', {408, 0, 11, 17}}, {'l', {421, 0, 6, 17}},
    {'m', {430, 0, 14, 17}}, {'n', {446, 0, 10, 17}}, {'o', {458, 0, 11, 17}}, {'p', {472, 0, 11, 17}},
    {'q', {484, 0, 11, 17}}, {'r', {498, 0, 7, 17}},  {'s', {506, 0, 9, 17}},  {'t', {517, 0, 7, 17}},
    {'u', {527, 0, 10, 17}}, {'v', {539, 0, 10, 17}}, {'w', {550, 0, 14, 17}}, {'x', {566, 0, 10, 17}},
    {'y', {579, 0, 10, 17}}, {'z', {591, 0, 11, 17}}, {'0', {604, 0, 13, 17}}, {'1', {620, 0, 6, 17}},
    {'2', {628, 0, 9, 17}},  {'3', {640, 0, 8, 17}},  {'4', {651, 0, 10, 17}}, {'5', {663, 0, 8, 17}},
    {'6', {674, 0, 10, 17}}, {'7', {686, 0, 9, 17}},  {'8', {698, 0, 9, 17}},  {'9', {709, 0, 11, 17}},
    {'+', {722, 0, 9, 17}},  {'.', {437, 39, 9, 17}}, {0, {0, 0, 0, 0}}};

/* Digit places: the character with code c at x = 9c - 331, y = 73, 8 by 12. */
#define DIGIT_Y 73
#define DIGIT_W 8
#define DIGIT_H 12

static void blit(SDL_Surface* sheet, SDL_Surface* target, int sx, int sy, int w, int h, int x, int y) {
    SDL_Rect src, dst;
    src.x = (Sint16)sx, src.y = (Sint16)sy, src.w = (Uint16)w, src.h = (Uint16)h;
    dst.x = (Sint16)x, dst.y = (Sint16)y;
    SDL_UpperBlit(sheet, &src, target, &dst);
}

SDL_Surface* loadBMP(const char* path) {
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    SDL_Surface* loaded;
    SDL_Surface* converted;
    if (!rw) return NULL;
    loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded) return NULL;
    converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

void writeNumber(SDL_Surface* sheet, SDL_Surface* target, int x, int y, int value, int digits) {
    /* The digit count is the precision of a fixed format, bounded so that a 32-bit value with
     * its sign always fits. */
    char text[48];
    int k;
    if (digits < 0) digits = 0;
    if (digits > 32) digits = 32;
    snprintf(text, sizeof text, "%.*i", digits, value);
    for (k = 0; text[k]; ++k)
        blit(sheet, target, 9 * (unsigned char)text[k] - 331, DIGIT_Y, DIGIT_W, DIGIT_H, x + DIGIT_W * k, y);
}

void writeCString(SDL_Surface* sheet, SDL_Surface* target, int x, int y, const char* text, int row) {
    for (; *text; ++text) {
        const FontGlyph* g = font_descr;
        while (g->c && g->c != (unsigned char)*text)
            ++g;
        if (!g->c) {
            x += 12;
            continue;
        }
        blit(sheet, target, g->r.x, g->r.y + (row ? 19 : 0), g->r.w, g->r.h, x, y);
        x += g->r.w;
    }
}

void drawPanel(SDL_Surface* sheet, SDL_Surface* target, Player* players) {
    static const int iconX[3] = {47, 53, 59};
    int i;
    blit(sheet, target, 2, 83, 95, 34, 0, 0);
    blit(sheet, target, 2, 47, 95, 34, 225, 0);
    if (!players[0].energy && !players[1].energy) {
        blit(sheet, target, 100, 89, 140, 19, 90, 90);
        return;
    }
    for (i = 0; i < 2; ++i) {
        const Player* p = &players[i];
        int w;
        if (!p->energy) continue;
        writeNumber(sheet, target, i == 0 ? 37 : 275, 5, p->lives + 1, 1);
        writeNumber(sheet, target, i == 0 ? 2 : 270, 20, p->score, 6);
        /* Other kinds have no icon on the sheet. */
        if (p->weapon < 3) blit(sheet, target, iconX[p->weapon], 24, 5, 10, i == 0 ? 30 : 285, 6);
        w = 38 * p->energy / 10;
        if (i == 0)
            blit(sheet, target, 100, 62, w, 9, 54, 4);
        else
            blit(sheet, target, 139, 62, w, 9, 266 - w, 4);
    }
}

char SDLK2ascii(SDLKey key) {
    if ((key >= SDLK_0 && key <= SDLK_9) || (key >= SDLK_a && key <= SDLK_z)) return (char)key;
    return ' ';
}
