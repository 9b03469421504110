/* Stands in for the device menu in the tq3 tests: appends a line naming its working folder to
 * the file TQ3_MENU_LOG names, so that a test sees that the game replaced itself with it. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
    const char* log = getenv("TQ3_MENU_LOG");
    char cwd[1024];
    FILE* f;
    if (!log) return 1;
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    f = fopen(log, "a");
    if (!f) return 1;
    fprintf(f, "menu started in %s\n", cwd);
    return fclose(f) == 0 ? 0 : 1;
}
