# Collision masks and pixel-exact intersection.
qarn_add_test(mask_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mask_test.cpp LIBS engine)
