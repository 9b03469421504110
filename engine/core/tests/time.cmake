# Timers and math tables.
qarn_add_test(timer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp LIBS engine)
qarn_add_test(math_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp LIBS engine)
