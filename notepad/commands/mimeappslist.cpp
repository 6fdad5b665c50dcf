/*
 * Edits a grouped key=value list of file type associations while keeping the rest of the file byte
 * for byte. parse cuts the data into raw lines, the edit methods find a group and an entry by
 * scanning those lines and replace, insert or remove whole lines, and toBytes joins them again.
 * Comments, blank lines and unknown entries therefore survive an edit. MimeAppsFile::read also
 * records the identity of the file it read, and the caller passes that identity to write along
 * with the changed list.
 */
#include "notepad/commands/mimeappslist.h"

#include "platform/core/fileidentity.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace scrivane {

namespace {

// Takes off one line end at most: "a\r\n" and "a\n" both give "a".
QByteArray withoutLineEnd(const QByteArray& raw)
{
    QByteArray s = raw;
    if (s.endsWith('\n'))
        s.chop(1);
    if (s.endsWith('\r'))
        s.chop(1);
    return s;
}

// "[Name]" -> Name; empty when the line is no group header.
QByteArray groupName(const QByteArray& raw)
{
    const QByteArray s = withoutLineEnd(raw).trimmed();
    if (s.size() >= 2 && s.startsWith('[') && s.endsWith(']'))
        return s.mid(1, s.size() - 2);
    return QByteArray();
}

// Kept apart from groupName because "[]" is a header with an empty name, and groupName alone could
// not tell it from an ordinary line.
bool isGroupHeader(const QByteArray& raw)
{
    const QByteArray s = withoutLineEnd(raw).trimmed();
    return s.size() >= 2 && s.startsWith('[') && s.endsWith(']');
}

// Splits "key=value"; false for comments and lines without "=".
bool splitEntry(const QByteArray& raw, QByteArray* key, QByteArray* value)
{
    const QByteArray s = withoutLineEnd(raw);
    const QByteArray t = s.trimmed();
    if (t.isEmpty() || t.startsWith('#'))
        return false;
    // Splits at the first "=", so later ones belong to the value. A line that begins with "=" has
    // no key and is refused.
    const int eq = s.indexOf('=');
    if (eq <= 0)
        return false;
    *key = s.left(eq).trimmed();
    *value = s.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// Empty parts are dropped, so "a;;b;" gives a and b.
QList<QByteArray> splitIds(const QByteArray& value)
{
    QList<QByteArray> ids;
    for (const QByteArray& part : value.split(';')) {
        const QByteArray id = part.trimmed();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

// Puts a semicolon after the last id too: a and b become "a;b;".
QByteArray joinIds(const QList<QByteArray>& ids)
{
    QByteArray out;
    for (const QByteArray& id : ids)
        out += id + ';';
    return out;
}

} // namespace

MimeAppsList MimeAppsList::parse(const QByteArray& data)
{
    MimeAppsList list;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // The line end stays with its line. For "a\nb" the first piece is "a\n", then no further
        // line end is found and the rest, "b", becomes the last line.
        end = end < 0 ? data.size() : end + 1;
        list.lines_.append(Line{data.mid(start, end - start)});
        start = end;
    }
    list.endlessTail_ = !data.isEmpty() && !data.endsWith('\n');
    return list;
}

QByteArray MimeAppsList::toBytes() const
{
    QByteArray out;
    for (const Line& line : lines_)
        out += line.raw;
    // Lines written after the last one, or an entry rewritten there, end in a line
    // end inside the list; the file's own tail had none.
    if (endlessTail_ && out.endsWith('\n')) {
        out.chop(1);
        if (out.endsWith('\r'))
            out.chop(1);
    }
    return out;
}

// The first group with the name counts; a later one with the same name is not looked at. Returns
// -1 if there is none.
int MimeAppsList::groupStart(const QByteArray& group) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        if (isGroupHeader(lines_.at(i).raw) && groupName(lines_.at(i).raw) == group)
            return i;
    }
    return -1;
}

// start must be the index of a group header. The scan goes on after a match because end, when
// asked for, must receive the index just past the group; it is set even if the entry is not found.
// The first of several equal keys wins.
int MimeAppsList::entryIndex(int start, const QByteArray& type, int* end) const
{
    int found = -1;
    int i = start + 1;
    for (; i < lines_.size(); ++i) {
        if (isGroupHeader(lines_.at(i).raw))
            break;
        QByteArray key;
        QByteArray value;
        if (found < 0 && splitEntry(lines_.at(i).raw, &key, &value) && key == type)
            found = i;
    }
    if (end)
        *end = i;
    return found;
}

// A missing group, a missing entry and an entry without ids all give an empty list.
QList<QByteArray> MimeAppsList::ids(const QByteArray& group, const QByteArray& type) const
{
    const int start = groupStart(group);
    if (start < 0)
        return {};
    const int at = entryIndex(start, type);
    if (at < 0)
        return {};
    QByteArray key;
    QByteArray value;
    splitEntry(lines_.at(at).raw, &key, &value);
    return splitIds(value);
}

// The first line that has a line end decides the style for added lines; without one it is "\n".
QByteArray MimeAppsList::newline() const
{
    for (const Line& line : lines_) {
        if (line.raw.endsWith("\r\n"))
            return "\r\n";
        if (line.raw.endsWith('\n'))
            return "\n";
    }
    return "\n";
}

