// The on-screen keyboard's two layouts: 5 rows of 27 cells; a key is a run of equal nonzero
// bytes, 0 is no key. Codes 7 cancel, 8 backspace, 9 tab, 10 enter, 11 shift, 12 caps lock.
#ifndef ZYRATH_KEYBOARD_LAYOUT_H
#define ZYRATH_KEYBOARD_LAYOUT_H

#include "qarn_types.h"

enum { KB_ROWS = 5, KB_COLS = 27 };

// Layout 0 lower case, 1 shifted.
const byte* KeyboardLayout(int upper);
inline byte KeyboardCell(int upper, int col, int row) {
    return KeyboardLayout(upper)[row * KB_COLS + col];
}
// The first cell and the length of the key holding a cell.
void KeyboardKey(int upper, int col, int row, int& first, int& length);

#endif
