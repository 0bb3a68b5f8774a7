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
# measurement N times (3 by default, 7 for the order list's).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cache=${QVNFE_BENCH_CACHE:-$build/fixtures}
# Three runs of a whole process or of an operation in one process (the goals set as ratios are
# judged by counted instructions, which one run gives); seven of the order list's milliseconds.
runs=--runs=${QVNFE_BENCH_RUNS:-3}
list_runs=--runs=${QVNFE_BENCH_RUNS:-7}

# The counted figures come from callgrind: the benchmarks' own dependency, not the build's.
command -v valgrind >/dev/null || bash "$root/scripts/install-bench-deps.sh"

started=$SECONDS
# Where the time goes: each step's start, with the time since the script's and the load.
stage() {
  echo
  echo "== $* (at $(date -u +%H:%M:%S) UTC, $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s in;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg))"
}

# A folder configured already keeps its configuration (and its objects); it is generated again, so
# that it knows the targets added since.
if [ -f "$build/CMakeCache.txt" ]; then cmake -S "$root" -B "$build" >/dev/null
else cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null; fi
stage "building the benchmarks in $build"
cmake --build "$build" -j"${QVNFE_BENCH_JOBS:-2}" --target benchmarks >/dev/null
mkdir -p "$cache"
summaries=$(mktemp -d)
trap 'rm -rf "$summaries"' EXIT

# The database and the files live in the benchmarks' own temporary folders; no display is used.
export QT_QPA_PLATFORM=offscreen

bench_whole_process() {
  stage "whole processes"
  XDG_RUNTIME_DIR=$(mktemp -d) bash "$root/scripts/with-test-keyring.sh" "$build/bench/bench_whole_process" \
    "$runs" --summary="$summaries/whole.md"
}

bench_in_process() {
  stage "in one process"
  echo "In one process (the database open, the certificate in memory): wall|processor ms"
  "$build/bench/bench_road" "$runs"
  echo
  "$build/bench/bench_model" "$runs"
  echo
  "$build/bench/bench_danfe" "$runs"
}

# The fixtures missing from the cache folder: the event files, then the three databases of 100,000
# orders at once, each filled by one thread of a process of its own (minutes each); each process
# ends at once when its fixture is there.
make_fixtures() {
  stage "the fixtures missing from $cache"
  "$build/bench/bench_order_list" --cache="$cache" --make=events
  local makers=()
  "$build/bench/bench_order_list" --cache="$cache" --make=recent & makers+=($!)
  "$build/bench/bench_order_list" --cache="$cache" --make=old & makers+=($!)
  if [ -x "$build/bench/bench_upgrade" ]; then
    "$build/bench/bench_upgrade" --fixture="$cache/upgrade-100000.gdb" --make-only & makers+=($!)
  fi
  local maker
  for maker in "${makers[@]}"; do wait "$maker"; done
}

bench_order_list() {
  stage "the order list"
  "$build/bench/bench_order_list" "$list_runs" --cache="$cache" --summary="$summaries/order-list.md"
}

# ---- The upgrade benchmark -------------------------------------------------------------------
# Runs the upgrade of a database of the release before when its program is built; its database is
# made once in the cache folder, each run upgrading a copy. It writes its README table rows
# (header and rows) to the summary file it is given.
bench_upgrade() {
  local program=$build/bench/bench_upgrade
  [ -x "$program" ] || { echo "(no $program: the upgrade is not measured)"; return 0; }
  stage "the upgrade"
  "$program" --fixture="$cache/upgrade-100000.gdb" --summary="$summaries/upgrade.md"
}
# -----------------------------------------------------------------------------------------------

bench_whole_process
[ -n "${QVNFE_BENCH_WHOLE_ONLY:-}" ] && exit 0
bench_in_process
make_fixtures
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
