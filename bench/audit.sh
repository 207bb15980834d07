#!/usr/bin/env bash
# audit of the Fashion-MNIST test set against its training set (K = 10, R = 5) against the
# finders it runs, alone, in the same run: knn test against train, and dups --near 5 between
# the sets and within each. With each kernel TESSELO_KERNEL forces (AVX2 first, the level
# most users' processors have): wall-clock seconds, the ratio and the page's size; then how
# many times audit opens each input file (strace). Take it under the build lock on a shared
# machine: flock /tmp/tesselo-build.lock bench/audit.sh (CLI=path times another build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-"$root/build/src/cli/tesselo-cli"}
d=/usr/share/datasets/fashion-mnist
test=$d/t10k-images-idx3-ubyte.gz train=$d/train-images-idx3-ubyte.gz
tl=$d/t10k-labels-idx1-ubyte.gz trl=$d/train-labels-idx1-ubyte.gz
kernels=${KERNELS:-"avx2 avx512-vnni"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {
  local out="$work/time"
  TESSELO_KERNEL=$kernel /usr/bin/time -f %e -o "$out" "$@" >/dev/null 2>&1 || true
  tail -1 "$out"
}

for kernel in $kernels; do
  if ! TESSELO_KERNEL=$kernel "$cli" dups "$tl" --near 0 >/dev/null 2>&1 </dev/null &&
     [ $? -eq 2 ]; then
    echo "$kernel: not run by this processor"; continue
  fi
  knn=$(seconds "$cli" knn "$test" --against "$train" -k 10 --labels "$tl" --other-labels "$trl")
  between=$(seconds "$cli" dups "$test" "$train" --near 5)
  within_test=$(seconds "$cli" dups "$test" --near 5)
  within_train=$(seconds "$cli" dups "$train" --near 5)
  alone=$(echo "$knn + $between + $within_test + $within_train" | bc -l)
  audit=$(seconds "$cli" audit "$test" --labels "$tl" --against "$train" --other-labels "$trl" \
    --names fashion-mnist -k 10 --near 5 -o "$work/page.html" --force)
  printf '%-12s knn %.2f s + dups between %.2f s + within test %.2f s + within train %.2f s = %.2f s alone\n' \
    "$kernel" "$knn" "$between" "$within_test" "$within_train" "$alone"
  printf '%-12s audit %.2f s: %.2f times the finders alone; page %d bytes\n' "$kernel" "$audit" \
    "$(echo "$audit / $alone" | bc -l)" "$(stat -c %s "$work/page.html")"
done

strace -f -e trace=openat -o "$work/trace" "$cli" audit "$test" --labels "$tl" --against "$train" \
  --other-labels "$trl" --names fashion-mnist -o "$work/page.html" --force >/dev/null 2>&1 || true
for input in "$test" "$tl" "$train" "$trl"; do
  printf 'audit opens %s %d times\n' "$(basename "$input")" "$(grep -c "\"$input\"" "$work/trace")"
done
