#!/usr/bin/env bash
# Sets up, builds a test build (with WebDriver automation compiled in) and runs every suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERBOLT_AUTOMATION=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure
