#!/usr/bin/env bash
# Sets up, builds and runs every test: the core suites and the window under Qt's offscreen
# platform, so no display is needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DTESSELO_WERROR=ON
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
