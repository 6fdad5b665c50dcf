#include "downloader/windowsourceview.h"

#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/behind.h"
#include "platform/widgets/richtextbox.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>

namespace downloader {

namespace colouring = ::HtmlColouring;

namespace {

// The colouring through the coloured rich text: the rich text read into a
// scratch control, the colour runs laid over it (without the brace pass: brace
// blocks keep the colours of their tags), the font over the whole, and the
// result read into `target`. False, and `target` as it was, when the rich text
// lost some of the text.
bool colourThroughRichText(platform::RichTextBox& target, const QString& plain, std::optional<double> size,
                           const std::optional<QString>& family)
{
    platform::RichTextBox RichTextBox2;
    RichTextBox2.setObjectName(QStringLiteral("RichTextBox2"));
    RichTextBox2.setTextRTF(colouring::richText(plain));
    const QString coloured = RichTextBox2.Text();
    for (const colouring::ColourRun& run : colouring::colourRuns(coloured, static_cast<int>(coloured.size()))) {
        if (run.colour == colouring::kBrace)
            continue;
        RichTextBox2.select(run.start, run.length);
        RichTextBox2.setSelColor(run.colour);
    }
    if (RichTextBox2.textLength() < plain.size())
        return false;
    RichTextBox2.select(0, RichTextBox2.textLength());
    if (size)
        RichTextBox2.setSelFontSize(*size);
    if (family)
        RichTextBox2.setSelFontName(*family);
    target.setTextRTF(RichTextBox2.TextRTF());
    return true;
}

// What the rich text puts around the page's text: the paragraph format of
// every line and the closing empty lines.
struct Frame {
    QTextBlockFormat paragraph;
    std::vector<std::pair<QTextBlockFormat, QTextCharFormat>> closing;
};

// Read off a one-character page coloured through the rich text in the same
// font (the last one read is kept: the font seldom changes).
const Frame& frameOf(std::optional<double> size, const std::optional<QString>& family)
{
    static std::optional<std::pair<std::optional<double>, std::optional<QString>>> font;
    static Frame frame;
    if (font && font->first == size && font->second == family)
        return frame;
    font.reset();
    frame = Frame();
    platform::RichTextBox sample;
    if (!colourThroughRichText(sample, QStringLiteral("x"), size, family))
        return frame;
    font.emplace(size, family);
    const QTextBlock first = sample.document()->begin();
    frame.paragraph = first.blockFormat();
    for (QTextBlock b = first.next(); b.isValid(); b = b.next())
        frame.closing.emplace_back(b.blockFormat(), b.charFormat());
    return frame;
}

// The text with CR LF ending every line (CR LF, a lone CR and a lone LF alike),
// in one pass over a large page. False when the text holds characters a
// document takes for breaks or marks of its own (line and paragraph
// separators, frame marks, object marks): those go the rich-text way.
bool plainLines(QStringView text, QString& lines)
{
    lines.clear();
    lines.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            [[fallthrough]];
        case u'\n':
            lines += QStringLiteral("\r\n");
            break;
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0:
        case 0xFDD1:
        case QChar::ObjectReplacementCharacter:
            return false;
        default:
            lines += c;
        }
    }
    return true;
}

} // namespace

struct SourceView::Job {
    QString plain; // lines end in CR LF
    QTextCharFormat over;
    std::optional<double> size;
    std::optional<QString> family;
    Frame frame;
    int shownLength = 0; // document positions of the start written at once
    colouring::Colouring shown;
    colouring::Colouring whole; // worked out on the worker
    std::atomic<bool> cancelled{false};
    std::unique_ptr<colouring::ColouredWriter> writer;
    QTextCursor cursor;
    int slice = kShownAtOnce;
    bool readOnly = false;
};

SourceView::SourceView(platform::RichTextBox& view, QObject* parent) : QObject(parent), view_(view)
{
    connect(view_.document(), &QTextDocument::contentsChange, this, &SourceView::contentsChange);
}

SourceView::~SourceView()
{
    if (job_)
        job_->cancelled = true;
}

namespace {

// The view's document emptied, its only paragraph in the frame's paragraph
// format; read from the rich text, a paragraph takes the format its text
// starts with.
QTextCursor emptied(QTextDocument& document, const Frame& frame, const colouring::Colouring& colouring)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    document.clear();
    cursor.setBlockFormat(frame.paragraph);
    cursor.setBlockCharFormat(colouring.runs.front().format);
    cursor.endEditBlock();
    return cursor;
}

} // namespace

