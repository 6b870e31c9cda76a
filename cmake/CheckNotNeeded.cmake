# Fails when PROGRAM names a shared library whose name starts with LIBRARY among the libraries
# it needs (the dynamic section's NEEDED entries), which are loaded at every start.
# Run as: cmake -DREADELF=... -DPROGRAM=... -DLIBRARY=... -P CheckNotNeeded.cmake
if(NOT READELF)
  message(FATAL_ERROR "readelf not found (binutils)")
endif()
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf --dynamic ${PROGRAM} failed: ${result}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "readelf listed no needed library for ${PROGRAM}:\n${dynamic}")
endif()
if(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${LIBRARY}")
  message(FATAL_ERROR "${PROGRAM} needs ${LIBRARY}:\n${dynamic}")
endif()
