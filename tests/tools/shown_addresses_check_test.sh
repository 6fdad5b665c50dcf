#!/usr/bin/env bash
# The check that windows take a web page's address and title through
# platform::LocalFrames, run on a small tree beside the real one: each way of
# reading them from the engine is caught and named, the shown ways and code
# of the platform layer and tests are not, and the real tree passes.
# Usage: shown_addresses_check_test.sh <source root>
set -uo pipefail
root=$(cd "$1" && pwd)
check="$root/scripts/check_shown_addresses.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

bash "$check" "$root" >"$work/real.out" 2>&1 || fail "the source tree reads addresses from the engine: $(cat "$work/real.out")"

# Each row: a line of a window that shows the engine's own address or title.
bypasses=(
    'setWindowTitle(page_->title());'
    'address->setText(view->url().toString());'
    'const QUrl saved = page.requestedUrl();'
    'connect(page_, &QWebEnginePage::urlChanged, this, &Window::showAddress);'
    'connect(view, &QWebEngineView::titleChanged, this, &Window::setCaption);'
    'connect(page_, &QWebEnginePage::linkHovered, this, &Window::showStatus);'
    'page_->runJavaScript(QStringLiteral("document.links.length"), 0, done);'
    'view.page()->runJavaScript(code, world);'
)
for line in "${bypasses[@]}"; do
    rm -rf "$work/tree"
    mkdir -p "$work/tree/shell/browser"
    printf '#include <QWebEnginePage>\nvoid f()\n{\n    %s\n}\n' "$line" >"$work/tree/shell/browser/bypass.cpp"
    if bash "$check" "$work/tree" >"$work/out" 2>&1; then
        fail "not caught: $line"
    elif ! grep -q '^shell/browser/bypass.cpp:4:' "$work/out"; then
        fail "caught without its file and line: $line: $(cat "$work/out")"
    fi
done

# The shown ways, a download's own address, the platform layer and tests pass.
rm -rf "$work/tree"
mkdir -p "$work/tree/shell/browser" "$work/tree/platform/webview" "$work/tree/tests/shell"
cat >"$work/tree/shell/browser/shown.cpp" <<'CPP'
#include <QWebEnginePage>
void f()
{
    setWindowTitle(platform::LocalFrames::shownTitle(*page_));
    address->setText(platform::LocalFrames::shownUrl(*view->page()).toString());
    start(download->url());
    platform::runInPage(*page_, code, world, done);
}
CPP
printf '#include <QWebEnginePage>\nQUrl u() { return page.url(); }\n' >"$work/tree/platform/webview/x.cpp"
printf '#include <QWebEnginePage>\nQUrl t() { return page.url(); }\n' >"$work/tree/tests/shell/t.cpp"
bash "$check" "$work/tree" >"$work/out" 2>&1 || fail "a shown address, a download, the platform layer or a test was called a bypass: $(cat "$work/out")"

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "the shown-addresses check catches every way tried"
