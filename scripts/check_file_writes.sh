#!/usr/bin/env bash
# Checks that every write of a file goes through the suite's one writer,
# platform/core/filewriter.cpp (platform::FileWriter): a save dialog's file, a side
# copy, a hand-over file. Code outside it that opens a file for writing by other
# means (QSaveFile, QTemporaryFile, QFile opened to write, open(2) with
# O_WRONLY/O_RDWR/O_CREAT, fopen, mkstemp, rename, link, QFile::copy, a QFile's or
# QDir's rename, copy, link, resize or remove, truncate(2), unlink(2), a change of a
# file's rights, owner, attributes or times, a picture's or a web page's save
# onto a name, QImageWriter, a file stream, the file system library's copies and
# renames, settings kept in a named file, a printer's or a process's output file, a PDF the web
# engine prints, a download the web engine writes, a report file a library opens
# itself) is a breach, unless a row of `allowed` below says why.
# Writes into memory (a QBuffer, a QDataStream over a QByteArray, a save into a
# device given by its address) are not files, nor is a save of one of the suite's
# own classes whose save goes through the writer (`suite_savers`).
# tests/, bench/ and fuzz/ may write as they like.
# Usage: check_file_writes.sh [source root]; prints each breach, fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

write_pattern='QSaveFile|QTemporaryFile|QSvgGenerator|QPdfWriter|QTextDocumentWriter'
# A picture writer made on a name (one made on a device's address writes into it).
write_pattern+='|QImageWriter(>|[[:space:]]+[A-Za-z_][A-Za-z0-9_]*)?[[:space:]]*[({][[:space:]]*[^&)}[:space:]]'
write_pattern+='|(QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile|QTemporaryFile)::(OpenModeFlag::)?(WriteOnly|ReadWrite|Append|Truncate|NewOnly)'
write_pattern+='|\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b'
write_pattern+='|\b(fopen|fopen64|freopen|creat|creat64|mkstemp|mkostemp|mkstemps|mkostemps)[[:space:]]*\('
# rename(2) and link(2) in any spelling: bare, from the global scope or std::.
write_pattern+='|(^|[^A-Za-z0-9_.>:])(rename|renameat|renameat2|linkat|symlink|symlinkat)[[:space:]]*\('
write_pattern+='|(^|[^A-Za-z0-9_])::(rename|renameat|renameat2|link|linkat|symlink|symlinkat)[[:space:]]*\('
write_pattern+='|\bstd::rename[[:space:]]*\(|\bQFile::(copy|link|rename|resize)[[:space:]]*\(|\bQ(File|Dir)\([^)]*\)\.(copy|link|rename|resize)\('
# A file removed (by name, from the global scope or std::, through Qt or the file system
# library; std::remove with one argument, the algorithm takes three), or its rights, owner,
# attributes or times changed: the user's file changes as surely as by a write.
write_pattern+='|(^|[^A-Za-z0-9_.>:])(unlink|unlinkat|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|setxattr|lsetxattr|fsetxattr|removexattr|lremovexattr|fremovexattr|utime|utimes|lutimes|futimes|utimensat|futimens)[[:space:]]*\('
write_pattern+='|(^|[^A-Za-z0-9_])::(unlink|unlinkat|remove|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|setxattr|lsetxattr|fsetxattr|removexattr|utime|utimes|utimensat|futimens)[[:space:]]*\('
write_pattern+='|\bstd::remove[[:space:]]*\([^,()]*\)|\bstd::filesystem::(remove|remove_all|permissions|last_write_time)[[:space:]]*\('
write_pattern+='|\bQFile::(remove|moveToTrash|setPermissions)[[:space:]]*\(|\bQ(File|Dir)\([^)]*\)\.(remove|removeRecursively|moveToTrash|setPermissions)\('
# The same calls made through the raw system call entry.
write_pattern+='|\bsyscall[[:space:]]*\([[:space:]]*(SYS|__NR)_(open|openat|openat2|creat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|truncate|ftruncate|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|setxattr|lsetxattr|fsetxattr|utimensat|copy_file_range|sendfile)\b'
# A file cut to a length (truncate(2) from the global scope or bare; a string's
# member truncate is no file).
write_pattern+='|(^|[^A-Za-z0-9_])::(truncate|truncate64)[[:space:]]*\(|(^|[^A-Za-z0-9_.>:])(truncate|truncate64)[[:space:]]*\('
# File streams of any character type, and the file system library's writes under any
# name of its namespace (std::filesystem, an alias, a using directive).
write_pattern+='|std::(basic_|w)?o?fstream|std::filesystem::(copy|rename)\b'
write_pattern+='|\b(copy_file|create_symlink|create_hard_link|create_directory_symlink|copy_symlink|resize_file)[[:space:]]*\('
# Settings kept in a file of a given name.
write_pattern+='|QSettings([[:space:]]+[A-Za-z_][A-Za-z0-9_]*)?[[:space:]]*[({][^;]*QSettings::(IniFormat|NativeFormat)'
write_pattern+='|setOutputFileName|setStandardOutputFile|setStandardErrorFile|tidySetErrorFile|tidySaveFile'
# A download the web engine writes itself into a folder and a name it is given.
write_pattern+='|setDownloadDirectory|setDownloadFileName'
# A PDF the web engine prints onto a name (printed into memory, it is given to the writer).
write_pattern+='|printToPdf[[:space:]]*\([[:space:]]*[A-Za-z_"*]'

