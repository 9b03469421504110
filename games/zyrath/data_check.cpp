/*
 * Checks each resource pack before the game starts and records one exit status for the program.
 * Every pack is opened and each of its entries is read in full. A failing pack is named on
 * standard error with its reason, and only a failing picture pack stops the game. EndWith keeps
 * the first nonzero status, and ExitStatus reports it.
 */
#include "data_check.h"

#include "qfile.h"
#include "qfile_problem.h"
#include "qmemory.h"

#include <cstdio>
#include <string>

namespace zdata {
namespace {

// Zero until EndWith first receives a status; after that the first status stays.
int exitStatus = 0;

struct Pack {
    const char* name;
    bool needed; // the game cannot run without it
};

// The packs as the game opens them, and how they are named on standard error.
const Pack kPacks[] = {{"res/gfx.qpk", true},
                       {"res/level.qpk", false},
                       {"res/misc.qpk", false},
                       {"res/sfx.qpk", false},
                       {"res/bgm.qpk", false}};

void Name(const char* file, const std::string& reason) {
    std::fprintf(stderr, "zyrath: cannot load %s: %s\n", file, reason.c_str());
}

// Why the pack cannot be read whole, or empty.
std::string PackProblem(const char* name) {
    // Tries the file module's read check first, then opening, then the pack header. The first
    // entry that fails is named by its 1-based index and by its stored name, with characters that
    // are not printable shown as '?'. An empty result means the pack is whole.
    if (const char* problem = QFileReadProblem(name)) return problem;
    ClassQFile file;
    if (!file.Open(name, 1)) return "cannot be opened";
    if (!file.PackValid()) return "not a resource pack, or cut short";
    const dword count = file.PackContainFiles();
    for (dword i = 0; i < count; ++i) {
        byte* data = nullptr;
        dword size = 0;
        const int result = file.PackGetFileData(&data, &size, int(i));
        ClassQMemory::DeAlloc(data);
        if (result != 0) {
            QPK_FILEINFO info{};
            std::string entry = "entry " + std::to_string(i + 1);
            if (file.PackGetFileInfo(&info, int(i))) {
                entry += " (";
                for (size_t k = 0; k < sizeof info.name && info.name[k]; ++k)
                    entry += info.name[k] > 0x20 && info.name[k] < 0x7F ? info.name[k] : '?';
                entry += ")";
            }
            return entry + " cannot be read: the pack is cut short or damaged";
        }
    }
    return "";
}

} // namespace

bool CheckPacks() {
    bool runs = true;
    // Every pack is checked, even after the needed one fails, so all problems are named in one
    // run.
    for (const Pack& p : kPacks) {
        const std::string problem = PackProblem(p.name);
        if (problem.empty()) continue;
        if (p.needed) {
            CannotRun(p.name, problem.c_str());
            runs = false;
        } else {
            Name(p.name, problem + "; the game goes on without it");
        }
    }
    return runs;
}

void CannotRun(const char* file, const char* reason) {
    Name(file, reason);
    EndWith(STATUS_DATA);
}

void CannotLoad(const char* file, const char* reason) {
    Name(file, std::string(reason) + "; the game goes on without it");
}

void EndWith(int status) {
    if (exitStatus == 0) exitStatus = status;
}

int ExitStatus() {
    return exitStatus;
}

} // namespace zdata
