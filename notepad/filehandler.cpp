#include "notepad/filehandler.h"

#include "platform/core/pathtext.h"
#include "platform/widgets/richtextbox.h"

#include <QFileInfo>
#include <QLocale>

namespace FileHandler {

bool FileExists(const QString& path)
{
    // The exact name: no wildcards, no trimming.
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString FileNameOf(const QString& path)
{
    return platform::PathText::textAfterLastSlash(path);
}

QString FileExtension(const QString& path, bool withDot)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    return withDot ? u'.' + extension : extension;
}

QString ChangeExtension(const QString& name, const QString& extension)
{
    return platform::PathText::changeExtension(name, extension);
}

QString FormatFileSize(qint64 bytes)
{
    const QLocale locale;
    const double n = double(bytes);
    QString number;
    if (bytes < 1024)
        number = QString::number(bytes) + QStringLiteral(" bytes");
    else if (bytes < 1048576)
        number = locale.toString(n / 1024.0, 'f', 2) + QStringLiteral(" KB");
    else if (n / 1048576.0 <= 1024.0)
        number = locale.toString(n / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    else
        number = locale.toString(n / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return u' ' + number + u' ';
}

QString LongPathName(const QString& path)
{
    return platform::PathText::longPathName(path);
}

platform::TextFileRecord NewTextRecord()
{
    return platform::TextFileRecord(platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators);
}

bool ReadTextFile(const QString& path, QString& text, platform::TextFileRecord* record, QString* error)
{
    std::optional<platform::TextFileRecord> read = platform::TextFileRecord::read(
        path, error, kMaxTextFileBytes, platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators);
    if (!read)
        return false;
    // Read as another charset than the one it declares, its text would not be its own,
    // and what is typed into it would be saved in that other charset.
    if (!read->unreadableCharset().isEmpty()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not opened. %2").arg(path, read->unreadableCharset());
        return false;
    }
    text = read->text();
    if (record)
        *record = std::move(*read);
    return true;
}

bool WriteTextFile(const QString& text, const QString& path, platform::TextFileRecord* record, QString* error)
{
    platform::TextFileRecord fresh = NewTextRecord();
    return (record ? *record : fresh).write(path, text, error);
}

bool CanHold(const QString& text, platform::TextEncoding encoding)
{
    return platform::TextFile::encodeAs(text, encoding).has_value();
}

void ScrollToLine(int line, platform::RichTextBox& box)
{
    using Step = platform::RichTextBox::ScrollStep;
    const int count = box.lineCount();
    int first = box.firstVisibleLine();
    int lastStep = 0;
    if (line < first) {
        for (;;) {
            if (first < line)
                break;
            box.scrollBy(Step::PageUp);
            first = box.firstVisibleLine();
            if (first == 0 || first == count)
                break;
        }
    } else {
        for (;;) {
            if (first > line)
                break;
            box.scrollBy(Step::PageDown);
            first = box.firstVisibleLine();
            if (first == 0 || first == count || first == lastStep)
                break;
            lastStep = first;
        }
    }
    lastStep = -1;
    while (first != line) {
        box.scrollBy(line > first ? Step::LineDown : Step::LineUp);
        const int now = box.firstVisibleLine();
        if (now == 0 || now == count || now == lastStep || now == first) {
            first = now;
            break;
        }
        lastStep = first;
        first = now;
    }
}

} // namespace FileHandler
