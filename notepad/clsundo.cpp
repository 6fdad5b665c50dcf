#include "notepad/clsundo.h"

#include "notepad/filehandler.h"
#include "platform/widgets/richtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// The shift state of the key table: 1 Shift, 2 Ctrl, 4 Alt (the keypad flag
// and the like do not count).
int shiftState(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers m = key->modifiers();
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

bool isRichText(const QString& text)
{
    return text.startsWith(QLatin1String("{\\rtf"));
}

// Rich text drops control characters (a form feed, an escape) and the object
// placeholder; a text holding one would not come back whole from it.
bool richTextCarries(QStringView text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == QChar::ObjectReplacementCharacter)
            return false;
    }
    return true;
}

// What undo puts back for the selection, read as it reads it: the selection's
// rich text (with its formatting) or, where that would lose characters, its
// plain text; plain text that would be taken for rich text goes as rich text.
QString undoTextOf(const platform::RichTextBox& box, bool preferPlain)
{
    const QString plain = box.SelText();
    if (plain.isEmpty())
        return plain;
    if (preferPlain ? isRichText(plain) : richTextCarries(plain))
        return box.SelRTF();
    return plain;
}

// The format of every character from `from` to `to` of the document, paragraph ends
// and paragraphs' own formats alike, when that is one format and no picture; none
// otherwise.
std::optional<QTextCharFormat> oneFormatOver(const QTextDocument& doc, int from, int to)
{
    const QTextBlock first = doc.findBlock(from);
    if (!first.isValid())
        return std::nullopt;
    const int blockFormat = first.blockFormatIndex();
    const int charFormat = first.charFormatIndex();
    for (QTextBlock block = first; block.isValid() && block.position() <= to; block = block.next()) {
        if (block.blockFormatIndex() != blockFormat || block.charFormatIndex() != charFormat)
            return std::nullopt;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormatIndex() != charFormat)
                return std::nullopt;
        }
    }
    const QTextCharFormat format = first.charFormat();
    if (format.isImageFormat())
        return std::nullopt;
    return format;
}

// The clipboard's plain text; "" when it holds none.
QString clipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// The text a key types, as the box would put it in: Enter gives a line end;
// control characters (Escape, Backspace and the like) type nothing, but a tab
// (Shift+Tab) and a format character (a zero-width joiner or non-joiner) do.
QString typedText(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return QStringLiteral("\r\n");
    QString text = key->text();
    for (const QChar c : text)
        if ((c.category() == QChar::Other_Control && c != u'\t') || c == QChar(0x7F))
            return {};
    return text;
}

} // namespace

clsUndo::clsUndo(QObject* parent) : QObject(parent)
{
    // What another program (or window) puts on the clipboard is its text, whatever it
    // holds: pasted, its line breaks are typed, even where it is the text cut here.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (copying_)
            return;
        copiedText_.clear();
        copiedEnds_.clear();
        copiedKept_.clear();
    });
}

clsUndo::~clsUndo() = default;

void clsUndo::setRichBox(platform::RichTextBox* box)
{
    if (box_) {
        box_->removeEventFilter(this);
        box_->viewport()->removeEventFilter(this);
    }
    box_ = box;
    if (box_) {
        box_->installEventFilter(this);
        box_->viewport()->installEventFilter(this);
    }
}

void clsUndo::lock(bool on)
{
    if (lock_)
        lock_(on);
}

std::vector<BreakEnds::Break> clsUndo::breaksIn(int start, int length) const
{
    if (!ends_ || length <= 0)
        return {};
    return ends_->within(box_->toDocumentPosition(start), box_->toDocumentPosition(start + length));
}

void clsUndo::giveBreaks(int start, const std::vector<BreakEnds::Break>& ends)
{
    if (ends_ && !ends.empty())
        ends_->give(box_->toDocumentPosition(start), ends);
}

std::vector<BreakEnds::Run> clsUndo::keptIn(int start, int length) const
{
    if (!ends_ || length <= 0)
        return {};
    return ends_->keptWithin(box_->toDocumentPosition(start), box_->toDocumentPosition(start + length));
}

