# Screen transitions of the display.
qarn_add_test(wipe_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/wipe_test.cpp LIBS engine)
