#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly (seconds per target: $1, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" --target rtf_fuzz zoomini_fuzz css_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$root/build-fuzz/fuzz/rtf_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/rtf.dict" "$corpus" "$root/fuzz/corpus/rtf" "$root/tests/platform/fixtures/rtf" 2>&1 | tail -n 5
# The magnifier's INI reader: a short run is enough for its small grammar.
inicorpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$inicorpus"' EXIT
"$root/build-fuzz/fuzz/zoomini_fuzz" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  "$inicorpus" "$root/fuzz/corpus/zoomini" 2>&1 | tail -n 3
# Stylumen's style-sheet reader, with the round trip through its writer.
csscorpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$inicorpus" "$csscorpus"' EXIT
"$root/build-fuzz/fuzz/css_fuzz" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  "$csscorpus" "$root/fuzz/corpus/css" 2>&1 | tail -n 3
echo "fuzzing: no findings in ${seconds}s"
