# The display through the host layer: depths, flips, screenshots, mappings, palette, loader slots.
# Screenshots are read back through the PC's PNG library: not in a cross build.
if(NOT QARN_PC_LIBS)
  return()
endif()
qarn_add_test(display_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp LIBS engine PNG::PNG)
