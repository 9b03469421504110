// The folder a program starts in: the first current folder of the file module and the path of
// the start-up record.
#include "qfile.h"

#include <cstring>
#include <unistd.h>

void GetPath(wchar16* out, size_t capacity) {
    if (!out || capacity == 0) return;
    char buffer[4096];
    size_t n = 0;
    if (getcwd(buffer, sizeof buffer)) n = std::strlen(buffer);
    // The folder, its "/" and the terminator must fit; otherwise the root stands in.
    if (n == 0 || n + 2 > capacity) {
        out[0] = 0;
        if (capacity >= 2) {
            out[0] = u'/';
            out[1] = 0;
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = wchar16(static_cast<unsigned char>(buffer[i]));
    if (out[n - 1] != u'/') out[n++] = u'/';
    out[n] = 0;
}
