#!/usr/bin/env bash
# Builds the benchmarks in Release (in their own folder, build-bench) and prints their tables.
#
# First the whole-process table, as a user meets the program: each operation done by a small
# program of its own, started fresh for every run, against its reference tool on the very same
# document, the two in turn (generate + sign + batch and sign against `xmlsec1 --sign`, load + read
# + save against `xmllint --output`, the DANFE), over orders of 100 and 990 items, and the order
# list over 100,000 orders; processor time and peak memory of each process, the goals, the load
# average, and growth rows from the instructions callgrind counts. It runs inside a private keyring
# (scripts/with-test-keyring.sh), which keeps the certificate's password. Then the in-process
# breakdown of the road, the document model and the DANFE, over orders of 10, 100 and 990 items.
#   scripts/bench.sh [build folder]
# QVNFE_BENCH_WHOLE_ONLY=1 prints the whole-process table alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

# The growth rows count instructions with callgrind: the benchmarks' own dependency, not the build's.
command -v valgrind >/dev/null || bash "$root/scripts/install-bench-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target bench_whole_process bench_road bench_model bench_danfe >/dev/null

# The database and the files live in the benchmarks' own temporary folders; no display is used.
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d) bash "$root/scripts/with-test-keyring.sh" "$build/bench/bench_whole_process"
[ -n "${QVNFE_BENCH_WHOLE_ONLY:-}" ] && exit 0
echo
echo "In one process (the database open, the certificate in memory): wall|processor ms"
"$build/bench/bench_road"
echo
"$build/bench/bench_model"
echo
"$build/bench/bench_danfe"
