# Lua 5.1 and luabind, compiled as static libraries from the Debian source packages that
# tools/fetch-sources.sh unpacks into third_party/src/. Only the files the runtime needs are
# built. Our changes live here and in lua/luaconf_int.h; their trees are used as fetched.

set(QARN_THIRD_PARTY_SRC ${CMAKE_SOURCE_DIR}/third_party/src)
file(GLOB _lua_dirs LIST_DIRECTORIES true ${QARN_THIRD_PARTY_SRC}/lua5.1-*)
file(GLOB _luabind_dirs LIST_DIRECTORIES true ${QARN_THIRD_PARTY_SRC}/luabind-*)
if(NOT _lua_dirs OR NOT _luabind_dirs)
  # tools/setup.sh fetches them; a configure without it tries once itself.
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-sources.sh RESULT_VARIABLE _fetch_result)
  file(GLOB _lua_dirs LIST_DIRECTORIES true ${QARN_THIRD_PARTY_SRC}/lua5.1-*)
  file(GLOB _luabind_dirs LIST_DIRECTORIES true ${QARN_THIRD_PARTY_SRC}/luabind-*)
endif()
if(NOT _lua_dirs OR NOT _luabind_dirs)
  message(FATAL_ERROR "Lua and luabind sources are missing: run tools/fetch-sources.sh (or tools/setup.sh)")
endif()
list(GET _lua_dirs 0 QARN_LUA_DIR)
list(GET _luabind_dirs 0 QARN_LUABIND_DIR)

# Lua: the sources are copied beside a luaconf.h of ours, which includes theirs and then turns
# the number type into a 32-bit integer. A copy is needed because lua.h looks for luaconf.h in
# its own folder first.
set(_lua_core
  lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c llex.c lmem.c lobject.c lopcodes.c
  lparser.c lstate.c lstring.c ltable.c ltm.c lundump.c lvm.c lzio.c
  lauxlib.c lbaselib.c liolib.c loslib.c lstrlib.c)
set(_lua_headers
  lapi.h lauxlib.h lcode.h ldebug.h ldo.h lfunc.h lgc.h llex.h llimits.h lmem.h lobject.h
  lopcodes.h lparser.h lstate.h lstring.h ltable.h ltm.h lua.h lualib.h lundump.h lvm.h lzio.h)
set(_lua_out ${CMAKE_BINARY_DIR}/third_party/lua)
set(_lua_srcs)
foreach(f ${_lua_core} ${_lua_headers})
  configure_file(${QARN_LUA_DIR}/src/${f} ${_lua_out}/${f} COPYONLY)
  if(f MATCHES "\\.c$")
    list(APPEND _lua_srcs ${_lua_out}/${f})
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lua/luaconf.h.in ${_lua_out}/luaconf.h @ONLY)
# Debian's luaconf.h names a generated header for its module paths; the runtime opens no
# package library, so an empty folder name does.
file(WRITE ${_lua_out}/lua5.1-deb-multiarch.h.tmp "#define DEB_HOST_MULTIARCH \"\"\n")
configure_file(${_lua_out}/lua5.1-deb-multiarch.h.tmp ${_lua_out}/lua5.1-deb-multiarch.h COPYONLY)

add_library(qarn_lua STATIC ${_lua_srcs})
target_include_directories(qarn_lua SYSTEM PUBLIC ${_lua_out})
target_compile_definitions(qarn_lua PRIVATE LUA_USE_POSIX)
# Their code, their warnings: keep our build output about our code.
target_compile_options(qarn_lua PRIVATE -w)
set_target_properties(qarn_lua PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)

# luabind: header-only boost, C++11 mode, built against the Lua above.
find_package(Boost REQUIRED)
file(GLOB _luabind_srcs ${QARN_LUABIND_DIR}/src/*.cpp)
set(_luabind_out ${CMAKE_BINARY_DIR}/third_party/luabind)
# The build-options header their CMake would generate: every option off.
file(WRITE ${_luabind_out}/luabind/build_information.hpp.tmp
  "#ifndef QARN_LUABIND_BUILD_INFORMATION\n#define QARN_LUABIND_BUILD_INFORMATION\n#endif\n")
configure_file(${_luabind_out}/luabind/build_information.hpp.tmp
  ${_luabind_out}/luabind/build_information.hpp COPYONLY)
add_library(qarn_luabind STATIC ${_luabind_srcs})
target_include_directories(qarn_luabind SYSTEM PUBLIC ${QARN_LUABIND_DIR} ${_luabind_out} ${Boost_INCLUDE_DIRS})
target_compile_definitions(qarn_luabind PUBLIC LUABIND_USE_CXX11)
target_compile_options(qarn_luabind PRIVATE -w)
target_link_libraries(qarn_luabind PUBLIC qarn_lua)
