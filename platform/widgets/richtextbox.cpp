#include "platform/widgets/richtextbox.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/gui/rtfformat.h"
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

const char* const kRtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

QString normaliseLineEnds(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// The format for new text taken from the text around it: a picture's format
// without the picture.
QTextCharFormat textFormat(QTextCharFormat f)
{
    if (f.isImageFormat()) {
        f.setObjectType(QTextFormat::NoObject);
        f.clearProperty(QTextFormat::ImageName);
        f.clearProperty(QTextFormat::ImageWidth);
        f.clearProperty(QTextFormat::ImageHeight);
    }
    return f;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isBulletStyle(QTextListFormat::Style s)
{
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle
           || s == QTextListFormat::ListSquare;
}

// Collects one value per piece of the selection: the value when all agree,
// nothing when they differ.
template <typename T>
class Common {
public:
    // false once the values differ (the caller may stop looking).
    bool add(const T& v)
    {
        if (!seen_) {
            value_ = v;
            seen_ = true;
        } else if (!(value_ == v)) {
            mixed_ = true;
        }
        return !mixed_;
    }
    [[nodiscard]] std::optional<T> result() const
    {
        if (!seen_ || mixed_)
            return std::nullopt;
        return value_;
    }

private:
    T value_{};
    bool seen_ = false;
    bool mixed_ = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Position index: Text() positions (paragraph ends CR LF) against document positions.
//
// One entry per block, in document order, holding the block's lengths. The
// running sums (the Text() and document positions of each block's start) are
// kept for a prefix of the entries only and extended when a query needs them.
// A change of the document replaces the entries of the blocks it touched and
// cuts the valid prefix back to the first of them, so a query after a local
// edit costs the distance to the edit, not the size of the document.

struct RichTextBox::Private {
    struct Entry {
        int docLen = 0; // characters of the block's text
        int len = 0; // Text() characters of the block's text
        int sepLen = 0; // Text() characters after it: 0, 1 (TAB) or 2 (CR LF)
        bool lineSeparators = false;
        int pos = 0; // Text() position of the block's start (below `valid` only)
        int docPos = 0; // block.position() (below `valid` only)
    };

    QTextDocument* doc = nullptr;
    // The entries must be built from scratch before the next query.
    bool stale = true;
    // Changes may be applied to the entries block by block; false when the
    // document's blocks did not line up with them at the last full build.
    bool incremental = true;
    std::vector<Entry> entries;
    std::size_t valid = 0;
    int total = 0;
    bool textValid = false;
    QString text;

    QString tag;
    // What the reader did not keep of the rich text last read in whole.
    QStringList unkept;
    TextEncoding loadedEncoding = TextEncoding::Utf8;
    QByteArray loadedCharset;
    WrapMode wrap = WrapMode::WindowWidth;
    int lineWidthTwips = 0;
    int lastAnchor = 0;
    int lastPosition = 0;
    // The start of the paragraph whose layout keeps its shaped text (the caret's),
    // or -1. A position moved along with the document's changes, not a cursor: a
    // cursor made or let go while the document is being replaced (its list of
    // cursors set aside) is left dangling in that list.
    int shapedAt = -1;

    void build();
    void addFrame(QTextFrame* frame);
    void addTable(QTextTable* table);
    void addBlock(const QTextBlock& block, int sepLen);
    [[nodiscard]] Entry entryOf(const QTextBlock& block) const;
    void contentsChanged(int from, int removed, int added);
    void extendPrefix();
    std::size_t entryAt(int position);
    std::size_t entryAtDocument(int documentPosition);
    [[nodiscard]] QString blockText(std::size_t index, const QTextBlock& block) const;
    QString textBetween(int from, int to);
    const QString& plainText();
    int find(const QString& what, int start, int end, int options);
    int toDoc(int position);
    int fromDoc(int documentPosition);
};

namespace {

// The outermost table holding the document position, if any: only its cells
// end in TAB, whatever tables lie inside them.
QTextTable* outermostTable(QTextDocument* doc, int position)
{
    QTextTable* table = nullptr;
    for (QTextFrame* f = doc->frameAt(position); f; f = f->parentFrame()) {
        if (auto* t = qobject_cast<QTextTable*>(f))
            table = t;
    }
    return table;
}

} // namespace

void RichTextBox::Private::addBlock(const QTextBlock& block, int sepLen)
{
    Entry e;
    e.docPos = block.position();
    e.docLen = block.length() - 1;
    const QString t = block.text();
    const int lineSeps = int(t.count(QChar::LineSeparator));
    e.lineSeparators = lineSeps > 0;
    e.len = e.docLen + lineSeps;
    e.sepLen = sepLen;
    e.pos = total;
    total += e.len + sepLen;
    if (!entries.empty()) {
        const Entry& p = entries.back();
        if (e.docPos != p.docPos + p.docLen + 1)
            incremental = false;
    } else if (e.docPos != 0) {
        incremental = false;
    }
    entries.push_back(e);
}

void RichTextBox::Private::addTable(QTextTable* table)
{
    const int rows = table->rows();
    const int cols = table->columns();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            const bool lastInRow = c + cell.columnSpan() >= cols;
            std::vector<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (QTextFrame* f = it.currentFrame()) {
                    // A table inside a cell: its paragraphs are the cell's.
                    for (QTextBlock b = doc->findBlock(f->firstPosition());
                         b.isValid() && b.position() <= f->lastPosition(); b = b.next())
                        blocks.push_back(b);
                } else {
                    blocks.push_back(it.currentBlock());
                }
            }
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const bool last = i + 1 == blocks.size();
                addBlock(blocks[i], last ? (lastInRow ? 2 : 1) : 2);
            }
        }
    }
}

void RichTextBox::Private::addFrame(QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                addTable(table);
            else
                addFrame(child);
        } else {
            addBlock(it.currentBlock(), 2);
        }
    }
}

