// The game's data folder checked before it starts: every pack must open and give every entry
// whole. Each file that cannot is named on standard error with the reason; without its pictures
// the game cannot run, and the program then ends with a status saying so.
#ifndef ZYRATH_DATA_CHECK_H
#define ZYRATH_DATA_CHECK_H

namespace zdata {

// Exit statuses of a program that cannot run: its data (1), or a display it cannot draw on (2,
// like any other setting the host layer cannot use).
enum { STATUS_DATA = 1, STATUS_DISPLAY = 2 };

// Names every pack that cannot be read whole; false when the pictures' pack is among them.
bool CheckPacks();
// Names a file the game cannot run without and why, and keeps the exit status for it.
void CannotRun(const char* file, const char* reason);
// Names a file the game goes on without and why.
void CannotLoad(const char* file, const char* reason);
// Keeps the status the program ends with; the first one stays.
void EndWith(int status);
// The status the program ends with: 0, or the first one kept.
int ExitStatus();

} // namespace zdata

#endif
