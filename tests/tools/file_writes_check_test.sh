#!/usr/bin/env bash
# The check that every file write goes through platform::FileWriter, run on a small
# tree beside the real one: each way around the writer is caught and named, writes
# into memory and the allowed rows are not, and the real tree passes.
# Usage: file_writes_check_test.sh <source root>
set -uo pipefail
root=$(cd "$1" && pwd)
check="$root/scripts/check_file_writes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The real tree: no write around the writer.
bash "$check" "$root" >"$work/real.out" 2>&1 || fail "the source tree has writes around the writer: $(cat "$work/real.out")"

# Each row: a line of code that writes a file around the writer.
bypasses=(
    'QSaveFile file(path);'
    'if (!file.open(QIODevice::WriteOnly)) return;'
    'file.open(QFile::Append);'
    'const int fd = ::open(name, O_WRONLY | O_CREAT, 0644);'
    'FILE* out = std::fopen(name, "wb");'
    'const int fd = ::mkostemp(name.data(), 0);'
    '::rename(from, to);'
    'QFile::copy(source, target);'
    'std::ofstream out(name);'
    'picture.save(handOver, "BMP");'
    'printer.setOutputFileName(pdf);'
    'file.open(QIODeviceBase::WriteOnly);'
    'file.open(QIODevice::OpenModeFlag::Truncate);'
    'FILE* out = fopen64(name, "w");'
    'rename(from, to);'
    'if (renameat2(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return;'
    '::link(from, to);'
    'symlink(target, name);'
    'std::filesystem::create_hard_link(from, to);'
    'QFile file(path); file.rename(target);'
    'QFile file(path); if (!file.copy(target)) return;'
    'QDir folder(path); folder.rename(a, b);'
    'QFile(source).copy(target);'
    'QTemporaryFile copy(folder + "/x-XXXXXX");'
    'QImageWriter writer(path, "png");'
    'QImageWriter writer; writer.setFileName(path);'
    'shot.save(name);'
    'grabWindow(0).save(name, format);'
    'view->page()->save(*chosen, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);'
    'page->printToPdf(pdf, layout);'
    'process.setStandardOutputFile(log);'
    '(void)tidySetErrorFile(doc, name);'
    'download->setDownloadFileName(chosen);'
    'namespace fs = std::filesystem; fs::copy_file(from, to);'
    'namespace fs = std::filesystem; fs::rename(from, to);'
    'std::wofstream out(name);'
    'std::basic_ofstream<char> out(name);'
    'if (::truncate(name, 0) != 0) return;'
    'QFile::resize(path, 0);'
    'QFile file(path); file.resize(0);'
    'auto writer = std::make_unique<QImageWriter>(path);'
    'QSettings settings(path, QSettings::IniFormat);'
    # A file removed, or its rights, owner, attributes or times changed, is written too.
    'QFile::remove(path);'
    'if (!QFile(path).remove()) return;'
    'QFile file(path); file.remove();'
    'QDir folder(path); folder.remove(name);'
    'QDir(folder).removeRecursively();'
    'QFile::moveToTrash(path);'
    '::unlink(name);'
    'if (unlink(name) != 0) return;'
    'unlinkat(dirFd, name, 0);'
    'std::remove(name);'
    '::remove(name);'
    'std::filesystem::remove(path);'
    'std::filesystem::remove_all(path);'
    'namespace fs = std::filesystem; fs::remove(path);'
    '::chmod(name, 0644);'
    'fchmodat(dirFd, name, 0600, 0);'
    'QFile::setPermissions(path, QFile::ReadOwner);'
    'QFile file(path); file.setPermissions(QFile::ReadOwner);'
    'std::filesystem::permissions(path, std::filesystem::perms::owner_all);'
    '::chown(name, uid, gid);'
    'setxattr(name, "user.x", value, size, 0);'
    '::utimensat(AT_FDCWD, name, times, 0);'
    'QFile file(path); file.setFileTime(when, QFileDevice::FileModificationTime);'
    # The raw system call entry writes as its named wrapper does.
    'const long fd = ::syscall(SYS_openat, AT_FDCWD, name, O_WRONLY_FLAGS, 0644);'
    'syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);'
    'syscall(__NR_unlinkat, AT_FDCWD, name, 0);'
)
for line in "${bypasses[@]}"; do
    rm -rf "$work/tree"
    mkdir -p "$work/tree/picture"
    printf '#include "picture/x.h"\nvoid f()\n{\n    %s\n}\n' "$line" >"$work/tree/picture/bypass.cpp"
    if bash "$check" "$work/tree" >"$work/out" 2>&1; then
        fail "not caught: $line"
    elif ! grep -q '^picture/bypass.cpp:4: ' "$work/out"; then
        fail "caught without its file and line: $line: $(cat "$work/out")"
    fi
done

# Writes into memory, comments, tests and rows the check allows pass.
rm -rf "$work/tree"
mkdir -p "$work/tree/capture" "$work/tree/tests/capture" "$work/tree/platform/core"
cat >"$work/tree/capture/memory.cpp" <<'CPP'
void f()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QSaveFile is not used here
    QImageWriter writer(&buffer, "bmp");
    const auto formats = QImageWriter::supportedImageFormats();
    image.save(&buffer, "PNG");
    painter.save();
    const QImage part = image.copy(rect);
    heap.link(block);
    const QString renamed = names.rename(name);
    bytes.resize(4);
    text.truncate(3);
    std::copy(first, last, out);
    const auto end = std::remove(first, last, value);
    text.remove(0, 1);
    names.remove(name);
    heap.unlink(block);
    settings.remove(section, key);
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
    const auto made = std::make_unique<QImageWriter>(&buffer, "png");
}
CPP
cat >"$work/tree/capture/savers.cpp" <<'CPP'
#include <QTemporaryFile>
void g(platform::IniFile& settings)
{
    shell::SearchHistory history;
    if (!settings.save(path) || !history.save(path))
        return;
}
CPP
printf 'void t() { QFile f(p); f.open(QIODevice::WriteOnly); }\n' >"$work/tree/tests/capture/t.cpp"
printf 'void w() { QSaveFile file(path); }\n' >"$work/tree/platform/core/filewriter.cpp"
bash "$check" "$work/tree" >"$work/out" 2>&1 || fail "a write into memory, a comment, a test or the writer was called a bypass: $(cat "$work/out")"

# A row allows only what it names: the writer's neighbour file is not the writer.
printf 'void w() { QSaveFile file(path); }\n' >"$work/tree/platform/core/other.cpp"
bash "$check" "$work/tree" >"$work/out" 2>&1 && fail "a QSaveFile beside the writer was allowed"

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "the file write check catches every bypass tried"
