#!/usr/bin/env bash
# Runs shellcheck over every shell script of the repository (the .sh files and the CI entry
# point).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
