#!/usr/bin/env bash
# The check that a window records the file it saved from the writer and the file it agreed
# to write over from the decision, run on a small tree beside the real one: each look at
# the name before or after a write, or after a decision, is caught and named; an identity
# from the decision or the writer, or taken by a function that writes nothing, is not; the
# real tree passes.
# Usage: saved_identity_check_test.sh <source root>
set -uo pipefail
root=$(cd "$1" && pwd)
check="$root/scripts/check_saved_identity.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

bash "$check" "$root" >"$work/real.out" 2>&1 || fail "the source tree looks at a saved file by name: $(cat "$work/real.out")"

# Each row: a write, then a line that takes the file's identity after it.
writes=(
    'ok = platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes, &error);'
    'ok = RTF_->SaveFile(platform::FileWriter::UsersName(path), type, &error);'
    'const platform::WriteResult result = platform::FileWriter::save(name, size, feed);'
    'if (!host_.writePage(path, text, agreed, &error)) return false;'
    'if (!model_.writeTo(platform::FileWriter::UsersName(target), &error)) return false;'
)
looks=(
    'fileIdentity_ = platform::FileIdentity::of(path);'
    'setTextOrigin(platform::TextOrigin::ofFile(path));'
    'markSynced(platform::FileIdentity::of(saved, target));'
    'identity = platform::FileIdentity::ofOrAbsent(path);'
)
n=0
for write in "${writes[@]}"; do
    for look in "${looks[@]}"; do
        n=$((n + 1))
        tree="$work/planted$n"
        mkdir -p "$tree/editor"
        printf 'bool Window::save(const QString& path)\n{\n    %s\n    %s\n    return true;\n}\n' "$write" "$look" \
            >"$tree/editor/window.cpp"
        if bash "$check" "$tree" >"$work/out" 2>&1; then
            fail "not caught: $write / $look"
        elif ! grep -q 'editor/window.cpp:4:' "$work/out"; then
            fail "caught without its place: $write / $look: $(cat "$work/out")"
        fi
    done
done

# The file a save goes over, taken by name in the function that writes it (a moment after
# the caller's question), or after the decision in the same function, is as much a look.
for write in "${writes[@]}"; do
    n=$((n + 1))
    tree="$work/planted$n"
    mkdir -p "$tree/editor"
    printf 'bool Window::save(const QString& path)\n{\n    const platform::FileIdentity agreed = platform::FileIdentity::of(path);\n    %s\n    return true;\n}\n' \
        "$write" >"$tree/editor/window.cpp"
    if bash "$check" "$tree" >"$work/out" 2>&1; then
        fail "not caught before the write: $write"
    elif ! grep -q 'editor/window.cpp:3:' "$work/out"; then
        fail "caught without its place before the write: $write: $(cat "$work/out")"
    fi
done
for decision in 'if (!platform::mayOverwrite(this, title, identity_, path, false)) return false;' \
                'if (platform::mayWriteText(this, title, origin_, path, false) != platform::TextWrite::Write) return false;' \
                'if (!mayWritePage(path, title, false)) return false;' \
                'if (!platform::mayReplaceChangedName(this, title, chosen, path, &agreed)) return false;'; do
    n=$((n + 1))
    tree="$work/planted$n"
    mkdir -p "$tree/editor"
    printf 'bool Window::save(const QString& path)\n{\n    %s\n    agreed_ = platform::FileIdentity::ofOrAbsent(path);\n    return true;\n}\n' \
        "$decision" >"$tree/editor/window.cpp"
    if bash "$check" "$tree" >"$work/out" 2>&1; then
        fail "not caught after the decision: $decision"
    elif ! grep -q 'editor/window.cpp:4:' "$work/out"; then
        fail "caught without its place after the decision: $decision: $(cat "$work/out")"
    fi
done

# A save after a decision (the "replace?" of a name the dialog did not show, say) that hands
# the writer a name built from the path alone: a file another program changes meanwhile
# would be replaced.
for decision in 'if (!platform::mayReplaceChangedName(this, title, chosen, path, &agreed)) return false;' \
                'if (!platform::mayOverwrite(this, title, identity_, path, true)) return false;'; do
    n=$((n + 1))
    tree="$work/planted$n"
    mkdir -p "$tree/editor"
    printf 'bool Window::save(const QString& path)\n{\n    %s\n    return writeBmp(platform::FileWriter::UsersName(path), &error);\n}\n' \
        "$decision" >"$tree/editor/window.cpp"
    if bash "$check" "$tree" >"$work/out" 2>&1; then
        fail "not caught: a save handing no file as agreed after: $decision"
    elif ! grep -q 'editor/window.cpp:4:.*no file as agreed' "$work/out"; then
        fail "caught without its place: a save handing no file as agreed after: $decision: $(cat "$work/out")"
    fi
