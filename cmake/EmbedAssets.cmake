# Compiles the staged web root and the CA bundle into the static library verbolt_embedded.
# Each file is compressed by its own build step, so a change recompresses only that file;
# packing then concatenates the streams into one blob behind a sorted path table.

set(_compressed_dir ${CMAKE_BINARY_DIR}/assets-br)
set(_asset_list ${CMAKE_BINARY_DIR}/assets-list.txt)
set(_asset_blob ${CMAKE_BINARY_DIR}/assets.blob)
set(_asset_source ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(_ca_bundle /etc/ssl/certs/ca-certificates.crt)
set(_ca_source ${CMAKE_BINARY_DIR}/generated/embedded_ca_bundle.cpp)

if(NOT EXISTS ${_ca_bundle})
  message(FATAL_ERROR "${_ca_bundle} not found; install the Debian package ca-certificates")
endif()

set(_compressed_files)
foreach(_file IN LISTS VERBOLT_SERVED_FILES)
  add_custom_command(
    OUTPUT ${_compressed_dir}/${_file}.br
    COMMAND embed_assets compress ${VERBOLT_WWW_DIR}/${_file} ${_compressed_dir}/${_file}.br
    DEPENDS ${VERBOLT_WWW_DIR}/${_file} embed_assets
    COMMENT "Compressing ${_file}"
    VERBATIM)
  list(APPEND _compressed_files ${_compressed_dir}/${_file}.br)
endforeach()

list(JOIN VERBOLT_SERVED_FILES "\n" _asset_list_text)
file(GENERATE OUTPUT ${_asset_list} CONTENT "${_asset_list_text}\n")

add_custom_command(
  OUTPUT ${_asset_blob} ${_asset_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND embed_assets pack ${_asset_list} ${_compressed_dir} ${_asset_blob} ${_asset_source}
  DEPENDS ${_compressed_files} ${_asset_list} embed_assets
  COMMENT "Packing the embedded asset table"
  VERBATIM)

add_custom_command(
  OUTPUT ${_ca_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND embed_assets embed ${_ca_bundle} ${_ca_source} embedded_ca_bundle
  DEPENDS ${_ca_bundle} embed_assets
  COMMENT "Embedding the CA bundle"
  VERBATIM)

add_library(verbolt_embedded STATIC ${_asset_source} ${_ca_source})
target_include_directories(verbolt_embedded PRIVATE ${CMAKE_SOURCE_DIR}/host/core/include)
