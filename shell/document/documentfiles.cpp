/*
 * Decides from a file name or caption how a document is opened and saved, turns its text into
 * bytes, and settles whether changed text may be given up. The functions share no changing state,
 * and the choices by kind rest on the upper-cased end of the name, not on the content. Save As
 * passes through two of them: saveAsFilterIndex gives the filter the dialog starts with, and
 * saveAsTarget turns the filter left there into a path and a format. refuseLargeText is the one
 * that opens a file.
 */
#include "shell/document/documentfiles.h"

#include "platform/core/pathtext.h"
#include "platform/core/textfile.h"
#include "platform/widgets/filedialogs.h"

#include <QDir>
#include <QFile>

namespace shell::DocumentFiles {

const QString kOpenFilter = QStringLiteral(
    "All Documents |*.txt; *.rtf; *.doc; *.nfo; *.htm*; *.xml; *.xls; *.bmp; *.eml; *jpg; *.gif; *.ico  "
    "|Rich Text Files (*.rtf)|*.rtf|Text files (*.txt)|*.txt|Web Page (*.HTML)|*.HTM*|Web Document(*.xml) |*.xml"
    "|System DOS Files (*.bat) |*.BAT |HELP Files (*.hlp)|*.HLP|VB Projects (*.VBP)|*.vbp|VB Forms (*.frm)|*.frm"
    "|Windows INI Files (*.ini)|*.ini|Registry Files (*.log)|*.log|Depuration Files (*.dpr)|*.dpr|All Files |*.*");

// The place of a pair in this list, counted from 1, is the number saveAsFilterIndex returns and
// saveAsTarget takes, so adding or moving a pair means changing both.
const QString kSaveAsFilter = QStringLiteral(
    "Rich Text file (RTF)|*.rtf|Word Documnt (DOC)|*.doc|Text File (TXT)|*.txt|HTM Files|*.HTM"
    "|HTML Files|*.HTML|XML Files|*.xml|BAT Files |*.BAT |INI Files|*.ini|All Files|*.*");

QString kindOf(const QString& path)
{
    return path.right(3).toUpper();
}

OpenAction openActionFor(const QString& path)
{
    // With three letters to compare, "a.html" arrives as "TML" and matches the Html row, while
    // "a.docx" arrives as "OCX" and ends at Other. No kind stands in two rows.
    const QString kind = kindOf(path);
    auto is = [&kind](std::initializer_list<const char*> kinds) {
        for (const char* k : kinds)
            if (kind == QLatin1String(k))
                return true;
        return false;
    };
    if (is({"DOC"}))
        return OpenAction::WordDocument;
    if (is({"JPG", "BMP", "GIF", "ICO"}))
        return OpenAction::Picture;
    if (is({"XLS", "PPT", "MDB"}))
        return OpenAction::OfficeFile;
    if (is({"EML"}))
        return OpenAction::Mail;
    if (is({"RTF"}))
        return OpenAction::RichText;
    if (is({"HTM", "TML", "XML"}))
        return OpenAction::Html;
    if (is({"NFO"}))
        return OpenAction::Nfo;
    return OpenAction::Other;
}

bool isUntitled(const QString& caption)
{
    // The dot may stand anywhere in the caption: an absolute path to "notes" in a folder "x.y"
    // counts as titled.
    return caption == kUntitledCaption || !caption.contains(QLatin1Char('.')) || !QDir::isAbsolutePath(caption);
}

bool savesAsRichText(const QString& caption)
{
    const QString kind = kindOf(caption);
    return kind == QLatin1String("RTF") || kind == QLatin1String("DOC");
}

int saveAsFilterIndex(const QString& caption)
{
    const QString three = caption.right(3).toUpper();
    const QString four = caption.right(4).toUpper();
    if (three == QLatin1String("RTF"))
        return 1;
    if (three == QLatin1String("DOC"))
        return 2;
    if (three == QLatin1String("TXT"))
        return 3;
    if (three == QLatin1String("HTM"))
        return 4;
    // This ending needs four letters: its last three are "TML", which the "HTM" test above does
    // not match.
    if (four == QLatin1String("HTML"))
        return 5;
    if (three == QLatin1String("XML"))
        return 6;
    if (three == QLatin1String("BAT"))
        return 7;
    if (three == QLatin1String("INI"))
        return 8;
    return 1;
}

SaveTarget saveAsTarget(const QString& chosen, int filterIndex)
{
    static const char* const extensions[] = {"rtf", "doc", "txt", "HTM", "HTML", "XML"};
    SaveTarget target{chosen, filterIndex == 1 || filterIndex == 2};
    // Filters count from 1 and the array from 0, so the range check also keeps the index inside
    // the six extensions. Filter 5 makes "notes.txt" into "notes.HTML"; filter 7 leaves it as it
    // is.
    if (filterIndex >= 1 && filterIndex <= 6)
        target.path = platform::PathText::changeExtension(chosen, QLatin1String(extensions[filterIndex - 1]));
    return target;
}

std::optional<QByteArray> encodeText(const QString& text, platform::TextEncoding encoding, const QString& path)
{
    // Text that fits the encoding as a whole leaves here, so the walk below runs just for a page
    // holding something that does not fit.
    if (std::optional<QByteArray> whole = platform::TextFile::encodeAs(text, encoding))
        return whole;
    if (openActionFor(path) != OpenAction::Html)
        return std::nullopt;
    QString escaped;
    escaped.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype width = 1;
        char32_t code = text.at(i).unicode();
        // A character above U+FFFF takes two UTF-16 units. They are joined so that it becomes one
        // reference: D83D DE00 gives the number 128512, not two surrogate numbers.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        const QString piece = text.mid(i, width);
        // ASCII is kept without asking the encoder. Other characters are tried one at a time and
        // the trial bytes dropped; the bytes returned come from encoding the finished text once.
        if (code < 0x80 || platform::TextFile::encodeAs(piece, encoding))
            escaped += piece;
        else
            escaped += QStringLiteral("&#%1;").arg(quint32(code));
        i += width - 1;
    }
    return platform::TextFile::encodeAs(escaped, encoding);
}

QStringList dialogFilters(const QString& filter)
{
    return platform::fileDialogFilters(filter);
}

QString saveQuestion(const QString& caption)
{
    return QLatin1String("The text in [") + caption + QLatin1String("] has changed.\r\n")
        + QLatin1String("Do you want to save the changes?");
}

bool settleUnsavedChanges(const QString& changeMark, const std::function<Answer()>& ask,
                          const std::function<bool()>& save)
{
    if (changeMark != kChanged)
        return true;
    switch (ask()) {
    case Answer::No:
        return true;
    case Answer::Yes:
        return save();
    case Answer::Cancel:
        break;
    }
    return false;
}

QString refuseLargeText(const QString& path)
{
    // Opened once, without waiting, and its size and first bytes read from the open
    // file: a pipe put under the name after a look would otherwise hold the window.
    // A name that cannot be opened so is left to the reader, which says why.
    QFile file;
    // The order matters: the first bytes are read only once the size is known to be over the
    // limit. A file of exactly 8388608 bytes is still accepted.
    if (!platform::TextFile::openRegularFile(path, file) || file.size() <= kTextOpenLimit || file.read(5) == "{\\rtf")
        return QString();
    return QStringLiteral("The file \"%1\" is too large to open as text: it holds %2 MB (%3 bytes), "
                          "and text files are opened up to %4 MB.")
        .arg(QDir::toNativeSeparators(path))
        .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
        .arg(file.size())
        .arg(kTextOpenLimit / (1024 * 1024));
}

} // namespace shell::DocumentFiles
