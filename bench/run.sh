#!/usr/bin/env bash
# Runs every benchmark and the memory comparison; prints what docs/performance.md reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null
"$root/scripts/build.sh"
bin="$root/build/bench"
export QT_QPA_PLATFORM=offscreen

"$bin/bench_open" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$bin/bench_cells"
# The repaint against the fill and the yardstick; the streamed page's read calls.
"$bin/bench_paint" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true 2>/dev/null

# Start-up to the first painted grid against a bare Qt window.
"$bin/bench_startup" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null

# tesselo-cli: unpack against gzip -dc, info on a 5 GiB sparse set.
"$bin/bench_cli" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# knn against gzip -dc, leave-one-out against test-against-train, the search against
# measuring every pair.
"$bin/bench_knn" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
"$root/bench/knn_yardstick.sh"
# knn and dups once for each kernel this processor runs, against gzip -dc.
"$root/bench/kernels.sh"
# audit against the finders it runs, alone, for each kernel.
"$root/bench/audit.sh"

# Peak memory while paging through sparse streamed sets of 50 MB and 5 GiB.
small=$("$bin/bench_memory" 63776 2>/dev/null)
large=$("$bin/bench_memory" 6848000 2>/dev/null)
echo "peak memory paging through 50 MB: ${small} kB; through 5 GiB: ${large} kB; difference: $((large - small)) kB"
