#!/usr/bin/env bash
# Checks that every write of a file goes through the suite's one writer,
# platform/core/filewriter.cpp (platform::FileWriter): a save dialog's file, a side
# copy, a hand-over file. Code outside it that opens a file for writing by other
# means (QSaveFile, QFile opened to write, open(2) with O_WRONLY/O_RDWR/O_CREAT,
# fopen, mkstemp, rename, QFile::copy, QImage::save onto a path, std::ofstream, a
# printer's output file) is a breach, unless a row of `allowed` below says why.
# Writes into memory (a QBuffer, a QDataStream over a QByteArray) are not files.
# tests/, bench/ and fuzz/ may write as they like.
# Usage: check_file_writes.sh [source root]; prints each breach, fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

write_pattern='QSaveFile|(QIODevice|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)'
write_pattern+='|\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b'
write_pattern+='|\b(fopen|freopen|creat|mkstemp|mkostemp|mkstemps|mkostemps)[[:space:]]*\('
write_pattern+='|(::|\bQFile::|\bstd::)rename[[:space:]]*\(|\bQFile::(copy|link)[[:space:]]*\(|\bQDir\(\)\.rename\('
write_pattern+='|std::o?fstream|std::filesystem::(copy|copy_file|rename)\b|setOutputFileName|QPdfWriter|QTextDocumentWriter'
write_pattern+='|\.save\([[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*,[[:space:]]*("|QWebEngineDownloadRequest)'

# Each row: a file, a regular expression its line matches, and why that write is
# not the writer's.
allowed=(
    "platform/core/filewriter.cpp|.|the writer itself"
    "platform/core/textfile.cpp|O_CREAT|O_RDWR|O_WRONLY|QIODevice::ReadWrite|the streamed writers' opener (openRegularForWriting): a download or a tool's output is written as it arrives; a pipe, device or folder is never opened"
    "platform/core/textfile.cpp|QIODevice::NewOnly|makeOwnerOnly makes a missing file empty and owner-only, so that the writer later fills it with rights no one else has"
    "platform/webview/pagecommands.cpp|QWebEngineDownloadRequest|the web engine writes a complete page, with the folder of its files, itself"
    "platform/core/detachedstart.cpp|/dev/null|a started program's standard streams go to /dev/null, no file"
    "pagewizards/tidypass_main.cpp|stdout|the Tidy pass's own process hands its result back on its standard output, no file"
    "hexview/hexfile.cpp|O_TMPFILE|mkostemps|the hex editor's working copy: a private, owner-only file without a name that goes with the process"
    "hexview/hexfile.cpp|mkostemp|::rename|O_WRONLY|the hex editor streams its working copy (of any size, holes kept) into the file; its other names, rights and attributes are kept through FileWriter::keepAttributes and in-place writes"
)

is_allowed() {
    local file=$1 text=$2 row rest regex
    for row in "${allowed[@]}"; do
        [[ $file == "${row%%|*}" ]] || continue
        rest=${row#*|}
        regex=${rest%|*}
        if grep -qE -- "$regex" <<<"$text"; then
            return 0
        fi
    done
    return 1
}

# A QBuffer, or a QDataStream over a QByteArray, writes into memory.
in_memory() {
    local file=$1 text=$2 name
    if [[ $text =~ ([A-Za-z_][A-Za-z0-9_]*)\.open\((QIODevice|QFile)::WriteOnly ]]; then
        name=${BASH_REMATCH[1]}
        grep -qE "QBuffer[[:space:]]+$name\b" "$file" && return 0
    fi
    if [[ $text =~ QDataStream[[:space:]]+[A-Za-z_][A-Za-z0-9_]*\(\&([A-Za-z_][A-Za-z0-9_]*),[[:space:]]*QIODevice::WriteOnly ]]; then
        name=${BASH_REMATCH[1]}
        grep -qE "QByteArray[[:space:]]+$name\b" "$file" && return 0
    fi
    return 1
}

breaches=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    # A comment line writes nothing.
    [[ $text =~ ^[[:space:]]*// ]] && continue
    is_allowed "$file" "$text" && continue
    in_memory "$file" "$text" && continue
    echo "$file:$line: writes a file around platform::FileWriter: ${text#"${text%%[![:space:]]*}"}"
    breaches=$((breaches + 1))
done < <(grep -rnE --include='*.cpp' --include='*.h' --exclude-dir=tests --exclude-dir=bench --exclude-dir=fuzz \
             --exclude-dir='build*' --exclude-dir=.git -e "$write_pattern" . | sed 's|^\./||' || true)

if ((breaches > 0)); then
    echo "$breaches write(s) around the suite's one file writer" >&2
    exit 1
fi
echo "every file write goes through platform::FileWriter"
