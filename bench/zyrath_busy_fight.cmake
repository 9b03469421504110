# zyrath's busy fight of the play benchmark as a plain program (no Google Benchmark), built for the
# handheld too: bench/frame-cost counts it under callgrind and under qemu-arm. A run of a few
# frames is a test, so the handheld's build shows that it still runs there.
if((QARN_BENCH OR CMAKE_CROSSCOMPILING) AND NOT QARN_FUZZ)
  add_executable(zyrath_busy_fight ${CMAKE_CURRENT_LIST_DIR}/zyrath_busy_fight.cpp)
  target_link_libraries(zyrath_busy_fight PRIVATE zyrath_game)
  target_compile_options(zyrath_busy_fight PRIVATE -O3)
  target_compile_definitions(zyrath_busy_fight PRIVATE QARN_DIST_DIR="${QARN_DIST_DIR}")
  target_include_directories(zyrath_busy_fight PRIVATE ${CMAKE_SOURCE_DIR}/games/zyrath/tests)
  set_target_properties(zyrath_busy_fight PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(zyrath_busy_fight zyrath_data)
  qarn_program_runner(zyrath_busy_fight runner)
  add_test(NAME zyrath_busy_fight_runs COMMAND ${runner} 3)
  set_tests_properties(zyrath_busy_fight_runs PROPERTIES ENVIRONMENT "GP2X_HEADLESS=1;GP2X_OFFLINE=1")
endif()
