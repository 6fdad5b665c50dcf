#pragma once

// What the writers' tables compare: every entry of a folder, byte for byte, and the
// few steps that set a folder up.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>
#include <string>

#include <sys/stat.h>

namespace writers {

using Contents = std::map<std::string, std::string>;

inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

inline bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every entry of `folder` (links not followed) by its name: a regular file's bytes,
// "-> name" for a link, "<folder>" (its entries follow) and "<pipe>" for the others.
inline Contents contentsOf(const QString& folder)
{
    Contents seen;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string name = QDir(folder).relativeFilePath(path).toStdString();
        struct stat st {};
        if (::lstat(native(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            seen[name] = "-> " + QFile::symLinkTarget(path).section(u'/', -1).toStdString();
        } else if (S_ISDIR(st.st_mode)) {
            seen[name] = "<folder>";
        } else if (S_ISFIFO(st.st_mode)) {
            seen[name] = "<pipe>";
        } else {
            QFile file(path);
            seen[name] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
        }
    }
    return seen;
}

} // namespace writers
