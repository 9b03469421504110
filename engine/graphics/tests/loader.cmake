# Image loaders: conformance against the corpus and reference decoders, protocol and prefix tests.
# Against the PC's reference decoders: not in a cross build.
if(NOT QARN_PC_LIBS)
  return()
endif()
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)

add_library(loader_support STATIC ${CMAKE_CURRENT_LIST_DIR}/loader_support.cpp)
target_link_libraries(loader_support PUBLIC engine PNG::PNG JPEG::JPEG GIF::GIF ZLIB::ZLIB)
target_include_directories(loader_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})

qarn_add_test(loader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp LIBS loader_support engine)

# One fuzz target per format, seeded with the corpus.
set(_qldr_fuzz_formats bmp gif png jpeg)
set(_qldr_fuzz_index 1)
foreach(fmt ${_qldr_fuzz_formats})
  qarn_add_fuzzer(loader_${fmt}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_fuzz.cpp LIBS engine
    CORPUS ${QARN_CORPUS_DIR}/${fmt})
  if(TARGET loader_${fmt}_fuzz)
    target_compile_definitions(loader_${fmt}_fuzz PRIVATE QLDR_FUZZ_FORMAT=${_qldr_fuzz_index})
  endif()
  math(EXPR _qldr_fuzz_index "${_qldr_fuzz_index} + 1")
endforeach()

qarn_add_test(loader_surface_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_surface_test.cpp LIBS loader_support engine)
# Its full-disk cases share the file tests' child with a file size limit.
target_include_directories(loader_surface_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)
