# The RGBA surface: loading plain and premultiplied, pixels, masks, clipping and its blit.
# Checked against the PC's reference PNG decoder: not in a cross build.
if(QARN_PC_LIBS)
  qarn_add_test(rgba_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rgba_test.cpp LIBS loader_support engine)
  target_include_directories(rgba_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)
endif()
