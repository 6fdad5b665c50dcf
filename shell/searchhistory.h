#pragma once

#include "platform/core/filewriter.h"

#include <QString>
#include <QStringList>

namespace shell {

// The search box's history, newest first, and its file Temp/TagSerch.tmp.
// Searching moves a query to the top; storing keeps the 21 newest entries of three
// or more characters; loading reads at most as many entries as a stored file holds.
class SearchHistory {
public:
    // Stored entries take the indexes 0 to 20.
    static constexpr int kStoredIndexes = 21;
    // A history file is never read past this many bytes.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    [[nodiscard]] const QStringList& items() const { return items_; }
    void setItems(const QStringList& items) { items_ = items; }

    // Whether searching this query enters it into the history: every query
    // except the empty text, one blank and two blanks.
    [[nodiscard]] static bool entersHistory(const QString& query);

    // The search's history step: the first entry equal to the query (exact text)
    // goes, and the query becomes the top entry. Returns false, changing nothing,
    // for a query that does not enter the history.
    bool push(const QString& query);

    // The lines a store writes: indexes 0 to 20, each kept when it has at least
    // three characters.
    [[nodiscard]] QStringList storedLines() const;

    // Appends the file's entries (one per line; a line in double quotes loses
    // them). A missing or unreadable file adds nothing; a long file adds no more
    // than a store could have written.
    void load(const QString& path);

    // Writes the stored lines with CR LF, whole or not at all, then empties the
    // history. A file that cannot be written keeps the history and returns false.
    // The file is the suite's own name: a link planted there is never written through.
    bool save(const platform::FileWriter::OwnName& path, QString* error = nullptr);

private:
    QStringList items_;
};

} // namespace shell
