#!/usr/bin/env bash
# Sets up, builds and opens the viewer on the Fashion-MNIST test images (or on the file given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/build/src/app/tesselo" "${1:-$root/build/samples/t10k-images.idx}"
