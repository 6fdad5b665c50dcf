#include "codeview/charsetsave.h"

#include "platform/codeedit/codemax.h"
#include "platform/core/charsets.h"
#include "platform/core/textfile.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"

namespace CharsetSave {

namespace {

// Every charset declaration of the editor's text made to name UTF-8, as one edit.
void declareUtf8InEditor(platform::CodeMax& editor)
{
    const QString text = editor.Text();
    const QList<std::pair<qsizetype, qsizetype>> labels = platform::Charsets::declarationLabels(text);
    if (labels.isEmpty())
        return;
    // The control counts in the bytes of its UTF-8 text.
    editor.beginUndoAction();
    for (auto it = labels.crbegin(); it != labels.crend(); ++it) {
        const long from = long(QStringView(text).left(it->first).toUtf8().size());
        const long to = from + long(QStringView(text).mid(it->first, it->second).toUtf8().size());
        editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, from);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, to);
        editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, -1, "utf-8");
    }
    editor.endUndoAction();
}

} // namespace

bool prepare(QWidget* parent, const QString& title, platform::CodeMax& editor, QString& text,
             const QString& path, const std::function<QString(const QString&)>& outward)
{
    editor.FollowDeclaration(text);
    // A guessed reading's letters may be wrong: written as typed, or converted to UTF-8,
    // an edit would go into the file in another charset than the one it is in.
    if (editor.ReadByGuess() && editor.DiffersFromFile(text)) {
        // A declaration the user typed names it, when the file's bytes are its own.
        std::optional<QByteArray> charset = editor.TypedAnswer(text);
        // One typed that the bytes do not fit is no answer: the question says so, and the
        // reading in the charset chosen makes the declaration name it.
        const QByteArray misfit = editor.TypedMisfit(text);
        if (!charset)
            charset = platform::CharsetQuestion::ask(parent, title, path, misfit);
        if (!charset)
            return false;
        if (*charset == "windows-1252" && misfit.isEmpty()) {
            editor.ConfirmReading();
        } else {
            QString why;
            if (!editor.RereadIn(*charset, &why)) {
                platform::showMessage(parent, title, why, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
                return false;
            }
            text = outward ? outward(editor.Text()) : editor.Text();
        }
    }
    if (editor.CanHold(text))
        return true;
    QByteArray charset = editor.FileCharset();
    if (charset.isEmpty() && !editor.HasFile()) // a new text is written in the charset it declares
        charset = platform::Charsets::declared(text).value_or(QByteArray());
    // Bytes the reading could not read go into UTF-8 as U+FFFD: refused, with the reason.
    const QString lost = platform::TextFile::lostInUtf8(editor.FileReading(), text);
    if (!lost.isEmpty()) {
        platform::showMessage(parent, title, lost, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    const QString encoding = charset.isEmpty() ? QStringLiteral("Windows-1252") : QString::fromLatin1(charset);
    const platform::MsgAnswer answer = platform::showMessage(
        parent, title,
        QStringLiteral("The text holds characters that the file's encoding (%1) cannot hold. Save it as UTF-8, "
                       "with every charset declaration it holds changed to UTF-8?")
            .arg(encoding),
        platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    if (answer != platform::MsgAnswer::Yes)
        return false;
    declareUtf8InEditor(editor);
    text = platform::Charsets::declaringUtf8(text);
    platform::CodeMaxFileFormat format = editor.FileFormat();
    format.encoding = platform::TextEncoding::Utf8;
    editor.SetFileFormat(format);
    return true;
}

} // namespace CharsetSave
