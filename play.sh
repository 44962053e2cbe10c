#!/usr/bin/env bash
# Plays the bundled show from a build folder: with the launcher where there is a display, and
# on a machine without one (neither DISPLAY nor WAYLAND_DISPLAY set) captures it to a video.
#
#   bash play.sh BUILD_FOLDER [VIDEO]
#
# The program finds Moonrise.TVX beside itself, where the build put it, so it runs from any
# folder. Without a display the video goes to VIDEO, by default moonrise.mp4 in the current folder.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || $1 == -h || $1 == --help ]]; then
    echo "usage: bash play.sh BUILD_FOLDER [VIDEO]" >&2
    echo "Plays the show with the launcher, or without a display captures it to VIDEO (moonrise.mp4)." >&2
    exit 2
fi
build=$1
video=${2:-moonrise.mp4}

if [[ ! -x "$build/tavrix" ]]; then
    echo "play.sh: $build/tavrix is missing: build first (cmake -S . -B $build && cmake --build $build -j2)" >&2
    exit 1
fi
if [[ ! -f "$build/Moonrise.TVX" ]]; then
    echo "play.sh: $build/Moonrise.TVX is missing: the build makes it with the program" >&2
    exit 1
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$build/tavrix"
fi

echo "play.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): capturing the show to a video" >&2
"$build/tavrix" --capture "$video"
echo "The show is in $video"
