find_package(OpenSSL REQUIRED)
qarn_add_bench(qarn_core_services_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_services_bench.cpp
  LIBS engine ZLIB::ZLIB OpenSSL::Crypto)
if(TARGET qarn_core_services_bench)
  target_include_directories(qarn_core_services_bench PRIVATE ${CMAKE_SOURCE_DIR}/engine/core/tests)
endif()
