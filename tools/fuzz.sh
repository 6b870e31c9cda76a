#!/usr/bin/env bash
# Builds the libFuzzer targets (host/fuzz) with clang, AddressSanitizer and UBSan into
# build/fuzz and runs each for SECONDS (default 15, what CI runs; give more by hand, e.g. 600),
# two at a time. A finding fails the run; its input is kept in build/fuzz/host/fuzz/findings/.
#
#   bash tools/fuzz.sh [SECONDS] [TARGET ...]      e.g. bash tools/fuzz.sh 300 fuzz_update_extract
#
# Reproduce a finding: build/fuzz/host/fuzz/<target> <finding file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-15}"
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: SECONDS must be a number" >&2; exit 2; }

compiler="$(command -v clang++-16 || true)"
[ -n "$compiler" ] || { echo "fuzz: clang++-16 is missing (tools/setup.sh installs clang-16 and libclang-rt-16-dev)" >&2; exit 1; }

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" -DVERBOLT_FUZZ=ON >/dev/null
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  mapfile -t targets < <(ctest --test-dir build/fuzz -N -R '^fuzz\.' | sed -n 's/.*Test *#[0-9]*: fuzz\.//p')
fi
cmake --build build/fuzz --target "${targets[@]}"
pattern="^fuzz\\.($(IFS='|'; echo "${targets[*]}"))\$"
VERBOLT_FUZZ_SECONDS="$seconds" ctest --test-dir build/fuzz -R "$pattern" -j2 --output-on-failure
