# The 3DS loader and the 3D object: an independent chunk reader, the corpus and assimp as a
# cross-check, hostile files, the object's setters, normals, transforms and light.
# Its fixtures come from the asset builder, which draws with the PC's SDL: not in a cross build.
if(QARN_PC_LIBS)
  qarn_add_test(model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp LIBS engine asset_kit)
  target_include_directories(model_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)
endif()
qarn_add_fuzzer(loader_3ds_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_fuzz.cpp LIBS engine
  CORPUS ${QARN_CORPUS_DIR}/3ds)
