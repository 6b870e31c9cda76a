# Registers each Node test directory as one CTest test, once it holds a test file.
find_program(NODE_EXECUTABLE node)

function(verbolt_add_node_suite name directory)
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${directory}/*.test.mjs)
  if(NOT _tests)
    return()
  endif()
  if(NOT NODE_EXECUTABLE)
    message(FATAL_ERROR "node is needed for the tests in ${directory}")
  endif()
  add_test(NAME ${name}
    COMMAND ${NODE_EXECUTABLE} --test ${directory}/
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  # The web root is staged as part of the default build target.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "VERBOLT_WWW=${VERBOLT_WWW_DIR}")
endfunction()

verbolt_add_node_suite(interface-unit tests/unit)
verbolt_add_node_suite(content tests/content)

# The recommended ESLint rules (eslint.config.mjs) over the interface, its tests, the tools and
# the command bridge's page scripts.
add_test(NAME lint
  COMMAND ${NODE_EXECUTABLE} node_modules/eslint/bin/eslint.js interface tests tools host/shell/bridge
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# stylelint (stylelint.config.mjs) over the interface's Sass.
add_test(NAME stylelint
  COMMAND ${NODE_EXECUTABLE} node_modules/stylelint/bin/stylelint.mjs "interface/scss/**/*.scss"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# shellcheck over every shell script.
add_test(NAME shellcheck
  COMMAND bash tools/check-scripts.sh
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
