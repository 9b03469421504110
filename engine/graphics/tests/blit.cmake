# Fast blits: the kernels against a per-channel model, golden values and format conversion.
qarn_add_test(blit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/blit_test.cpp LIBS engine)
