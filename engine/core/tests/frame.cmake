# The application frame, timers, math tables and input.
qarn_add_test(input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp LIBS engine)
qarn_add_test(timer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp LIBS engine)
qarn_add_test(math_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp LIBS engine)
qarn_add_test(frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp LIBS engine)
