/*
 * The font of the tq3 graphics sheet: where each glyph of the normal row lies (the second row is
 * 19 pixels lower), every glyph 17 pixels high. The sheet's generator draws the glyphs there and
 * the game cuts them out from there, so both read this one table. Plain C, for both sides.
 */
#ifndef TQ3_GLYPHS_H
#define TQ3_GLYPHS_H

typedef struct Tq3Glyph {
    char c;
    short x, y, w;
} Tq3Glyph;

enum { TQ3_GLYPH_COUNT = 38, TQ3_GLYPH_HEIGHT = 17, TQ3_GLYPH_SECOND_ROW = 19 };

static const Tq3Glyph tq3_glyphs[TQ3_GLYPH_COUNT] = {
    {'a', 288, 0, 12}, {'b', 302, 0, 11}, {'c', 314, 0, 11}, {'d', 327, 0, 11}, {'e', 340, 0, 11},
    {'f', 354, 0, 7},  {'g', 362, 0, 11}, {'h', 376, 0, 10}, {'i', 389, 0, 6},  {'j', 396, 0, 9},
    {'k', 408, 0, 11}, {'l', 421, 0, 6},  {'m', 430, 0, 14}, {'n', 446, 0, 10}, {'o', 458, 0, 11},
    {'p', 472, 0, 11}, {'q', 484, 0, 11}, {'r', 498, 0, 7},  {'s', 506, 0, 9},  {'t', 517, 0, 7},
    {'u', 527, 0, 10}, {'v', 539, 0, 10}, {'w', 550, 0, 14}, {'x', 566, 0, 10}, {'y', 579, 0, 10},
    {'z', 591, 0, 11}, {'0', 604, 0, 13}, {'1', 620, 0, 6},  {'2', 628, 0, 9},  {'3', 640, 0, 8},
    {'4', 651, 0, 10}, {'5', 663, 0, 8},  {'6', 674, 0, 10}, {'7', 686, 0, 9},  {'8', 698, 0, 9},
    {'9', 709, 0, 11}, {'+', 722, 0, 9},  {'.', 437, 39, 9}};

#endif
