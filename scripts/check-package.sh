#!/usr/bin/env bash
# Installs the Debian package with apt into a clean Debian 12 root and starts the installed program
# there as a desktop would: from its menu entry's Exec line with an NF-e document, offscreen, as a
# user with a private home and runtime folder. The program must make its configuration and
# database in the user's folder and run from the installed files alone (there is no source tree in
# the root); it is ended with SIGTERM once its window's loop answers, and must exit 0.
#
#   scripts/check-package.sh [package.deb]
#
# Without an argument it packs the build (`cpack -G DEB` in BUILD_DIR, default build). Run as root
# (debootstrap, chroot, mounts). The root is made by debootstrap (variant minbase) from the mirror
# apt uses here (DEBIAN_MIRROR overrides it) once, kept as a tarball under BUILD_DIR/package-check,
# and unpacked afresh for every run, so each run installs into a root that has seen nothing else;
# the packages apt downloads are kept there too (BUILD_DIR/package-check/archives).
# apt installs the package's Depends only: the program must start without what it recommends.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
SUITE=bookworm
started=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package.sh runs as root (debootstrap, chroot)" >&2
  exit 1
fi

deb=${1:-}
if [ -z "$deb" ]; then
  (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
  deb=$(ls -t "$BUILD_DIR"/qvnfe_*.deb | head -n 1)
fi
deb=$(realpath "$deb")

# The Debian mirror of apt's own sources: deb822 "URIs:" of a bookworm entry, else a one-line entry.
mirror=${DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(awk '/^URIs:/ { uri = $2 } /^Suites:/ && / bookworm( |$)/ && uri { print uri; exit }' \
             /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
fi
if [ -z "$mirror" ]; then
  mirror=$(awk '$1 == "deb" && $3 == "bookworm" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
             /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

cache=$(realpath -m "$BUILD_DIR/package-check")
base=$cache/$SUITE-minbase.tar
root=$cache/root
mkdir -p "$cache"

unmount_all() {
  for m in "$root/var/cache/apt/archives" "$root/dev/pts" "$root/dev" "$root/proc"; do
    if mountpoint -q "$m"; then umount -l "$m"; fi
  done
}
trap unmount_all EXIT
unmount_all

if [ ! -f "$base" ]; then
  t=$SECONDS
  rm -rf "$cache/bootstrap"
  debootstrap --variant=minbase "$SUITE" "$cache/bootstrap" "$mirror"
  tar -C "$cache/bootstrap" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf "$cache/bootstrap"
  echo "debootstrap of a $SUITE minbase root from $mirror: $((SECONDS - t)) s"
else
  echo "debootstrap: cached root $base"
fi

t=$SECONDS
rm -rf --one-file-system "$root"
mkdir -p "$root"
tar -C "$root" -xf "$base"
echo "clean root unpacked: $((SECONDS - t)) s"

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# The packages apt fetched in earlier runs are kept beside the root's tarball.
mkdir -p "$cache/archives/partial"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo "deb $mirror $SUITE main" > "$root/etc/apt/sources.list"

t=$SECONDS
cp "$deb" "$root/tmp/"
chroot "$root" apt-get update -q
chroot "$root" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")"
echo "apt install of $(basename "$deb") and its dependencies: $((SECONDS - t)) s"

fail() {
  echo "check-package.sh: $*" >&2
  exit 1
}

# What the menu shows: the entry and the icon it names, from the installed files.
desktop=$root/usr/share/applications/qvnfe.desktop
[ -f "$desktop" ] || fail "no desktop entry installed"
desktop-file-validate "$desktop" || fail "the installed desktop entry is not valid"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls "$root/usr/share/icons/hicolor/$size/apps/$icon".* >/dev/null 2>&1 || fail "no $size icon '$icon'"
done
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "the installed metainfo is not valid"

# A clerk with a private home and runtime folder, and the document the file manager hands over.
chroot "$root" useradd --create-home --shell /bin/sh clerk
home=/home/clerk
runtime=/tmp/runtime-clerk
install -d -m 0700 "$root$runtime"
chroot "$root" chown clerk:clerk "$runtime"
install -m 0644 tests/engine/importing/fixtures/fornecedor_4.00.xml "$root$home/nota fiscal.xml"
chroot "$root" chown clerk:clerk "$home/nota fiscal.xml"

# The menu entry's Exec line, %f being the document.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
command=${exec_line//%f/\"$home/nota fiscal.xml\"}
echo "starting: $command"
log=$cache/program.log
t=$SECONDS
chroot --userspec="$(chroot "$root" id -u clerk):$(chroot "$root" id -g clerk)" "$root" env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" USER=clerk \
  PATH=/usr/local/bin:/usr/bin:/bin QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  sh -c "cd \"$home\" && exec $command" >"$log" 2>&1 &
program=$!

# The window's loop runs once the database is made and the single-instance socket answers a "come
# forward" (closing the connection after reading it), twice, a few seconds apart.
python3 - "$root$runtime" "$root$home/.local/share/qvnfe/Banco/QvAutoIB.GDB" <<'EOF' || { kill -KILL "$program" 2>/dev/null; cat "$log" >&2; fail "the program's loop never answered"; }
import glob, os, socket, sys, time
deadline = time.time() + 180
answers = 0
while time.time() < deadline and answers < 2:
    time.sleep(0.5 if answers == 0 else 3)
    if not os.path.exists(sys.argv[2]):
        continue
    for path in glob.glob(sys.argv[1] + "/qvnfe-*"):
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.settimeout(60)
                s.connect(path)
                s.sendall(b"qvnfe:come-forward\n")
                if s.recv(1) == b"":
                    answers += 1
        except OSError:
            pass
sys.exit(0 if answers == 2 else 1)
EOF
echo "program started: $((SECONDS - t)) s"

kill -TERM "$program"
code=0
for _ in $(seq 60); do
  kill -0 "$program" 2>/dev/null || break
  sleep 1
done
if kill -0 "$program" 2>/dev/null; then
  kill -KILL "$program"
  cat "$log" >&2
  fail "the program did not end within 60 s of SIGTERM"
fi
wait "$program" || code=$?
[ "$code" -eq 0 ] || { cat "$log" >&2; fail "the program ended with $code"; }

# What it made: the configuration, the database and the layouts in the user's data folder, kept
# to its owner.
appdir=$root$home/.local/share/qvnfe
for made in QvNFeConfig.ini Banco/QvAutoIB.GDB Certificados DANFE_Retrato.json; do
  [ -e "$appdir/$made" ] || { ls -lR "$appdir" >&2 || true; cat "$log" >&2; fail "not made: ~/.local/share/qvnfe/$made"; }
done
[ "$(stat -c %U "$appdir/Banco/QvAutoIB.GDB")" = "$(stat -c %U "$root$home")" ] || fail "the database is not the clerk's"
[ "$(stat -c %a "$appdir/Banco/QvAutoIB.GDB")" = 600 ] || fail "the database is open to others"
[ "$(stat -c %s "$appdir/Banco/QvAutoIB.GDB")" -gt 1000000 ] || fail "the database has no reference data"
for layout in reports/layouts/*.json; do
  cmp -s "$layout" "$appdir/$(basename "$layout")" || fail "layout $(basename "$layout") not the program's own"
done
grep -q 'QvAutoIB.GDB' "$appdir/QvNFeConfig.ini" || fail "the configuration names no database"
echo "the program's files:"
(cd "$appdir" && find . -maxdepth 2 | sort)
echo "check-package.sh: passed in $((SECONDS - started)) s"
