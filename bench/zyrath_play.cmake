# zyrath's play: a busy play frame against the ship-only frame, sprite contact against a plain
# all-pairs box test, both tile layers against one full-screen keyed blit.
qarn_add_bench(zyrath_play_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zyrath_play_bench.cpp LIBS zyrath_game)
if(TARGET zyrath_play_bench)
  target_compile_definitions(zyrath_play_bench PRIVATE QARN_DIST_DIR="${QARN_DIST_DIR}")
  target_include_directories(zyrath_play_bench PRIVATE ${CMAKE_SOURCE_DIR}/games/zyrath/tests)
  add_dependencies(zyrath_play_bench zyrath_data)
endif()
