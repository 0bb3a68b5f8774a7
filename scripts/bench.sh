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
# Then the upgrade of a database of 100,000 orders of the release before (bench_upgrade), whose
# database is made once and kept in the build folder (fixtures/), each run upgrading a copy; its
# table row comes last.
#   scripts/bench.sh [build folder]
# QVNFE_BENCH_WHOLE_ONLY=1 prints the whole-process table alone. The order list over 100,000
# orders fills two databases of its own for minutes: QVNFE_BENCH_ORDER_LIST=1 runs it too.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

# The growth rows count instructions with callgrind: the benchmarks' own dependency, not the build's.
command -v valgrind >/dev/null || bash "$root/scripts/install-bench-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
echo "Building the benchmarks in $build ..."
cmake --build "$build" -j4 --target bench_whole_process bench_road bench_model bench_danfe bench_upgrade >/dev/null

# The database and the files live in the benchmarks' own temporary folders; no display is used.
export QT_QPA_PLATFORM=offscreen
orders=0
[ -n "${QVNFE_BENCH_ORDER_LIST:-}" ] && orders=100000
XDG_RUNTIME_DIR=$(mktemp -d) bash "$root/scripts/with-test-keyring.sh" "$build/bench/bench_whole_process" \
  --orders=$orders
[ -n "${QVNFE_BENCH_WHOLE_ONLY:-}" ] && exit 0
echo
echo "In one process (the database open, the certificate in memory): wall|processor ms"
"$build/bench/bench_road"
echo
"$build/bench/bench_model"
echo
"$build/bench/bench_danfe"
echo
mkdir -p "$build/fixtures"
summary=$(mktemp)
"$build/bench/bench_upgrade" --fixture="$build/fixtures/upgrade-100000.gdb" --summary="$summary"
echo
echo "The README's table:"
echo "| operation | database | wall | processor | written | longest wait for progress | goal | met |"
echo "|---|---|---|---|---|---|---|---|"
cat "$summary"
rm -f "$summary"
