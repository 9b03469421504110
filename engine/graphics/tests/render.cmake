# The 3D render: the preparation against a model of projection, culling, light and depth order,
# and the drawing against the polygon primitives fed with that model's output.
# Its models come from the asset builder, which draws with the PC's SDL: not in a cross build.
if(QARN_PC_LIBS)
  qarn_add_test(render_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp LIBS engine asset_kit)
endif()
