#!/usr/bin/env bash
# Checks that a window records exactly the file it read, agreed to write over or wrote,
# never by a look at the name a moment later: the file it read from the reader (WholeRead),
# the one the user agreed to write over from the decision (mayOverwrite, mayWriteText,
# mayWritePage and mayReplaceChangedName give it), the one it wrote from the writer (FileWriter::lastSaveOf,
# WriteResult::written()). Another program that changes the file at that moment (a watcher,
# a sync or build tool acting as a file is closed) would have its change taken for the
# window's, and the next save would write over it unasked.
# A function of the programs' code that writes a file (through the writer or a layer over
# it) and takes a file's identity by name (FileIdentity::of, ofOrAbsent, TextOrigin::ofFile,
# or a function of the same file that does) anywhere in it, before the write or after, is a
# breach; so is a look after a decision to write in the same function.
# A save over the user's file after a decision in the same function hands the writer the
# file as agreed (FileWriter::UsersName(path, agreed)): the writer compares the file with it
# at its last instant. A name built from the path alone there is a breach too, and so is
# one after a name chosen in a save dialog in the same function, where the file as it
# stood at the choice (a look right after the dialog returns) is the one to hand on.
# platform/ (where the writer and the identity live), tests/, bench/ and fuzz/ are not looked at.
# Usage: check_saved_identity.sh [source root]; prints each breach, fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
exec python3 - "$root" <<'PY'
import os, re, sys
root = sys.argv[1]
write = re.compile(r'\b(writeBytes|SaveFile|WriteTextFile|writePage|writeTo|writePlainText|SaveDocument|saveTo|'
                   r'writeText|saveMakingFolder|writeFile|SaveWordDocument|saveOwnText|saveOwnCopy|replaceUsersFile|'
                   r'overwriteInPlace|FileWriter::save|saveWorking|saveHandOver|WriteJpegFile|SaveGIF|'
                   r'writeSideCopy|copyIntoFolderAsking|copyIntoFolder)\s*\(')
decide = re.compile(r'\b(mayOverwrite|mayWriteText|mayWritePage|confirmOverwrite|mayReplaceChangedName)\s*\(')
# A name the user chose in a save dialog: the file as it stands at the choice is what the save
# may replace, so a look right after it is the agreed file, and a save after it hands one on.
choose = re.compile(r'\b(saveFileName|getSaveFileName)\s*\(')
look = re.compile(r'\b(FileIdentity::(of|ofOrAbsent)|TextOrigin::ofFile)\s*\(')
# A user's name built from the path alone (one argument), not for a look at a record.
bare = re.compile(r'(\blastSaveOf\s*\(\s*(?:platform::)?(?:FileWriter::)?)?\bUsersName(?:\s+\w+)?\s*[({]'
                  r'(?:[^(){},]|\([^()]*\))*[)}]')
skip = {'platform', 'tests', 'bench', 'fuzz', 'build', '.git', 'third_party'}
breaches = []
lookers = set()
sources = []
for top in sorted(os.listdir(root)):
    if top in skip or top.startswith('build') or not os.path.isdir(os.path.join(root, top)):
        continue
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = [d for d in dirs if not d.startswith('build')]
        for name in sorted(files):
            if not name.endswith('.cpp'):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                lines = f.read().split('\n')
            # The small functions of this file whose work is to take an identity by name (a
            # window's "record the file"): a call of one of them after a write looks at the
            # name as surely as the look itself. A longer function that looks (a loader that
            # reads the file anew, and records what it read) is judged in its own body.
            body = 0
            signature = ''
            indent = None
            for line in lines:
                code = line.split('//', 1)[0]
                stripped = code.strip()
                if indent is None:
                    if stripped == '{':
                        indent = len(code) - len(code.lstrip())
                        found = re.search(r'(\w+)\s*\(', signature)
                        current, looked, body = (found.group(1) if found else None), False, 0
                    elif stripped:
                        signature = stripped
                    continue
                if stripped.startswith('}') and len(code) - len(code.lstrip()) == indent:
                    indent = None
                    if current and looked and body <= 6:
                        lookers.add(current)
                    continue
                body += 1
                looked = looked or bool(look.search(code))
            sources.append((path, lines))
# A window's recorder may be called from another file of its program than its own.
looks = look if not lookers else re.compile(
    look.pattern + r'|(?<![\w.>:])(' + '|'.join(sorted(lookers)) + r')\s*\(')
for path, lines in sources:
    # A function's body runs from a "{" alone at the start of a line (or after a
    # member's declaration in a class) to the "}" that closes it at the same indent.
    written = None
    decided = None
    chosen = None
    seen = []
    indent = None
    for number, line in enumerate(lines, 1):
        code = line.split('//', 1)[0]
        stripped = code.strip()
        if indent is None:
            if stripped == '{':
                indent = len(code) - len(code.lstrip())
                written = decided = chosen = None
                seen = []
            continue
        if stripped.startswith('}') and len(code) - len(code.lstrip()) == indent:
            indent = None
            continue
        if looks.search(code):
            if written is not None:
                breaches.append(f'{os.path.relpath(path, root)}:{number}: an identity taken by name after '
                                f'the write on line {written}: {stripped}')
            elif decided is not None:
                breaches.append(f'{os.path.relpath(path, root)}:{number}: an identity taken by name after '
                                f'the decision on line {decided}: {stripped}')
            elif chosen is None:
                seen.append((number, stripped))
        if decided is not None and any(not m.group(1) for m in bare.finditer(code)):
            breaches.append(f'{os.path.relpath(path, root)}:{number}: a save after the decision on line {decided} '
                            f'hands the writer no file as agreed: {stripped}')
        elif chosen is not None and any(not m.group(1) for m in bare.finditer(code)):
            breaches.append(f'{os.path.relpath(path, root)}:{number}: a save of the name chosen on line {chosen} '
                            f'hands the writer no file as it stood at the choice: {stripped}')
        if choose.search(code) and chosen is None:
            chosen = number
        if decide.search(code) and decided is None:
            decided = number
        if write.search(code) and '::' + 'lastSaveOf' not in code:
            if written is None:
                # A look before the write, in the function that writes: the file the
                # save goes over is taken by name a moment before it is written.
                for at, what in seen:
                    breaches.append(f'{os.path.relpath(path, root)}:{at}: an identity taken by name '
                                    f'before the write on line {number}: {what}')
                seen = []
            written = number
for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)
PY
