#!/usr/bin/env bash
# knn and dups on Debian's Fashion-MNIST downloads with each kernel TESSELO_KERNEL can force
# here, whole commands, against the median of three `gzip -dc` runs of the training file in
# the same run: wall-clock seconds, the ratio and the peak resident memory. Take it under
# the build lock on a shared machine: flock /tmp/tesselo-build.lock bench/kernels.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/src/cli/tesselo-cli"
d=/usr/share/datasets/fashion-mnist
test=$d/t10k-images-idx3-ubyte.gz train=$d/train-images-idx3-ubyte.gz
labels=(--labels $d/t10k-labels-idx1-ubyte.gz --other-labels $d/train-labels-idx1-ubyte.gz)
kernels=${KERNELS:-"avx2 baseline avx-vnni avx512-vnni"}
skip_within=${SKIP_WITHIN:-}

gz=()
for _ in 1 2 3; do
  gz+=("$( { /usr/bin/time -f %e gzip -dc "$train" >/dev/null; } 2>&1)")
done
gzip_s=$(printf '%s\n' "${gz[@]}" | sort -n | sed -n 2p)
echo "gzip -dc train: median of ${gz[*]} s = $gzip_s s"

# One command: its wall-clock seconds, ratio to gzip, peak resident kB and first line said.
run() {
  local name=$1 kernel=$2; shift 2
  local out; out=$(mktemp)
  local said
  said=$(TESSELO_KERNEL=$kernel /usr/bin/time -f "%e %M" -o "$out" "$cli" "$@" 2>/dev/null | grep -m1 -E "accuracy|pairs found|nearest" || true)
  read -r secs peak < <(tail -1 "$out")
  rm -f "$out"
  printf '%-12s %-28s %7.2f s %6.2fx %6d MB  %s\n' "$kernel" "$name" "$secs" \
    "$(echo "$secs / $gzip_s" | bc -l)" "$((peak / 1024))" "$said"
}

for k in $kernels; do
  if ! TESSELO_KERNEL=$k "$cli" knn "$test" --against "$test" -k 1 >/dev/null 2>&1 </dev/null &&
     [ $? -eq 2 ]; then
    echo "$k: not run by this processor"; continue
  fi
  run "knn test/train K=10 labels" "$k" knn "$test" --against "$train" -k 10 "${labels[@]}"
  run "knn test/train K=100" "$k" knn "$test" --against "$train" -k 100
  if [[ " $skip_within " != *" $k "* ]]; then
    run "knn leave-one-out K=10" "$k" knn "$train" -k 10
  fi
  run "dups --near 10" "$k" dups "$test" "$train" --near 10
  run "dups --near 20" "$k" dups "$test" "$train" --near 20
done