# Lines that write a file only for some objects, looked at one by one below: a member
# rename, copy, link or resize writes when the object is a QFile or a QDir (an image's copy
# does not), a name given to a QImageWriter is where it writes; a save whose first argument is no device's address writes a picture or
# a page onto a name, unless the object is one of `suite_savers`.
member_pattern='(\.|->)(rename|copy|link|resize|setFileName|remove|removeRecursively|moveToTrash|setPermissions|setFileTime)[[:space:]]*\('
# A copy or rename through an alias of the file system library's namespace
# (namespace fs = std::filesystem), looked at below.
alias_pattern='(^|[^A-Za-z0-9_:])[A-Za-z_][A-Za-z0-9_]*::(copy|rename|remove|remove_all|permissions)[[:space:]]*\('
save_pattern='(\.|->)save[[:space:]]*\([[:space:]]*[^&)[:space:]]'
file_types='QFile|QDir|QSaveFile|QTemporaryFile|QFileDevice'
writer_types='QImageWriter'
# The suite's own classes whose save(name) writes through the writer (or into the
# settings store): their saves are no breach.
suite_savers='IniFile|SearchHistory|FindHistory'

# Each row: a file, a regular expression its line matches, and why that write is
# not the writer's.
allowed=(
    "platform/core/filewriter.cpp|.|the writer itself"
    "platform/core/textfile.cpp|O_CREAT|O_RDWR|O_WRONLY|QIODevice::ReadWrite|::fchmod\(fd, 0600\)|the streamed writers' opener (openRegularForWriting): a download or a tool's output is written as it arrives; a pipe, device or folder is never opened; and makeOwnerOnly, which makes a missing own file empty and owner-only (never through a link), so that the writer later fills it with rights no one else has"
    "platform/widgets/printpages.cpp|QPdfWriter|a PDF printed to a file is made in memory (a QBuffer) and then written by the writer; its pages are first counted on another made in memory and thrown away"
    "platform/webview/pagecommands.cpp|QWebEngineDownloadRequest|page\.save\(enginePath|the web engine writes a page (complete, with the folder of its files, or its markup alone) itself, into the folder of the writer's EngineSave that then puts it in place"
    "shell/browser/frmbrowser.cpp|setDownloadDirectory|setDownloadFileName|a file a web page offers, downloaded by the web engine itself beside the name the user chose and renamed over it, once the name was found to hold a regular file or nothing"
    "downloader/targetlock.cpp|QFile::setPermissions\(folder, |the Downloader's own folder of locks on download targets (in the runtime folder), kept owner-only: a folder of its own, no user's file"
    "platform/core/detachedstart.cpp|/dev/null|a started program's standard streams go to /dev/null, no file"
    "pagewizards/tidypass_main.cpp|stdout|the Tidy pass's own process hands its result back on its standard output, no file"
    "pagewizards/tidypass.cpp|QTemporaryFile|the Tidy pass's private copy of its configuration for the library to read: a new owner-only file of a unique name, gone with the pass"
    "hexview/hexfile.cpp|O_TMPFILE|mkostemps|the hex editor's working copy: a private, owner-only file without a name that goes with the process"
    "hexview/hexfile.cpp|mkostemp|::rename|O_WRONLY|the hex editor streams its working copy (of any size, holes kept) into the file; its other names, rights and attributes are kept through FileWriter::keepAttributes and in-place writes"
)

