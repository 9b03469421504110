// The script side of the engine objects' fields: the Instance fields that updaters and callbacks
// read and write at every call, served without the binding's general member call, and the writes
// of Object.size, which the collision index must hear of.
#ifndef SCRIPTSHOOTER_SS_FIELDS_H
#define SCRIPTSHOOTER_SS_FIELDS_H

struct lua_State;

namespace ss {

// Prepares the state, once the classes are registered: a metatable of the runtime's own for
// instance references, a watch on the Instance class's members, and the Object.size watch.
void InstallFields(lua_State* L);
// Gives the instance reference on top of the stack that metatable (nothing when the state has
// none). Scripts see the same fields, values, conversions and refusals as through the binding.
void UseInstanceFields(lua_State* L);

} // namespace ss

#endif
