#include "notepad/breakends.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

using End = BreakEnds::End;
using Break = BreakEnds::Break;

struct Tag : QTextBlockUserData {
    Break before; // the break that ends the block before
    Break after;  // the break that ends this block
};

// A block the toolkit made for text put in has no tag: the break before it was typed.
Tag* tagOf(const QTextBlock& block)
{
    return static_cast<Tag*>(block.userData());
}

Tag& tagFor(QTextBlock block)
{
    if (Tag* tag = tagOf(block))
        return *tag;
    auto* tag = new Tag;
    block.setUserData(tag);
    return *tag;
}

Break before(const QTextBlock& block)
{
    const Tag* tag = tagOf(block);
    return tag ? tag->before : Break{};
}

void setBefore(const QTextBlock& block, const Break& end)
{
    if (!end.typed() || tagOf(block))
        tagFor(block).before = end;
    const QTextBlock previous = block.previous();
    if (previous.isValid() && (!end.typed() || tagOf(previous)))
        tagFor(previous).after = end;
}

} // namespace

void BreakEnds::setDocument(QTextDocument* doc)
{
    if (doc_)
        disconnect(doc_, nullptr, this, nullptr);
    doc_ = doc;
    known_ = false;
    expected_ = nullptr;
    if (doc_) {
        connect(doc_, &QTextDocument::contentsChange, this, &BreakEnds::changed);
        connect(doc_, &QObject::destroyed, this, [this] {
            doc_ = nullptr;
            known_ = false;
        });
    }
}

void BreakEnds::beforeEdit()
{
    const platform::TextFileRecord* record = std::exchange(expected_, nullptr);
    if (!record || !doc_)
        return;
    // The document is the record's text, paragraph ends for its LFs, or its breaks are
    // not the record's lines (text read again in another charset over edits not saved).
    const QString raw = doc_->toRawText();
    const QString& text = record->text();
    bool same = raw.size() == text.size();
    for (qsizetype i = 0; same && i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        same = (c == QChar::ParagraphSeparator ? QChar(u'\n') : c) == text.at(i);
    }
    known_ = false;
    if (same)
        name(record->ends());
}

void BreakEnds::nameFrom(const platform::TextFileRecord& record)
{
    expected_ = nullptr;
    known_ = false;
    name(record.ends());
}

void BreakEnds::name(const std::vector<End>& ends)
{
    if (!doc_ || qsizetype(ends.size()) + 1 != doc_->blockCount())
        return;
    // A new naming: breaks of earlier ones (kept by the undo history, or cut) still carry
    // their ends, but their indexes are another text's.
    ++naming_;
    std::vector<Break> breaks;
    breaks.reserve(ends.size());
    for (size_t i = 0; i < ends.size(); ++i)
        breaks.push_back({ends[i], qsizetype(i), naming_});
    name(breaks);
}

void BreakEnds::name(const std::vector<Break>& breaks)
{
    if (!doc_ || qsizetype(breaks.size()) + 1 != doc_->blockCount())
        return;
    size_t i = 0;
    for (QTextBlock block = doc_->begin().next(); block.isValid(); block = block.next())
        setBefore(block, breaks[i++]);
    tagFor(doc_->lastBlock()).after = Break{};
    known_ = true;
}

std::optional<std::vector<Break>> BreakEnds::breaks() const
{
    if (!doc_ || !known_ || expected_)
        return std::nullopt;
    std::vector<Break> breaks;
    breaks.reserve(size_t(doc_->blockCount()));
    for (QTextBlock block = doc_->begin().next(); block.isValid(); block = block.next())
        breaks.push_back(before(block));
    return breaks;
}

std::optional<std::vector<End>> BreakEnds::all() const
{
    const std::optional<std::vector<Break>> breaks = this->breaks();
    if (!breaks)
        return std::nullopt;
    std::vector<End> ends;
    ends.reserve(breaks->size());
    for (const Break& b : *breaks)
        ends.push_back(b.end);
    return ends;
}

std::optional<std::vector<qsizetype>> BreakEnds::sources() const
{
    const std::optional<std::vector<Break>> breaks = this->breaks();
    if (!breaks)
        return std::nullopt;
    std::vector<qsizetype> sources;
    sources.reserve(breaks->size());
    for (const Break& b : *breaks)
        sources.push_back(b.naming == naming_ ? b.index : -1);
    return sources;
}

std::vector<Break> BreakEnds::within(int from, int to) const
{
    std::vector<Break> ends;
    if (!doc_ || !known_)
        return ends;
    for (QTextBlock block = doc_->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next())
        ends.push_back(before(block));
    return ends;
}

void BreakEnds::give(int from, const std::vector<Break>& ends)
{
    if (!doc_ || !known_)
        return;
    QTextBlock block = doc_->findBlock(from).next();
    for (const Break& end : ends) {
        if (!block.isValid())
            return;
        setBefore(block, end);
        block = block.next();
    }
}

void BreakEnds::keepLineEnd(int from, int count)
{
    if (!doc_ || !known_ || count <= 0)
        return;
    std::vector<Break> ends;
    for (QTextBlock block = doc_->findBlock(from).next(); block.isValid() && int(ends.size()) <= count;
         block = block.next())
        ends.push_back(before(block));
    if (int(ends.size()) != count + 1)
        return;
    ends.insert(ends.begin(), ends.back());
    ends.pop_back();
    give(from, ends);
}

void BreakEnds::changed(int position, int removed, int added)
{
    Q_UNUSED(removed);
    if (!doc_ || !known_)
        return;
    // The break before the block the change starts in lies before the change: the block
    // before keeps it right, whichever block the toolkit kept.
    QTextBlock block = doc_->findBlock(position);
    if (!block.isValid())
        return;
    const QTextBlock previous = block.previous();
    if (previous.isValid()) {
        const Tag* kept = tagOf(previous);
        const Break end = kept ? kept->after : Break{};
        if (!end.typed() || tagOf(block))
            tagFor(block).before = end;
    }
    // Each block of the change ends with the break the next one starts with: blocks
    // the change put in start with a typed one, blocks after it with their own.
    QTextBlock last = doc_->findBlock(position + added);
    if (!last.isValid())
        last = doc_->lastBlock();
    for (;; block = block.next()) {
        const QTextBlock next = block.next();
        const Break end = next.isValid() ? before(next) : Break{};
        if (!end.typed() || tagOf(block))
            tagFor(block).after = end;
        if (block == last || !next.isValid())
            break;
    }
}

BreakEnds::Keep::Keep(BreakEnds& ends) : ends_(ends), kept_(ends.breaks()) {}

BreakEnds::Keep::~Keep()
{
    if (!kept_)
        return;
    ends_.known_ = false;
    ends_.name(*kept_);
}