void MimeAppsList::setEntry(const QByteArray& group, const QByteArray& type, const QList<QByteArray>& ids)
{
    const QByteArray nl = newline();
    const QByteArray text = type + '=' + joinIds(ids) + nl;
    int start = groupStart(group);
    if (start < 0) {
        // Without this, the new header would be joined onto a last line that has no line end.
        if (!lines_.isEmpty() && !lines_.last().raw.endsWith('\n'))
            lines_.last().raw += nl;
        if (!lines_.isEmpty() && !withoutLineEnd(lines_.last().raw).trimmed().isEmpty())
            lines_.append(Line{nl});
        lines_.append(Line{'[' + group + ']' + nl});
        lines_.append(Line{text});
        return;
    }
    int end = 0;
    const int at = entryIndex(start, type, &end);
    if (at >= 0) {
        // The whole line is replaced, so any spacing around its key or ids is lost.
        lines_[at].raw = text;
        return;
    }
    // After the group's last entry, before the blank lines that part it from the next group.
    int insertAt = end;
    // With "[G]", "a=x;", a blank line and "[H]", end is 3 and insertAt moves back to 2, so the
    // new entry follows "a=x;". Stopping at start + 1 keeps the entry below its header even in an
    // empty group.
    while (insertAt > start + 1 && withoutLineEnd(lines_.at(insertAt - 1).raw).trimmed().isEmpty())
        --insertAt;
    if (insertAt > 0 && !lines_.at(insertAt - 1).raw.endsWith('\n'))
        lines_[insertAt - 1].raw += nl;
    lines_.insert(insertAt, Line{text});
}

void MimeAppsList::setDefault(const QByteArray& type, const QByteArray& id)
{
    putFirst(kDefaultGroup, type, id);
}

void MimeAppsList::addAssociation(const QByteArray& type, const QByteArray& id)
{
    putFirst(kAddedGroup, type, id);
}

// Putting b first in "a;b;" gives "b;a;". If the id already leads the list, the line is not
// rewritten and keeps its exact bytes.
void MimeAppsList::putFirst(const QByteArray& group, const QByteArray& type, const QByteArray& id)
{
    QList<QByteArray> list = ids(group, type);
    if (!list.isEmpty() && list.first() == id)
        return;
    list.removeAll(id);
    list.prepend(id);
    setEntry(group, type, list);
}

// Returns true only if the id was there and has been removed. An entry left without ids goes as a
// whole line, but the group header stays; removeEmptyGroup is a separate step.
bool MimeAppsList::removeId(const QByteArray& group, const QByteArray& type, const QByteArray& id)
{
    const int start = groupStart(group);
    if (start < 0)
        return false;
    const int at = entryIndex(start, type);
    if (at < 0)
        return false;
    QList<QByteArray> list = ids(group, type);
    if (!list.contains(id))
        return false;
    list.removeAll(id);
    if (list.isEmpty()) {
        lines_.removeAt(at);
    } else {
        const QByteArray raw = lines_.at(at).raw;
        // Keeps the line's own ending, including none at all on the last line of a file.
        const QByteArray end = raw.endsWith("\r\n") ? "\r\n" : (raw.endsWith('\n') ? "\n" : "");
        lines_[at].raw = type + '=' + joinIds(list) + end;
    }
    return true;
}

// A comment counts as content, so a group that holds one is kept.
bool MimeAppsList::removeEmptyGroup(const QByteArray& group)
{
    const int start = groupStart(group);
    if (start < 0)
        return false;
    int end = start + 1;
    for (; end < lines_.size() && !isGroupHeader(lines_.at(end).raw); ++end) {
        if (!withoutLineEnd(lines_.at(end).raw).trimmed().isEmpty())
            return false;
    }
    int from = start;
    if (from > 0 && withoutLineEnd(lines_.at(from - 1).raw).trimmed().isEmpty())
        --from;
    lines_.remove(from, end - from);
    return true;
}

namespace MimeAppsFile {

// A file that does not exist is a success with an empty list and an identity that says absent.
// After false the list is empty as well and the identity still says absent, so neither describes
// the file on disk and the result must not be written back. asRead may be null.
bool read(const QString& path, MimeAppsList* list, platform::FileIdentity* asRead)
{
    *list = MimeAppsList();
    if (asRead)
        *asRead = platform::FileIdentity::absentAt(path);
    if (!QFileInfo::exists(path))
        return true;
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file) || file.size() > MimeAppsList::kMaxBytes)
        return false;
    // Asks the open file and not the path, so the details belong to the same file as the bytes
    // even if another one takes its name meanwhile.
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        return false;
    // Reads one byte beyond the limit to notice a file that grew after the size check: exactly
    // kMaxBytes passes, one more fails.
    const QByteArray data = file.read(MimeAppsList::kMaxBytes + 1);
    if (data.size() > MimeAppsList::kMaxBytes || file.error() != QFileDevice::NoError)
        return false;
    if (asRead)
        *asRead = platform::FileIdentity::ofBytesRead(st, path, platform::FileIdentity::digestOfBytes(data));
    *list = MimeAppsList::parse(data);
    return true;
}

// asRead should be the identity that read filled in for this path, since it tells the writer which
// state of the file the list is based on.
platform::WriteResult write(const QString& path, const MimeAppsList& list, const platform::FileIdentity& asRead)
{
    return platform::FileWriter::saveMakingFolder(platform::FileWriter::UsersName(path, asRead), list.toBytes());
}

} // namespace MimeAppsFile

} // namespace scrivane
