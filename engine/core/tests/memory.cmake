qarn_add_test(qarn_core_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_test.cpp
  LIBS engine ZLIB::ZLIB)
target_include_directories(qarn_core_memory_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

qarn_add_fuzzer(qarn_lzw_unpack_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzw_unpack_fuzz.cpp
  LIBS engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/lzw_corpus)
