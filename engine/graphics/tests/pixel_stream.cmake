# A loader's pixel runs into surfaces: the row writers against the per-pixel rule.
qarn_add_test(pixel_stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_stream_test.cpp LIBS engine)
