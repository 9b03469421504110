// The script interface: every name the scripts can call, registered in one chain.
#include <unistd.h>

#include <cstdlib>

extern "C" {
#include <lua.h>
}
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

#include <stdexcept>

#include "host_sdl.h"
#include "ss_event.h"
#include "ss_fields.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_sound.h"
#include "ss_sprite.h"
#include "ss_video.h"

namespace ss {

namespace {

// SDL video is never started in this program, so there is no gamma to set; answering the
// failure keeps SDL from touching a display it does not have.
int SetGamma(float, float, float) {
    return -1;
}

void JoystickUpdate() {
    host_SDL_JoystickUpdate();
}

// A refusal of the engine reaches the script as its own sentence, not wrapped in the name of the
// C++ exception that carried it.
void PushMessage(lua_State* L, const std::exception& e) {
    // luabind raises whatever this pushes as the script's error, so the script sees only e.what(),
    // such as the sentence SaveReplayFile throws for a bad name.
    lua_pushstring(L, e.what());
}

} // namespace

// Registers the whole interface into L's global table: the two exception handlers first, then
// every function and class in one module chain, then InstallFields. The order matters, because
// InstallFields looks up the Object and Instance classes in the state's class registry and copies
// the metatable the binding made for instances; it does nothing when those are not yet registered.
void RegisterInterface(lua_State* L) {
    using namespace luabind;
    // A function-local static initialises once, so the handlers are registered only at the first
    // call, while the module registration below runs again for each state passed in.
    static const bool handlers = [] {
        // Covers std::runtime_error and every type derived from it, and the next line covers
        // std::logic_error; these two handlers turn no other exception type into a message.
        register_exception_handler<std::runtime_error>(&PushMessage);
        register_exception_handler<std::logic_error>(&PushMessage);
        return true;
    }();
    (void)handlers;
    // Each def makes a global of that name in the script state. Sound is bound with no members so
    // that the Mix_Chunk pointer from LoadSound can pass through scripts to PlaySound, UnloadSound
    // and the rest. The Instance fields follow the order of the Field enum in ss_fields.cpp. A
    // field added or renamed here also needs its case in FieldNamed to be served by the faster
    // handlers there.
    module(L)[
        // C library functions take plain function-pointer casts: their declarations carry
        // exception specifications that the binding's deduction does not expect.
        def("SetSeed", static_cast<void (*)(unsigned int)>(&srand)), def("Mod", &Mod),
        def("GetRand", &GetRand), def("ToFIXED", &ToFIXED), def("GetDirY", &GetDirY),
        def("GetDirX", &GetDirX), def("IsOdd", &IsOdd), def("RunScript", &RunScript),
        def("RunReplay", &RunReplay), def("Update", &Update), def("Present", &Present),
        def("JoystickUpdate", &JoystickUpdate), def("GetScriptPath", &GetScriptPath),
        def("GetReplayPath", &GetReplayPath), def("GetReplayFiles", &GetReplayFiles),
        def("GetReplayFile", &GetReplayFile), def("Remove", static_cast<int (*)(const char*)>(&unlink)),
        class_<Mix_Chunk>("Sound"), def("SetVol", &Mix_Volume), def("LoadSound", &LoadSound),
        def("UnloadSound", &Mix_FreeChunk), def("PlaySound", &Mix_PlayChannelTimed),
        def("StopSound", &Mix_HaltChannel), def("FISound", &Mix_FadeInChannelTimed),
        def("FOSound", &Mix_FadeOutChannel), def("AdjustPalette", &AdjustPalette), def("FadeIn", &FadeIn),
        def("FadeOutBlack", &FadeOutBlack), def("FadeOutWhite", &FadeOutWhite),
        def("ResetPalette", &ResetPalette), def("SetPalette", &SetPalette), def("SetGamma", &SetGamma),
        def("DrawFont", &DrawFont), def("Draw", &Draw), def("LoadSpriteSet", &LoadSpriteSet),
        class_<SpriteSet>("SpriteSet").def("Release", &SpriteSet::Release), def("GetKey", &GetKey),
        def("IsU", &IsU), def("IsD", &IsD), def("IsL", &IsL), def("IsR", &IsR), def("IsUL", &IsUL),
        def("IsDL", &IsDL), def("IsDR", &IsDR), def("IsUR", &IsUR), def("IsStart", &IsStart),
        def("IsA", &IsA), def("IsX", &IsX), def("IsY", &IsY), def("ClearEvent", &ClearEvent),
        def("AddTimeEvent", &AddTimeEvent), def("AddEnemy0Event", &AddEnemy0Event),
        def("AddEnemy1Event", &AddEnemy1Event), def("AddLayer0Event", &AddLayer0Event),
        def("AddLayer1Event", &AddLayer1Event), def("AddLayer2Event", &AddLayer2Event),
        def("AddLayer3Event", &AddLayer3Event), def("AddInstanceEvent", &AddInstanceEvent), def("rep", &rep),
        def("SaveReplay", &SaveReplay), def("SaveReplayFile", &SaveReplayFile), def("SetTime", &SetTime),
        def("GetTime", &GetTime), def("SetDamage", &SetDamage), def("GetRkey", &GetRkey), def("IsRU", &IsRU),
        def("IsRD", &IsRD), def("IsRL", &IsRL), def("IsRR", &IsRR), def("IsRUL", &IsRUL),
        def("IsRDL", &IsRDL), def("IsRDR", &IsRDR), def("IsRUR", &IsRUR), def("IsRA", &IsRA),
        def("IsRX", &IsRX), def("NewObject", &NewObject),
        class_<Object>("Object")
            .def("SetSpriteSet", &Object::SetSpriteSet)
            .def("SetAnimSize", &Object::SetAnimSize)
            .def("SetAnim", &Object::SetAnim)
            .def("Release", &Object::Release)
            .def_readwrite("cx", &Object::cx)
            .def_readwrite("cy", &Object::cy)
            .def_readwrite("hp", &Object::hp)
            .def_readwrite("size", &Object::size)
            .def_readwrite("delay", &Object::delay),
        def("AddEnemy0", &AddEnemy0), def("AddEnemy1", &AddEnemy1), def("AddEBullet", &AddEBullet),
        def("AddPBullet", &AddPBullet), def("AddLayer0", &AddLayer0), def("AddLayer1", &AddLayer1),
        def("AddLayer2", &AddLayer2), def("AddLayer3", &AddLayer3), def("ClearInstance", &ClearInstance),
        def("GetHP", &GetHP), def("GetX", &GetX), def("GetY", &GetY), def("SetX", &SetX), def("SetY", &SetY),
        def("CheckEBullet", &CheckEBullet), def("CheckEnemy", &CheckEnemy), def("GetDist", &GetDist),
        def("GetDir", &GetDir), def("GetDestDist", &GetDestDist), def("GetDestDir", &GetDestDir),
        def("SetDisposer", &SetDisposer), def("SetUpdater", &SetUpdater), def("SetParent", &SetParent),
        def("GetParent", &GetParent), def("Dispose", &Dispose),
        class_<Instance>("Instance")
            .def_readwrite("hit", &Instance::hit)
            .def_readwrite("anim", &Instance::anim)
            .def_readwrite("age", &Instance::age)
            .def_readwrite("state", &Instance::state)
            .def_readwrite("dir", &Instance::dir)
            .def_readwrite("hp", &Instance::hp)
            .def_readwrite("vel", &Instance::vel)];
    // Runs last because it reads what the chain above registered; it also wraps the binding's
    // setter of Object.size so that each write bumps enemy_epoch.
    InstallFields(L);
}

} // namespace ss
