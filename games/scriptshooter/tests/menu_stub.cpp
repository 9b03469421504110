// Stands in for the device menu in end-to-end tests: records that it was started.
#include <cstdio>
#include <cstdlib>

int main() {
    const char* mark = getenv("SS_MENU_MARK");
    if (!mark) return 1;
    FILE* fp = fopen(mark, "w");
    if (!fp) return 1;
    fputs("started\n", fp);
    fclose(fp);
    return 0;
}
