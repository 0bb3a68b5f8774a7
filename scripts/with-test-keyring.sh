#!/usr/bin/env bash
# Runs a command inside a private D-Bus session whose Secret Service is a gnome-keyring daemon
# with an unlocked keyring of its own (in a temporary folder), so tests store and read passwords
# in a real keyring without touching the user's. Works as root and without a display. The daemon
# and the session end with the command; the command's exit status is returned.
#   scripts/with-test-keyring.sh <command> [arguments...]
set -euo pipefail

if [ -z "${QVNFE_KEYRING_SESSION:-}" ]; then
  export QVNFE_KEYRING_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

keyring_dir=$(mktemp -d)
keyring_pid=
cleanup() {
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
  fi
  rm -rf "$keyring_dir"
}
trap cleanup EXIT

# The daemon keeps its control socket under XDG_RUNTIME_DIR; give it a private one when none is set.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$keyring_dir/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

# QtKeychain picks its back end by desktop; without one it takes the Secret Service.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION

printf 'qvnfe-test-keyring' |
  XDG_DATA_HOME="$keyring_dir/data" gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$keyring_dir/daemon.log" 2>&1 &
keyring_pid=$!

# Wait (bounded) until the daemon owns the Secret Service name, so that no other daemon is started
# on demand with a locked keyring.
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  if ! kill -0 "$keyring_pid" 2>/dev/null; then
    echo "gnome-keyring-daemon ended early:" >&2
    cat "$keyring_dir/daemon.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
  echo "The test keyring did not come up:" >&2
  cat "$keyring_dir/daemon.log" >&2
  exit 1
fi

# Tests that write to a keyring do so only when they know it is this private one.
export QVNFE_TEST_KEYRING=1
status=0
"$@" || status=$?
exit "$status"
