#!/usr/bin/env bash
# Installs what building, testing and benchmarking Tesselo needs (Debian 12 packages), then
# unpacks the Fashion-MNIST sample sets into build/samples as .idx files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
samples="$root/build/samples"

packages=(
  cmake make g++ pkg-config
  qt6-base-dev libgl-dev
  zlib1g-dev liblzma-dev libzip-dev xz-utils
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-dejavu-core fonts-liberation2
  desktop-file-utils appstream shared-mime-info librsvg2-bin man-db file
  dataset-fashion-mnist
  gzip strace
  libcli11-dev
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: these packages are missing and this user cannot install them." >&2
    echo "setup: as root, run: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: every package is installed"
fi

mkdir -p "$samples"
for set in t10k-images train-images; do
  target="$samples/$set.idx"
  [ -s "$target" ] && continue
  echo "setup: unpacking the Fashion-MNIST $set to $target"
  gzip -dc "/usr/share/datasets/fashion-mnist/$set-idx3-ubyte.gz" > "$target.part"
  mv "$target.part" "$target"
done
