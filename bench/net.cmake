# Framed packets, loopback round trips and HTTP fetches, each against its plain reference.
find_package(CURL REQUIRED)
qarn_add_bench(net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp
  LIBS engine CURL::libcurl Threads::Threads)
if(TARGET net_bench)
  target_include_directories(net_bench PRIVATE ${CMAKE_SOURCE_DIR}/engine/network/tests)
endif()
