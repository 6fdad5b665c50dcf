#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// The messages of a Tidy pass, kept compactly and formatted into lines only when a
// line is asked for: a big messy page gives millions of messages, mostly the same few
// texts, and a string object apiece outweighed the page and the library's document
// tree together.
namespace htmleditor {

class TidyMessages {
public:
    // `level` counts from Info (0) to Fatal (6); `text` is UTF-8.
    void append(int level, int line, int column, QByteArrayView text);

    [[nodiscard]] qsizetype size() const { return count_; }
    // The row whose line is the longest (by its text's bytes and its position's
    // digits); 0 when there is none. Kept as rows come, for the list's width.
    [[nodiscard]] qsizetype longestRow() const { return longestRow_; }
    [[nodiscard]] bool isEmpty() const { return count_ == 0; }
    [[nodiscard]] int level(qsizetype row) const { return entry(row).level; }
    [[nodiscard]] int line(qsizetype row) const { return entry(row).line; }
    [[nodiscard]] int column(qsizetype row) const { return entry(row).column; }
    [[nodiscard]] QString text(qsizetype row) const;
    // The row as the dialog lists it: "Warning: Line 12 Col 5, text".
    [[nodiscard]] QString lineText(qsizetype row) const;

    // "Warning: Line 12 Col 5, text"; line 0 or less leaves line and column out;
    // levels beyond the known seven read "???: ".
    [[nodiscard]] static QString format(int level, int line, int column, QStringView text);

private:
    struct Entry {
        std::int32_t line;
        std::int32_t column;
        std::uint32_t text; // index of the distinct text
        std::int32_t level;
    };
    // Fixed blocks: the store grows without copying what it holds, and without
    // leaving half of a doubled array unused.
    static constexpr int kBlockBits = 12;
    static constexpr qsizetype kBlockSize = qsizetype(1) << kBlockBits;

    [[nodiscard]] const Entry& entry(qsizetype row) const
    {
        return blocks_[static_cast<std::size_t>(row >> kBlockBits)][static_cast<std::size_t>(row & (kBlockSize - 1))];
    }
    [[nodiscard]] QByteArrayView distinctText(std::uint32_t id) const;
    [[nodiscard]] std::uint32_t intern(QByteArrayView text);

    std::vector<std::vector<Entry>> blocks_;
    qsizetype count_ = 0;
    qsizetype longestRow_ = 0;
    qsizetype longestLength_ = -1;
    QByteArray texts_;                     // every distinct text once, back to back
    std::vector<qsizetype> textStarts_{0}; // where each distinct text starts, and the end
    std::vector<std::uint32_t> slots_;     // open hash of the distinct texts: id + 1, 0 when free
};

// The dialog's message list: rows are formatted as the view shows them.
class TidyMessageModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setMessages(TidyMessages messages);
    [[nodiscard]] const TidyMessages& messages() const { return messages_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TidyMessages messages_;
};

} // namespace htmleditor
