#!/usr/bin/env bash
# Builds the benchmarks in Release (in their own folder, build-bench) and runs them: the issuing
# road (generation, signature, batch text against xmlsec1) and the document model (load, read,
# save against xmllint), each over orders of 10, 100 and 990 items, the DANFE's PDF of 10 and 990
# items, and the order list over 100,000 orders (opening, one filter keystroke). Prints their tables.
#   scripts/bench.sh [build folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target bench_road bench_model bench_danfe bench_order_list >/dev/null

# The database and the files live in the benchmarks' own temporary folders; no display is used.
export QT_QPA_PLATFORM=offscreen
"$build/bench/bench_road"
echo
"$build/bench/bench_model"
echo
"$build/bench/bench_danfe"
echo
"$build/bench/bench_order_list"
