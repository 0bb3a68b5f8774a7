#!/usr/bin/env bash
# Builds the window tests, the start-up tests and the whole-program days (CTest label "sanitize",
# chosen in tests/CMakeLists.txt) with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of their own, runs them, and fails on a failed test or on any sanitizer report, also one of
# a program that a test started (each report goes to a file of the run's report folder).
# Each test's limit there is ten times the plain build's (tests/CMakeLists.txt), as a sanitized test
# runs several times slower.
# Environment: SANITIZE_BUILD_DIR (default build-sanitize), JOBS (default: the processors).
# Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
JOBS=${JOBS:-$(nproc)}
WERROR=OFF
if [ -n "${CI:-}" ]; then WERROR=ON; fi

# Unoptimised, with line tables only: the reports keep their file and line, and a sanitized file
# compiles in less time than an optimised one without the sanitizers (at -O2 -g, fifteen times more).
cmake -S . -B "$BUILD_DIR" -DQVNFE_SANITIZE=ON -DQVNFE_WERROR="$WERROR" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target qvnfe_sanitizer_tests

reports=$(mktemp -d)
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen
trap 'rm -rf "$reports" "$XDG_RUNTIME_DIR"' EXIT
export ASAN_OPTIONS="log_path=$reports/asan"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"

status=0
bash scripts/with-test-keyring.sh ctest --test-dir "$BUILD_DIR" -L sanitize --output-on-failure -j"$JOBS" ||
  status=1
# A sanitizer's log that holds an error or a runtime error is a report; anything else it wrote (a
# warning) is shown without failing.
for log in "$reports"/*; do
  [ -e "$log" ] || continue
  if grep -q -e 'ERROR: ' -e 'runtime error: ' "$log"; then
    status=1
    echo "== sanitizer report $log"
  else
    echo "== sanitizer note $log"
  fi
  cat "$log"
done
if [ "$status" -ne 0 ]; then echo "The sanitizer step failed." >&2; fi
exit "$status"
