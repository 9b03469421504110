# Primitives, gradients and textured triangles against per-pixel models.
qarn_add_test(primitives_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_test.cpp LIBS engine)