void RichTextBox::Private::build()
{
    if (!stale)
        return;
    entries.clear();
    entries.reserve(std::size_t(doc->blockCount()));
    total = 0;
    incremental = true;
    addFrame(doc->rootFrame());
    // The document's last paragraph has no paragraph end.
    if (!entries.empty()) {
        total -= entries.back().sepLen;
        entries.back().sepLen = 0;
    }
    if (entries.size() != std::size_t(doc->blockCount()))
        incremental = false;
    valid = entries.size();
    stale = false;
    textValid = false;
}

// The entry of one block, found from the block alone (what build() gives it).
RichTextBox::Private::Entry RichTextBox::Private::entryOf(const QTextBlock& block) const
{
    Entry e;
    e.docLen = block.length() - 1;
    int lineSeps = 0;
    if (e.docLen > 0)
        lineSeps = int(block.text().count(QChar::LineSeparator));
    e.lineSeparators = lineSeps > 0;
    e.len = e.docLen + lineSeps;
    e.sepLen = 2;
    if (!block.next().isValid()) {
        e.sepLen = 0;
    } else if (QTextTable* table = outermostTable(doc, block.position())) {
        const QTextTableCell cell = table->cellAt(block.position());
        if (cell.isValid() && block.position() + block.length() - 1 == cell.lastPosition())
            e.sepLen = cell.column() + cell.columnSpan() >= table->columns() ? 2 : 1;
    }
    return e;
}

// QTextDocument::contentsChange: the entries still describe the document as it
// was before this change. The blocks from the one holding `from` (and the one
// before it) to the one after the changed range are measured again. A change of
// a table's shape (columns, spans) is reported over the table's cells, so the
// cells whose end changes lie in the range.
void RichTextBox::Private::contentsChanged(int from, int removed, int added)
{
    textValid = false;
    if (shapedAt >= 0 && from < shapedAt)
        shapedAt = from + removed <= shapedAt ? shapedAt + added - removed : from;
    if (stale)
        return;
    // A change of the whole document (a new text, a format over all of it) is
    // measured afresh when next asked.
    if (!incremental || entries.empty() || from < 0 || removed < 0 || added < 0
        || (from == 0 && added + 1 >= doc->characterCount())) {
        stale = true;
        return;
    }
    std::size_t first = entryAtDocument(from);
    if (first > 0)
        --first;
    std::size_t last = entryAtDocument(from + removed);
    // The block after the change is the same before and after it.
    const bool oneMore = last + 1 < entries.size();
    if (oneMore)
        ++last;

    const QTextBlock firstBlock = doc->findBlockByNumber(int(first));
    QTextBlock lastBlock = doc->findBlock(from + added);
    if (!lastBlock.isValid())
        lastBlock = doc->lastBlock();
    if (oneMore)
        lastBlock = lastBlock.next();
    if (!firstBlock.isValid() || !lastBlock.isValid()) {
        stale = true;
        return;
    }
    const int newFirst = int(first);
    const int newLast = lastBlock.blockNumber();
    if (newFirst < 0 || newLast < newFirst || last >= entries.size()) {
        stale = true;
        return;
    }

    std::vector<Entry> fresh;
    fresh.reserve(std::size_t(newLast - newFirst + 1));
    QTextBlock b = doc->findBlockByNumber(newFirst);
    for (int n = newFirst; n <= newLast && b.isValid(); ++n, b = b.next())
        fresh.push_back(entryOf(b));
    for (std::size_t k = first; k <= last; ++k)
        total -= entries[k].len + entries[k].sepLen;
    for (const Entry& e : fresh)
        total += e.len + e.sepLen;
    const std::size_t oldCount = last - first + 1;
    if (fresh.size() >= oldCount) {
        std::copy(fresh.begin(), fresh.begin() + std::ptrdiff_t(oldCount), entries.begin() + std::ptrdiff_t(first));
        entries.insert(entries.begin() + std::ptrdiff_t(last + 1), fresh.begin() + std::ptrdiff_t(oldCount),
                       fresh.end());
    } else {
        std::copy(fresh.begin(), fresh.end(), entries.begin() + std::ptrdiff_t(first));
        entries.erase(entries.begin() + std::ptrdiff_t(first + fresh.size()),
                      entries.begin() + std::ptrdiff_t(last + 1));
    }
    valid = std::min(valid, first);
    if (entries.size() != std::size_t(doc->blockCount()))
        stale = true;
}

// Makes the running sums of one more entry valid.
void RichTextBox::Private::extendPrefix()
{
    Entry& e = entries[valid];
    if (valid == 0) {
        e.pos = 0;
        e.docPos = 0;
    } else {
        const Entry& p = entries[valid - 1];
        e.pos = p.pos + p.len + p.sepLen;
        e.docPos = p.docPos + p.docLen + 1;
    }
    ++valid;
}

// The last entry that starts at or before the Text() position.
std::size_t RichTextBox::Private::entryAt(int position)
{
    while (valid < entries.size() && (valid == 0 || entries[valid - 1].pos <= position))
        extendPrefix();
    const auto end = entries.begin() + std::ptrdiff_t(valid);
    const auto it = std::upper_bound(entries.begin(), end, position,
                                     [](int p, const Entry& e) { return p < e.pos; });
    return it == entries.begin() ? 0 : std::size_t(it - entries.begin() - 1);
}

// The last entry that starts at or before the document position.
std::size_t RichTextBox::Private::entryAtDocument(int documentPosition)
{
    while (valid < entries.size() && (valid == 0 || entries[valid - 1].docPos <= documentPosition))
        extendPrefix();
    const auto end = entries.begin() + std::ptrdiff_t(valid);
    const auto it = std::upper_bound(entries.begin(), end, documentPosition,
                                     [](int p, const Entry& e) { return p < e.docPos; });
    return it == entries.begin() ? 0 : std::size_t(it - entries.begin() - 1);
}

