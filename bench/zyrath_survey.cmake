# zyrath played by a test bot (and left idle) over seeded games: a plain program that prints a table,
# run by hand: build/bench/zyrath_survey [--games N] [--idle].
if(QARN_BENCH AND NOT QARN_FUZZ)
  add_executable(zyrath_survey ${CMAKE_CURRENT_LIST_DIR}/zyrath_survey.cpp)
  target_link_libraries(zyrath_survey PRIVATE zyrath_game)
  target_compile_options(zyrath_survey PRIVATE -O2)
  target_compile_definitions(zyrath_survey PRIVATE QARN_DIST_DIR="${QARN_DIST_DIR}")
  target_include_directories(zyrath_survey PRIVATE ${CMAKE_SOURCE_DIR}/games/zyrath/tests)
  set_target_properties(zyrath_survey PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(zyrath_survey zyrath_data)
endif()
