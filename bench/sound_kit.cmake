# One second of the sound kit's mix (two tunes and eight effects) against the module player
# rendering the same two tunes alone.
qarn_add_bench(sound_kit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_kit_bench.cpp LIBS platform asset_kit)
