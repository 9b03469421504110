# What a build for another processor compiles itself instead of taking the PC's packages: zlib
# from its Debian source package (tools/fetch-sources.sh unpacks it into third_party/src/) and
# GoogleTest from the sources Debian ships in libgtest-dev. Both stand under the names the rest
# of the build links (ZLIB::ZLIB; GoogleTest names its own GTest::gtest and GTest::gtest_main).

set(_qarn_third_party ${CMAKE_SOURCE_DIR}/third_party/src)
file(GLOB _qarn_zlib_dirs LIST_DIRECTORIES true ${_qarn_third_party}/zlib-*)
if(NOT _qarn_zlib_dirs)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-sources.sh)
  file(GLOB _qarn_zlib_dirs LIST_DIRECTORIES true ${_qarn_third_party}/zlib-*)
endif()
if(NOT _qarn_zlib_dirs)
  message(FATAL_ERROR "zlib sources are missing: run tools/fetch-sources.sh (or tools/setup.sh)")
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

set(QARN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's libgtest-dev)")
if(NOT EXISTS ${QARN_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${QARN_GTEST_SOURCE}: install libgtest-dev (tools/setup.sh)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QARN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