is_allowed() {
    local file=$1 text=$2 row rest regex
    for row in "${allowed[@]}"; do
        [[ $file == "${row%%|*}" ]] || continue
        rest=${row#*|}
        regex=${rest%|*}
        if [[ $text =~ $regex ]]; then
            return 0
        fi
    done
    return 1
}

# A QBuffer, or a QDataStream over a QByteArray, writes into memory.
in_memory() {
    local file=$1 text=$2 name
    if [[ $text =~ ([A-Za-z_][A-Za-z0-9_]*)\.open\((QIODevice|QIODeviceBase|QFile)::(OpenModeFlag::)?WriteOnly ]]; then
        name=${BASH_REMATCH[1]}
        grep -qE "QBuffer[[:space:]]+$name\b" "$file" && return 0
    fi
    if [[ $text =~ QDataStream[[:space:]]+[A-Za-z_][A-Za-z0-9_]*\(\&([A-Za-z_][A-Za-z0-9_]*),[[:space:]]*QIODevice::WriteOnly ]]; then
        name=${BASH_REMATCH[1]}
        grep -qE "QByteArray[[:space:]]+$name\b" "$file" && return 0
    fi
    return 1
}

# Whether `name` is declared as one of the types `types` in `file` or in the header
# of the same name beside it ("QFile out", "QDir* d", "std::unique_ptr<QFile> f").
declared_as() {
    local file=$1 name=$2 types=$3 header=${1%.cpp}.h
    local files=("$file")
    [[ $header != "$file" && -f $header ]] && files+=("$header")
    grep -qE "\b($types)\b>?[[:space:]]*[*&]?[[:space:]]*\b$name\b" "${files[@]}"
}

# Whether `name` is made a name of the file system library's namespace in `file` or
# in the header of the same name beside it.
filesystem_alias() {
    local file=$1 name=$2 header=${1%.cpp}.h
    local files=("$file")
    [[ $header != "$file" && -f $header ]] && files+=("$header")
    grep -qE "namespace[[:space:]]+$name[[:space:]]*=[[:space:]]*(::)?std::filesystem\b" "${files[@]}"
}

# Whether a line that matched only the per-object patterns writes a file.
object_writes() {
    local file=$1 text=$2 rest=$2 name
    local member_call='([A-Za-z_][A-Za-z0-9_]*)(\.|->)(rename|copy|link|resize|setFileName|remove|removeRecursively|moveToTrash|setPermissions|setFileTime)[[:space:]]*\((.*)$'
    local alias_call='(^|[^A-Za-z0-9_:])([A-Za-z_][A-Za-z0-9_]*)::(copy|rename|remove|remove_all|permissions)[[:space:]]*\((.*)$'
    while [[ $rest =~ $alias_call ]]; do
        name=${BASH_REMATCH[2]}
        rest=${BASH_REMATCH[4]}
        filesystem_alias "$file" "$name" && return 0
    done
    rest=$text
    local save_call='(^|[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)?(\)?)(\.|->)save[[:space:]]*\([[:space:]]*([^&)[:space:]].*)$'
    while [[ $rest =~ $member_call ]]; do
        name=${BASH_REMATCH[1]}
        rest=${BASH_REMATCH[4]}
        if [[ ${BASH_REMATCH[3]} == setFileName ]]; then
            declared_as "$file" "$name" "$writer_types" && return 0
        else
            declared_as "$file" "$name" "$file_types" && return 0
        fi
    done
    rest=$text
    while [[ $rest =~ $save_call ]]; do
        name=${BASH_REMATCH[2]}
        rest=${BASH_REMATCH[5]}
        # An object that is no plain name (a call's result: page()->save) is taken
        # for a picture or a page.
        [[ -n ${BASH_REMATCH[3]} || -z $name ]] && return 0
        declared_as "$file" "$name" "$suite_savers" || return 0
    done
    return 1
}

search() {
    grep -rnE --include='*.cpp' --include='*.h' --exclude-dir=tests --exclude-dir=bench --exclude-dir=fuzz \
        --exclude-dir='build*' --exclude-dir=.git "$@" . | sed 's|^\./||' || true
}

declare -A writes=()
while IFS= read -r hit; do
    rest=${hit#*:}
    writes[${hit%%:*}:${rest%%:*}]=1
done < <(search -e "$write_pattern")

breaches=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    # A comment or an include writes nothing.
    [[ $text =~ ^[[:space:]]*(//|#[[:space:]]*include) ]] && continue
    if [[ -z ${writes[$file:$line]:-} ]]; then
        object_writes "$file" "$text" || continue
    fi
    is_allowed "$file" "$text" && continue
    in_memory "$file" "$text" && continue
    echo "$file:$line: writes a file around platform::FileWriter: ${text#"${text%%[![:space:]]*}"}"
    breaches=$((breaches + 1))
done < <(search -e "$write_pattern" -e "$member_pattern" -e "$save_pattern" -e "$alias_pattern")

if ((breaches > 0)); then
    echo "$breaches write(s) around the suite's one file writer" >&2
    exit 1
fi
echo "every file write goes through platform::FileWriter"