// The Text() characters of one block: its text and what follows it.
QString RichTextBox::Private::blockText(std::size_t index, const QTextBlock& block) const
{
    const Entry& e = entries[index];
    QString t = block.text();
    if (e.lineSeparators)
        t.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    if (e.sepLen == 2)
        t += QStringLiteral("\r\n");
    else if (e.sepLen == 1)
        t += QLatin1Char('\t');
    return t;
}

// The characters of Text() from `from` up to `to`, read from the blocks they lie in.
QString RichTextBox::Private::textBetween(int from, int to)
{
    build();
    from = std::clamp(from, 0, total);
    to = std::clamp(to, from, total);
    QString out;
    if (from == to || entries.empty())
        return out;
    out.reserve(to - from);
    std::size_t k = entryAt(from);
    int pos = entries[k].pos;
    for (QTextBlock b = doc->findBlockByNumber(int(k)); b.isValid() && k < entries.size() && pos < to;
         b = b.next(), ++k) {
        const QString t = blockText(k, b);
        const int skip = std::max(0, from - pos);
        out += QStringView(t).mid(skip, std::min<qsizetype>(t.size(), to - pos) - skip);
        pos += int(t.size());
    }
    return out;
}

const QString& RichTextBox::Private::plainText()
{
    build();
    if (textValid)
        return text;
    text = textBetween(0, total);
    textValid = true;
    return text;
}

// Find's search, read from the blocks in growing windows rather than from a
// whole Text(), so that a search that ends near its start costs little.
int RichTextBox::Private::find(const QString& what, int start, int end, int options)
{
    build();
    const int length = total;
    start = std::clamp(start, 0, length);
    end = end < 0 || end > length ? length : end;
    const Qt::CaseSensitivity cs = (options & MatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int n = int(what.size());
    if (entries.empty() || start > end - n)
        return -1;

    // The window holds Text() from winStart on, one character before `start`
    // included for the whole-word test.
    int winStart = std::max(0, start - 1);
    QString window;
    std::size_t k = entryAt(winStart);
    QTextBlock block = doc->findBlockByNumber(int(k));
    int blockPos = entries[k].pos;
    const auto fill = [&]() {
        if (!block.isValid() || k >= entries.size())
            return false;
        const QString t = blockText(k, block);
        const int have = winStart + int(window.size());
        window += QStringView(t).mid(std::max(0, have - blockPos));
        blockPos += int(t.size());
        block = block.next();
        ++k;
        return true;
    };
    int at = start;
    int chunk = 256;
    for (;;) {
        const int want = std::min<qint64>(end, qint64(at) + std::max(2 * n, chunk));
        while (winStart + int(window.size()) < want && fill()) {
        }
        chunk = std::min(chunk * 2, 1 << 16);
        const int winEnd = std::min(winStart + int(window.size()), end);
        const qsizetype idx = QStringView(window).left(winEnd - winStart).indexOf(what, at - winStart, cs);
        if (idx >= 0) {
            const int found = winStart + int(idx);
            bool ok = true;
            if (options & WholeWord) {
                while (winStart + int(window.size()) <= found + n && fill()) {
                }
                const auto charAt = [&](int p) { return window.at(p - winStart); };
                if (isWordChar(charAt(found)) && found > 0 && isWordChar(charAt(found - 1)))
                    ok = false;
                if (isWordChar(charAt(found + n - 1)) && found + n < length && isWordChar(charAt(found + n)))
                    ok = false;
            }
            if (ok)
                return found;
            at = found + 1;
            continue;
        }
        if (winEnd >= end)
            return -1;
        // No match starts before winEnd - n + 1: keep what a later match or the
        // whole-word test may still need.
        at = std::max(at, winEnd - n + 1);
        const int keepFrom = std::max(winStart, at - 2);
        window.remove(0, keepFrom - winStart);
        winStart = keepFrom;
    }
}

int RichTextBox::Private::toDoc(int position)
{
    build();
    if (entries.empty())
        return 0;
    position = std::clamp(position, 0, total);
    const std::size_t k = entryAt(position);
    const Entry& e = entries[k];
    const int off = position - e.pos;
    if (off >= e.len)
        return e.docPos + e.docLen;
    if (!e.lineSeparators)
        return e.docPos + off;
    const QString t = doc->findBlockByNumber(int(k)).text();
    int legacy = 0;
    for (int i = 0; i < t.size(); ++i) {
        const int w = t[i] == QChar::LineSeparator ? 2 : 1;
        if (legacy + w > off)
            return e.docPos + i;
        legacy += w;
    }
    return e.docPos + e.docLen;
}

int RichTextBox::Private::fromDoc(int documentPosition)
{
    build();
    if (entries.empty())
        return 0;
    const std::size_t k = entryAtDocument(documentPosition);
    const Entry& e = entries[k];
    const int off = std::clamp(documentPosition - e.docPos, 0, e.docLen);
    if (!e.lineSeparators)
        return e.pos + off;
    const QString t = doc->findBlockByNumber(int(k)).text();
    int legacy = 0;
    for (int i = 0; i < off; ++i)
        legacy += t[i] == QChar::LineSeparator ? 2 : 1;
    return e.pos + legacy;
}

// ---------------------------------------------------------------------------

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent), d(std::make_unique<Private>())
{
    d->doc = document();
    setAcceptRichText(true);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { d->contentsChanged(from, removed, added); });
    connect(document(), &QTextDocument::contentsChanged, this, &RichTextBox::Change);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { keepCaretParagraphShaped(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        keepCaretParagraphShaped();
        leaveFieldAtItsEnd();
        noteSelection();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] { noteSelection(); });
}

