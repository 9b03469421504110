/*
 * Each frame's poll leaves the window untouched and reports nothing.
 */
#include "qconnect.h"

void ClassQConnect::CheckSockets(int*) {}
