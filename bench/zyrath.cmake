# zyrath's drawing: title menu and credits frames against one full-screen keyed blit, a reveal
# step against a full-screen blit, and the logo against a full-screen fill.
qarn_add_bench(zyrath_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zyrath_bench.cpp LIBS zyrath_game)
if(TARGET zyrath_bench)
  target_compile_definitions(zyrath_bench PRIVATE QARN_DIST_DIR="${QARN_DIST_DIR}")
  target_include_directories(zyrath_bench PRIVATE ${CMAKE_SOURCE_DIR}/games/zyrath/tests)
  add_dependencies(zyrath_bench zyrath_data)
endif()
