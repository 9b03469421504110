# The display through the host layer: depths, flips, screenshots, mappings, palette, loader slots.
qarn_add_test(display_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp LIBS engine PNG::PNG)
