# Bitmap fonts and the display's built-in font.
qarn_add_test(font_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp LIBS engine)
