// drevok goes on without a file it cannot load (a black title without its font, a silent shot
// without its effect); so that a player or a packager can see why, each such file is named once
// on standard error with the reason.
#ifndef DREVOK_LOAD_REPORT_H
#define DREVOK_LOAD_REPORT_H

// Names path and the reason the first time path cannot be loaded; later calls for it say nothing.
void ReportUnloadable(const char* path, const char* reason);

#endif
