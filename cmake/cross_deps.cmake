# What a build for another processor compiles itself instead of taking the PC's packages: zlib and
# the module-music library libxmp from their Debian source packages (tools/fetch-sources.sh
# unpacks them into third_party/src/) and GoogleTest from the sources Debian ships in
# libgtest-dev. They stand under the names the rest of the build links (ZLIB::ZLIB,
# PkgConfig::XMP; GoogleTest names its own GTest::gtest and GTest::gtest_main).

set(_qarn_third_party ${CMAKE_SOURCE_DIR}/third_party/src)
file(GLOB _qarn_zlib_dirs LIST_DIRECTORIES true ${_qarn_third_party}/zlib-*)
file(GLOB _qarn_xmp_dirs LIST_DIRECTORIES true ${_qarn_third_party}/libxmp-*)
if(NOT _qarn_zlib_dirs OR NOT _qarn_xmp_dirs)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-sources.sh)
  file(GLOB _qarn_zlib_dirs LIST_DIRECTORIES true ${_qarn_third_party}/zlib-*)
  file(GLOB _qarn_xmp_dirs LIST_DIRECTORIES true ${_qarn_third_party}/libxmp-*)
endif()
if(NOT _qarn_zlib_dirs OR NOT _qarn_xmp_dirs)
  message(FATAL_ERROR "zlib or libxmp sources are missing: run tools/fetch-sources.sh (or tools/setup.sh)")
endif()
list(GET _qarn_zlib_dirs 0 QARN_ZLIB_DIR)

set(_qarn_zlib_sources adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c
  infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM _qarn_zlib_sources PREPEND ${QARN_ZLIB_DIR}/)
add_library(qarn_zlib STATIC ${_qarn_zlib_sources})
target_include_directories(qarn_zlib SYSTEM PUBLIC ${QARN_ZLIB_DIR})
target_compile_definitions(qarn_zlib PRIVATE HAVE_UNISTD_H _LARGEFILE64_SOURCE=1)
target_compile_options(qarn_zlib PRIVATE -w)
# zlib chooses its own file offsets (it takes back _FILE_OFFSET_BITS, without which the C library
# refuses 64-bit time); no time passes through its interface.
target_compile_options(qarn_zlib PRIVATE -U_TIME_BITS)
add_library(ZLIB::ZLIB ALIAS qarn_zlib)

# libxmp as its own makefiles build it (the objects they list for the library, the loaders and the
# module unpackers), static, with what its configure script finds on Debian.
list(GET _qarn_xmp_dirs 0 QARN_XMP_DIR)
set(_qarn_xmp_sources)
foreach(_part "src:SRC_OBJS" "src/loaders:LOADERS" "src/loaders:LOADERS_OBJS" "src/loaders/prowizard:PROWIZ_OBJS"
    "src/depackers:DEPACKERS_OBJS")
  string(REPLACE ":" ";" _part ${_part})
  list(GET _part 0 _dir)
  list(GET _part 1 _var)
  file(READ ${QARN_XMP_DIR}/${_dir}/Makefile _make)
  string(REPLACE "\\\n" " " _make "${_make}")
  string(REGEX MATCH "\n${_var}[ \t]*=[^\n]*" _line "\n${_make}")
  string(REGEX MATCHALL "[A-Za-z0-9_-]+\\.o" _objects "${_line}")
  foreach(_o ${_objects})
    string(REGEX REPLACE "\\.o$" ".c" _c ${_o})
    list(APPEND _qarn_xmp_sources ${QARN_XMP_DIR}/${_dir}/${_c})
  endforeach()
endforeach()
add_library(qarn_xmp STATIC ${_qarn_xmp_sources})
target_include_directories(qarn_xmp SYSTEM PUBLIC ${QARN_XMP_DIR}/include)
target_include_directories(qarn_xmp PRIVATE ${QARN_XMP_DIR}/src)
target_compile_definitions(qarn_xmp PUBLIC BUILDING_STATIC PRIVATE _REENTRANT HAVE_ALLOCA_H HAVE_DIRENT_H
  HAVE_POPEN HAVE_MKSTEMP HAVE_FNMATCH HAVE_UMASK HAVE_ROUND HAVE_POWF HAVE_WAIT HAVE_PIPE HAVE_FORK
  HAVE_EXECVP HAVE_DUP2)
target_compile_options(qarn_xmp PRIVATE -w)
target_link_libraries(qarn_xmp PRIVATE m)
add_library(PkgConfig::XMP ALIAS qarn_xmp)

set(QARN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's libgtest-dev)")
if(NOT EXISTS ${QARN_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${QARN_GTEST_SOURCE}: install libgtest-dev (tools/setup.sh)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QARN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
