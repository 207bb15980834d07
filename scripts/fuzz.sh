#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 10):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs go to a temporary folder; the committed seeds in fuzz/corpus are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(idx_reader side_files str_to_int idx_writer paint_path compressed_source file_facts
  values_csv csv_rows selection import_manifest export_manifest class_names command_line)

cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  "$root/build-fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/$target" "$root/fuzz/corpus/$target" 2>&1 |
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|ERROR|SUMMARY|Test unit written" || true
  if ls "$work/$target-"* >/dev/null 2>&1; then
    echo "fuzz: $target found a failing input" >&2
    exit 1
  fi
done
