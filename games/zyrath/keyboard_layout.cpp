/*
 * Builds the on-screen keyboard's two cell tables on first use and finds the key holding a cell.
 * Each character is written twice so a key spans two cells, wider keys repeat their code, and
 * KeyboardKey widens a cell to its run of equal bytes.
 */
#include "keyboard_layout.h"

#include <cstring>

namespace {

struct Layouts {
    byte cells[2][KB_ROWS * KB_COLS];
    Layouts() {
        std::memset(cells, 0, sizeof cells);
        const char* rows[2][5] = {{"11223344556677889900--", "qqwweerrttyyuuiioopp==''", "aassddffgghhjjkkll",
                                   "zzxxccvvbbnnmm,,..;;//", ""},
                                  {"!!@@##$$%%^^&&**(())__", "QQWWEERRTTYYUUIIOOPP++~~", "AASSDDFFGGHHJJKKLL",
                                   "ZZXXCCVVBBNNMM<<>>::??", ""}};
        for (int l = 0; l < 2; ++l) {
            byte* c = cells[l];
            auto put = [&](int row, int at, const char* text) {
                for (int i = 0; text[i]; ++i)
                    c[row * KB_COLS + at + i] = byte(text[i]);
            };
            auto repeat = [&](int row, int at, int n, byte v) {
                for (int i = 0; i < n; ++i)
                    c[row * KB_COLS + at + i] = v;
            };
            repeat(0, 0, 2, 7);
            put(0, 2, rows[l][0]);
            repeat(0, 24, 3, 8);
            repeat(1, 0, 3, 9);
            put(1, 3, rows[l][1]);
            repeat(2, 0, 4, 12);
            put(2, 4, rows[l][2]);
            repeat(2, 22, 5, 10);
            repeat(3, 0, 5, 11);
            put(3, 5, rows[l][3]);
            // Row 4 holds only the space bar, cells 6 to 21; the other cells stay 0.
            repeat(4, 6, 16, ' ');
        }
    }
};

const Layouts& layouts() {
    // A function-local static, built on the first call, so the tables exist before any caller
    // reads them.
    static const Layouts l;
    return l;
}

} // namespace

const byte* KeyboardLayout(int upper) {
    return layouts().cells[upper ? 1 : 0];
}

void KeyboardKey(int upper, int col, int row, int& first, int& length) {
    const byte* r = KeyboardLayout(upper) + row * KB_COLS;
    // Example: row 0, col 3 holds '1', as does col 2, while col 1 holds 7 and col 4 holds '2', so
    // first is 2 and length 2.
    first = col;
    while (first > 0 && r[first - 1] == r[col])
        --first;
    int end = col + 1;
    while (end < KB_COLS && r[end] == r[col])
        ++end;
    length = end - first;
}
