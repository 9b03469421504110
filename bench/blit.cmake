# Blit kernels, fills, format conversion and the flip, with memcpy/memset baselines.
qarn_add_bench(blit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/blit_bench.cpp LIBS engine)
