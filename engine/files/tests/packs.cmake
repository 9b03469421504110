# Resource packs: tests, and the fuzz target over opening and reading hostile packs.
qarn_add_test(packs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/packs_test.cpp LIBS engine)
qarn_add_fuzzer(pack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_fuzz.cpp LIBS engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/packs)
