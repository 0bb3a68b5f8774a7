#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in their own build folder and runs each for
# SECONDS seconds (default 60) on a copy of its seed corpus, so the committed seeds never grow.
# A crash fails the script; its reproducer stays in the build folder and its path is printed
# (run it again with: <build folder>/fuzz/<target> <reproducer>).
# Environment: FUZZ_BUILD_DIR (default build-fuzz). Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-60}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
TARGETS=(fuzz_xml_document fuzz_answer fuzz_ini fuzz_sql_script fuzz_canonical_xml)
WERROR=OFF
if [ -n "${CI:-}" ]; then WERROR=ON; fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DQVNFE_FUZZ=ON -DQVNFE_WERROR="$WERROR" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]}"

status=0
for target in "${TARGETS[@]}"; do
  work="$BUILD_DIR/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/crashes"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  log="$work/fuzz.log"
  echo "== $target: ${SECONDS_EACH} s"
  if "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=25 \
      -artifact_prefix="$work/crashes/" "$work/corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "   ${runs:-?} runs, no crash"
  else
    status=1
    grep -v '^#' "$log" | tail -n 40
    for reproducer in "$work"/crashes/*; do
      [ -e "$reproducer" ] && echo "   FAILED: reproducer $reproducer"
    done
  fi
done
exit "$status"
