add_executable(qarn_core_device_probe ${CMAKE_CURRENT_LIST_DIR}/device_probe.cpp)
target_link_libraries(qarn_core_device_probe PRIVATE engine)

qarn_add_test(qarn_core_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
  LIBS engine)
qarn_program_runner(qarn_core_device_probe _device_probe)
target_compile_definitions(qarn_core_device_test PRIVATE DEVICE_PROBE="${_device_probe}")
add_dependencies(qarn_core_device_test qarn_core_device_probe)
