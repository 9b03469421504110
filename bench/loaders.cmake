# Image decoding against libpng, libjpeg-turbo and giflib.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
if(TARGET loader_support)
  qarn_add_bench(loaders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/loaders_bench.cpp
    LIBS loader_support engine PNG::PNG JPEG::JPEG GIF::GIF)
  if(TARGET loaders_bench)
    target_include_directories(loaders_bench PRIVATE ${QARN_SOURCE_ROOT}/engine/graphics/tests)
  endif()
endif()
