# Networking: framed packets, connections and the HTTP client.
qarn_add_test(netstack_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/netstack_test.cpp LIBS engine)

qarn_add_fuzzer(qarn_netstack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/netstack_fuzz.cpp LIBS engine)
qarn_add_test(connect_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/connect_test.cpp LIBS engine)
qarn_add_test(http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp LIBS engine)
# The file it sends lies in the file tests' temporary folder.
target_include_directories(http_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/files/tests)
qarn_add_fuzzer(qarn_http_stack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_stack_fuzz.cpp LIBS engine)
qarn_add_fuzzer(qarn_http_url_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_url_fuzz.cpp LIBS engine)

# End to end: qnet and a program whose two connections talk to each other, with the shared test
# support that reads screenshots through the PC's PNG library.
if(NOT QARN_PC_LIBS)
  return()
endif()
add_executable(net_app ${CMAKE_CURRENT_LIST_DIR}/net_app.cpp)
target_link_libraries(net_app PRIVATE engine)
qarn_add_test(net_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_e2e_test.cpp LIBS qarn_test_support engine Threads::Threads)
target_compile_definitions(net_e2e_test PRIVATE QNET="$<TARGET_FILE:qnet>" NET_APP="$<TARGET_FILE:net_app>")
add_dependencies(net_e2e_test qnet net_app)