RichTextBox::~RichTextBox()
{
    // The document and the text control outlive this part of the box: what they
    // say as they go must not reach the box's own state, gone first.
    disconnect(document(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
}

void RichTextBox::keepCaretParagraphShaped()
{
    // The toolkit drops a paragraph's shaped text after each layout and each paint,
    // and placing the caret needs the character properties of the whole paragraph:
    // every blink, focus change and key shaped the caret's paragraph again whole
    // (17 MB of one line: a second and more each, under load twenty). The caret's
    // paragraph keeps it, so it is shaped once per edit; the one the caret left
    // drops it at its next paint or layout, so only one paragraph's stays held.
    const QTextBlock here = document()->findBlock(textCursor().position());
    if (d->shapedAt >= 0) {
        const QTextBlock was = document()->findBlock(d->shapedAt);
        if (was.isValid() && was != here && was.layout())
            was.layout()->setCacheEnabled(false);
    }
    if (!here.isValid() || !here.layout()) {
        d->shapedAt = -1;
        return;
    }
    here.layout()->setCacheEnabled(true);
    d->shapedAt = here.position();
}

void RichTextBox::leaveFieldAtItsEnd()
{
    // The caret after the last character of a field's result: what is typed there
    // is the user's own text, not more of the result (which a word processor
    // replaces when it updates the field).
    const QTextCursor c = textCursor();
    if (c.hasSelection())
        return;
    QTextCharFormat f = c.charFormat();
    if (!f.hasProperty(rtf::FieldPart))
        return;
    // The fields the text after the caret goes on showing (in a field's result,
    // the end of a field inside it is not the end of the outer one).
    const QList<rtf::KeptPart> parts = rtf::keptParts(*document());
    const QList<int> here = rtf::fieldChain(parts, f.intProperty(rtf::FieldPart));
    QList<int> after;
    if (!c.atBlockEnd()) {
        QTextCursor next(document());
        next.setPosition(c.position() + 1);
        const QTextCharFormat n = next.charFormat();
        if (n.hasProperty(rtf::FieldPart))
            after = rtf::fieldChain(parts, n.intProperty(rtf::FieldPart));
    }
    qsizetype same = 0;
    while (same < here.size() && same < after.size() && here[same] == after[same])
        ++same;
    if (same == here.size())
        return;
    if (same == 0)
        f.clearProperty(rtf::FieldPart);
    else
        f.setProperty(rtf::FieldPart, here[same - 1]);
    setCurrentCharFormat(f);
}

void RichTextBox::noteSelection()
{
    const QTextCursor c = textCursor();
    if (c.anchor() == d->lastAnchor && c.position() == d->lastPosition)
        return;
    d->lastAnchor = c.anchor();
    d->lastPosition = c.position();
    emit SelChange();
}

// The view's caret would otherwise be carried to the end of the new content as it
// is inserted at the start, and putting the caret back to the start afterwards
// repaints the old caret there, which lays the whole new document out at once
// instead of a piece at a time. Quietly: the move is reported by caretToStart.
void RichTextBox::holdCaretAtStart()
{
    QTextCursor start(document());
    start.setKeepPositionOnInsert(true);
    const QSignalBlocker quiet(this);
    setTextCursor(start);
}

void RichTextBox::caretToStart()
{
    setTextCursor(QTextCursor(document()));
    noteSelection();
}

// ---- Text ----

QString RichTextBox::Text() const
{
    return d->plainText();
}

void RichTextBox::setText(const QString& text)
{
    const QTextCharFormat format = textFormat(textCursor().charFormat());
    QTextDocument* doc = document();
    holdCaretAtStart();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    // Cleared inside the edit block, the replacement is one change from an empty
    // document, which the view lays out a piece at a time.
    c.beginEditBlock();
    doc->clear();
    rtf::setKeptParts(*doc, {}); // a new text carries nothing of the file before
    c.insertText(normaliseLineEnds(text), format);
    c.setPosition(0);
    c.setBlockCharFormat(format);
    c.endEditBlock();
    doc->setUndoRedoEnabled(true);
    caretToStart();
}

std::optional<QString> RichTextBox::paragraphsText() const
{
    const QTextDocument* doc = document();
    if (!doc->rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    // The document's own text, paragraph ends as U+2029 (and none after the last).
    QString text = doc->toRawText();
    // Every character stored back, changed or not: a loop the compiler vectorises.
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = data[i];
        data[i] = c == char16_t(QChar::ParagraphSeparator) ? u'\n' : c;
    }
    return text;
}

int RichTextBox::textLength() const
{
    d->build();
    return d->total;
}

QString RichTextBox::TextRTF() const
{
    return QString::fromLatin1(RtfWriter::write(*document()));
}

bool RichTextBox::setTextRTF(const QString& rtf, QString* error)
{
    if (!RtfReader::looksLikeRtf(rtf)) {
        setText(rtf);
        return true;
    }
    QTextDocument* doc = document();
    if (rtf.size() <= RtfReader::kMaxInputSize)
        holdCaretAtStart(); // the reader replaces the document
    doc->setUndoRedoEnabled(false);
    const RtfReader::Result r = RtfReader::read(rtf, doc);
    doc->setUndoRedoEnabled(true);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    d->unkept = r.unkept;
    caretToStart();
    return true;
}

bool RichTextBox::restoreTextRTF(const QString& rtf, QString* error)
{
    QTextDocument* doc = document();
    const QList<rtf::KeptPart> before = rtf::keptParts(*doc);
    const QStringList unkept = d->unkept;
    if (!setTextRTF(rtf, error))
        return false;
    d->unkept = unkept;
    QList<rtf::KeptPart> after = rtf::keptParts(*doc);
    QMultiHash<QString, int> now;
    for (int n = 0; n < after.size(); ++n)
        if (!after[n].rtf.isEmpty())
            now.insert(rtf::keptKey(after[n]), n);
    bool lost = false;
    for (const rtf::KeptPart& part : before) {
        if (part.rtf.isEmpty())
            continue;
        const auto it = now.find(rtf::keptKey(part));
        if (it != now.end()) {
            now.erase(it);
        } else {
            // A header or footer stays with the document; a part of the text is
            // in no text now, and a save names it as left out.
            after.append(part);
            lost = true;
        }
    }
    if (lost)
        rtf::setKeptParts(*doc, after);
    return true;
}

QString RichTextBox::SelRTF() const
{
    const QTextCursor c = textCursor();
    return QString::fromLatin1(RtfWriter::write(*document(), c.selectionStart(), c.selectionEnd()));
}

bool RichTextBox::setSelRTF(const QString& rtf, QString* error)
{
    if (!RtfReader::looksLikeRtf(rtf)) {
        setSelText(rtf);
        return true;
    }
    QTextCursor c = textCursor();
    const RtfReader::Result r = RtfReader::insert(rtf, c);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    noteUnkeptParts(r.unkept);
    c.clearSelection();
    setTextCursor(c);
    return true;
}

QString RichTextBox::SelText() const
{
    const int start = SelStart();
    return d->textBetween(start, start + SelLength());
}

void RichTextBox::setSelText(const QString& text)
{
    QTextCursor c = textCursor();
    QTextCharFormat format = c.charFormat();
    if (c.hasSelection()) {
        // The replacement takes the format of the selection's first character.
        QTextCursor first(document());
        first.setPosition(c.selectionStart() + 1);
        format = first.charFormat();
    }
    c.insertText(normaliseLineEnds(text), textFormat(format));
    setTextCursor(c);
}

int RichTextBox::SelStart() const
{
    return d->fromDoc(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int start)
{
    QTextCursor c = textCursor();
    c.setPosition(d->toDoc(std::max(start, 0)));
    setTextCursor(c);
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    return d->fromDoc(c.selectionEnd()) - d->fromDoc(c.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    select(SelStart(), length);
}

void RichTextBox::select(int start, int length)
{
    start = std::clamp(start, 0, textLength());
    const int end = std::clamp(start + length, 0, textLength());
    QTextCursor c = textCursor();
    c.setPosition(d->toDoc(start));
    c.setPosition(d->toDoc(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

int RichTextBox::toDocumentPosition(int position) const
{
    return d->toDoc(position);
}

int RichTextBox::fromDocumentPosition(int documentPosition) const
{
    return d->fromDoc(documentPosition);
}

// ---- Character formats ----

namespace {

// Calls fn for the format of every piece of text in the cursor's selection, or
// for the insertion format when nothing (or only paragraph ends) is selected.
template <typename Fn>
void forEachCharFormat(const QTextCursor& c, Fn&& fn)
{
    bool any = false;
    if (c.hasSelection()) {
        const int a = c.selectionStart();
        const int b = c.selectionEnd();
        const QTextDocument* doc = c.document();
        for (QTextBlock block = doc->findBlock(a); block.isValid() && block.position() < b;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (f.position() + f.length() <= a || f.position() >= b)
                    continue;
                any = true;
                if (!fn(f.charFormat()))
                    return;
            }
        }
    }
    if (!any)
        fn(c.charFormat());
}

template <typename T, typename Get>
std::optional<T> selectionValue(const QTextCursor& c, Get&& get)
{
    Common<T> common;
    forEachCharFormat(c, [&](const QTextCharFormat& f) { return common.add(T(get(f))); });
    return common.result();
}

} // namespace

std::optional<bool> RichTextBox::SelBold() const
{
    return selectionValue<bool>(textCursor(),
                                [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
}

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeCurrentCharFormat(f);
}

std::optional<bool> RichTextBox::SelItalic() const
{
    return selectionValue<bool>(textCursor(), [](const QTextCharFormat& f) { return f.fontItalic(); });
}

void RichTextBox::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeCurrentCharFormat(f);
}

std::optional<bool> RichTextBox::SelUnderline() const
{
    return selectionValue<bool>(textCursor(),
                                [](const QTextCharFormat& f) { return f.fontUnderline(); });
}

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeCurrentCharFormat(f);
}

std::optional<bool> RichTextBox::SelStrikeThru() const
{
    return selectionValue<bool>(textCursor(),
                                [](const QTextCharFormat& f) { return f.fontStrikeOut(); });
}

void RichTextBox::setSelStrikeThru(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeCurrentCharFormat(f);
}

std::optional<std::int32_t> RichTextBox::SelColor() const
{
    return selectionValue<std::int32_t>(textCursor(), [](const QTextCharFormat& f) {
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            return rtf::colorToNumber(f.foreground().color());
        return std::int32_t(0);
    });
}

void RichTextBox::setSelColor(std::int32_t colour)
{
    QTextCharFormat f;
    f.setForeground(rtf::colorFromNumber(colour));
    // A colour the user picks is no theme colour of the file the text came from.
    f.setProperty(rtf::ForegroundWords, QString());
    mergeCurrentCharFormat(f);
}

std::optional<QString> RichTextBox::SelFontName() const
{
    const QString fallback = document()->defaultFont().family();
    return selectionValue<QString>(textCursor(), [&](const QTextCharFormat& f) {
        const QString family = rtf::fontFamily(f);
        return family.isEmpty() ? fallback : family;
    });
}

void RichTextBox::setSelFontName(const QString& family)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setProperty(QTextFormat::FontFamily, family);
    mergeCurrentCharFormat(f);
}

std::optional<double> RichTextBox::SelFontSize() const
{
    const QFont font = document()->defaultFont();
    const double fallback = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return selectionValue<double>(textCursor(), [&](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize()
                                                                                  : fallback;
    });
}

void RichTextBox::setSelFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeCurrentCharFormat(f);
}

std::optional<int> RichTextBox::SelCharOffset() const
{
    return selectionValue<int>(textCursor(),
                               [](const QTextCharFormat& f) { return rtf::charOffsetTwips(f); });
}

void RichTextBox::setSelCharOffset(int twips)
{
    QTextCharFormat f;
    if (twips == 0) {
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        f.setProperty(rtf::CharOffsetTwips, 0);
        f.setBaselineOffset(0);
    } else {
        rtf::setCharOffsetTwips(f, twips, SelFontSize().value_or(12.0));
    }
    mergeCurrentCharFormat(f);
}

// ---- Paragraph formats ----

namespace {

std::vector<QTextBlock> selectedBlocks(const QTextCursor& c)
{
    const QTextDocument* doc = c.document();
    const int a = c.selectionStart();
    const int b = c.selectionEnd();
    QTextBlock first = doc->findBlock(a);
    QTextBlock last = doc->findBlock(b);
    if (b > a && last.position() == b && last != first)
        last = last.previous();
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        blocks.push_back(block);
        if (block == last)
            break;
    }
    return blocks;
}

template <typename T, typename Get>
std::optional<T> paragraphValue(const QTextCursor& c, Get&& get)
{
    Common<T> common;
    for (const QTextBlock& b : selectedBlocks(c)) {
        if (!common.add(T(get(b))))
            break;
    }
    return common.result();
}

int alignmentOf(const QTextBlock& b)
{
    const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return RichTextBox::AlignJustify;
    if (a & Qt::AlignHCenter)
        return RichTextBox::AlignCenter;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return RichTextBox::AlignRight;
    return RichTextBox::AlignLeft;
}

bool isBullet(const QTextBlock& b)
{
    const QTextList* list = b.textList();
    return list && isBulletStyle(list->format().style());
}

} // namespace

std::optional<int> RichTextBox::SelAlignment() const
{
    return paragraphValue<int>(textCursor(), alignmentOf);
}

void RichTextBox::setSelAlignment(int alignment)
{
    Qt::Alignment a = Qt::AlignLeft | Qt::AlignAbsolute;
    if (alignment == AlignRight)
        a = Qt::AlignRight | Qt::AlignAbsolute;
    else if (alignment == AlignCenter)
        a = Qt::AlignHCenter;
    else if (alignment == AlignJustify)
        a = Qt::AlignJustify;
    QTextBlockFormat f;
    f.setAlignment(a);
    QTextCursor c = textCursor();
    c.mergeBlockFormat(f);
}

std::optional<bool> RichTextBox::SelBullet() const
{
    return paragraphValue<bool>(textCursor(), isBullet);
}

void RichTextBox::setSelBullet(bool on)
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    QTextList* list = nullptr;
    for (const QTextBlock& b : selectedBlocks(c)) {
        QTextCursor bc(b);
        QTextList* current = b.textList();
        if (on) {
            if (current && isBulletStyle(current->format().style())) {
                list = current;
            } else {
                if (current)
                    current->remove(b);
                if (list) {
                    list->add(b);
                } else {
                    QTextListFormat lf;
                    lf.setStyle(QTextListFormat::ListDisc);
                    lf.setIndent(0);
                    list = bc.createList(lf);
                }
            }
        } else if (current) {
            current->remove(b);
        }
        QTextBlockFormat f = b.blockFormat();
        rtf::setBlockIndents(f, rtf::blockIndents(f), on);
        if (!on)
            f.setIndent(0);
        bc.setBlockFormat(f);
    }
    c.endEditBlock();
}

namespace {

// Changes the RTF indents of every selected paragraph.
template <typename Change>
void changeIndents(QTextCursor c, Change&& change)
{
    c.beginEditBlock();
    for (const QTextBlock& b : selectedBlocks(c)) {
        QTextBlockFormat f = b.blockFormat();
        rtf::Indents in = rtf::blockIndents(f);
        change(in);
        rtf::setBlockIndents(f, in, b.textList() != nullptr);
        QTextCursor(b).setBlockFormat(f);
    }
    c.endEditBlock();
}

} // namespace

std::optional<int> RichTextBox::SelIndent() const
{
    return paragraphValue<int>(textCursor(), [](const QTextBlock& b) {
        const rtf::Indents in = rtf::blockIndents(b.blockFormat());
        return in.left + in.first;
    });
}

void RichTextBox::setSelIndent(int twips)
{
    changeIndents(textCursor(), [twips](rtf::Indents& in) { in.left = twips - in.first; });
}

std::optional<int> RichTextBox::SelHangingIndent() const
{
    return paragraphValue<int>(textCursor(), [](const QTextBlock& b) {
        return -rtf::blockIndents(b.blockFormat()).first;
    });
}

void RichTextBox::setSelHangingIndent(int twips)
{
    changeIndents(textCursor(), [twips](rtf::Indents& in) {
        const int firstLine = in.left + in.first;
        in.first = -twips;
        in.left = firstLine + twips;
    });
}

std::optional<int> RichTextBox::SelRightIndent() const
{
    return paragraphValue<int>(textCursor(), [](const QTextBlock& b) {
        return rtf::blockIndents(b.blockFormat()).right;
    });
}

void RichTextBox::setSelRightIndent(int twips)
{
    changeIndents(textCursor(), [twips](rtf::Indents& in) { in.right = twips; });
}

// ---- Layout ----

int RichTextBox::RightMargin() const
{
    return d->wrap == WrapMode::FixedWidth ? d->lineWidthTwips : 0;
}

void RichTextBox::setRightMargin(int twips)
{
    if (twips > 0)
        setTargetDevice(WrapMode::FixedWidth, twips);
    else
        setTargetDevice(WrapMode::WindowWidth);
}

void RichTextBox::setTargetDevice(WrapMode mode, int lineWidthTwips)
{
    if (mode == WrapMode::FixedWidth && lineWidthTwips <= 0)
        mode = WrapMode::WindowWidth;
    d->wrap = mode;
    d->lineWidthTwips = mode == WrapMode::FixedWidth ? lineWidthTwips : 0;
    switch (mode) {
    case WrapMode::WindowWidth:
        setLineWrapMode(QTextEdit::WidgetWidth);
        break;
    case WrapMode::NoWrap:
        setLineWrapMode(QTextEdit::NoWrap);
        break;
    case WrapMode::FixedWidth:
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(std::max(1, twipsToPixels(lineWidthTwips, logicalDpi(this))));
        break;
    }
}

RichTextBox::WrapMode RichTextBox::wrapMode() const
{
    return d->wrap;
}

// ---- Files ----

bool RichTextBox::LoadFile(const QString& path, FileType type, QString* error)
{
    // A pipe, device or folder under the name is refused rather than waited on
    // or read for ever.
    QFile file;
    QString reason;
    if (!TextFile::openRegularFile(path, file, &reason)) {
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        if (error)
            *error = QStringLiteral("Cannot open the file \"%1\": %2.").arg(path, reason);
        return false;
    }
    if (file.size() > kRichTextLoadLimit && type != FileType::Text && RtfReader::looksLikeRtf(file.peek(1024))) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is too large to open as rich text: it holds %2 MB (%3 bytes), "
                                    "and rich-text files are opened up to %4 MB.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                         .arg(file.size())
                         .arg(kRichTextLoadLimit / (1024 * 1024));
        return false;
    }
    if (file.size() > RtfReader::kMaxInputSize) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is too large to be loaded.").arg(path);
        return false;
    }
    // Read as the suite reads a file whole, which tells the window what it read.
    QByteArray bytes;
    bool tooLarge = false;
    if (!TextFile::readOpenFile(file, bytes, &reason, RtfReader::kMaxInputSize, &tooLarge)) {
        if (error)
            *error = tooLarge ? QStringLiteral("The file \"%1\" is too large to be loaded.").arg(path)
                              : QStringLiteral("Cannot read the file \"%1\": %2.").arg(path, reason);
        return false;
    }
    const bool rtf = RtfReader::looksLikeRtf(bytes);
    if (type == FileType::Rtf && !rtf) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is not a rich-text (RTF) file.").arg(path);
        return false;
    }
    QTextDocument* doc = document();
    if (type != FileType::Text && rtf) {
        holdCaretAtStart(); // size and kind are checked: the reader replaces the document
        doc->setUndoRedoEnabled(false);
        const RtfReader::Result r = RtfReader::read(bytes, doc);
        doc->setUndoRedoEnabled(true);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
        d->loadedEncoding = TextEncoding::Utf8;
        d->loadedCharset.clear();
        d->unkept = r.unkept;
        caretToStart();
        return true;
    }
    TextEncoding encoding = TextEncoding::Utf8;
    const QString text = TextFile::decodeKeepingBytes(bytes, &encoding);
    loadText(text, encoding);
    return true;
}

