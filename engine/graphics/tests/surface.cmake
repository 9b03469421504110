# Surface core: lifecycle, colour words, pixels, clipping and rotations.
qarn_add_test(surface_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp LIBS engine)
