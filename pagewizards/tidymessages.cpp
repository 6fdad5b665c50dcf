/*
 * Stores messages as small fixed-size entries and builds the display lines on demand. Appending
 * looks the text up in a hash table, so repeated texts share one copy, and records the id with
 * level and position. Reading goes the other way: row to entry, entry to bytes, bytes to a
 * formatted line. The list model owns one such store and hands its lines to the view.
 */
#include "pagewizards/tidymessages.h"

#include <QHashFunctions>

#include <climits>

namespace htmleditor {

namespace {

const char* const kPrefixes[] = {"Info: ", "Warning: ", "Config: ", "Access: ", "Error: ", "Doc: ", "Fatal: "};

} // namespace

// Built in one allocation: the view formats a screenful at a time, the tests and a
// copy of the whole list every row.
QString TidyMessages::format(int level, int line, int column, QStringView text)
{
    const QLatin1String prefix(level >= 0 && level < 7 ? kPrefixes[level] : "???: ");
    QString result;
    // The position takes at most 32 characters for a positive column: 12 fixed ones and two
    // numbers of up to ten digits.
    result.reserve(prefix.size() + text.size() + (line > 0 ? 32 : 0));
    result += prefix;
    if (line > 0) {
        result += QLatin1String("Line ");
        result += QString::number(line);
        result += QLatin1String(" Col ");
        result += QString::number(column);
        result += QLatin1String(", ");
    }
    result += text;
    return result;
}

void TidyMessages::append(int level, int line, int column, QByteArrayView text)
{
    const std::uint32_t id = intern(text);
    // True at rows 0, 4096, 8192 and so on, when the last block is full or none exists. Row 4097
    // is then slot 1 of block 1.
    if ((count_ & (kBlockSize - 1)) == 0) {
        blocks_.emplace_back();
        blocks_.back().reserve(static_cast<std::size_t>(kBlockSize));
    }
    blocks_.back().push_back(Entry{line, column, id, level});
    // "Line 12 Col 5, " grows with its numbers' digits.
    const qsizetype length =
        text.size() + (line > 0 ? 16 + QByteArray::number(line).size() + QByteArray::number(column).size() : 0);
    if (length > longestLength_) {
        longestLength_ = length;
        longestRow_ = count_;
    }
    ++count_;
}

QString TidyMessages::text(qsizetype row) const
{
    const QByteArrayView bytes = distinctText(entry(row).text);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

QString TidyMessages::lineText(qsizetype row) const
{
    const Entry& e = entry(row);
    return format(e.level, e.line, e.column, text(row));
}

QByteArrayView TidyMessages::distinctText(std::uint32_t id) const
{
    // With "ab" and "cde" stored the starts are 0, 2, 5, so id 1 gives three bytes from offset 2.
    // The view points into the shared buffer, which a later append may move.
    const qsizetype start = textStarts_[id];
    return QByteArrayView(texts_.constData() + start, textStarts_[id + 1] - start);
}

std::uint32_t TidyMessages::intern(QByteArrayView text)
{
    const std::size_t distinct = textStarts_.size() - 1;
    // Kept at most half full, so a probe ends soon at a free slot.
    if (slots_.size() < 2 * (distinct + 1)) {
        // Sizes stay powers of two, which the mask relies on. With 32 texts in 64 slots, the next
        // call grows the table to 128.
        std::vector<std::uint32_t> grown(std::max<std::size_t>(64, slots_.size() * 2), 0);
        const std::size_t mask = grown.size() - 1;
        for (std::uint32_t id = 0; id < distinct; ++id) {
            std::size_t at = qHash(distinctText(id)) & mask;
            while (grown[at] != 0)
                at = (at + 1) & mask;
            grown[at] = id + 1;
        }
        slots_ = std::move(grown);
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = qHash(text) & mask;
    // Different texts can meet in one slot, so the bytes decide.
    while (slots_[at] != 0) {
        if (distinctText(slots_[at] - 1) == text)
            return slots_[at] - 1;
        at = (at + 1) & mask;
    }
    const auto id = static_cast<std::uint32_t>(distinct);
    texts_.append(text.data(), text.size());
    textStarts_.push_back(texts_.size());
    slots_[at] = id + 1;
    return id;
}

void TidyMessageModel::setMessages(TidyMessages messages)
{
    beginResetModel();
    messages_ = std::move(messages);
    endResetModel();
}

int TidyMessageModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Qt counts rows in int, so rows beyond INT_MAX are not shown.
    return static_cast<int>(std::min<qsizetype>(messages_.size(), INT_MAX));
}

QVariant TidyMessageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return messages_.lineText(index.row());
}

} // namespace htmleditor
