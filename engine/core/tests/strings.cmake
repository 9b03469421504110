find_package(OpenSSL REQUIRED)
qarn_add_test(qarn_core_strings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings_test.cpp
  LIBS engine OpenSSL::Crypto)
