// A field read or write through the binding runs its general member call: the overload match,
// the argument converters and a cast through the class graph, some two thousand instructions.
// Updaters touch a few fields of their instance at each call, a thousand calls a frame, so the
// references the runtime hands to callbacks carry a metatable of its own. It serves the seven
// registered fields itself and leaves everything else (other names, values that are not numbers,
// the scripts' own per-instance fields) to the binding's handlers, which then answer and refuse
// exactly as they always did.
#include "ss_fields.h"

#include <cstddef>
#include <typeinfo>
#include <utility>

extern "C" {
#include <lua.h>
}
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include "ss_hit_index.h"
#include "ss_instance.h"

namespace ss {

namespace {

// In the order the interface registers them.
enum Field { HIT, ANIM, AGE, STATE, DIR, HP, VEL, FIELD_COUNT };

char metatable_key; // the registry's entry for the state's metatable of instance references

// The binding's own handlers: the same C functions in every state.
lua_CFunction binding_index = nullptr;
lua_CFunction binding_newindex = nullptr;
lua_CFunction binding_class_newindex = nullptr;

Instance* InstanceAt(lua_State* L, int index) {
    auto* rep = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, index));
    if (!rep) return nullptr;
    // The references made for instance pointers hold the pointer itself under this class.
    std::pair<void*, int> held = rep->get_instance(luabind::detail::registered_class<Instance*>::id);
    return held.first ? *static_cast<Instance**>(held.first) : nullptr;
}

template <size_t N, size_t... I>
bool SameBytes(const char* k, const char (&name)[N], std::index_sequence<I...>) {
    return ((k[I] == name[I]) && ...);
}

// Compared byte by byte against constants: the names are short.
template <size_t N> bool Named(const char* k, size_t n, const char (&name)[N]) {
    return n == N - 1 && SameBytes(k, name, std::make_index_sequence<N - 1>());
}

// The field a key names, or -1. Matched by its bytes, since a table look-up costs more than the
// rest of a field access; a key that is not a string (never converted) is no field.
int FieldNamed(lua_State* L, int key) {
    if (lua_type(L, key) != LUA_TSTRING) return -1;
    size_t n = 0;
    const char* k = lua_tolstring(L, key, &n); // ends in a zero byte, so k[0] is always there
    switch (k[0]) {
    case 'h':
        return Named(k, n, "hit") ? HIT : Named(k, n, "hp") ? HP : -1;
    case 'a':
        return Named(k, n, "anim") ? ANIM : Named(k, n, "age") ? AGE : -1;
    case 's':
        return Named(k, n, "state") ? STATE : -1;
    case 'd':
        return Named(k, n, "dir") ? DIR : -1;
    case 'v':
        return Named(k, n, "vel") ? VEL : -1;
    }
    return -1;
}

// The fields served here, one bit per Field: a field leaves the set when a script replaces it in
// the class (below). The runtime has one script state at a time; installing the fields in a new
// one serves them all again.
unsigned served_fields = 0;

int FieldOf(lua_State* L, int key) {
    int f = FieldNamed(L, key);
    return f >= 0 && (served_fields & (1u << f)) ? f : -1;
}

// __index (reference, key). The binding pushes every field as a script integer.
int IndexField(lua_State* L) {
    int f = FieldOf(L, 2);
    Instance* i = f >= 0 ? InstanceAt(L, 1) : nullptr;
    if (!i) return binding_index(L);
    lua_Integer v = 0;
    switch (f) {
    case HIT:
        v = i->hit;
        break;
    case ANIM:
        v = i->anim;
        break;
    case AGE:
        v = i->age;
        break;
    case STATE:
        v = i->state;
        break;
    case DIR:
        v = i->dir;
        break;
    case HP:
        v = i->hp;
        break;
    case VEL:
        v = i->vel;
        break;
    }
    lua_pushinteger(L, v);
    return 1;
}