void clsUndo::giveKept(int start, const std::vector<BreakEnds::Run>& runs)
{
    if (ends_ && !runs.empty())
        ends_->giveKept(box_->toDocumentPosition(start), runs);
}

void clsUndo::keepLineEnd(int start, int length, clsUndoElement* e)
{
    if (!ends_ || length <= 0)
        return;
    const int from = box_->toDocumentPosition(start);
    const int to = box_->toDocumentPosition(start + length);
    if (box_->document()->characterAt(to) != QChar::ParagraphSeparator)
        return;
    const int count = int(ends_->within(from, to).size());
    if (count == 0)
        return;
    ends_->keepLineEnd(from, count);
    if (e)
        e->AtLineEnd = true;
}

void clsUndo::beforeEdit()
{
    if (ends_)
        ends_->beforeEdit();
}

void clsUndo::Reset()
{
    undo_.clear();
    redo_.clear();
    recording_ = true;
    emit StateChanged();
}

void clsUndo::push(clsUndoElement element)
{
    if (!recording_)
        return;
    redo_.clear();
    undo_.push_back(std::move(element));
}

// Selects `length` characters at `start`, puts `text` there (rich text when it is
// rich text and `rich`) and, when `caret` is not -1, moves the caret there.
void clsUndo::apply(int start, int length, const QString& text, bool rich, int caret)
{
    box_->select(start, length);
    {
        const BreakEnds::Change change(ends_, box_->toDocumentPosition(start), box_->toDocumentPosition(start + length));
        if (rich && isRichText(text))
            box_->setSelRTF(text);
        else
            box_->setSelText(text);
    }
    if (caret != -1)
        box_->setSelStart(caret);
}

void clsUndo::Undo()
{
    if (undo_.empty() || !box_)
        return;
    lock(true);
    const bool wasRecording = recording_;
    recording_ = false;
    clsUndoElement e = undo_.back();
    beforeEdit();
    const int removed = e.Action ? 0 : e.SelUndoLength;
    e.RedoEnds = breaksIn(e.SelStart, removed);
    e.RedoKept = keptIn(e.SelStart, removed);
    // Breaks typed at a line's end came after its own end, which goes on after them.
    std::vector<BreakEnds::Break> lineEnd;
    if (e.AtLineEnd && !e.RedoEnds.empty() && ends_) {
        const int after = box_->toDocumentPosition(e.SelStart + removed);
        lineEnd = ends_->within(after, after + 1);
    }
    apply(e.SelStart, removed, e.SelUndoText, true, e.UndoTabPosition);
    giveBreaks(e.SelStart, e.UndoEnds);
    giveKept(e.SelStart, e.UndoKept);
    if (lineEnd.size() == 1) {
        giveBreaks(e.SelStart, {e.RedoEnds.front()});
        e.RedoEnds.erase(e.RedoEnds.begin());
        e.RedoEnds.push_back(lineEnd.front());
    }
    redo_.push_back(e);
    undo_.pop_back();
    recording_ = wasRecording;
    emit StateChanged();
    lock(false);
}

void clsUndo::Redo()
{
    if (redo_.empty() || !box_)
        return;
    lock(true);
    const bool wasRecording = recording_;
    recording_ = false;
    clsUndoElement e = redo_.back();
    beforeEdit();
    e.UndoEnds = breaksIn(e.SelStart, e.SelRedoLength);
    e.UndoKept = keptIn(e.SelStart, e.SelRedoLength);
    // The redo text is what was typed or pasted: plain text, whatever it looks like.
    apply(e.SelStart, e.SelRedoLength, e.SelRedoText, false, e.RedoTabPosition);
    giveBreaks(e.SelStart, e.RedoEnds);
    giveKept(e.SelStart, e.RedoKept);
    if (e.AtLineEnd && ends_) {
        const int from = box_->toDocumentPosition(e.SelStart);
        ends_->keepLineEnd(from, int(e.RedoEnds.size()));
    }
    undo_.push_back(e);
    redo_.pop_back();
    recording_ = wasRecording;
    emit StateChanged();
    lock(false);
}

