#!/usr/bin/env bash
# The check that every file dialog is pointed through platform::DialogStart, run on small
# trees of its own: each row points a dialog at a folder or file in a program's file in
# another way and must make the check fail, naming that file and line; dialogs pointed
# through DialogStart, the platform piece itself and tests must pass.
# Usage: file_dialogs_check_test.sh <source root>
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check="$root/scripts/check_file_dialogs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/prog" "$work/tree/platform/widgets" "$work/tree/tests/prog"
    printf '#include <QFileDialog>\nvoid f(QWidget* w, const QString& folder, const QString& name) {\n%s\n}\n' "$1" \
        >"$work/tree/prog/window.cpp"
    printf 'QFileDialog dialog(parent, title, folder);\ndialog.setDirectory(folder);\ndialog.selectFile(name);\n' \
        >"$work/tree/platform/widgets/filedialogs.cpp"
    printf 'd->selectFile(target);\nQFileDialog::getOpenFileName(nullptr);\n' >"$work/tree/tests/prog/window_test.cpp"
}

bypasses=(
    'const QString chosen = QFileDialog::getOpenFileName(w, QString(), folder);'
    'const QString chosen = QFileDialog::getSaveFileName(w);'
    'const QUrl chosen = QFileDialog::getExistingDirectoryUrl(w);'
    'QFileDialog dialog(w, QString(), folder);'
    'QFileDialog dialog(w, QStringLiteral("Save"), platform::Folders::dialogFolder(folder), QStringLiteral("All (*)"));'
    'auto* dialog = new QFileDialog(w, tr("Open"), folder);'
    'QFileDialog dialog(w); dialog.setDirectory(folder);'
    'QFileDialog dialog(w); dialog.selectFile(name);'
    'auto* dialog = new QFileDialog(w); dialog->setDirectoryUrl(QUrl::fromLocalFile(folder));'
    'QFileDialog dialog(w); dialog.selectUrl(QUrl::fromLocalFile(name));'
)
for code in "${bypasses[@]}"; do
    tree "$code"
    if bash "$check" "$work/tree" >"$work/out" 2>&1; then
        fail "not caught: $code"
    elif ! grep -q '^prog/window.cpp:3:' "$work/out"; then
        fail "caught without naming prog/window.cpp:3: $code: $(cat "$work/out")"
    fi
done

tree 'QFileDialog dialog(w, QStringLiteral("Open"));
dialog.setNameFilter(QStringLiteral("All (*)"));
platform::DialogStart::place(dialog, folder, name);
const QString chosen = platform::DialogStart::saveFileName(w, QString(), folder);'
bash "$check" "$work/tree" >"$work/out" 2>&1 || fail "a dialog pointed through DialogStart, the platform piece or a test was called a bypass: $(cat "$work/out")"

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "the file-dialogs check catches every way tried"
