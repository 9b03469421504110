# Files replaced whole through a temporary name.
qarn_add_test(replace_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/replace_test.cpp LIBS engine)