void SourceView::show(const QString& html)
{
    cancel();
    ++own_;
    // Cleared in the view's insertion format: the font read off it is the one
    // the page's text would have been put in.
    view_.setText(QString());
    auto job = std::make_shared<Job>();
    job->size = view_.SelFontSize();
    job->family = view_.SelFontName();
    if (job->size && *job->size > 0)
        job->over.setFontPointSize(*job->size);
    if (job->family) {
        job->over.setFontFamilies({*job->family});
        job->over.setProperty(QTextFormat::FontFamily, *job->family);
    }
    // The start with its lines ended in CR LF at once; the whole text on the
    // worker.
    QString start;
    const bool linesOnly = plainLines(QStringView(html).left(kShownAtOnce + kShownAtOnce / 2), start);

    // The start, coloured on its own: where the page's constructs run past it,
    // the colouring of the whole page puts it right. It ends with a line (a
    // page without a line end there shows nothing until the whole colouring
    // is worked out).
    const bool wholeText = html.size() <= kShownAtOnce + kShownAtOnce / 2;
    qsizetype cut = start.size();
    if (!wholeText) {
        const qsizetype lineEnd = start.indexOf(QStringLiteral("\r\n"), kShownAtOnce);
        cut = lineEnd < 0 ? 0 : lineEnd + 2;
    }
    if (linesOnly && !html.isEmpty())
        job->frame = frameOf(job->size, job->family);
    if (job->frame.closing.empty()) {
        // Nothing to colour, or a text only the rich text can follow: in one go.
        if (!html.isEmpty()) {
            view_.setText(html);
            const QString plain = view_.Text();
            if (colourThroughRichText(view_, plain, job->size, job->family))
                view_.setSelStart(0);
        }
        --own_;
        emit finished();
        return;
    }
    if (cut > 0)
        job->shown = colouring::colouring(start.left(cut), job->over, false);
    QTextDocument& document = *view_.document();
    job->readOnly = view_.isReadOnly();
    view_.setReadOnly(true); // until the whole text is in
    document.setUndoRedoEnabled(false);
    {
        // The caret waits at the start while the text goes in after it.
        QTextCursor waiting(&document);
        waiting.setKeepPositionOnInsert(true);
        const QSignalBlocker quiet(&view_);
        view_.setTextCursor(waiting);
    }
    if (job->shown.valid && !job->shown.runs.empty()) {
        job->cursor = emptied(document, job->frame, job->shown);
        job->cursor.beginEditBlock();
        colouring::ColouredWriter(start, job->shown).write(job->cursor, std::numeric_limits<int>::max());
        job->cursor.endEditBlock();
        job->shownLength = job->cursor.position();
    }
    holdCaret();
    --own_;
    job_ = job;

    platform::runBehind(
        this,
        [job, html] {
            if (job->cancelled)
                return false;
            if (plainLines(html, job->plain))
                job->whole = colouring::colouring(job->plain, job->over, false);
            else
                job->plain = html;
            return true;
        },
        [job](SourceView& view) { view.computed(job); });
}

void SourceView::computed(const std::shared_ptr<Job>& job)
{
    if (job != job_ || job->cancelled)
        return;
    if (!job->whole.valid) {
        // The whole page holds what only the rich text can follow.
        ++own_;
        view_.setText(job->plain);
        const QString plain = view_.Text();
        colourThroughRichText(view_, plain, job->size, job->family);
        --own_;
        end();
        return;
    }
    // The start stands where its own colouring agrees with the whole page's;
    // otherwise the text goes in again from the top.
    const std::vector<colouring::FormatRun>& shown = job->shown.runs;
    const std::vector<colouring::FormatRun>& whole = job->whole.runs;
    bool agrees = job->shown.valid && shown.size() <= whole.size();
    for (std::size_t i = 0; agrees && i < shown.size(); ++i) {
        const bool last = i + 1 == shown.size();
        agrees = shown[i].start == whole[i].start && shown[i].format == whole[i].format
            && (last ? whole[i].length >= shown[i].length : whole[i].length == shown[i].length);
    }
    int from = job->shownLength;
    if (!agrees || from == 0) {
        ++own_;
        job->cursor = emptied(*view_.document(), job->frame, job->whole);
        --own_;
        from = 0;
    }
    job->writer = std::make_unique<colouring::ColouredWriter>(job->plain, job->whole, from);
    writeSlice();
}

void SourceView::writeSlice()
{
    const std::shared_ptr<Job> job = job_;
    if (!job)
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    {
        ++own_;
        job->cursor.beginEditBlock();
        done = job->writer->write(job->cursor, job->slice);
        if (done) {
            for (const auto& [paragraph, start] : job->frame.closing)
                job->cursor.insertBlock(paragraph, start);
        }
        job->cursor.endEditBlock();
        holdCaret();
        --own_;
    }
    if (done) {
        end();
        return;
    }
    // The next slice is made larger or smaller so that a slice, the layout of
    // its lines included, stays about as long as the step aimed at.
    const qint64 took = clock.elapsed();
    if (took > kStepMs)
        job->slice = std::max(kSmallestSlice, int(job->slice * kStepMs / took));
    else if (took * 2 < kStepMs)
        job->slice = std::min(kLargestSlice, job->slice * 2);
    QTimer::singleShot(0, this, [this, job] {
        if (job == job_)
            writeSlice();
    });
}

void SourceView::end()
{
    const std::shared_ptr<Job> job = std::exchange(job_, nullptr);
    if (job) {
        view_.document()->setUndoRedoEnabled(true);
        view_.setReadOnly(job->readOnly);
        // The caret that waited at the start goes on as an ordinary one; one
        // the reader has moved meanwhile stays where it is.
        QTextCursor caret = view_.textCursor();
        caret.setKeepPositionOnInsert(false);
        {
            const QSignalBlocker quiet(&view_);
            view_.setTextCursor(caret);
        }
        // At the start the view's own positions and the document's are the same: asking
        // the view to map the start would index the whole text at once, a hold as long
        // as the text is large.
        if (!caret.hasSelection() && caret.position() == 0)
            view_.setTextCursor(QTextCursor(view_.document()));
    }
    emit finished();
}

void SourceView::holdCaret()
{
    // The caret waiting at the start keeps its place as text goes in there, but its
    // other end moves on with that text: left so, the whole text would be selected,
    // and the first key typed would replace all of it.
    QTextCursor caret = view_.textCursor();
    if (caret.position() != 0 || caret.anchor() == 0 || caret.anchor() < view_.document()->characterCount() - 1)
        return;
    caret.setPosition(0);
    const QSignalBlocker quiet(&view_);
    view_.setTextCursor(caret);
}

void SourceView::cancel()
{
    if (!job_)
        return;
    job_->cancelled = true;
    end();
}

void SourceView::contentsChange(int, int, int)
{
    if (own_ == 0 && job_)
        cancel();
}

} // namespace downloader
