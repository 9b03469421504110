#include "ss_script.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include "ss_event.h"
#include "ss_fields.h"
#include "ss_host.h"

namespace ss {

lua_State* script_state = nullptr;

namespace {

enum { kMaxReplayBytes = 8 << 20, kMaxScriptBytes = 4 << 20 };

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Runs the function on top of the stack; reports a failure as a failed file is reported.
bool RunProtected(lua_State* L) {
    if (lua_pcall(L, 0, 0, 0) != 0) {
        ReportScriptError(lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// RunScript as a replay sees it: only the game's own script files, plain names ending in ".lua"
// inside the script folder (never the runtime's log), and only as text: a precompiled chunk
// would skip the parser's checks.
int ReplayRunScript(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    size_t n = strlen(name);
    if (!IsSafeName(name) || n <= 4 || strcmp(name + n - 4, ".lua") != 0)
        return luaL_error(L, "a replay may not run '%s'", name);
    std::string path = GetScriptPath(name), text, why;
    if (!ReadPlainFile(path, kMaxScriptBytes, &text, &why)) {
        ReportScriptError(why.c_str());
        return 0;
    }
    if (!text.empty() && text[0] == '\x1b') {
        ReportScriptError((path + ": not a script text").c_str());
        return 0;
    }
    DoString(text, ("@" + path).c_str());
    return 0;
}

bool IsReplayVariable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return false;
    return strncmp(lua_tostring(L, index), "VAR_", 4) == 0;
}

// Assignments of a replay reach the globals only for VAR_ names with plain values.
int ReplayNewIndex(lua_State* L) {
    int t = lua_type(L, 3);
    if (!IsReplayVariable(L, 2) || !(t == LUA_TNIL || t == LUA_TBOOLEAN || t == LUA_TNUMBER))
        return luaL_error(L, "a replay may set only VAR_ values");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

int ReplayIndex(lua_State* L) {
    if (IsReplayVariable(L, 2)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, LUA_GLOBALSINDEX);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

} // namespace

void ReportScriptError(const char* message) {
    lua_State* L = script_state;
    if (!message) message = "(error object is not a string)";
    if (L) {
        lua_getglobal(L, "_ALERT");
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, message);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    fprintf(stderr, "scriptshooter: %s\n", message);
}

namespace {

// Each instance's script reference is made once per script state and kept in its registry, so a
// call pushes it instead of building a new one (and leaving it to the collector) every time.
// Likewise the names of the functions called lately are kept as script strings: a call still
// looks its function up in the global table, but without hashing the name into a string anew.
struct ScriptRefs {
    struct Name {
        std::string text;
        int ref;
    };
    enum { kNames = 8 };

    lua_State* state = nullptr;
    std::unordered_map<const Instance*, int> refs;
    Name names[kNames];
    int name_count = 0;
    int next_evicted = 0;

    void Reset(lua_State* L) {
        state = L;
        refs.clear();
        name_count = 0;
        next_evicted = 0;
    }
};

ScriptRefs refs_of_state;

ScriptRefs& Refs() {
    return refs_of_state;
}

void PushInstance(lua_State* L, Instance* i) {
    if (!i) {
        lua_pushnil(L);
        return;
    }
    ScriptRefs& r = Refs();
    auto found = r.refs.find(i);
    if (found == r.refs.end()) {
        luabind::object(L, i).push(L);
        UseInstanceFields(L);
        found = r.refs.emplace(i, luaL_ref(L, LUA_REGISTRYINDEX)).first;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, found->second);
}

// Pushes the global value of that name, as lua_getglobal does.
void PushGlobal(lua_State* L, const std::string& function) {
    ScriptRefs& r = Refs();
    int k = 0;
    while (k < r.name_count && r.names[k].text != function)
        k++;
    if (k == r.name_count) {
        if (r.name_count < ScriptRefs::kNames) {
            r.name_count++;
        } else {
            k = r.next_evicted;
            r.next_evicted = (k + 1) % ScriptRefs::kNames;
            luaL_unref(L, LUA_REGISTRYINDEX, r.names[k].ref);
        }
        lua_pushstring(L, function.c_str());
        r.names[k] = ScriptRefs::Name{function, luaL_ref(L, LUA_REGISTRYINDEX)};
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.names[k].ref);
    lua_gettable(L, LUA_GLOBALSINDEX);
}

// The global function of that name, called in protected mode with the instances as arguments,
// as the binding's own call does: a failure raises its error.
void CallWith(const std::string& function, Instance* a, Instance* b, int count) {
    lua_State* L = script_state;
    if (Refs().state != L) Refs().Reset(L);
    PushGlobal(L, function);
    if (count > 0) PushInstance(L, a);
    if (count > 1) PushInstance(L, b);
    if (luabind::detail::pcall(L, count, 0)) throw luabind::error(L);
}

} // namespace

void InitScript() {
    lua_State* L = lua_open();
    script_state = L;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME); // io brings os with it in this runtime
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    lua_gc(L, LUA_GCCOLLECT, 0);
    luabind::open(L);
}

void CloseScript() {
    ClearEvent();
    if (script_state) lua_close(script_state);
    script_state = nullptr;
    Refs().Reset(nullptr);
}

bool DoFile(const std::string& path) {
    lua_State* L = script_state;
    if (luaL_loadfile(L, path.c_str()) != 0) {
        ReportScriptError(lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return RunProtected(L);
}

bool DoString(const std::string& text, const char* chunkname) {
    lua_State* L = script_state;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkname) != 0) {
        ReportScriptError(lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return RunProtected(L);
}

void RunScript(const char* name) {
    DoFile(GetScriptPath(name));
}

void RunReplay(const char* name) {
    lua_State* L = script_state;
    if (!IsSafeName(name)) {
        ReportScriptError((std::string("not a replay name: ") + (name ? name : "(nil)")).c_str());
        return;
    }
    std::string path = GetReplayPath(name), text, why;
    if (!ReadPlainFile(path, kMaxReplayBytes, &text, &why)) {
        ReportScriptError(why.c_str());
        return;
    }
    int bad_line = 0;
    if (!IsReplayText(text, &bad_line)) {
        ReportScriptError((path + ":" + std::to_string(bad_line) + ": not a replay line").c_str());
        return;
    }
    why = ReplayBoundsError(text);
    if (!why.empty()) {
        ReportScriptError((path + ": " + why).c_str());
        return;
    }
    std::string chunk = "@" + path;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) {
        ReportScriptError(lua_tostring(L, -1));
        lua_pop(L, 1);
        return;
    }
    // The environment: rep, a confined RunScript, and VAR_ values passed through to the globals.
    lua_newtable(L);
    lua_getglobal(L, "rep");
    lua_setfield(L, -2, "rep");
    lua_pushcfunction(L, ReplayRunScript);
    lua_setfield(L, -2, "RunScript");
    lua_newtable(L);
    lua_pushcfunction(L, ReplayNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, ReplayIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfenv(L, -2);
    RunProtected(L);
}

void CallScript(const std::string& function) {
    luabind::call_function<void>(script_state, function.c_str());
}

void CallScript(const std::string& function, Instance* a) {
    CallWith(function, a, nullptr, 1);
}

void CallScript(const std::string& function, Instance* a, Instance* b) {
    CallWith(function, a, b, 2);
}

int Mod(int a, int b) {
    if (b == 0) throw std::domain_error("Mod: division by zero");
    if (b == -1) return 0;
    return a % b;
}

int GetRand(int min, int max) {
    long long span = (long long)max - min;
    if (span == 0) throw std::domain_error("GetRand: empty range");
    long long r = rand();
    long long v = min + r % span;
    return int(uint32_t(uint64_t(v)));
}

int ToFIXED(int whole, int hundredths) {
    return int(uint32_t(whole) << 16 | uint32_t(hundredths) * 655u);
}

} // namespace ss