void RichTextBox::loadText(const QString& text, TextEncoding encoding, const QByteArray& charset)
{
    // A text file takes the control's own font.
    QTextDocument* doc = document();
    holdCaretAtStart();
    doc->setUndoRedoEnabled(false);
    QTextCursor t(doc);
    t.beginEditBlock();
    doc->clear();
    rtf::setKeptParts(*doc, {});
    t.insertText(normaliseLineEnds(text), QTextCharFormat());
    t.endEditBlock();
    doc->setUndoRedoEnabled(true);
    d->loadedEncoding = encoding;
    d->loadedCharset = charset;
    d->unkept.clear();
    caretToStart();
}

bool RichTextBox::SaveFile(const FileWriter::UsersName& path, FileType type, QString* error) const
{
    noteTextWrite(path.path());
    return TextFile::writeBytes(path, fileBytes(type), error);
}

QByteArray RichTextBox::fileBytes(FileType type) const
{
    if (type == FileType::Text) {
        QString text = Text();
        text.remove(QChar::ObjectReplacementCharacter);
        return TextFile::encode(text, LineEnds::AsIs);
    }
    return RtfWriter::write(*document());
}

QStringList RichTextBox::unkeptParts() const
{
    return d->unkept + RtfWriter::partsLeftOut(*document());
}

