#!/usr/bin/env bash
# knn against scikit-learn's brute-force k-NN on the same downloads, whole processes in
# turn, three times each, in Debian's own Python (whatever python3 comes first on PATH);
# installs Debian's python3-sklearn for the yardstick if missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! /usr/bin/python3 -c "import sklearn" 2>/dev/null; then
  as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends python3-sklearn >/dev/null
fi
d=/usr/share/datasets/fashion-mnist
for round in 1 2 3; do
  TIMEFORMAT="tesselo-cli knn, round $round: %R s"
  time ("$root/build/src/cli/tesselo-cli" knn "$d/t10k-images-idx3-ubyte.gz" \
    --against "$d/train-images-idx3-ubyte.gz" -k 10 --labels "$d/t10k-labels-idx1-ubyte.gz" \
    --other-labels "$d/train-labels-idx1-ubyte.gz" | sed -n 2p)
  /usr/bin/python3 "$root/bench/knn_yardstick.py"
done
