#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client need.
# Idempotent: packages already present are skipped, and the package lists are refreshed
# at most once, only when something has to be installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # references the benchmarks compare against
  liblua5.4-dev libssl-dev libpixman-1-dev libpng-dev libstb-dev
  # libraries the engine calls
  zlib1g-dev libbz2-dev libminizip-dev libtomcrypt-dev libtinyxml-dev
  # image codecs (libjpeg, giflib), and the codec benchmark's references
  libjpeg62-turbo-dev libgif-dev libturbojpeg0-dev libsquish-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
