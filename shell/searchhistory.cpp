/*
 * Keeps the search queries, newest first, and carries them to and from a text file. push moves a
 * repeated query to the front, load appends the file's lines behind what is already held, and save
 * empties the list once the file is written.
 */
#include "shell/searchhistory.h"

#include "platform/core/textfile.h"

#include <QFile>

namespace shell {

bool SearchHistory::entersHistory(const QString& query)
{
    return !(query.isEmpty() || query == QLatin1String(" ") || query == QLatin1String("  "));
}

bool SearchHistory::push(const QString& query)
{
    if (!entersHistory(query))
        return false;
    const qsizetype found = items_.indexOf(query);
    if (found >= 0)
        items_.removeAt(found);
    items_.prepend(query);
    return true;
}

QStringList SearchHistory::storedLines() const
{
    QStringList lines;
    const qsizetype last = std::min<qsizetype>(items_.size(), kStoredIndexes) - 1;
    // The limit counts positions, not lines kept: an entry under three characters is left out but
    // still uses up its position. An empty list gives last -1, so nothing runs.
    for (qsizetype i = 0; i <= last; ++i)
        if (items_.at(i).size() >= 3)
            lines.append(items_.at(i));
    return lines;
}

void SearchHistory::load(const QString& path)
{
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file))
        return;
    const QString text = platform::TextFile::decode(file.read(kMaxFileBytes));
    int added = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (added == kStoredIndexes)
            break;
        // The carriage return must go first, or the closing quote would not be the last character
        // and the quotes would stay.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"'))
            line = line.mid(1, line.size() - 2);
        if (line.isEmpty())
            continue;
        // Line breaks cannot be typed into the box; other control characters of a
        // damaged file are not taken into it either.
        QString item = line.toString();
        item.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (item.isEmpty())
            continue;
        items_.append(item);
        ++added;
    }
}

bool SearchHistory::save(const platform::FileWriter::OwnName& path, QString* error)
{
    if (!platform::TextFile::writeLines(path, storedLines(), platform::LineEnds::CrLf, error))
        return false;
    items_.clear();
    return true;
}

} // namespace shell
