#!/usr/bin/env bash
# Sets up, builds and runs every test: the core suites and the window under Qt's offscreen
# platform (no display needed). First the format check and a short run of each fuzz
# target, then the suites built with the address and undefined-behaviour sanitizers, then
# the suites as shipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen

"$root/scripts/setup.sh"

echo "test: the sources follow .clang-format"
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)

echo "test: short fuzz runs"
"$root/scripts/fuzz.sh" 10

echo "test: the suites under the sanitizers"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTESSELO_SANITIZE=ON \
  -DTESSELO_BUILD_BENCH=OFF -DTESSELO_WERROR=ON >/dev/null
cmake --build "$root/build-asan" -j "$(nproc)"
(cd "$root/build-asan" && ctest --output-on-failure -j "$(nproc)")

echo "test: the suites"
"$root/scripts/build.sh" -DTESSELO_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
