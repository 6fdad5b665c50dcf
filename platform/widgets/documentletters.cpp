/*
 * Keeps a copy of the document's text beside the letters' origins and moves both along with the
 * changes the document reports. name() starts the tracking, changed() cuts a report down to the
 * letters that differ and hands those to the origins, and spans() answers only while the copy
 * equals the caller's text. A report that does not fit the copy drops the origins until name()
 * succeeds again.
 */
#include "platform/widgets/documentletters.h"

#include "platform/widgets/richtextbox.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace platform {

std::optional<QString> documentTextAt(QTextDocument& doc, int from, int length)
{
    QTextCursor cursor(&doc);
    // A position outside the document leaves the cursor where it was, so the selection comes out
    // too short and the size check below catches it.
    cursor.setPosition(from);
    cursor.setPosition(from + length, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    if (text.size() != length)
        return std::nullopt;
    return text;
}

DocumentLetters::DocumentLetters(RichTextBox* box, QObject* parent)
    : QObject(parent), doc_(box->document()), box_(box)
{
    connect(doc_, &QTextDocument::contentsChange, this, &DocumentLetters::changed);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &DocumentLetters::clipboardChanged);
    connect(box_, &QObject::destroyed, this, [this] { box_ = nullptr; });
    connect(doc_, &QObject::destroyed, this, [this] {
        doc_ = nullptr;
        origins_.forget();
    });
}

QString DocumentLetters::documentText() const
{
    QString text = doc_ ? doc_->toRawText() : QString();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void DocumentLetters::name(const QString& text)
{
    if (!doc_ || documentText() != text) {
        origins_.forget();
        return;
    }
    origins_.name(text);
    shadow_ = text;
}

std::optional<std::vector<TextFileRecord::Span>> DocumentLetters::spans(const QString& text) const
{
    QString lf = text;
    // CR LF goes first: replacing lone CRs before it would make two line ends of one, and the
    // lengths would no longer match.
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lf.replace(u'\r', u'\n');
    if (!origins_.known() || origins_.length() != lf.size() || shadow_ != lf)
        return std::nullopt;
    return origins_.spans();
}

void DocumentLetters::clipboardChanged()
{
    if (!doc_ || !box_ || !origins_.known())
        return;
    const QTextCursor cursor = box_->textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    if (to > shadow_.size())
        return;
    origins_.clipboardHolds(QGuiApplication::clipboard()->text(), from, shadow_.mid(from, to - from));
}

void DocumentLetters::changed(int position, int removed, int added)
{
    if (!doc_ || !origins_.known())
        return;
    // characterCount includes the closing paragraph end, which the copy leaves out.
    const qsizetype length = qsizetype(doc_->characterCount()) - 1;
    // The toolkit counts the paragraph end it always holds last in a change that reaches it.
    removed = int(std::min<qsizetype>(removed, shadow_.size() - position));
    added = int(std::min<qsizetype>(added, length - position));
    if (position < 0 || removed < 0 || added < 0 || shadow_.size() - removed + added != length) {
        origins_.forget();
        return;
    }
    const std::optional<QString> inserted = documentTextAt(*doc_, position, added);
    if (!inserted) {
        origins_.forget();
        return;
    }
    const QString& now = *inserted;
    const QStringView gone = QStringView(shadow_).mid(position, removed);
    // "abc" turned into "abXc" and reported whole gives tail 1 (c), then head 2 (ab): nothing
    // removed, X inserted at 2. head + tail stays within the shorter text, so no letter is matched
    // twice: "aa" grown to "aaa" gives tail 2 and head 0.
    qsizetype tail = 0;
    const qsizetype most = std::min<qsizetype>(removed, added);
    while (tail < most && gone.at(removed - 1 - tail) == now.at(added - 1 - tail))
        ++tail;
    qsizetype head = 0;
    while (head + tail < most && gone.at(head) == now.at(head))
        ++head;
    origins_.removed(position + head, gone.mid(head, removed - head - tail).toString());
    origins_.inserted(position + head, now.mid(head, added - head - tail));
    // Comes last because gone is a view into the copy.
    shadow_.replace(position, removed, now);
}

} // namespace platform
