# Sanitizer builds. Included before any target of the program is defined, so all of them get
# the same instrumentation (a sanitized library linked into an unsanitized program misses what
# happens in between), but after the build-time tools: the asset embedder instrumented took six
# times as long to compress the interface.
#
# -DVERBOLT_SANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer for the unit tests
#   (tools/test.sh builds them in build/asan). Any finding ends the test that hit it.
# -DVERBOLT_FUZZ=ON: the libFuzzer targets of host/fuzz, with ASan and UBSan; needs clang
#   (tools/fuzz.sh configures build/fuzz with it).

option(VERBOLT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VERBOLT_FUZZ "Build the libFuzzer targets in host/fuzz (needs clang)" OFF)

if(VERBOLT_SANITIZE OR VERBOLT_FUZZ)
  set(_verbolt_sanitizers address,undefined)
  add_compile_options(-fsanitize=${_verbolt_sanitizers} -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_verbolt_sanitizers})
  # The library's own bounds checks (operator[] of vector, string, span) catch what ASan cannot
  # see inside one allocation.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

if(VERBOLT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VERBOLT_FUZZ needs clang (libFuzzer): configure with "
      "-DCMAKE_CXX_COMPILER=clang++-16, as tools/fuzz.sh does")
  endif()
  # Coverage for libFuzzer in every object; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # libstdc++ 12 offers std::expected only when the compiler announces C++20 concepts in full
  # (__cpp_concepts >= 202002L). Clang before 19 announces less although clang 16 compiles what
  # <expected> needs (conditionally trivial special members).
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
      message(FATAL_ERROR "VERBOLT_FUZZ needs clang 16 or newer (Debian: clang-16)")
    endif()
    add_compile_options(-Wno-macro-redefined -D__cpp_concepts=202002L)
  endif()
endif()
