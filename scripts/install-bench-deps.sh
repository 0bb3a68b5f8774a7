#!/usr/bin/env bash
# What the benchmarks need beyond the build's and the tests' own (scripts/install-deps.sh): valgrind,
# whose callgrind counts the instructions that the whole-process table's growth rows compare.
# scripts/bench.sh runs it when valgrind is missing.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq valgrind
