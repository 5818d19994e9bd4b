#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; does nothing when all are there.
set -euo pipefail
pkgs=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libglib2.0-dev libgtest-dev
  libbenchmark-dev libcpp-httplib-dev libcurl4-openssl-dev xvfb xauth xdotool imagemagick curl fonts-liberation
  fonts-dejavu-core libgl-dev openbox x11vnc iproute2)
# The MIME database: a file's type by its name, to find its default application.
pkgs+=(shared-mime-info)
# Reads the clipboard in the end-to-end tests: the text a user copies out of the window.
pkgs+=(xclip)
# The VNC test answers the server's challenge with DES, as a viewer does.
pkgs+=(openssl)
# The simulator serves HTTPS (--tls-cert) through httplib's SSLServer, built on OpenSSL.
pkgs+=(libssl-dev)
# The download ledger: SQLite's C API.
pkgs+=(libsqlite3-dev)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
pkgs+=(clang libfuzzer-14-dev libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
