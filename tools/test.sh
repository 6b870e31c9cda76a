#!/usr/bin/env bash
# Sets up, builds a test build (with WebDriver automation compiled in) and runs every suite
# (ESLint, stylelint and shellcheck among them); checks every C++ file's layout against
# .clang-format, the host's sources with clang-tidy (.clang-tidy) and the interface for exports
# nothing uses (tools/unused-exports.mjs); then, each in a build of its own:
# - the host's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan);
# - each fuzz target for VERBOLT_FUZZ_SECONDS (default 15) from its seeds (build/fuzz, clang);
# - the Debian package of a release build without self-update: installed with dpkg, started
#   from its desktop entry under Xvfb, removed (build/package; needs root, skipped otherwise).
# Every step runs even when one before it failed; the exit status is 1 if any failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

failed=()
step() {
  local name="$1"
  shift
  local started=$SECONDS
  echo "== test.sh: $name"
  if "$@"; then
    echo "== test.sh: $name passed ($((SECONDS - started)) s)"
  else
    echo "== test.sh: $name FAILED ($((SECONDS - started)) s)"
    failed+=("$name")
  fi
}

main_suite() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERBOLT_AUTOMATION=ON &&
    cmake --build build/test &&
    ctest --test-dir build/test --output-on-failure
}

sanitized_unit_tests() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERBOLT_SANITIZE=ON &&
    cmake --build build/asan --target verbolt_core_tests &&
    ctest --test-dir build/asan -R '^verbolt_core\.' -j2 --output-on-failure
}

cxx_format() {
  bash tools/format.sh --check
}

cxx_tidy() {
  bash tools/tidy.sh build/test
}

unused_exports() {
  node tools/unused-exports.mjs
}

fuzz_briefly() {
  bash tools/fuzz.sh "${VERBOLT_FUZZ_SECONDS:-15}"
}

package_install() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "package-install: skipped: installing a package with dpkg needs root"
    return 0
  fi
  cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_SELF_UPDATE=OFF &&
    cmake --build build/package --target verbolt &&
    ctest --test-dir build/package -R '^package-install$' --output-on-failure
}

step "every suite (build/test)" main_suite
step "C++ layout (clang-format)" cxx_format
step "clang-tidy (build/test)" cxx_tidy
step "unused exports (interface)" unused_exports
step "unit tests under ASan and UBSan (build/asan)" sanitized_unit_tests
step "fuzz targets, ${VERBOLT_FUZZ_SECONDS:-15} s each (build/fuzz)" fuzz_briefly
step "Debian package install (build/package)" package_install

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'test.sh: failed: %s\n' "${failed[@]}"
  exit 1
fi
