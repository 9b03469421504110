/*
 * Writes each unloadable path to standard error only once, remembered in a static set, and falls
 * back to "unknown reason" when no reason is given.
 */
#include "load_report.h"

#include <cstdio>
#include <set>
#include <string>

void ReportUnloadable(const char* path, const char* reason) {
    static std::set<std::string> named;
    // insert().second is false for a path already named, so later failures of the same file stay
    // silent; a null path is never printed or stored.
    if (!path || !named.insert(path).second) return;
    std::fprintf(stderr, "drevok: cannot load %s: %s\n", path, reason && *reason ? reason : "unknown reason");
}