// Deletes `length` characters at `start`, recorded as one deletion.
void clsUndo::deleteRange(int start, int length, int recordedLength)
{
    beforeEdit();
    box_->select(start, length);
    clsUndoElement e;
    e.UndoEnds = breaksIn(start, length);
    e.UndoKept = keptIn(start, length);
    e.SelStart = start;
    e.SelUndoLength = recordedLength;
    e.SelRedoLength = recordedLength;
    e.SelUndoText = undoTextOf(*box_, false);
    e.Action = true;
    {
        const BreakEnds::Change change(ends_, box_->toDocumentPosition(start), box_->toDocumentPosition(start + length));
        box_->setSelText(QString());
    }
    push(std::move(e));
    emit StateChanged();
}

void clsUndo::Delete()
{
    if (!box_)
        return;
    const int start = box_->SelStart();
    const int length = box_->SelLength();
    if (length > 0)
        return deleteRange(start, length, length);
    if (start >= box_->textLength())
        return; // nothing after the caret: nothing to record
    // A line end goes as a whole.
    box_->select(start, 2);
    const int n = box_->SelText() == QLatin1String("\r\n") ? 2 : 1;
    deleteRange(start, n, n);
}

void clsUndo::DeleteBackward()
{
    if (!box_)
        return;
    const int start = box_->SelStart();
    const int length = box_->SelLength();
    if (length > 0)
        return deleteRange(start, length, length);
    if (start <= 0)
        return;
    int n = 1;
    if (start >= 2) {
        box_->select(start - 2, 2);
        if (box_->SelText() == QLatin1String("\r\n"))
            n = 2;
    }
    deleteRange(start - n, n, n);
}

void clsUndo::Cut()
{
    if (!box_)
        return;
    const int length = box_->SelLength();
    if (length <= 0)
        return; // a cut of nothing changes nothing and records nothing
    copy();
    deleteRange(box_->SelStart(), length, length);
}

void clsUndo::Copy()
{
    if (box_ && box_->SelLength() > 0)
        copy();
}

void clsUndo::copy()
{
    beforeEdit(); // the breaks named, if the text is still the file's
    copiedText_ = box_->SelText();
    copiedEnds_ = breaksIn(box_->SelStart(), box_->SelLength());
    copiedKept_ = keptIn(box_->SelStart(), box_->SelLength());
    const QScopedValueRollback<bool> own(copying_, true);
    QGuiApplication::clipboard()->setText(copiedText_);
}

void clsUndo::Paste()
{
    if (!box_)
        return;
    const QString text = clipboardText();
    if (text.isEmpty() && box_->SelLength() == 0)
        return;
    // Lines cut or copied here and pasted keep the ends they had (a line moved is the
    // line it was); text from elsewhere has breaks typed.
    const bool own = text == copiedText_;
    insert(text, true, own ? &copiedEnds_ : nullptr, own ? &copiedKept_ : nullptr);
}

void clsUndo::InsertText(const QString& text, bool update)
{
    insert(text, update, nullptr);
}

void clsUndo::insert(const QString& text, bool update, const std::vector<BreakEnds::Break>* ends,
                     const std::vector<BreakEnds::Run>* kept)
{
    if (!box_)
        return;
    beforeEdit();
    clsUndoElement e;
    e.SelStart = box_->SelStart();
    e.SelRedoLength = box_->SelLength();
    e.SelUndoText = undoTextOf(*box_, true);
    e.UndoEnds = breaksIn(e.SelStart, e.SelRedoLength);
    e.UndoKept = keptIn(e.SelStart, e.SelRedoLength);
    e.SelRedoText = text;
    {
        const BreakEnds::Change change(ends_, box_->toDocumentPosition(e.SelStart),
                                       box_->toDocumentPosition(e.SelStart + e.SelRedoLength));
        box_->setSelText(text);
    }
    // The length as the box holds it: a lone LF or CR of the text became CR LF.
    e.SelUndoLength = box_->SelStart() - e.SelStart;
    if (ends)
        giveBreaks(e.SelStart, *ends);
    if (kept)
        giveKept(e.SelStart, *kept);
    if (e.SelRedoLength == 0)
        keepLineEnd(e.SelStart, e.SelUndoLength, &e);
    push(std::move(e));
    if (update)
        emit StateChanged();
}

