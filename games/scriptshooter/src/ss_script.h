// The script state, running script and replay files, and calls from the engine into scripts.
#ifndef SCRIPTSHOOTER_SS_SCRIPT_H
#define SCRIPTSHOOTER_SS_SCRIPT_H

#include <string>

#include "ss_instance.h"

struct lua_State;

namespace ss {

extern lua_State* script_state;

// Opens the state with the base, io, os and string libraries and the binding layer.
void InitScript();
// ClearEvent, then closes the state.
void CloseScript();
// Registers every script function and class into the global table.
void RegisterInterface(lua_State* L);

// Runs a file in the state; a load failure or an error is reported (to "_ALERT" when the
// scripts define it, else standard error) and does not reach the caller. True when it ran.
bool DoFile(const std::string& path);
// Runs a chunk of text the same way (tests and tools).
bool DoString(const std::string& text, const char* chunkname);
void RunScript(const char* name);
// Runs a replay as text in an environment that holds only what a replay uses.
void RunReplay(const char* name);

// Calls the global script function of that name; throws luabind::error when it fails.
void CallScript(const std::string& function);
void CallScript(const std::string& function, Instance* a);
void CallScript(const std::string& function, Instance* a, Instance* b);

// Reports a message as a failed script file is reported.
void ReportScriptError(const char* message);

int Mod(int a, int b);
int GetRand(int min, int max);
int ToFIXED(int whole, int hundredths);

} // namespace ss

#endif
