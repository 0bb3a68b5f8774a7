#!/usr/bin/env bash
# Installs every Debian 12 package that Qv-NFe and its tests need. Safe to run again.
# Run as root, or as a normal user with sudo.
set -euo pipefail

# Building and running the program.
BUILD_PACKAGES=(
  g++ cmake pkg-config make
  qt6-base-dev libqt6sql6-ibase
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libxml2-dev libxmlsec1-dev libxmlsec1-openssl libssl-dev
  libcurl4-openssl-dev qtkeychain-qt6-dev
  fonts-dejavu-core fonts-liberation
  # Qt's own texts (dialog buttons, the file dialog) in Brazilian Portuguese.
  qt6-translations-l10n
  # The icon rendered from its SVG; the Debian package's library dependencies (dpkg-shlibdeps).
  librsvg2-bin dpkg-dev
)

# Running the test suite: verifiers, loopback servers, keyring, display-less windows; clang and its
# libFuzzer runtime for the fuzz targets (scripts/run-fuzz.sh); zbar-tools reads the DANFE's bar code back;
# the tests of what reaches a real screen run on Xvfb with the openbox window manager and read the
# screen through libxcb.
TEST_PACKAGES=(
  xmlsec1 libxml2-utils openssl poppler-utils
  xvfb xauth openbox libxcb1-dev dbus gnome-keyring libsecret-tools
  python3 python3-aiosmtpd python3-pyftpdlib vsftpd firebird3.0-server
  python3-openssl
  clang libclang-rt-14-dev
  zbar-tools
  # The desktop entry's and the AppStream metadata's validators; the clean Debian 12 root in which
  # scripts/check-package.sh installs the package.
  desktop-file-utils appstream debootstrap
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi

missing=()
for p in "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages already installed."
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
