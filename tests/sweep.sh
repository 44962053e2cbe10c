#!/usr/bin/env bash
# The full allocation-failure sweep: every block request of every load refused in turn, where the
# test suite refuses the first request of each call site and a spread of the others.
#
#   tests/sweep.sh [build folder]      (default: build-test, as in the README's test command)
#
# The folder is configured already; the sweep's program is built there and run with
# TAVRIX_SWEEP=full. Under the sanitizers it takes a few minutes.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-test"}

cmake --build "$build_dir" --target alloc_sweep_test -j2
cd "$build_dir/tests"
TAVRIX_SWEEP=full TAVRIX_TEST_TMP="$build_dir/tests/tmp" ./alloc_sweep_test "${@:2}"