void RichTextBox::noteUnkeptParts(const QStringList& parts)
{
    d->unkept += parts;
}

void RichTextBox::forgetUnkeptParts()
{
    d->unkept.clear();
    RtfWriter::forgetPartsLeftOut(*document());
}

bool RichTextBox::mayDropUnkeptParts(QWidget* parent, const QString& title, const QString& target)
{
    const QStringList parts = unkeptParts();
    if (parts.isEmpty())
        return true;
    const MsgAnswer answer = showMessage(
        parent, title,
        QStringLiteral("The document holds parts this editor does not keep: %1.\r\n\r\nSaving writes %2 without "
                       "them. Do you want to save it anyway?")
            .arg(parts.join(QStringLiteral(", ")), QDir::toNativeSeparators(target)),
        MsgButtons::YesNo, MsgIcon::Warning);
    if (answer != MsgAnswer::Yes)
        return false;
    // Asked once for what is left out: the user knows, and the next save asks only
    // about what is left out after it.
    forgetUnkeptParts();
    return true;
}

TextEncoding RichTextBox::loadedEncoding() const
{
    return d->loadedEncoding;
}

void RichTextBox::setLoadedEncoding(TextEncoding encoding, const QByteArray& charset)
{
    d->loadedEncoding = encoding;
    d->loadedCharset = charset;
}

