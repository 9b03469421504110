# One empty frame of the application frame on the virtual clock, against a plain screen copy.
qarn_add_bench(frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp LIBS engine)
