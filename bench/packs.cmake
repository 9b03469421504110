# Reading pack entries by name with and without the name index, and a zlib entry against zlib's
# own uncompress of the same bytes.
qarn_add_bench(packs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/packs_bench.cpp LIBS engine ZLIB::ZLIB)
