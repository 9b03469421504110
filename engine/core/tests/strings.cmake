# MD5 sums are checked against OpenSSL's, which only the PC has.
if(NOT QARN_PC_LIBS)
  return()
endif()
find_package(OpenSSL REQUIRED)
qarn_add_test(qarn_core_strings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings_test.cpp
  LIBS engine OpenSSL::Crypto)
