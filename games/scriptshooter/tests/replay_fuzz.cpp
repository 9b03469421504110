// Replays are outside input: the line check must never fault, and what it accepts must load
// as a script.
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ss_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int line = 0;
    if (!ss::IsReplayText(text, &line)) return 0;
    lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, text.data(), text.size(), "=replay") != 0) __builtin_trap();
    lua_close(L);
    return 0;
}
