# Files, names and folders of the file module.
qarn_add_test(files_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp LIBS engine)
