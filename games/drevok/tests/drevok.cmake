# Tests of drevok: the rules and the table without a window, the whole program headless.
set(DREVOK_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
qarn_add_test(drevok_world_test SOURCES ${DREVOK_TEST_DIR}/world_test.cpp LIBS drevok_core)
qarn_add_test(drevok_highscores_test SOURCES ${DREVOK_TEST_DIR}/highscores_test.cpp LIBS drevok_core)
# Its full-disk cases share the file tests' child with a file size limit.
target_include_directories(drevok_highscores_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)

# The table file comes from outside: its parser must take any bytes.
qarn_add_fuzzer(drevok_highscores_fuzz SOURCES ${DREVOK_TEST_DIR}/highscores_fuzz.cpp LIBS drevok_core
  CORPUS ${DREVOK_TEST_DIR}/corpus)

# The program itself needs SDL.
if(NOT QARN_PC_LIBS)
  return()
endif()
qarn_add_test(drevok_play_test SOURCES ${DREVOK_TEST_DIR}/play_test.cpp LIBS drevok_app)
qarn_add_test(drevok_assets_test SOURCES ${DREVOK_TEST_DIR}/assets_test.cpp
  LIBS PkgConfig::SDL PkgConfig::SDL_IMAGE)
add_dependencies(drevok_assets_test drevok_data)
qarn_add_test(drevok_e2e_test SOURCES ${DREVOK_TEST_DIR}/e2e_test.cpp LIBS qarn_test_support)
add_dependencies(drevok_e2e_test drevok drevok_data)
