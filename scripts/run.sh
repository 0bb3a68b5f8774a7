#!/usr/bin/env bash
# Configures (RelWithDebInfo), builds the program and starts it with the given arguments
# ("ns": no splash window). Data lives in $QVNFE_HOME, else in the per-user data folder; a first
# start there creates the configuration and a new embedded database. Needs a display: without one,
# run it under `xvfb-run -a`.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QVNFE_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target qvnfe -j"$(nproc)"
exec "$build/app/qvnfe" "$@"
