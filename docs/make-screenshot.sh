#!/usr/bin/env bash
# Makes docs/main-window.png, the README's picture of the main window, from
# the real program: the end-to-end walk through a bookkeeper's year takes it
# under a virtual display of its own when RAVNBOK_README_SCREENSHOT names the
# file. Uses the test build of scripts/test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup

build=${RAVNBOK_TEST_BUILD:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVNBOK_SANITIZE=ON >/dev/null
cmake --build "$build" -j "${RAVNBOK_JOBS:-$(nproc)}" --target end_to_end_tests ravnbok

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
RAVNBOK_README_SCREENSHOT="$root/docs/main-window.png" RAVNBOK_SCREENSHOT_DIR="$shots" \
  "$build/tests/end_to_end/end_to_end_tests" --gtest_filter='Bookkeepers_year.*'
echo "docs/main-window.png"
