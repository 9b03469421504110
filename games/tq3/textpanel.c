/*
 * tq3 drawing helpers: images in the display format, numbers and text from the glyphs of the
 * graphics sheet, the players' status panel, and key symbols as characters.
 */
#include <stdio.h>

#include "tq3.h"
#include "tq3_glyphs.h"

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
        const Tq3Glyph* g = tq3_glyphs;
        const Tq3Glyph* end = tq3_glyphs + TQ3_GLYPH_COUNT;
        while (g != end && g->c != *text)
            ++g;
        if (g == end) {
            x += 12;
            continue;
        }
        blit(sheet, target, g->x, g->y + (row ? TQ3_GLYPH_SECOND_ROW : 0), g->w, TQ3_GLYPH_HEIGHT, x, y);
        x += g->w;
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
