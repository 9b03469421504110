# Primitives, transformed blits, fonts, masks and transitions beside the fills and blits they
# are measured against.
qarn_add_bench(primitives_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_bench.cpp LIBS engine)
