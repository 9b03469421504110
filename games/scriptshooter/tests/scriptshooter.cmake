# Tests of scriptshooter: included by games/scriptshooter/CMakeLists.txt.
add_library(scriptshooter_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/runtime_fixture.cpp)
target_link_libraries(scriptshooter_test_fixture PUBLIC scriptshooter_core qarn_test_support GTest::gtest)

qarn_add_test(scriptshooter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp ${CMAKE_CURRENT_LIST_DIR}/blit_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp ${CMAKE_CURRENT_LIST_DIR}/script_test.cpp
  LIBS scriptshooter_test_fixture)
# Its full-disk cases share the file tests' child with a file size limit.
target_include_directories(scriptshooter_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)

add_executable(scriptshooter_menu_stub ${CMAKE_CURRENT_LIST_DIR}/menu_stub.cpp)
qarn_add_test(scriptshooter_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp LIBS qarn_test_support)
target_compile_definitions(scriptshooter_e2e_test PRIVATE MENU_STUB="$<TARGET_FILE:scriptshooter_menu_stub>")
add_dependencies(scriptshooter_e2e_test scriptshooter scriptshooter_data scriptshooter_menu_stub)

qarn_add_fuzzer(scriptshooter_sprite_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_fuzz.cpp
  LIBS scriptshooter_core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/sprite)
qarn_add_fuzzer(scriptshooter_replay_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_fuzz.cpp
  LIBS scriptshooter_core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/replay)
