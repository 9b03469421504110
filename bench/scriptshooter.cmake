# scriptshooter: one frame step with 1000 scripted instances, and a full-screen run-length blit.
qarn_add_bench(scriptshooter_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptshooter_bench.cpp LIBS scriptshooter_core)
