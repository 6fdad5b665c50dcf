#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly (seconds per target: $1, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" --target rtf_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$root/build-fuzz/fuzz/rtf_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/rtf.dict" "$corpus" "$root/fuzz/corpus/rtf" "$root/tests/platform/fixtures/rtf" 2>&1 | tail -n 5
# The downloader's readers and page-text scanners get 20 s each.
cmake --build "$root/build-fuzz" --target http_reply_fuzz ftp_reply_fuzz ftp_listing_fuzz page_text_fuzz
for target in http_reply ftp_reply ftp_listing page_text; do
  dir=$(mktemp -d)
  "$root/build-fuzz/fuzz/${target}_fuzz" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 \
    "$dir" "$root/fuzz/corpus/$target" 2>&1 | tail -n 2
  rm -rf "$dir"
done
echo "fuzzing: no findings in ${seconds}s"
