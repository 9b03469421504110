# The application frame and input.
qarn_add_test(input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp LIBS engine)
qarn_add_test(frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp LIBS engine)
# Its log file goes to the file tests' temporary folder.
target_include_directories(frame_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)

# End to end: a program on the engine and a stand-in for the device menu, read back through the
# PC's PNG library.
if(NOT QARN_PC_LIBS)
  return()
endif()
add_executable(frame_app ${CMAKE_CURRENT_LIST_DIR}/frame_app.cpp)
target_link_libraries(frame_app PRIVATE engine)
add_executable(frame_menu ${CMAKE_CURRENT_LIST_DIR}/frame_menu.cpp)
qarn_add_test(frame_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_e2e_test.cpp LIBS qarn_test_support)
target_compile_definitions(frame_e2e_test PRIVATE FRAME_APP="$<TARGET_FILE:frame_app>"
  FRAME_MENU="$<TARGET_FILE:frame_menu>")
add_dependencies(frame_e2e_test frame_app frame_menu)
