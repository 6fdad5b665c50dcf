#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly (seconds per target: $1, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" --target rtf_fuzz calc_read_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$root/build-fuzz/fuzz/rtf_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/rtf.dict" "$corpus" "$root/fuzz/corpus/rtf" "$root/tests/platform/fixtures/rtf" 2>&1 | tail -n 5
# The calculator's reading rule is small: a short run covers it.
calc_seconds=$(( seconds < 20 ? seconds : 20 ))
calc_corpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$calc_corpus"' EXIT
"$root/build-fuzz/fuzz/calc_read_fuzz" -max_total_time="$calc_seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/calc.dict" "$calc_corpus" "$root/fuzz/corpus/calc" 2>&1 | tail -n 5
echo "fuzzing: no findings in ${seconds}s (RTF reader) and ${calc_seconds}s (calculator reading rule)"
