# The 3D object and the RGBA surface: loading models, rendering against the bare polygon fills,
# and the alpha blit against a keyed one.
qarn_add_bench(model3d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model3d_bench.cpp LIBS engine asset_kit)
if(TARGET model3d_bench)
  target_compile_definitions(model3d_bench PRIVATE QARN_CORPUS_DIR="${QARN_CORPUS_DIR}")
endif()
