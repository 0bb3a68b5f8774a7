#!/usr/bin/env bash
# Configures, builds and runs the whole test suite through CTest. Safe to run again.
# Environment: BUILD_DIR (default build), QVNFE_SANITIZE=ON for an ASan/UBSan build of the whole suite.
# Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
WERROR=OFF
if [ -n "${CI:-}" ]; then WERROR=ON; fi

# Line tables only: failures and backtraces keep their file and line, and the suite builds in a
# quarter less time than with full debug information.
cmake -S . -B "$BUILD_DIR" -DQVNFE_WERROR="$WERROR" -DQVNFE_SANITIZE="${QVNFE_SANITIZE:-OFF}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$BUILD_DIR" -j"$(nproc)"

# Tests never need a display, and each keeps its runtime files in a private folder.
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# CTest runs inside a private D-Bus session with a test keyring (scripts/with-test-keyring.sh), while a
# Firebird server on 127.0.0.1 serves the remote-connection tests (scripts/firebird-test-server.sh).
bash scripts/firebird-test-server.sh \
  scripts/with-test-keyring.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"

# Then the desktop's files and the Debian package: the menu entry and the AppStream metadata are
# valid, the package builds, and (as root: debootstrap and chroot) it installs with apt into a clean
# Debian 12 root, where the installed program starts from its menu entry (scripts/check-package.sh).
desktop-file-validate packaging/qvnfe.desktop
appstreamcli validate --no-net packaging/*.metainfo.xml
(cd "$BUILD_DIR" && cpack -G DEB)
if [ "$(id -u)" -eq 0 ]; then
  BUILD_DIR="$BUILD_DIR" bash scripts/check-package.sh "$(ls -t "$BUILD_DIR"/qvnfe_*.deb | head -n 1)"
else
  echo "scripts/check-package.sh skipped: it runs as root"
fi

# Then each fuzz target for 30 seconds, in its own clang build folder (scripts/run-fuzz.sh).
bash scripts/run-fuzz.sh 30

# Then the window tests, the start-up tests and the whole-program days under AddressSanitizer and
# UndefinedBehaviorSanitizer, in their own build folder (scripts/run-sanitizers.sh); a run whose
# whole suite was a sanitizer build has had them already.
if [ "${QVNFE_SANITIZE:-OFF}" != "ON" ]; then bash scripts/run-sanitizers.sh; fi
