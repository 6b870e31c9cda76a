#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed time: run-fuzzer.sh BINARY SEED_DIR WORK_DIR
# The committed seeds are read only; what the run adds goes to WORK_DIR/corpus/<target>, and a
# finding (crash, leak, time-out, sanitizer report) to WORK_DIR/findings/<target>-*, with a
# non-zero exit. VERBOLT_FUZZ_SECONDS sets the time (default 15).
set -euo pipefail
binary="$1" seeds="$2" work="$3"
name="$(basename "$binary")"
seconds="${VERBOLT_FUZZ_SECONDS:-15}"
mkdir -p "$work/corpus/$name" "$work/findings"
# Reports name functions and lines only with a symbolizer; Debian ships one per LLVM version.
for symbolizer in /usr/lib/llvm-16/bin/llvm-symbolizer /usr/lib/llvm-*/bin/llvm-symbolizer; do
  if [ -x "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; break; fi
done
echo "$name: fuzzing for $seconds s from $(find "$seeds" -type f | wc -l) seeds"
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
  -artifact_prefix="$work/findings/$name-" "$work/corpus/$name" "$seeds" 2>"$work/$name.log" || {
  status=$?
  tail -n 60 "$work/$name.log" >&2
  echo "$name: FINDING (exit status $status); input in $work/findings/" >&2
  exit 1
}
grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$work/$name.log" |
  tr '\n' ' '
echo
