/*
 * Turns text, bytes and file names into the results the editor window's commands need, without
 * keeping state or touching a widget. getSortcut does the only file access and hands the bytes to
 * getSortcutFromBytes, so the parsing also works on bytes that come from elsewhere. The other
 * functions build a text, or a program name with its arguments; inserting or launching is left to
 * the caller.
 */
#include "corvello/editorcommands.h"
#include "platform/core/textfile.h"

#include <QFile>

namespace corvello {

QString getSortcutFromBytes(const QByteArray& bytes)
{
    // Lines end at LF; a CR before it is removed with the other line-end pieces.
    const QString text = QString::fromLatin1(bytes);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString item = text.mid(start, end - start);
        start = end + 1;
        if (item.endsWith(QLatin1Char('\r')))
            item.chop(1);
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
            item = item.mid(1, item.size() - 2);
        if (!item.contains(QStringLiteral("http")))
            continue;
        for (const char* piece : {"BASEURL=", "URL=", "[DEFAULT]", "[InternetShortcut]", "http://", "\n"})
            item.remove(QString::fromLatin1(piece));
        item.remove(QChar(0));
        item.remove(QStringLiteral("\r\n"));
        return item;
    }
    return {};
}

ShortcutRead getSortcut(const QString& path)
{
    ShortcutRead result;
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file, &result.error))
        return result;
    // Shortcut files are a few lines; a huge file is not one, and its start is enough.
    const QByteArray bytes = file.read(1 << 20);
    // read() can return part of the bytes before a failure, so the file's error state decides, and
    // readable stays false.
    if (file.error() != QFileDevice::NoError) {
        result.error = platform::TextFile::readFailure(file);
        return result;
    }
    // Readable with an empty address means that the file was read but no address was found in it.
    result.readable = true;
    result.address = getSortcutFromBytes(bytes);
    return result;
}

QString backgroundMusicText()
{
    return QStringLiteral("<embed src=\"INSERT FILE NAME\" hidden=\"False\">\r\n<bgsound src=\"INSERT FILE NAME\">");
}

QString breakLines(const QString& text)
{
    QString broken = text;
    broken.replace(QStringLiteral("><"), QStringLiteral(">\r\n<"));
    return broken;
}

QString colourMemoryText(const QString& colour, const QString& selection)
{
    return QStringLiteral("color=") + colour + QLatin1Char(' ') + selection;
}

ToolCommand toolCommand(int index, const QString& path)
{
    const QStringList pathArgument = path.isEmpty() ? QStringList() : QStringList{path};
    switch (index) {
    case 1:
        return {QStringLiteral("capture"), {}};
    case 2:
        return {QStringLiteral("Scrivane"), pathArgument};
    case 3: {
        const QString lower = path.toLower();
        // "Index.HTM" passes and is handed over, while "notes.txt" or the text "None" gives the
        // program no argument. "html" is tested without a dot, so a name ending in ".xhtml" passes
        // too.
        const bool page = lower.endsWith(QStringLiteral(".htm")) || lower.endsWith(QStringLiteral("html"));
        return {QStringLiteral("Lumbrae"), page ? pathArgument : QStringList()};
    }
    case 4:
        return {QStringLiteral("Calc"), {}};
    case 5:
        return {QStringLiteral("Stylumen"), {}};
    case 6:
        return {QStringLiteral("Tamboret"), pathArgument};
    default:
        return {};
    }
}

} // namespace corvello
