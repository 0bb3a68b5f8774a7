#!/usr/bin/env bash
# Builds the benchmarks (in Release in their own folder, build-bench, unless a configured build
# folder is given) and prints each figure as it is measured, then the README's table last.
#
# First the whole-process table, as a user meets the program: each operation done by a small
# program of its own, started fresh for every run, against its reference tool on the very same
# document, the two in turn (generate + sign + batch and sign against `xmlsec1 --sign`, load + read
# + save against `xmllint --output`, the DANFE), over orders of 100, 500 and 990 items; processor
# time and peak memory of each process, and the instructions callgrind counts of one more run of
# each. The load moves times and their ratios, not the counts: a goal set as a ratio to the
# reference is judged by the counted ratio. It runs inside a private keyring
# (scripts/with-test-keyring.sh), which keeps the certificate's password. Then the in-process
# breakdown of the road, the document model and the DANFE, over orders of 10, 100 and 990 items.
# Then the order list over 100,000 orders beside 19,922 event files (bench_order_list), and the
# upgrade of a database of the release before (bench_upgrade).
#
# The databases and files the benchmarks only read are made once and kept in the cache folder
# ($QVNFE_BENCH_CACHE, by default <build folder>/fixtures): the first run makes them (minutes),
# later runs reuse them and write no more than the databases they work on.
#   scripts/bench.sh [build folder]
# QVNFE_BENCH_WHOLE_ONLY=1 prints the whole-process table alone; QVNFE_BENCH_RUNS=N runs each
# measurement N times (7 by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cache=${QVNFE_BENCH_CACHE:-$build/fixtures}
runs=--runs=${QVNFE_BENCH_RUNS:-7}

# The counted figures come from callgrind: the benchmarks' own dependency, not the build's.
command -v valgrind >/dev/null || bash "$root/scripts/install-bench-deps.sh"

# A folder configured already keeps its configuration (and its objects).
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
echo "Building the benchmarks in $build ..."
cmake --build "$build" -j"${QVNFE_BENCH_JOBS:-2}" --target bench_whole_process bench_road bench_model bench_danfe bench_order_list \
  bench_upgrade >/dev/null
mkdir -p "$cache"
summaries=$(mktemp -d)
trap 'rm -rf "$summaries"' EXIT

# The database and the files live in the benchmarks' own temporary folders; no display is used.
export QT_QPA_PLATFORM=offscreen
started=$SECONDS

bench_whole_process() {
  XDG_RUNTIME_DIR=$(mktemp -d) bash "$root/scripts/with-test-keyring.sh" "$build/bench/bench_whole_process" \
    "$runs" --summary="$summaries/whole.md"
}

bench_in_process() {
  echo
  echo "In one process (the database open, the certificate in memory): wall|processor ms"
  "$build/bench/bench_road" "$runs"
  echo
  "$build/bench/bench_model" "$runs"
  echo
  "$build/bench/bench_danfe" "$runs"
}

bench_order_list() {
  echo
  "$build/bench/bench_order_list" "$runs" --cache="$cache" --summary="$summaries/order-list.md"
}

# ---- The upgrade benchmark -------------------------------------------------------------------
# Runs the upgrade of a database of the release before when its program is built; its database is
# made once in the cache folder, each run upgrading a copy. It writes its README table rows
# (header and rows) to the summary file it is given.
bench_upgrade() {
  local program=$build/bench/bench_upgrade
  [ -x "$program" ] || { echo "(no $program: the upgrade is not measured)"; return 0; }
  echo
  "$program" --fixture="$cache/upgrade-100000.gdb" --summary="$summaries/upgrade.md"
}
# -----------------------------------------------------------------------------------------------

bench_whole_process
[ -n "${QVNFE_BENCH_WHOLE_ONLY:-}" ] && exit 0
bench_in_process
bench_order_list
bench_upgrade

echo
echo "Ran in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s; load average $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "The README's table:"
echo "| operation | measured on | wall | processor | counted by callgrind | goal | met |"
echo "|---|---|---|---|---|---|---|"
cat "$summaries/whole.md" "$summaries/order-list.md"
if [ -s "$summaries/upgrade.md" ]; then
  echo
  echo "| operation | database | wall | processor | written | longest wait for progress | goal | met |"
  echo "|---|---|---|---|---|---|---|---|"
  cat "$summaries/upgrade.md"
fi
