#!/usr/bin/env bash
# Installs every Debian package that Tavrix needs to build, test, benchmark, fuzz, play and capture.
# Runs apt-get update only when something is missing, and prints nothing when all is there.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config
  # window, OpenGL, fonts, launcher
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libimgui-dev
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libstb-dev
  # images, settings, music
  libjpeg62-turbo-dev libjpeg-turbo-progs libinih-dev libopenmpt-dev libmpg123-dev
  # SubPatch refinement
  libosd-dev
  # picture digests of tavrix-info
  nettle-dev
  # tests, benchmarks, fuzzing and their yardsticks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev zlib1g-dev libassimp-dev netpbm
  nlohmann-json3-dev
  # music rendering and video capture
  lame ffmpeg
  # the viewer driven on a real X display in the tests
  xvfb xdotool
  # the Debian package: manual pages from --help, the icon's PNG sizes, the MIME file's check,
  # the package's library dependencies (dpkg-shlibdeps, which CPack finds the programs for by file)
  help2man librsvg2-bin shared-mime-info dpkg-dev file
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
