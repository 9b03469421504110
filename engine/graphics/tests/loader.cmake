# Image loaders: conformance against the corpus and reference decoders, protocol and prefix tests.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)

add_library(loader_support STATIC ${CMAKE_CURRENT_LIST_DIR}/loader_support.cpp)
target_link_libraries(loader_support PUBLIC engine PNG::PNG JPEG::JPEG GIF::GIF ZLIB::ZLIB)
target_include_directories(loader_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})

qarn_add_test(loader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp LIBS loader_support engine)
