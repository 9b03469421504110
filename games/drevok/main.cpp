/*
 * The program's entry point: it hands the whole run to drevok::RunProgram and returns its status.
 */
#include "app.h"

int main(int, char**) {
    return drevok::RunProgram();
}