done

# A look made by a small function of the window's own ("record the file"), called after a
# write of the picture kinds, is as much a look as one written out in place.
for write in 'if (!canvas_.saveWorking(platform::FileWriter::UsersName(path), &reason)) return;' \
             'if (!writer.SaveGIF(picture, platform::FileWriter::UsersName(path), true, 0)) return;' \
             'if (!mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(path), 90, &m)) return;'; do
    n=$((n + 1))
    tree="$work/planted$n"
    mkdir -p "$tree/editor"
    printf 'void Window::recordFile(const QString& path)\n{\n    fileIdentity_ = platform::FileIdentity::of(path);\n}\n\nbool Window::save(const QString& path)\n{\n    %s\n    recordFile(path);\n    return true;\n}\n' \
        "$write" >"$tree/editor/window.cpp"
    if bash "$check" "$tree" >"$work/out" 2>&1; then
        fail "not caught through a recorder: $write"
    elif ! grep -q 'editor/window.cpp:9:' "$work/out"; then
        fail "caught without its place through a recorder: $write: $(cat "$work/out")"
    fi
done

# A copy into a page's folder is a write, and a recorder defined in another file of the
# program is as much a look as one of the same file.
n=$((n + 1))
tree="$work/planted$n"
mkdir -p "$tree/editor"
printf 'void Window::recordFile(const QString& path)\n{\n    fileIdentity_ = platform::FileIdentity::of(path);\n}\n' \
    >"$tree/editor/window.cpp"
printf 'bool Window::putIntoPage(const QString& path)\n{\n    const platform::FolderCopyResult copy = platform::copyIntoFolderAsking(this, title, path, folder);\n    recordFile(folder + name);\n    return true;\n}\n' \
    >"$tree/editor/window_page.cpp"
if bash "$check" "$tree" >"$work/out" 2>&1; then
    fail "not caught: a copy into a folder, then a recorder of another file"
elif ! grep -q 'editor/window_page.cpp:4:' "$work/out"; then
    fail "caught without its place: a copy into a folder, then a recorder of another file: $(cat "$work/out")"
fi

# A name chosen in a save dialog and saved with no file as it stood at the choice.
n=$((n + 1))
tree="$work/planted$n"
mkdir -p "$tree/editor"
printf 'bool Window::saveAs()\n{\n    const QString path = platform::DialogStart::saveFileName(this, title, start);\n    return platform::FileWriter::save(platform::FileWriter::UsersName(path), bytes).ok();\n}\n' \
    >"$tree/editor/window.cpp"
if bash "$check" "$tree" >"$work/out" 2>&1; then
    fail "not caught: a chosen name saved with no file as it stood at the choice"
elif ! grep -q 'editor/window.cpp:4:' "$work/out"; then
    fail "caught without its place: a chosen name saved bare: $(cat "$work/out")"
fi

# Not breaches: the file agreed to from the decision, the file as it stood when a name was chosen, the file written from the writer, a
# look in a function that writes nothing, and a look in platform/ (the writer's own).
clean="$work/clean"
mkdir -p "$clean/editor" "$clean/platform/core"
cat >"$clean/editor/window.cpp" <<'CPP'
bool Window::save(const QString& path)
{
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, title, fileIdentity_, path, false, &agreed))
        return false;
    if (!platform::TextFile::writeBytes(platform::FileWriter::UsersName(path, agreed), bytes, &error))
        return false;
    fileIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
    markSynced(result.written());
    return true;
}

void Window::open(const QString& path)
{
    fileIdentity_ = platform::FileIdentity::of(path);
}

bool Window::saveAs()
{
    const QString path = platform::DialogStart::saveFileName(this, title, start);
    const platform::FileIdentity asChosen = platform::FileIdentity::ofOrAbsent(path);
    return platform::FileWriter::save(platform::FileWriter::UsersName(path, asChosen), bytes).ok();
}
CPP
cat >"$clean/platform/core/writer.cpp" <<'CPP'
WriteResult save(const UsersName& name)
{
    const WriteResult result = FileWriter::save(name, bytes);
    return FileIdentity::of(name.path());
}
CPP
bash "$check" "$clean" >"$work/clean.out" 2>&1 || fail "a sound record was called a breach: $(cat "$work/clean.out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all $n planted looks caught"
