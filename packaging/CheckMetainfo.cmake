# Checks the AppStream metadata: appstreamcli accepts it (without looking anything up on the
# network) and its newest release is the project's version.
# Run as: cmake -DAPPSTREAMCLI=... -DMETAINFO=... -DVERSION=... -P CheckMetainfo.cmake
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli not found (Debian package appstream, tools/setup.sh)")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${METAINFO}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli does not accept ${METAINFO}")
endif()
file(READ "${METAINFO}" text)
# Releases are listed newest first.
if(NOT text MATCHES "<release version=\"([^\"]+)\"")
  message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the newest release in ${METAINFO} is ${CMAKE_MATCH_1}, the project is "
    "${VERSION}: add a <release version=\"${VERSION}\" date=\"YYYY-MM-DD\"/> on top")
endif()
