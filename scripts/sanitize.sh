#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there. Not part of the default CI run: the
# instrumented build and the web-view tests take well over the CI budget.
# Extra arguments go to ctest (e.g. -R platform_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitize"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
  -DVELMORA_BUILD_BENCH=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
# Leak reports are off: Qt and fontconfig keep caches to the end of the process.
export ASAN_OPTIONS="detect_leaks=0:suppressions=$root/scripts/sanitize.supp:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600 "$@"
