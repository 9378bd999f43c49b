#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vellumark need, and those named
# as arguments.
# Runs unattended as root (CI); tells anyone else the one command to run.
set -euo pipefail

PACKAGES=(
  # building
  build-essential cmake pkg-config
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev
  libcurl4-openssl-dev nlohmann-json3-dev libxml2-dev libpoppler-cpp-dev libzip-dev libssl-dev
  libbibutils-dev
  # the tests and benchmarks: GoogleTest, the fake services (cpp-httplib, zlib for their gzip
  # answers), pdfinfo and pdftotext, the desktop and AppStream validators, dpkg-shlibdeps for
  # the Debian package (and `file`, which its dependency scan calls)
  libgtest-dev libgmock-dev libcpp-httplib-dev zlib1g-dev libbenchmark-dev
  poppler-utils desktop-file-utils appstream dpkg-dev file
  # the screenshots: real X windows on a virtual X server
  xvfb xauth
  # running: the emoji of the results table, the certificates HTTPS is verified against, and
  # fonts for the interface languages DejaVu lacks (Chinese, the default, Japanese and Korean;
  # Hindi), without which their texts show as empty boxes
  fonts-noto-color-emoji ca-certificates fonts-wqy-microhei fonts-lohit-deva
)

# A script that needs more than the build and the tests (the run report's picture needs a browser)
# names those packages as arguments.
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Vellumark needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  if command -v sudo >/dev/null; then
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  else # Debian installed with a root password has no sudo
    echo "  su -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
  fi
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
