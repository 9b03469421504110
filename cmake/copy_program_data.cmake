# cmake -DFROM=<PC program folder> -DTO=<program folder> -DPROGRAM=<name> -P copy_program_data.cmake
# Copies a program's data folder made by a PC build, everything but the PC's program itself.
# Without a PC build the program has no data here, and its end-to-end runs say so when they fail.
if(NOT EXISTS ${FROM}/${PROGRAM})
  message(WARNING "No PC build of ${PROGRAM} at ${FROM}: build the PC side first (tools/test), "
    "or point QARN_PC_BUILD_DIR at one")
  return()
endif()
file(GLOB entries RELATIVE ${FROM} ${FROM}/*)
list(REMOVE_ITEM entries ${PROGRAM})
foreach(e ${entries})
  file(COPY ${FROM}/${e} DESTINATION ${TO})
endforeach()
