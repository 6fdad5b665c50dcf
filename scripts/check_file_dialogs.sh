#!/usr/bin/env bash
# A file dialog pointed at a folder asks the file system about it on the window's thread:
# on a mount that no longer answers, the window would wait for good. Every dialog is
# pointed through platform::DialogStart (platform/widgets/filedialogs.cpp), which asks
# off the window's thread first. Fails, naming the lines, where code points a dialog
# itself: the toolkit's one-file dialogs, a dialog made with a folder, setDirectory or
# selectFile.
# Usage: check_file_dialogs.sh <source root>
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

status=0
while IFS= read -r hit; do
    echo "$hit"
    status=1
done < <(grep -rnE 'QFileDialog::get[A-Za-z]+\(|(\.|->)(setDirectory|setDirectoryUrl|selectFile|selectUrl)\(|QFileDialog[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\([^;]*,[^;]*,|new[[:space:]]+QFileDialog[[:space:]]*\([^;]*,[^;]*,' \
    --include='*.cpp' --include='*.h' . | sed 's|^\./||' |
    grep -vE '^(platform/widgets/filedialogs\.cpp|tests/|bench/|fuzz/|build[^/]*/)' | sort)

if [[ $status -ne 0 ]]; then
    echo "A file dialog is pointed at a folder or file on the window's thread: point it through" \
         "platform::DialogStart (place, openFileName, saveFileName), which asks the file system" \
         "off the window's thread first." >&2
    exit 1
fi
echo "file dialogs: every dialog is pointed through platform::DialogStart"
