#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly. $1 scales every run
# (per cent of its own time, default 100); all targets together stay within five minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:-100}
bash "$root/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null

export QT_QPA_PLATFORM=offscreen
# Laying out text goes through fontconfig, which keeps its caches to the end.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
# Laying out goes through the toolkit's allocations, which the sanitizer's
# allocator slows down most: short allocation stacks and a small quarantine keep
# a document at the RTF reader's table limits within a few seconds.
export ASAN_OPTIONS="malloc_context_size=5:quarantine_size_mb=16"

# Each line: target, seconds, then libFuzzer options and seed folders (paths below the root).
targets=(
  # The whole table runs within about four minutes, so that fuzzing stays inside
  # its five-minute share of CI with room for start-up.
  # RTF inputs up to 64 KB, laid out: an input at the reader's limits takes up to
  # about 15 s instrumented on a busy machine; a layout blow-up takes minutes.
  "rtf_fuzz 40 -timeout=30 -max_len=65536 -dict=fuzz/rtf.dict fuzz/corpus/rtf tests/platform/fixtures/rtf"
  "gif_fuzz 15"
  "calc_read_fuzz 12 -dict=fuzz/calc.dict fuzz/corpus/calc"
  "zoomini_fuzz 12 -max_len=65536 fuzz/corpus/zoomini"
  "css_fuzz 12 -max_len=65536 fuzz/corpus/css"
  "hexsearch_fuzz 12 -max_len=4096"
  "http_reply_fuzz 12 fuzz/corpus/http_reply"
  "ftp_reply_fuzz 12 fuzz/corpus/ftp_reply"
  "ftp_listing_fuzz 12 fuzz/corpus/ftp_listing"
  "page_text_fuzz 12 fuzz/corpus/page_text"
  "mimeapps_fuzz 10 -max_len=16384 fuzz/corpus/mimeapps"
  "shortcut_address_fuzz 8 -max_len=4096"
  "page_checks_fuzz 12 -max_len=65536 fuzz/corpus/page_checks"
  "inspector_fuzz 10 -max_len=8192 -dict=fuzz/inspector.dict"
  # The notepad's colouring of decoded files.
  "notepad_colour_fuzz 15 -max_len=16384 fuzz/corpus/notepad_colour"
  # Each language read also colours the input in a real editor.
  "lng_fuzz 10 -max_len=4096 fuzz/corpus/lng"
  # Macros play in a real editor; a doubling recording may grow the text to the cap.
  # Any text coloured in each of the editor's languages, in a real editor.
  "codeedit_colour_fuzz 8 -max_len=4096 -detect_leaks=0 fuzz/corpus/codeedit_colour"
  "macro_fuzz 10 -max_len=4096 -timeout=30 fuzz/corpus/macro"
  "loadsave_fuzz 10 -max_len=65536 fuzz/corpus/loadsave"
  # Page checks and byte-faithful writing: cheap runs, over 10,000 a second.
  "dhtml_pagetext_fuzz 5 -max_len=65536"
  # Lumbrae's shortcut address reader: a cheap line scan.
  "shortcut_url_fuzz 5 -max_len=8192"
  # The text record's saving: a load, two rounds of edits and saves each run.
  "textrecord_save_fuzz 8 -max_len=16384 fuzz/corpus/textrecord_save"
)

names=()
for line in "${targets[@]}"; do names+=("${line%% *}"); done
cmake --build "$root/build-fuzz" --target "${names[@]}"

total=0
for line in "${targets[@]}"; do
  read -r name seconds rest <<<"$line"
  seconds=$(( seconds * scale / 100 ))
  (( seconds > 0 )) || seconds=1
  work=$(mktemp -d)
  options=(); seeds=()
  for word in $rest; do
    case "$word" in
      -dict=*) options+=("-dict=$root/${word#-dict=}") ;;
      -*) options+=("$word") ;;
      *) seeds+=("$root/$word") ;;
    esac
  done
  "$root/build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "${options[@]}" "$work" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$work"
  echo "fuzzing $name: no findings in ${seconds}s"
  total=$(( total + seconds ))
done
echo "fuzzing: every target ran clean (${total}s in all)"
