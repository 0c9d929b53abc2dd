#!/usr/bin/env bash
# Runs libFuzzer targets for a given time:
#   scripts/fuzz.sh TARGET SECONDS     one of: evaluator textreader cache roundtrip
#   scripts/fuzz.sh all SECONDS        every target at once, one core each
# Builds them first with the `fuzz` preset (clang, ASan + UBSan) in
# build/rel-fuzz. New inputs go to
# build/rel-fuzz/work/TARGET (the seed corpus in fuzz/corpus/TARGET is only
# read); crashes, leaks, slow inputs and out-of-memory inputs go to
# build/rel-fuzz/artifacts/TARGET/, the log to build/rel-fuzz/logs/TARGET.log.
# A finding, once fixed, is minimised (-minimize_crash=1) and copied into
# fuzz/corpus/TARGET, which ctest replays. The summary line of a target
# gives its executions and their rate, its features (coverage) and its
# findings; a target should keep above 2,800 executions a second (10
# million in an hour), which the model targets reach by writing their
# files unsynced (fuzz/unsynced_writes.cpp) into a private folder under
# /dev/shm.
set -euo pipefail
cd "$(dirname "$0")/.."

targets_all=(evaluator textreader cache roundtrip)
usage="usage: $0 TARGET|all SECONDS   (TARGET: ${targets_all[*]})"
if [ $# -ge 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  echo "$usage"
  exit 0
fi
if [ $# -ne 2 ] || [[ ! " all ${targets_all[*]} " =~ " $1 " ]] || [[ ! $2 =~ ^[0-9]+$ ]]; then
  echo "$usage" >&2
  exit 2
fi
if [ "$1" = all ]; then targets=("${targets_all[@]}"); else targets=("$1"); fi
seconds=$2
build=build/rel-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

run() {
  local t=$1
  local work=$build/work/$t artifacts=$build/artifacts/$t/ log=$build/logs/$t.log
  mkdir -p "$work" "$artifacts" "$build/logs"
  local dict=()
  case $t in textreader|roundtrip) dict=(-dict=fuzz/model.dict) ;; esac
  # Limits: an input is answered within 5 s and 2 GiB, far above what the
  # documented limits allow, so a hit is a real finding.
  "$build/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" "${dict[@]}" \
    -rss_limit_mb=2048 -timeout=5 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts" >"$log" 2>&1 || true
  local execs rate features
  execs=$(grep -h '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
  rate=$(grep -h '^stat::average_exec_per_sec' "$log" | awk '{s += $2} END {print s + 0}')
  features=$(grep -ho 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  echo "$t: ${execs} executions (${rate} a second), ${features:-?} features," \
    "$(find "$artifacts" -type f | wc -l) findings ($log)"
}

for t in "${targets[@]}"; do run "$t" & done
wait
