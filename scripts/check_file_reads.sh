#!/usr/bin/env bash
# Checks that the suite's code reads files only through the core layer's reader
# (platform/core/textfile.cpp: TextFile::openRegularFile, openRegularDescriptor,
# readOpenFile, readBytes and the readers built on them), which opens a file once
# without waiting (a pipe, device or socket is refused at once) and copies its
# bytes into memory. Each of these goes around it, and is reported:
#   - a QFile given a name and then opened for reading by that name (it waits for
#     ever on a pipe put under the name); a Qt resource (":/...") is no file of the
#     disk and may be opened so;
#   - a file mapped into memory (QFile::map, mmap of a descriptor): another
#     program that cuts the file short makes the mapping's pages fault (SIGBUS);
#   - a descriptor opened by name for reading with open, openat, fopen or the raw
#     system call entry, or a stream opened on a name (std::ifstream, wide or not);
#   - an image reader, image or pixmap handed a file's name, or told to load one:
#     it opens and decodes the file by itself, by its name's kind;
#   - the MIME database asked about a file by its name other than by its name's
#     extension alone: it looks at the name, then opens it by the name again to
#     read what it holds (TextFile::typeOf reads the file opened once).
# tests/, bench/ and fuzz/ are not checked.
# Usage: check_file_reads.sh [source root]; prints each breach, fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# The reader itself.
reader="platform/core/textfile.cpp"
not_code=" tests bench fuzz build data cmake scripts docs "

files=()
for dir in */; do
    dir=${dir%/}
    [[ $not_code != *" $dir "* ]] || continue
    [[ $dir == build* ]] && continue
    while IFS= read -r -d '' f; do
        [[ $f == "$reader" ]] || files+=("$f")
    done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

breaches=0
report() {
    echo "$1: $2"
    breaches=$((breaches + 1))
}

# A QFile named at its making (or through setFileName), then opened for reading
# by one argument, the mode: the open goes by the name.
while IFS= read -r hit; do
    report "${hit%:*}" "opens a file by its name (${hit##*:}); read it through TextFile::openRegularFile or readBytes"
