#pragma once

#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace scrivane {

// The desktop's mimeapps.list, read and written as lines of bytes: every line
// this program does not change comes back byte for byte (its encoding, its line
// end, lines that are no entry at all), so the user's and other programs'
// choices survive. Groups are "[Name]" lines, entries "type=id;id;...".
class MimeAppsList {
public:
    static constexpr const char* kDefaultGroup = "Default Applications";
    static constexpr const char* kAddedGroup = "Added Associations";
    // A file larger than this is not read or rewritten.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    MimeAppsList() = default;
    // Never fails: a line that is no group and no entry is kept and ignored.
    [[nodiscard]] static MimeAppsList parse(const QByteArray& data);
    [[nodiscard]] QByteArray toBytes() const;

    // The ids listed for `type` in the first entry of `group` (empty ids dropped).
    [[nodiscard]] QList<QByteArray> ids(const QByteArray& group, const QByteArray& type) const;

    // [Default Applications]: `id` first for `type`; the programs listed before
    // stay behind it, so taking `id` out again gives the user's choice back.
    void setDefault(const QByteArray& type, const QByteArray& id);
    // [Added Associations]: `id` first in the list of `type`, other ids kept.
    void addAssociation(const QByteArray& type, const QByteArray& id);
    // Takes `id` out of `type`'s entry in `group`; an entry left with no id goes.
    // Returns whether anything changed.
    bool removeId(const QByteArray& group, const QByteArray& type, const QByteArray& id);

    [[nodiscard]] bool hasGroup(const QByteArray& group) const { return groupStart(group) >= 0; }
    // Takes out `group` when it holds no entry (blank lines aside), with the blank line
    // that parts it from the group before. Returns whether anything changed.
    bool removeEmptyGroup(const QByteArray& group);

    [[nodiscard]] int lineCount() const { return int(lines_.size()); }

private:
    struct Line {
        QByteArray raw;  // the line as read, its line end included
    };
    // Index of the first line of `group`'s first occurrence, -1 when absent.
    [[nodiscard]] int groupStart(const QByteArray& group) const;
    // Index of `type`'s entry in the group starting at `start`, -1 when absent;
    // `end` receives the index after the group's last line.
    [[nodiscard]] int entryIndex(int start, const QByteArray& type, int* end = nullptr) const;
    void putFirst(const QByteArray& group, const QByteArray& type, const QByteArray& id);
    void setEntry(const QByteArray& group, const QByteArray& type, const QList<QByteArray>& ids);
    [[nodiscard]] QByteArray newline() const;

    QList<Line> lines_;
    // The file's last line had no line end: whatever the lines are now, the last
    // one is written without one, so taking and giving back leaves the tail as read.
    bool endlessTail_ = false;
};

// Reads and writes the file itself.
namespace MimeAppsFile {
// The file's lines; a missing file reads as empty. False when it exists but
// cannot be read or is larger than MimeAppsList::kMaxBytes. `asRead`, when given,
// gets the file as its bytes were read (or no file there), for the write that follows.
[[nodiscard]] bool read(const QString& path, MimeAppsList* list, platform::FileIdentity* asRead = nullptr);
// The whole file or nothing (the folder is made when missing), only over the file as
// it was read (`asRead`): another program's change since is kept, and the write refused.
[[nodiscard]] platform::WriteResult write(const QString& path, const MimeAppsList& list,
                                          const platform::FileIdentity& asRead);
} // namespace MimeAppsFile

} // namespace scrivane
