#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# VELMORA_SANITIZE=1 runs the tests in an address/undefined-behaviour sanitizer build instead.
if [ "${VELMORA_SANITIZE:-0}" = 1 ]; then
  exec bash "$root/scripts/sanitize.sh" "$@"
fi
bash "$root/scripts/build.sh"
# The runtime file audit tells the processes of a test apart by their numbers; with the
# kernel's default of 32,768 a full run hands every number out again within minutes, and
# a stand-in program given the number of an earlier process is taken for that one.
if [ -w /proc/sys/kernel/pid_max ] && [ "$(cat /proc/sys/kernel/pid_max)" -lt 4194304 ]; then
  echo 4194304 > /proc/sys/kernel/pid_max || true
fi
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
if ! ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300; then
  # The run's log is long: its end says which tests failed and why.
  python3 "$root/scripts/failure_summary.py" "$root/build" || true
  exit 8
fi