// __newindex (reference, key, value). The binding takes only numbers for these fields, as
// integers cut to the field's width; anything else goes to it to be refused in its words.
int NewIndexField(lua_State* L) {
    if (lua_type(L, 3) == LUA_TNUMBER) {
        int f = FieldOf(L, 2);
        Instance* i = f >= 0 ? InstanceAt(L, 1) : nullptr;
        if (i) {
            lua_Integer v = lua_tointeger(L, 3);
            switch (f) {
            case HIT:
                i->hit = byte(v);
                break;
            case ANIM:
                i->anim = byte(v);
                break;
            case AGE:
                i->age = int(v);
                break;
            case STATE:
                i->state = byte(v);
                break;
            case DIR:
                i->dir = byte(v);
                break;
            case HP:
                i->hp = int(v);
                break;
            case VEL:
                i->vel = FIXED(v);
                break;
            }
            return 0;
        }
    }
    return binding_newindex(L);
}

// __newindex of the class objects (class, key, value). Assigning a member of the class itself
// (Instance.hp = 3) replaces the field in the class's table for every instance; from then on the
// binding answers that name. Upvalue 1: the Instance class.
int ClassNewIndex(lua_State* L) {
    if (lua_touserdata(L, 1) == lua_touserdata(L, lua_upvalueindex(1))) {
        int f = FieldNamed(L, 2);
        if (f >= 0) served_fields &= ~(1u << f);
    }
    return binding_class_newindex(L);
}

// The binding's setter of Object.size, with the write counted as an enemy change first: the size
// is the radius of every instance made from the object. Upvalue 1: the binding's setter.
int WriteObjectSize(lua_State* L) {
    ++enemy_epoch;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

void WatchObjectSize(lua_State* L, luabind::detail::class_rep* cls) {
    const int top = lua_gettop(L);
    cls->get_table(L);
    lua_pushstring(L, "size");
    lua_rawget(L, -2);
    // A field is a tagged closure holding its getter and setter.
    if (lua_tocfunction(L, -1) == &luabind::detail::property_tag && lua_getupvalue(L, -1, 2)) {
        if (lua_tocfunction(L, -1) != WriteObjectSize && !lua_isnil(L, -1)) {
            lua_pushcclosure(L, WriteObjectSize, 1);
            lua_setupvalue(L, -2, 2);
        }
    }
    lua_settop(L, top);
}

// The C function under name in the table at index t, or nullptr.
lua_CFunction RawFunction(lua_State* L, int t, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, t);
    lua_CFunction f = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    return f;
}

void SetClosure(lua_State* L, int t, const char* name, lua_CFunction f, int upvalues) {
    lua_pushcclosure(L, f, upvalues);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, t);
}

} // namespace

void InstallFields(lua_State* L) {
    using luabind::detail::class_registry;
    class_registry* registry = class_registry::get_registry(L);
    if (!registry) return;
    if (luabind::detail::class_rep* object = registry->find_class(typeid(Object))) WatchObjectSize(L, object);
    luabind::detail::class_rep* cls = registry->find_class(typeid(Instance));
    if (!cls) return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->cpp_instance());
    const int binding = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->cpp_class());
    const int classes = lua_gettop(L);
    lua_CFunction index = RawFunction(L, binding, "__index");
    lua_CFunction newindex = RawFunction(L, binding, "__newindex");
    lua_CFunction class_newindex = RawFunction(L, classes, "__newindex");
    if (!index || !newindex || !class_newindex || class_newindex == ClassNewIndex) {
        lua_settop(L, top);
        return;
    }
    binding_index = index;
    binding_newindex = newindex;
    binding_class_newindex = class_newindex;

    served_fields = (1u << FIELD_COUNT) - 1;
    // The binding's instance metatable, copied whole (its tag, collector, operators and lock),
    // with the two field handlers in place of its own.
    lua_newtable(L);
    const int ours = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, binding)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, ours);
    }
    SetClosure(L, ours, "__index", IndexField, 0);
    SetClosure(L, ours, "__newindex", NewIndexField, 0);
    lua_pushlightuserdata(L, &metatable_key);
    lua_pushvalue(L, ours);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, cls);
    SetClosure(L, classes, "__newindex", ClassNewIndex, 1);
    lua_settop(L, top);
}

void UseInstanceFields(lua_State* L) {
    lua_pushlightuserdata(L, &metatable_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

} // namespace ss
