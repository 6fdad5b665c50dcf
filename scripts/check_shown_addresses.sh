#!/usr/bin/env bash
# A local page is shown at an address of the suite's own scheme, which no user
# should see: every window takes a web page's address and title through
# platform::LocalFrames (shownUrl, shownTitle, shownAddress, shownText). Fails,
# naming the lines, where a window's code reads them from the engine itself.
# Usage: check_shown_addresses.sh <source root>
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

status=0
while IFS= read -r file; do
    # The address and title of a page or view read straight from the engine.
    # A download's own address is no page's.
    bad=$(grep -nE '(->|\.)(url|requestedUrl|title)\(\)' "$file" |
        grep -vE 'shown(Url|Title|Address|Text)\(' |
        grep -vE '\bdownload->url\(\)' || true)
    # The engine's address, title or hovered link handed straight to a slot.
    bad+=$'\n'$(grep -nE '&QWebEngine(Page|View)::(urlChanged|titleChanged|linkHovered), *this, *&' "$file" || true)
    while IFS= read -r line; do
        if [[ -n "$line" ]]; then
            echo "$file:$line"
            status=1
        fi
    done <<<"$bad"
done < <(grep -rlE '#include <QWebEngine(Page|View)>' --include='*.cpp' --include='*.h' . |
    sed 's|^\./||' | grep -vE '^(platform|tests|bench|fuzz|build)/' | sort)

# A script run in a page straight through the engine: what it reads back (a
# link, the page's markup) would name the scheme local pages are shown at.
scripts=0
while IFS= read -r hit; do
    echo "$hit"
    status=1
    scripts=1
done < <(grep -rnE '(->|\.)runJavaScript\(' --include='*.cpp' --include='*.h' . | sed 's|^\./||' |
    grep -vE '^(platform|tests|bench|fuzz|build)/' | sort)

if [[ $status -ne 0 ]]; then
    echo "A window reads a web page's address or title from the engine: take it through" \
        "platform::LocalFrames::shownUrl/shownTitle/shownAddress/shownText." >&2
fi
if [[ $scripts -ne 0 ]]; then
    echo "A window runs a script in a page through the engine: run it through platform::runInPage." >&2
fi
exit $status
