# Transformed blits, pixel shaders and the landscape against their models.
qarn_add_test(fx_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fx_test.cpp LIBS engine)