QByteArray RichTextBox::loadedCharset() const
{
    return d->loadedCharset;
}

// ---- Searching ----

int RichTextBox::Find(const QString& text, int start, int end, int options)
{
    if (text.isEmpty())
        return -1;
    const int found = d->find(text, start, end, options);
    if (found >= 0 && !(options & NoHighlight))
        select(found, int(text.size()));
    return found;
}

void RichTextBox::Span(const QString& characters, bool forward, bool negate)
{
    const QString& all = d->plainText();
    const int start = SelStart();
    const int end = start + SelLength();
    auto stops = [&](QChar c) { return characters.contains(c) == negate; };
    if (forward) {
        int pos = end;
        while (pos < all.size() && !stops(all[pos]))
            ++pos;
        select(start, pos - start);
    } else {
        int pos = start;
        while (pos > 0 && !stops(all[pos - 1]))
            --pos;
        QTextCursor c = textCursor();
        c.setPosition(d->toDoc(end));
        c.setPosition(d->toDoc(pos), QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
}

// ---- Geometry ----

namespace {

// Every laid-out display line of the document, in order.
int linesBefore(const QTextDocument* doc, const QTextBlock& target)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid() && b != target; b = b.next())
        n += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    return n;
}

} // namespace

int RichTextBox::charFromPos(const QPoint& viewportPoint) const
{
    const QPointF point(viewportPoint.x() + horizontalScrollBar()->value(),
                        viewportPoint.y() + verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    int pos = layout->hitTest(point, Qt::FuzzyHit);
    if (pos < 0)
        return 0;
    // The character whose cell holds the point, rather than the nearest boundary.
    const QTextBlock block = document()->findBlock(pos);
    if (block.isValid() && pos > block.position()) {
        const QTextLayout* tl = block.layout();
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLine line = tl->lineForTextPosition(pos - block.position());
        if (line.isValid()) {
            const qreal x = rect.left() + line.cursorToX(pos - block.position());
            if (point.x() < x && pos - 1 >= block.position() + line.textStart())
                --pos;
        }
    }
    return d->fromDoc(pos);
}

int RichTextBox::GetLineFromChar(int position) const
{
    const QTextDocument* doc = document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    const int docPos = d->toDoc(position);
    const QTextBlock block = doc->findBlock(docPos);
    if (!block.isValid())
        return 0;
    int line = 0;
    if (const QTextLayout* tl = block.layout()) {
        const QTextLine l = tl->lineForTextPosition(docPos - block.position());
        if (l.isValid())
            line = l.lineNumber();
    }
    return linesBefore(doc, block) + line;
}

int RichTextBox::lineCount() const
{
    const QTextDocument* doc = document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        n += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    return std::max(1, n);
}

int RichTextBox::firstVisibleLine() const
{
    const QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const qreal top = verticalScrollBar()->value();
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        const int lines = std::max(1, tl ? tl->lineCount() : 1);
        if (rect.bottom() > top) {
            for (int i = 0; tl && i < tl->lineCount(); ++i) {
                const QTextLine l = tl->lineAt(i);
                if (rect.top() + l.y() + l.height() > top)
                    return n + i;
            }
            return n;
        }
        n += lines;
    }
    return std::max(0, n - 1);
}

