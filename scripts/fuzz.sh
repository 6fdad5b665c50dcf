#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly: the RTF reader for $1
# seconds (default 60), the GIF encoder for $2 (default 30).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
gif_seconds=${2:-30}
bash "$root/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" --target rtf_fuzz gif_fuzz
corpus=$(mktemp -d)
gif_corpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$gif_corpus"' EXIT
"$root/build-fuzz/fuzz/rtf_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/rtf.dict" "$corpus" "$root/fuzz/corpus/rtf" "$root/tests/platform/fixtures/rtf" 2>&1 | tail -n 5
"$root/build-fuzz/fuzz/gif_fuzz" -max_total_time="$gif_seconds" -timeout=10 -rss_limit_mb=2048 \
  "$gif_corpus" 2>&1 | tail -n 5
echo "fuzzing: no findings in ${seconds}s + ${gif_seconds}s"
