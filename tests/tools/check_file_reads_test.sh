#!/usr/bin/env bash
# The check that every read goes through the core layer's reader, run on small
# trees of its own: each row puts one way around the reader into a program's file
# and must make the check fail, naming that file and line; reads through the
# reader, Qt resources and pictures decoded from memory must pass.
# Usage: check_file_reads_test.sh <source root>
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check="$root/scripts/check_file_reads.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# A tree of one program file holding `code` at line 3.
tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/prog" "$work/tree/platform/core" "$work/tree/tests/prog"
    printf '#include <QFile>\nvoid f(const QString& path, int fd, QIODevice* device) {\n%s\n}\n' "$1" >"$work/tree/prog/reader.cpp"
    # The reader itself, and tests, may do anything.
    printf 'QFile file(path);\nfile.open(QIODevice::ReadOnly);\nmmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);\n' \
        >"$work/tree/platform/core/textfile.cpp"
    printf 'QFile file(path);\nfile.open(QIODevice::ReadOnly);\n' >"$work/tree/tests/prog/reader_test.cpp"
}

bypasses=(
    'QFile file(path); if (!file.open(QIODevice::ReadOnly)) return;'
    'QFile file{path}; file.open(QIODeviceBase::ReadOnly);'
    'QFile* file = new QFile(path); file->open(QFile::ReadOnly);'
    'QFile file; file.setFileName(path); file.open(QIODevice::ReadWrite);'
    'const uchar* mapped = file.map(0, size);'
    'void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);'
    'const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);'
    'FILE* in = fopen(name, "rb");'
    'std::ifstream in(name);'
    'QImageReader reader(path);'
    'QImage image(path);'
    'const QPixmap shown = QPixmap(filePath);'
    'const QMimeType type = QMimeDatabase().mimeTypeForFile(path);'
    'const QMimeType type = types.mimeTypeForFile(info.canonicalFilePath(), QMimeDatabase::MatchContent);'
    # The same opens in their other spellings: bare, relative to a folder, the large-file
    # and wide variants, the raw system call entry, a file made through make_unique.
    'const int in = open(name.constData(), O_RDONLY);'
    'const int in = openat(folderFd, name, O_RDONLY | O_CLOEXEC);'
    'FILE* in = fopen64(name, "r");'
    'std::wifstream in(name);'
    'std::basic_ifstream<char> in(name);'
    'std::fstream in(name, std::ios::in);'
    'const long in = ::syscall(SYS_openat, AT_FDCWD, name, O_RDONLY);'
    'auto file = std::make_unique<QFile>(path); file->open(QIODevice::ReadOnly);'
    'QFile file(path); file.open(QIODeviceBase::OpenModeFlag::ReadOnly);'
    'QImage picture; picture.load(chosen);'
    'QPixmap shown; if (!shown.load(chosen, "PNG")) return;'
)
for code in "${bypasses[@]}"; do
    tree "$code"
    if out=$(bash "$check" "$work/tree" 2>&1); then
        fail "not caught: $code"
    elif [[ $out != *"prog/reader.cpp:3:"* ]]; then
        fail "caught without naming the line: $code -> $out"
    fi
done

clean=(
    'QFile file; if (!platform::TextFile::openRegularFile(path, file)) return;'
    'QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js")); file.open(QIODevice::ReadOnly);'
    'QBuffer buffer(&bytes); buffer.open(QIODevice::ReadOnly); QImageReader reader(&buffer, "png");'
    'QFile file; file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);'
    'QFile out(path); out.open(QIODevice::WriteOnly);'
    'void* chunk = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);'
    'const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);'
    'const QImage image = imaging::readPictureFile(path, &why);'
    'const QMimeType type = platform::TextFile::typeOf(path);'
    'const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);'
    'const int folder = openat(parentFd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);'
    'const int pin = ::open(name.constData(), O_PATH | O_CLOEXEC);'
    'QImage picture; picture.loadFromData(bytes); if (!cancel.load()) return;'
    'if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;'
)
for code in "${clean[@]}"; do
    tree "$code"
    if ! out=$(bash "$check" "$work/tree" 2>&1); then
        fail "a read through the reader is taken for a bypass: $code -> $out"
    fi
done

total=$((${#bypasses[@]} + ${#clean[@]}))
echo "$((total - failures)) passed, $failures failed"
((failures == 0))
