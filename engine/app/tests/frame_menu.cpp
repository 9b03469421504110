// Stands in for the device menu in the end-to-end tests: records that it was started, from which
// folder and under which name, in the file named by FRAME_MENU_MARK.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int, char** argv) {
    const char* mark = std::getenv("FRAME_MENU_MARK");
    if (!mark) return 3;
    std::FILE* f = std::fopen(mark, "w");
    if (!f) return 4;
    char cwd[4096];
    std::fprintf(f, "%s\n%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?", argv[0]);
    std::fclose(f);
    return 0;
}
