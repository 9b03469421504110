// The host around the scripts: folders and paths, the log, the replay listing, the exit to the
// device menu and the direction tables that all per-frame geometry is computed from.
#ifndef SCRIPTSHOOTER_SS_HOST_H
#define SCRIPTSHOOTER_SS_HOST_H

#include <string>

#include "ss_types.h"

struct _SDL_Joystick;

namespace ss {

extern uint32_t frame_period; // milliseconds per frame
extern _SDL_Joystick* joystick;

// Sets the four folder prefixes from a base folder (normally the current directory).
void SetBaseFolder(const std::string& base);
const std::string& SpriteFolder();
const std::string& ScriptFolder();
const std::string& SoundFolder();
const std::string& ReplayFolder();

// Reads the current directory, starts SDL's audio and joystick and opens joystick 0. False when
// SDL fails (the reason is already logged).
bool InitSystem();

std::string GetSpritePath(const char* name);
std::string GetScriptPath(const char* name);
std::string GetSoundPath(const char* name);
std::string GetReplayPath(const char* name);

void WriteLog(const char* text);
[[noreturn]] void ExitToMenu(int status);

// Lists the replay folder; -1 when it cannot be read.
int GetReplayFiles();
// Entry i of the last listing; nullptr outside it.
const char* GetReplayFile(int i);

// Reads a whole plain file of at most max bytes into out. Opened without blocking, so that a FIFO
// or device under the name cannot hold the game; false (and why) for anything else.
bool ReadPlainFile(const std::string& path, size_t max, std::string* out, std::string* why);

// True for a plain file name made of letters, digits, '_', '-' and '.', without "..": the only
// names a replay may carry or be run by.
bool IsSafeName(const char* name);

extern int32_t dir_table[120][2];
extern uint16_t tan_table[31];
void InitDirTable();
byte LookupAngle(int32_t slope);
int GetDirX(byte dir, int len);
int GetDirY(byte dir, int len);

} // namespace ss

#endif