void clsUndo::ReplaceRanges(const std::vector<std::pair<int, int>>& ranges, const QString& text)
{
    if (!box_ || ranges.empty())
        return;
    // The box holds a lone CR or LF of the text as a paragraph end, CR LF in its text.
    QString inserted = text;
    inserted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    inserted.replace(u'\r', u'\n');
    const int insertedLength = int(inserted.size() + inserted.count(u'\n'));

    beforeEdit();
    const QString all = box_->Text();
    std::vector<clsUndoElement> elements;
    elements.reserve(ranges.size());
    std::vector<std::pair<int, int>> documentRanges;
    documentRanges.reserve(ranges.size());
    int shift = 0;
    for (const auto& [start, length] : ranges) {
        clsUndoElement e;
        e.SelStart = start + shift;
        e.SelRedoLength = length;
        e.SelUndoText = all.mid(start, length);
        if (isRichText(e.SelUndoText)) {
            box_->select(start, length);
            e.SelUndoText = box_->SelRTF();
        }
        e.SelRedoText = text;
        e.SelUndoLength = insertedLength;
        const int documentStart = box_->toDocumentPosition(start);
        const int documentEnd = box_->toDocumentPosition(start + length);
        if (ends_ && length > 0)
            e.UndoEnds = ends_->within(documentStart, documentEnd);
        shift += insertedLength - length;
        elements.push_back(std::move(e));
        documentRanges.emplace_back(documentStart, documentEnd);
    }
    // The breaks from the first range to the last as they will be: those between the
    // ranges as they are, those of the text put in typed. The stretch may go in anew as
    // one insertion, which the document takes for breaks all typed.
    std::vector<BreakEnds::Break> stretchEnds;
    std::vector<BreakEnds::Run> stretchKept;
    if (ends_) {
        // The characters of each range and of what lies between, in one pass.
        std::vector<int> cuts;
        cuts.reserve(documentRanges.size() * 2);
        for (const auto& [from, to] : documentRanges)
            cuts.insert(cuts.end(), {from, to});
        std::vector<std::vector<BreakEnds::Run>> kept = ends_->keptBetween(cuts);
        const auto typedBreaks = size_t(inserted.count(u'\n'));
        for (size_t k = 0; k < documentRanges.size(); ++k) {
            if (k > 0) {
                const std::vector<BreakEnds::Break> between =
                    ends_->within(documentRanges[k - 1].second, documentRanges[k].first);
                stretchEnds.insert(stretchEnds.end(), between.begin(), between.end());
                stretchKept.insert(stretchKept.end(), kept[2 * k - 1].begin(), kept[2 * k - 1].end());
            }
            stretchEnds.insert(stretchEnds.end(), typedBreaks, BreakEnds::Break{});
            stretchKept.push_back({inserted.size(), -1, 0});
            if (2 * k < kept.size())
                elements[k].UndoKept = std::move(kept[2 * k]);
        }
    }
    const int stretchFrom = documentRanges.front().first;

    // From the last range to the first, so the positions before each stay true,
    // in one edit block, so the document changes once. Changes spread over the
    // whole text would then be laid out all at once before Replace All returns;
    // without a page size the view lays nothing out, and given its size back it
    // lays the text out as it does a newly loaded one: what shows first, the rest
    // a piece at a time while the window is idle.
    QTextDocument* doc = box_->document();
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF());
    QTextCursor cursor(doc);
    std::optional<BreakEnds::Change> change(std::in_place, ends_, documentRanges.front().first,
                                            documentRanges.back().second);
    cursor.beginEditBlock();
    if (const std::optional<QTextCharFormat> format = oneFormatOver(*doc, documentRanges.front().first,
                                                                    documentRanges.back().second)) {
        // Text of one format throughout (a plain text file): the stretch from the first
        // range to the last is built anew with the replacements in one pass and put in
        // as one insertion, the same text and format the replacements one by one would
        // leave, at the cost of one edit instead of one per range.
        const QString raw = doc->toRawText();
        const int from = documentRanges.front().first;
        QString stretch;
        int at = from;
        qsizetype size = 0;
        for (const auto& [start, end] : documentRanges)
            size += (start - at) + inserted.size(), at = end;
        stretch.reserve(size);
        at = from;
        for (const auto& [start, end] : documentRanges) {
            stretch += QStringView(raw).mid(at, start - at);
            stretch += inserted;
            at = end;
        }
        cursor.setPosition(from);
        cursor.setPosition(documentRanges.back().second, QTextCursor::KeepAnchor);
        cursor.insertText(stretch, *format);
        documentRanges.clear();
    }
    for (auto it = documentRanges.rbegin(); it != documentRanges.rend(); ++it) {
        // The replacement takes the format of the first character it replaces,
        // without a picture.
        QTextCursor first(doc);
        first.setPosition(std::min(it->first + 1, it->second));
        QTextCharFormat format = first.charFormat();
        if (format.isImageFormat()) {
            format.setObjectType(QTextFormat::NoObject);
            format.clearProperty(QTextFormat::ImageName);
            format.clearProperty(QTextFormat::ImageWidth);
            format.clearProperty(QTextFormat::ImageHeight);
        }
        cursor.setPosition(it->first);
        cursor.setPosition(it->second, QTextCursor::KeepAnchor);
        cursor.insertText(inserted, format);
    }
    cursor.endEditBlock();
    change.reset();
    doc->setPageSize(pageSize);
    if (ends_) {
        ends_->give(stretchFrom, stretchEnds);
        ends_->giveKept(stretchFrom, stretchKept);
    }

    // The caret is left alone: moved to the last replacement, the view would lay
    // out everything up to it at once to show it.
    // Recorded as push() would one at a time, but moved at most once: tens of
    // thousands of elements are a noticeable part of a large Replace All.
    if (!recording_)
        return;
    redo_.clear();
    if (undo_.empty())
        undo_ = std::move(elements);
    else
        undo_.insert(undo_.end(), std::make_move_iterator(elements.begin()), std::make_move_iterator(elements.end()));
}

