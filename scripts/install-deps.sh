#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client need.
# Idempotent: packages already present are skipped, the package lists are refreshed at most
# once, only when something has to be installed, and the locale is generated only when missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # the second compiler: the optimised tree of the test command is built with clang; lld, the
  # faster linker both trees use
  clang lld
  # the formatting and seam checks of the test command
  clang-format python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # references the benchmarks compare against
  liblua5.4-dev libluajit-5.1-dev libssl-dev libpixman-1-dev libpng-dev libstb-dev
  # the interpreter the whole-process script benchmark runs against
  lua5.4
  # libraries the engine calls
  zlib1g-dev libbz2-dev libminizip-dev libtomcrypt-dev libtinyxml-dev
  # the locale with a decimal comma, generated below
  locales
  # image codecs (libjpeg, giflib), and the codec benchmark's references
  libjpeg62-turbo-dev libgif-dev libturbojpeg0-dev libsquish-dev
  # fonts (FreeType, fontconfig, the fonts the tests and the fallbacks use)
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  # OpenGL ES 1.1 and EGL (Mesa; llvmpipe draws headless in the tests)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # the window, its events and the GLES 1 context of the program
  libsdl2-dev
  # polygon splitting (GLU's tessellator, no GL context needed)
  libglu1-mesa-dev
  # sound: OpenAL (effects, music, the tests' loopback device) and the sound-file decoder
  libopenal-dev libsndfile1-dev
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The number tests switch to a locale with a decimal comma, to show that reading numbers ignores
# the process locale. `locale -a` lists de_DE.UTF-8 as "de_DE.utf8".
if ! locale -a 2>/dev/null | grep -qx "de_DE.utf8"; then
  echo "Generating the locale de_DE.UTF-8"
  if ! grep -qx "de_DE.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "de_DE.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen
fi
