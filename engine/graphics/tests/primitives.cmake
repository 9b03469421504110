# Primitives, gradients and textured triangles against per-pixel models.
qarn_add_test(primitives_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_test.cpp LIBS engine)
# Quotients by reciprocal, which the span set-up uses on processors without a divide instruction.
qarn_add_test(quotient_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/quotient_test.cpp)
