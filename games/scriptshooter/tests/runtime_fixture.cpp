/*
 * Builds the in-process runtime that the script tests drive. InitRuntimeOnce makes the host layer,
 * the tables, the instance pool and the shared back buffer once per process. SetUp then gives each
 * test its own temporary data folder, an empty instance set, a new script state with the interface
 * registered, a reset frame deadline and a cleared buffer. TearDown undoes the per-test part. Run,
 * RunError and Global run script text in ss::script_state and read its globals back as text.
 */
#include "runtime_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "host.h"
#include "ss_event.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_video.h"
#include "test_support.h"

// Objects and sprite sets belong to the scripts until they release them, as on the device; the
// tests' scripts do not always do so.
extern "C" const char* __lsan_default_suppressions() {
    // These tell the leak checker to ignore allocations made by NewObject, LoadSpriteSet and
    // ReadSprite.
    return "leak:ss::NewObject\nleak:ss::LoadSpriteSet\nleak:ss::ReadSprite\n";
}

namespace sstest {

void InitRuntimeOnce() {
    // The flag makes later calls return at once, so every test shares one host, one pool and one
    // back_surface.
    static bool done = false;
    if (done) return;
    done = true;
    // The variables are set before host_init is called, so they are already in the environment
    // when it runs.
    setenv("GP2X_HEADLESS", "1", 1);
    setenv("GP2X_CLOCK", "virtual", 1);
    setenv("GP2X_FB", "320x240x8", 1);
    host_init();
    ss::InitDirTable();
    ss::InitInstancePool();
    ss::back_surface = new ss::Surface(ss::SCREEN_W, ss::SCREEN_H);
    memset(ss::back_surface->pixels, 0, size_t(ss::back_surface->size));
}

void RuntimeTest::SetUp() {
    InitRuntimeOnce();
    folder_ = testsupport::makeTempDir("ss-test");
    for (const char* sub : {"sprite", "script", "sound", "replay"})
        mkdir((folder_ + "/" + sub).c_str(), 0755);
    ss::SetBaseFolder(folder_);
    ss::ClearInstance();
    ss::InitScript();
    // The interface goes into the state that InitScript just made, so this call must come after
    // it.
    ss::RegisterInterface(ss::script_state);
    ss::ResetFrameDeadline();
    // The buffer is shared across tests, so it is zeroed again here and one test's pixels never
    // reach the next.
    memset(ss::back_surface->pixels, 0, size_t(ss::back_surface->size));
}

void RuntimeTest::TearDown() {
    ss::ClearInstance();
    ss::CloseScript();
    testsupport::removeTree(folder_);
}

std::string RuntimeTest::RunError(const std::string& lua) {
    lua_State* L = ss::script_state;
    // Either a compile failure or a runtime failure leaves one value on the stack. It is read as
    // the message, or as "(no message)" when it is not text, and then popped.
    if (luaL_loadbuffer(L, lua.data(), lua.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return msg;
    }
    return "";
}

void RuntimeTest::Run(const std::string& lua) {
    std::string err = RunError(lua);
    EXPECT_EQ(err, "") << "in script:\n" << lua;
}

std::string RuntimeTest::Global(const char* name) {
    lua_State* L = ss::script_state;
    lua_getglobal(L, name);
    std::string out;
    // lua_isstring is also true for numbers, so numbers come back as their text. Tables, functions
    // and userdata give their type name, such as "userdata".
    if (lua_isnil(L, -1))
        out = "nil";
    else if (lua_isboolean(L, -1))
        out = lua_toboolean(L, -1) ? "true" : "false";
    else if (lua_isstring(L, -1))
        out = lua_tostring(L, -1);
    else
        out = lua_typename(L, lua_type(L, -1));
    // Popping the global keeps the script stack the same height it had before the call.
    lua_pop(L, 1);
    return out;
}

} // namespace sstest
