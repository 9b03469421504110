# Ordered dithering: the tables and every dithered conversion against the tables written by hand.
qarn_add_test(dither_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dither_test.cpp LIBS engine)