void RichTextBox::scrollBy(ScrollStep step)
{
    QScrollBar* bar = verticalScrollBar();
    if (step == ScrollStep::PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    }
    if (step == ScrollStep::PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    }
    const int target = firstVisibleLine() + (step == ScrollStep::LineDown ? 1 : -1);
    if (target < 0)
        return;
    const QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        const int lines = std::max(1, tl ? tl->lineCount() : 1);
        if (target < n + lines) {
            const qreal y = tl && tl->lineCount() > 0 ? rect.top() + tl->lineAt(target - n).y()
                                                     : rect.top();
            bar->setValue(int(y));
            return;
        }
        n += lines;
    }
}

// ---- Printing ----

void RichTextBox::SelPrint(QPagedPaintDevice* device) const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        document()->print(device);
        return;
    }
    QTextDocument part;
    RtfReader::read(RtfWriter::write(*document(), c.selectionStart(), c.selectionEnd()), &part);
    part.print(device);
}

// ---- Tag ----

QString RichTextBox::Tag() const
{
    return d->tag;
}

void RichTextBox::setTag(const QString& tag)
{
    if (tag == d->tag)
        return;
    d->tag = tag;
    emit TagChanged(tag);
}

// ---- Clipboard and drag ----

QMimeData* RichTextBox::createMimeDataFromSelection() const
{
    // With the left button held the view is starting a drag (a copy is asked for
    // without a button).
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        emit const_cast<RichTextBox*>(this)->OLEStartDrag();
    auto* mime = new QMimeData;
    const QTextCursor c = textCursor();
    QString plain = SelText();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.remove(QChar::ObjectReplacementCharacter);
    mime->setText(plain);
    const QByteArray rtf = RtfWriter::write(*document(), c.selectionStart(), c.selectionEnd());
    for (const char* type : kRtfMimeTypes)
        mime->setData(QString::fromLatin1(type), rtf);
    mime->setHtml(QTextDocumentFragment(c).toHtml());
    // A single selected picture is offered as a picture too.
    if (c.selectionEnd() - c.selectionStart() == 1) {
        QTextCursor one(document());
        one.setPosition(c.selectionStart() + 1);
        const QTextCharFormat f = one.charFormat();
        if (f.isImageFormat()) {
            const QVariant image =
                document()->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            if (image.isValid())
                mime->setImageData(image);
        }
    }
    return mime;
}

void RichTextBox::dropEvent(QDropEvent* event)
{
    QTextEdit::dropEvent(event);
    emit OLEDragDrop();
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    for (const char* type : kRtfMimeTypes)
        if (source->hasFormat(QString::fromLatin1(type)))
            return true;
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    // An empty clipboard (nothing owns it) offers data without any format; the
    // toolkit's own paste reads the first format unchecked, so stop here.
    if (isReadOnly() || !source || source->formats().isEmpty())
        return;
    for (const char* type : kRtfMimeTypes) {
        const QString format = QString::fromLatin1(type);
        if (!source->hasFormat(format))
            continue;
        const QByteArray rtf = source->data(format);
        if (!RtfReader::looksLikeRtf(rtf))
            continue;
        QTextCursor c = textCursor();
        if (const RtfReader::Result r = RtfReader::insert(rtf, c); r.ok) {
            // Pasted from a word processor: what it held that is not kept is
            // named by the next save, as for a file read.
            noteUnkeptParts(r.unkept);
            c.clearSelection();
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            const QString name = rtf::addPicture(document(), image, "png", png);
            QTextImageFormat f;
            f.setName(name);
            f.setWidth(image.width());
            f.setHeight(image.height());
            QTextCursor c = textCursor();
            c.insertImage(f);
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

QVariant RichTextBox::loadResource(int type, const QUrl& name)
{
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QTextEdit::loadResource(type, name); // decoded by the document
    // Not null, so the document does not go on to read a local file itself; an
    // empty value shows as a missing picture.
    return QVariant(QByteArray());
}

} // namespace platform
