# One drevok frame with every pool full, drawn headless, against the same frame with empty pools.
qarn_add_bench(drevok_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/drevok_frame_bench.cpp LIBS drevok_app)
if(TARGET drevok_frame_bench)
  target_compile_definitions(drevok_frame_bench PRIVATE DREVOK_DATA_DIR="${QARN_DIST_DIR}/drevok")
  add_dependencies(drevok_frame_bench drevok_data)
endif()
