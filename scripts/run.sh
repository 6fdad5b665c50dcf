#!/usr/bin/env bash
# Installs what is missing, builds, and starts the suite's main program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
if [ ! -x "$root/build/bin/Orbisk" ]; then
  echo "Orbisk is not built yet: nothing to start."
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  # Chromium refuses its sandbox as root.
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
fi
exec "$root/build/bin/Orbisk" "$@"
