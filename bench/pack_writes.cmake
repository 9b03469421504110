# Adding entries to packs (written beside and renamed over) against an in-place append.
qarn_add_bench(pack_writes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_writes_bench.cpp LIBS engine)