done < <(awk '
        FNR == 1 { delete byname }
        function named(line,    m, name, arg) {
            # QFile name(arg) / QFile name{arg} / QFile* name = new QFile(arg)
            while (match(line, /QFile[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(\(|\{|=[ \t]*new[ \t]+QFile[ \t]*\()/)) {
                m = substr(line, RSTART, RLENGTH)
                rest = substr(line, RSTART + RLENGTH)
                sub(/^QFile[ \t*&]+/, "", m)
                name = m
                sub(/[^A-Za-z0-9_].*$/, "", name)
                arg = rest
                sub(/^[ \t]*/, "", arg)
                if (arg !~ /^[)}]/ && arg !~ /^(QStringLiteral\()?":\// && arg !~ /^(QLatin1String\()?":\//)
                    byname[name] = 1
                line = rest
            }
            # file.setFileName(arg)
            if (match(line, /[A-Za-z_][A-Za-z0-9_]*(\.|->)setFileName\(/)) {
                m = substr(line, RSTART, RLENGTH)
                name = m
                sub(/(\.|->).*$/, "", name)
                arg = substr(line, RSTART + RLENGTH)
                sub(/^[ \t]*/, "", arg)
                if (arg !~ /^(QStringLiteral\()?":\//)
                    byname[name] = 1
            }
        }
        {
            named($0)
            # auto name = std::make_unique<QFile>(arg) / std::make_shared<QFile>(arg)
            made = $0
            while (match(made, /[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*std::make_(unique|shared)<QFile>[ \t]*\(/)) {
                m = substr(made, RSTART, RLENGTH)
                rest = substr(made, RSTART + RLENGTH)
                name = m
                sub(/[^A-Za-z0-9_].*$/, "", name)
                arg = rest
                sub(/^[ \t]*/, "", arg)
                if (arg !~ /^\)/ && arg !~ /^(QStringLiteral\()?":\// && arg !~ /^(QLatin1String\()?":\//)
                    byname[name] = 1
                made = rest
            }
            line = $0
            while (match(line, /[A-Za-z_][A-Za-z0-9_]*(\.|->)open\([ \t]*(QIODevice|QIODeviceBase|QFile|QFileDevice)::(OpenModeFlag::)?(ReadOnly|ReadWrite)/)) {
                m = substr(line, RSTART, RLENGTH)
                name = m
                sub(/(\.|->).*$/, "", name)
                if (name in byname)
                    printf "%s:%d:%s\n", FILENAME, FNR, name ".open"
                line = substr(line, RSTART + RLENGTH)
            }
        }' "${files[@]}")

# Mappings of a file, reads by descriptor or stream opened by name, pictures
# decoded by name.
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    location=$file:${rest%%:*}
    text=${rest#*:}
    case $text in
        *mmap\(*MAP_ANONYMOUS* | *open*\(*O_DIRECTORY* | *open*\(*O_PATH* | *mimeTypeForFile\(*MatchExtension*) continue ;;
        *mimeTypeForFile\(*)
            report "$location" "reads a file's kind by its name; use TextFile::typeOf" ;;
        *mmap\(* | *.map\(* | *-\>map\(*)
            report "$location" "maps a file into memory; read its bytes through TextFile::readOpenFile" ;;
        *QImageReader* | *QImage\ * | *QImage\(* | *QPixmap* | *QMovie*)
            report "$location" "decodes a picture by its file's name; read it through imaging::readPictureFile" ;;
        *)
            report "$location" "opens a file by its name for reading; use TextFile::openRegularDescriptor or readBytes" ;;
    esac
done < <(grep -nHE \
    -e '\bmmap\(' \
    -e '\bmimeTypeForFile\(' \
    -e '(\.|->)map\([^,()]*,[^)]*\)' \
    -e '(^|[^A-Za-z0-9_.>])(open|open64|openat|openat64)\([^;]*O_RDONLY' \
    -e '\b(fopen|fopen64|freopen|freopen64)\([^;]*"r' \
    -e 'std::(basic_|w)?i?fstream\b' \
    -e '\bsyscall\([ \t]*(SYS|__NR)_(open|openat|openat2|open_by_handle_at)\b' \
    -e 'QImageReader[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({][ \t]*[^&)} \t]' \
    -e 'QImageReader[ \t]*\([ \t]*[^&) \t]' \
    -e 'Q(Image|Pixmap|Movie)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({][ \t]*[A-Za-z_]*([pP]ath|[fF]ileName)\b' \
    -e '(QImage|QPixmap)[ \t]*\([ \t]*[A-Za-z_]*([pP]ath|[fF]ileName)\b' \
    "${files[@]}" || true)

# A picture loaded by its file's name (QImage::load, QPixmap::load): it opens and
# decodes the file by itself, as a picture made on the name does. A load from a device
# given by its address reads no file.
load_call='([A-Za-z_][A-Za-z0-9_]*)(\.|->)load\([[:space:]]*([^&)[:space:]])(.*)$'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    location=$file:${rest%%:*}
    text=${rest#*:}
    while [[ $text =~ $load_call ]]; do
        name=${BASH_REMATCH[1]}
        text=${BASH_REMATCH[4]}
        if grep -qE "\b(QImage|QPixmap|QPicture|QBitmap)\b[[:space:]]*[*&]?[[:space:]]*\b$name\b" "$file"; then
            report "$location" "decodes a picture by its file's name; read it through imaging::readPictureFile"
            break
        fi
    done
done < <(grep -nHE '(\.|->)load\([[:space:]]*[^&)[:space:]]' "${files[@]}" || true)

if ((breaches)); then
    echo "$breaches read(s) go around the core layer's reader (platform/core/textfile.h)" >&2
    exit 1
fi
echo "every read goes through the core layer's reader: ${#files[@]} files checked"
