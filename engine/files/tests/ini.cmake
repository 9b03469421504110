# Settings files.
qarn_add_test(ini_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_test.cpp LIBS engine)
