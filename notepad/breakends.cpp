#include "notepad/breakends.h"

#include "platform/widgets/documentletters.h"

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
        name(*record);
}

void BreakEnds::nameFrom(const platform::TextFileRecord& record)
{
    expected_ = nullptr;
    known_ = false;
    name(record);
}

void BreakEnds::name(const platform::TextFileRecord& record)
{
    const std::vector<End>& ends = record.ends();
    runsKnown_ = false;
    if (!doc_ || qsizetype(ends.size()) + 1 != doc_->blockCount())
        return;
    // A new naming: breaks of earlier ones (kept by the undo history, or cut) still carry
    // their ends, but their indexes are another text's. The same text with the same ends
    // named again (a file saved as it was read) is no other text: what was cut or copied
    // from it before still names its own characters and lines.
    if (!namedOnce_ || record.text() != named_ || ends != namedEnds_)
        ++naming_;
    namedOnce_ = true;
    namedEnds_ = ends;
    std::vector<Break> breaks;
    breaks.reserve(ends.size());
    for (size_t i = 0; i < ends.size(); ++i)
        breaks.push_back({ends[i], qsizetype(i), naming_});
    name(breaks);
    // Every character is the text's own, where it stands in it.
    named_ = record.text();
    runs_.clear();
    runsKnown_ = documentLength() == named_.size();
    if (runsKnown_ && !named_.isEmpty())
        runs_.push_back({named_.size(), 0, naming_});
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

namespace {

using Run = BreakEnds::Run;

// The record of where letters came from is every editor's: its runs are put together,
// cut and spliced the one way.
using platform::LetterOrigins;

} // namespace

qsizetype BreakEnds::documentLength() const
{
    return doc_ ? qsizetype(doc_->characterCount()) - 1 : 0;
}

void BreakEnds::follow(int position, int removed, int added)
{
    if (changing_ > 0)
        return;
    qsizetype total = 0;
    for (const Run& run : runs_)
        total += run.length;
    // The toolkit counts the paragraph end it always holds last in a change that reaches it.
    removed = int(std::min<qsizetype>(removed, total - position));
    added = int(std::min<qsizetype>(added, documentLength() - position));
    if (position < 0 || removed < 0 || added < 0 || total - removed + added != documentLength()) {
        runsKnown_ = false;
        return;
    }
    const std::vector<Run> gone = LetterOrigins::slice(runs_, position, removed);
    // A change is reported over all it touched: characters whose format alone changed, or
    // that went out and came back the same, are still what they were. Only what differs
    // from what stood there is typed.
    qsizetype head = 0;
    qsizetype tail = 0;
    if (removed > 0 && added > 0) {
        const std::optional<QString> inserted = platform::documentTextAt(*doc_, position, added);
        if (!inserted) {
            runsKnown_ = false;
            return;
        }
        const QString& now = *inserted;
        // Whether character `k` of a run of what went out is the one now at `at`. A character
        // typed is typed still, whatever stands there now: it ends no stretch that stayed (a
        // letter typed into a word typed before a break typed, which the toolkit reports
        // over all three, left the file's letters between them taken as typed).
        const auto same = [&](const Run& run, qsizetype k, qsizetype at) {
            return run.from < 0
                   || (run.naming == naming_ && run.from + k < named_.size() && named_.at(run.from + k) == now.at(at));
        };
        if (removed == added) {
            // Formats changed, or the same length put in: each character in its place.
            std::vector<Run> with;
            qsizetype at = 0;
            for (const Run& run : gone)
                for (qsizetype k = 0; k < run.length; ++k, ++at)
                    LetterOrigins::append(with, run.from < 0 || same(run, k, at) ? Run{1, run.from < 0 ? -1 : run.from + k, run.naming}
                                                                 : Run{1, -1, 0});
            LetterOrigins::splice(runs_, position, removed, with);
            return;
        }
        // Otherwise what stayed at the two ends, from the end first: text put in before
        // text alike reports the text after it too, which is the text that stayed.
        const qsizetype most = std::min(removed, added);
        bool alike = true;
        for (auto run = gone.rbegin(); alike && run != gone.rend(); ++run)
            for (qsizetype k = run->length - 1; alike && k >= 0 && tail < most; --k)
                alike = same(*run, k, added - 1 - tail) && ++tail;
        alike = true;
        for (auto run = gone.begin(); alike && run != gone.end(); ++run)
            for (qsizetype k = 0; alike && k < run->length && head + tail < most; ++k)
                alike = same(*run, k, head) && ++head;
    }
    std::vector<Run> with = LetterOrigins::slice(gone, 0, head);
    LetterOrigins::append(with, {added - head - tail, -1, 0});
    for (const Run& run : LetterOrigins::slice(gone, removed - tail, tail))
        LetterOrigins::append(with, run);
    LetterOrigins::splice(runs_, position, removed, with);
}

std::optional<std::vector<platform::TextFileRecord::Span>> BreakEnds::kept() const
{
    if (!doc_ || !known_ || expected_ || !runsKnown_)
        return std::nullopt;
    std::vector<platform::TextFileRecord::Span> spans;
    spans.reserve(runs_.size());
    for (const Run& run : runs_)
        spans.push_back({run.length, run.naming == naming_ ? run.from : -1});
    return spans;
}

std::vector<Run> BreakEnds::keptWithin(int from, int to) const
{
    if (!doc_ || !known_ || !runsKnown_ || to <= from)
        return {};
    return LetterOrigins::slice(runs_, from, to - from);
}

std::vector<std::vector<Run>> BreakEnds::keptBetween(const std::vector<int>& cuts) const
{
    if (!doc_ || !known_ || !runsKnown_)
        return std::vector<std::vector<Run>>(cuts.empty() ? 0 : cuts.size() - 1);
    return LetterOrigins::between(runs_, std::vector<qsizetype>(cuts.begin(), cuts.end()));
}

void BreakEnds::giveKept(int from, const std::vector<Run>& runs)
{
    if (!doc_ || !known_ || !runsKnown_ || runs.empty())
        return;
    qsizetype length = 0;
    for (const Run& run : runs)
        length += run.length;
    if (from < 0 || from + length > documentLength())
        return;
    LetterOrigins::splice(runs_, from, length, runs);
}

void BreakEnds::changed(int position, int removed, int added)
{
    if (!doc_ || !known_)
        return;
    if (runsKnown_)
        follow(position, removed, added);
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

BreakEnds::Change::Change(BreakEnds* ends, int from, int to) : ends_(ends)
{
    if (!ends_)
        return;
    ++ends_->changing_;
    from_ = from;
    removed_ = to - from;
    before_ = ends_->documentLength();
}

BreakEnds::Change::~Change()
{
    if (!ends_)
        return;
    --ends_->changing_;
    if (!ends_->runsKnown_ || ends_->changing_ > 0)
        return;
    qsizetype total = 0;
    for (const Run& run : ends_->runs_)
        total += run.length;
    const qsizetype added = ends_->documentLength() - before_ + removed_;
    if (total != before_ || from_ < 0 || removed_ < 0 || added < 0 || from_ + removed_ > total) {
        ends_->runsKnown_ = false;
        return;
    }
    LetterOrigins::splice(ends_->runs_, from_, removed_, {Run{added, -1, 0}});
}

BreakEnds::Keep::Keep(BreakEnds& ends) : ends_(ends), kept_(ends.breaks())
{
    if (kept_ && ends.runsKnown_)
        runs_ = ends.runs_;
}

BreakEnds::Keep::~Keep()
{
    if (!kept_)
        return;
    ends_.known_ = false;
    ends_.name(*kept_);
    // The same characters, where their text is the same length still.
    qsizetype length = 0;
    for (const Run& run : runs_.value_or(std::vector<Run>()))
        length += run.length;
    ends_.runsKnown_ = runs_ && ends_.known_ && length == ends_.documentLength();
    if (ends_.runsKnown_)
        ends_.runs_ = std::move(*runs_);
}
