#!/usr/bin/env bash
# clang-tidy (Debian's clang-tidy-16) over every host source file with the checks named in
# .clang-tidy, from the compile commands of a build directory (default build/test, which the
# build writes with CMAKE_EXPORT_COMPILE_COMMANDS). Fails on any warning.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/test}"
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json: build first" >&2; exit 1; }
command -v run-clang-tidy-16 >/dev/null || { echo "tidy: run-clang-tidy-16 is missing (tools/setup.sh installs clang-tidy-16)" >&2; exit 1; }

# The compile commands are g++'s: clang 16 names C++23 c++2b, and libstdc++ 12 offers
# std::expected only to a compiler that announces C++20 concepts in full (see
# cmake/Sanitizers.cmake).
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy-16 -p "$build" -j "${VERBOLT_TIDY_JOBS:-6}" -quiet \
  -extra-arg=-std=c++2b -extra-arg=-D__cpp_concepts=202002L -extra-arg=-Wno-macro-redefined \
  "$PWD/host/" >"$log" 2>&1 || true
warnings=$(grep -E '^/.*: (warning|error): ' "$log" | sort -u || true)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "tidy: $(echo "$warnings" | wc -l) warnings"
  exit 1
fi
echo "tidy: no warnings"
