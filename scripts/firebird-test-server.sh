#!/usr/bin/env bash
# Runs a command (the test suite) with a Firebird server listening on 127.0.0.1, for the tests of the
# remote database connection, and stops the server by its PID when the command ends:
#
#     bash scripts/firebird-test-server.sh ctest --test-dir build
#
# The server gets a fresh random SYSDBA password, set on security3.fdb while no server runs, and a
# folder of its own for the test databases; the command finds them in QVNFE_TEST_FB_SERVER,
# QVNFE_TEST_FB_USER, QVNFE_TEST_FB_PASSWORD and QVNFE_TEST_FB_DIR. When the server cannot be started
# (not root and no password-less sudo, Firebird server not installed, port 3050 held by something
# else) the command runs without it and those tests skip themselves. Every wait is bounded.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

FB_SERVER=/usr/sbin/firebird
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
FB_INIT_SCRIPT=/etc/init.d/firebird3.0
PORT=3050

without_server() {
  echo "firebird-test-server: $1; the remote-connection tests will be skipped." >&2
  shift
  exec "$@"
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }
running() { [ -n "$SERVER_PID" ] && [ -e "/proc/$SERVER_PID" ]; }

AS_ROOT=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    AS_ROOT=(sudo -n)
  else
    without_server "not root and no password-less sudo" "$@"
  fi
fi
if [ ! -x "$FB_SERVER" ] || ! command -v isql-fb >/dev/null || ! id firebird >/dev/null 2>&1 ||
  ! "${AS_ROOT[@]}" test -f "$SECURITY_DB"; then
  without_server "Firebird server (firebird3.0-server) not installed" "$@"
fi

# The package's own service may have been started by apt and hold the port and the security
# database; stop it through its init script.
if port_open && [ -x "$FB_INIT_SCRIPT" ]; then
  "${AS_ROOT[@]}" timeout 30 "$FB_INIT_SCRIPT" stop >/dev/null 2>&1
  for _ in $(seq 1 20); do port_open || break; sleep 0.5; done
fi
if port_open; then
  without_server "port $PORT on 127.0.0.1 is in use by another program" "$@"
fi

SERVER_PID=""
STATE=$(mktemp -d)
DATA_DIR=$(mktemp -d /tmp/qvnfe-firebird-XXXXXX)

cleanup() {
  if running; then
    "${AS_ROOT[@]}" kill -TERM "$SERVER_PID" 2>/dev/null
    for _ in $(seq 1 20); do running || break; sleep 0.5; done
    running && "${AS_ROOT[@]}" kill -KILL "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
  fi
  "${AS_ROOT[@]}" rm -rf "$DATA_DIR"
  rm -rf "$STATE"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

PASSWORD=$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')

# The embedded isql gets a lock folder of its own: the server, running as firebird, shares the
# default one and could not use it if root created it.
mkdir -p "$STATE/lock"
printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$PASSWORD" >"$STATE/password.sql"
chmod 0600 "$STATE/password.sql"
if ! "${AS_ROOT[@]}" env FIREBIRD_LOCK="$STATE/lock" timeout 60 isql-fb -q -user SYSDBA -input "$STATE/password.sql" \
  "$SECURITY_DB" >"$STATE/isql.log" 2>&1; then
  echo "firebird-test-server: setting the SYSDBA password failed:" >&2
  cat "$STATE/isql.log" >&2
  trap - EXIT
  cleanup
  without_server "no server" "$@"
fi
rm -f "$STATE/password.sql"

chmod 0770 "$DATA_DIR"
"${AS_ROOT[@]}" chown firebird:firebird "$DATA_DIR"

"${AS_ROOT[@]}" env -u FIREBIRD_LOCK setpriv --reuid=firebird --regid=firebird --init-groups "$FB_SERVER" \
  >"$STATE/server.log" 2>&1 &
SERVER_PID=$!

for _ in $(seq 1 60); do
  port_open && break
  running || break
  sleep 0.5
done
if ! port_open; then
  echo "firebird-test-server: the server did not start listening:" >&2
  cat "$STATE/server.log" >&2
  trap - EXIT
  cleanup
  without_server "no server" "$@"
fi

export QVNFE_TEST_FB_SERVER=127.0.0.1
export QVNFE_TEST_FB_USER=SYSDBA
export QVNFE_TEST_FB_PASSWORD="$PASSWORD"
export QVNFE_TEST_FB_DIR="$DATA_DIR"
echo "firebird-test-server: Firebird server on 127.0.0.1:$PORT (PID $SERVER_PID)." >&2

"$@"
exit $?