void clsUndo::recordTyped(const QString& typed, int typedLength, bool tab)
{
    beforeEdit();
    clsUndoElement e;
    e.SelStart = box_->SelStart();
    e.SelRedoLength = box_->SelLength();
    e.SelUndoText = e.SelRedoLength > 0 ? undoTextOf(*box_, false) : QString();
    e.UndoEnds = breaksIn(e.SelStart, e.SelRedoLength);
    e.UndoKept = keptIn(e.SelStart, e.SelRedoLength);
    e.SelUndoLength = typedLength;
    e.SelRedoText = typed;
    if (tab) {
        // The caret back where it stood, and after the tab again.
        e.UndoTabPosition = e.SelStart;
        e.RedoTabPosition = e.SelStart + typedLength;
    }
    push(std::move(e));
    emit StateChanged();
}

void clsUndo::SelectAll()
{
    if (!box_)
        return;
    box_->select(0, box_->textLength());
    box_->setFocus();
}

void clsUndo::SelectAbove()
{
    if (!box_)
        return;
    lock(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int line = box_->firstVisibleLine();
    const int p = box_->SelStart();
    box_->select(0, p);
    FileHandler::ScrollToLine(line, *box_);
    box_->setFocus();
    QGuiApplication::restoreOverrideCursor();
    lock(false);
}

void clsUndo::SelectBelow()
{
    if (!box_)
        return;
    lock(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int line = box_->firstVisibleLine();
    const int p = box_->SelStart() + box_->SelLength();
    box_->select(p, box_->textLength() - p);
    FileHandler::ScrollToLine(line, *box_);
    box_->setFocus();
    QGuiApplication::restoreOverrideCursor();
    lock(false);
}

bool clsUndo::handleKey(QKeyEvent* key)
{
    if (!box_)
        return false;
    if (preview_ && preview_(key))
        return true;
    const int shift = shiftState(key);
    const int code = key->key();
    const bool ctrl = shift == 2;
    if (ctrl && code == Qt::Key_Z)
        return Undo(), true;
    if (ctrl && code == Qt::Key_R)
        return Redo(), true;
    if (code == Qt::Key_Delete) {
        lock(true);
        Delete();
        lock(false);
        return true;
    }
    if (ctrl && code == Qt::Key_X) {
        lock(true);
        Cut();
        lock(false);
        return true;
    }
    if ((ctrl && code == Qt::Key_V) || (code == Qt::Key_Insert && (shift == 1 || shift == 3))) {
        lock(true);
        Paste();
        lock(false);
        return true;
    }
    if (code == Qt::Key_Tab && shift == 0) {
        // The tab goes in here, so that the element holds exactly what it typed.
        lock(true);
        recordTyped(QStringLiteral("\t"), 1, true);
        box_->setSelText(QStringLiteral("\t"));
        lock(false);
        return true;
    }
    if (ctrl && code == Qt::Key_C)
        return Copy(), true;
    if (ctrl && code == Qt::Key_A)
        return SelectAll(), true;
    if (ctrl && code == Qt::Key_T)
        return SelectAbove(), true;
    if (ctrl && code == Qt::Key_B)
        return SelectBelow(), true;
    if (code == Qt::Key_Backspace && (shift == 0 || shift == 1)) {
        lock(true);
        DeleteBackward();
        lock(false);
        return true;
    }
    if (shift == 0 || shift == 1) {
        const QString typed = typedText(key);
        if (typed.isEmpty())
            return false; // moves the caret or does nothing: passes unrecorded
        // The element is recorded, then the box types the key.
        recordTyped(typed, int(typed.size()), false);
        if (typed == QLatin1String("\r\n")) {
            // The box would put a line separator for Shift+Enter; a line end it is.
            const bool replaces = box_->SelLength() > 0;
            box_->setSelText(QStringLiteral("\r\n"));
            if (!replaces)
                keepLineEnd(box_->SelStart() - 2, 2, recording_ && !undo_.empty() ? &undo_.back() : nullptr);
            return true;
        }
        return false;
    }
    if (shift == 4) {
        // Alt reaches the menus: their mnemonics come as shortcuts, before the
        // key. A key that would type its text with Alt types nothing.
        return !key->text().isEmpty();
    }
    // Ctrl combinations other than the ones above (and Shift+Ctrl, Alt with Ctrl
    // or Shift) do nothing.
    // Text that an AltGr combination types is typed and recorded like any key.
    const QString typed = typedText(key);
    if (!typed.isEmpty() && (key->modifiers() & Qt::ControlModifier) && (key->modifiers() & Qt::AltModifier)) {
        recordTyped(typed, int(typed.size()), false);
        return false;
    }
    return true;
}

bool clsUndo::eventFilter(QObject* watched, QEvent* event)
{
    if (!box_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The keys carried out here act once: here, not also as a menu shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        const int shift = shiftState(key);
        const int code = key->key();
        const bool ctrlKey = shift == 2
            && (code == Qt::Key_Z || code == Qt::Key_R || code == Qt::Key_X || code == Qt::Key_V || code == Qt::Key_C
                || code == Qt::Key_A || code == Qt::Key_T || code == Qt::Key_B);
        if (ctrlKey || code == Qt::Key_Delete || (code == Qt::Key_Insert && (shift == 1 || shift == 3))) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        if (watched == box_)
            return handleKey(static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->commitString().isEmpty() && im->replacementLength() == 0)
            recordTyped(im->commitString(), int(im->commitString().size()), false);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button would paste the primary selection unrecorded.
        if (watched == box_->viewport() && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            return true;
        return false;
    default:
        return false;
    }
}
