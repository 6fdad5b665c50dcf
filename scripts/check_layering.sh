#!/usr/bin/env bash
# Checks the suite's layering over the #include lines of its sources:
#   platform/  <-  shared libraries  <-  programs
# A program folder is a top-level folder with a main.cpp of its own; every other
# top-level folder with a CMakeLists.txt is a library (platform/ is the bottom
# layer). A program includes its own headers, libraries and platform/; a library
# includes libraries and platform/, never a program; platform/ includes only
# itself. tests/, bench/ and fuzz/ may reach anything they test. A window behind a
# host interface never includes its host (see host_rows).
# Usage: check_layering.sh [source root]; prints each breach, fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

not_code=" tests bench fuzz data cmake scripts docs "
declare -A kind=()
for dir in */; do
    dir=${dir%/}
    [[ -f $dir/CMakeLists.txt && $not_code != *" $dir "* ]] || continue
    if [[ -f $dir/main.cpp ]]; then kind[$dir]=program; else kind[$dir]=library; fi
done
kind[platform]=platform

breaches=0
for dir in "${!kind[@]}"; do
    # Each hit reads file:line:#include "folder/ (only the matched part).
    while IFS= read -r hit; do
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        target=${rest#*\"}
        target=${target%/}
        [[ -n ${kind[$target]:-} && $target != "$dir" ]] || continue
        why=""
        case ${kind[$dir]}/${kind[$target]} in
            platform/*) why="platform/ includes only platform/" ;;
            */program) why="$target/ is a program: only its own folder includes it" ;;
        esac
        if [[ -n $why ]]; then
            echo "$file:$line: includes $target/ ($why)"
            breaches=$((breaches + 1))
        fi
    done < <(grep -rnoE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$dir" || true)
done

# Inside a program, a window behind a host interface includes that interface, never
# its host: each row is a folder and the host header no file in it may include.
host_rows=(
    "shell/browser shell/frmmain.h"
)
for row in "${host_rows[@]}"; do
    read -r folder host <<<"$row"
    while IFS= read -r hit; do
        echo "${hit%%:#*}: includes $host (its windows reach the host through an interface)"
        breaches=$((breaches + 1))
    done < <(grep -rnE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${host//./\\.}\"" "$folder" || true)
done

if ((breaches)); then
    echo "$breaches include(s) break the layering (see docs/ARCHITECTURE.md)" >&2
    exit 1
fi
echo "layering holds: $(printf '%s\n' "${kind[@]}" | grep -c program) programs, $(printf '%s\n' "${kind[@]}" | grep -c library) libraries over platform/"
