/*
 * Reads a page file into bytes, text and encoding, judges whether it may be edited, and writes
 * pages back according to the kind of name they carry. `read` stops at the first failure and
 * otherwise passes the bytes through `decode` and `checkText`. The name helpers are plain string
 * work on paths separated by "/" and do not look at the disk. The page tests and message builders
 * work on values handed in. The functions keep no state between calls, so they need no particular
 * order.
 */
#include "htmleditor/pagefile.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/pagetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace PageFile {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Where the file name starts in `path`.
qsizetype nameStart(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the result is 0 and the whole string counts as the
    // file name. "C:/web/a.htm" gives 7, the index of "a".
    return path.lastIndexOf(u'/') + 1;
}

QString fileNameOf(const QString& path)
{
    return path.mid(nameStart(path));
}

QString folderOf(const QString& path)
{
    return path.left(nameStart(path));
}

} // namespace

bool read(const QString& path, Page& page, Failure& failure)
{
    // Cleared first, so a `Failure` used before does not keep its old number after a successful
    // read. `page` is not touched until the bytes are in, so a false result leaves it as it was.
    failure = {};
    // A link is a name that is there even where it leads nowhere (to itself, round
    // a loop): the reader below says why it cannot be read.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        failure = {kFileNotFound, QStringLiteral("the page file does not exist")};
        return false;
    }
    // Opened as every reader of the suite opens a file: a pipe, device, folder or
    // socket is refused at once, never waited on.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        // Both values go in with one call: with chained calls, a "%2" inside the path itself would
        // be replaced by the reason.
        failure = {kAccessDenied, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason)};
        return false;
    }
    // Refuses an oversized file before memory is spent on it. A page of exactly kMaxPageBytes
    // still passes.
    if (file.size() > kMaxPageBytes) {
        failure = {kNotSupported, QStringLiteral("the page is larger than 16 MiB")};
        return false;
    }
    // Read as the suite reads a file whole (one byte past the limit, so a file that grew
    // meanwhile is still refused), which tells the window what it read.
    QByteArray bytes;
    // Tells the two ways the read can fail apart: too large becomes kNotSupported, anything else
    // kAccessDenied with the reader's reason.
    bool tooLarge = false;
    if (!platform::TextFile::readOpenFile(file, bytes, &reason, kMaxPageBytes, &tooLarge)) {
        failure = tooLarge ? Failure{kNotSupported, QStringLiteral("the page is larger than 16 MiB")}
                           : Failure{kAccessDenied, reason};
        return false;
    }
    page.bytes = std::move(bytes);
    // Works on `page.bytes`, because `bytes` has been moved from and must not be used any more.
    page.text = platform::PageText::decode(page.bytes, &page.encoding);
    // A refusal does not make the read fail: the page is filled in and true is returned, so a
    // caller must look at `refusal` before offering design view.
    page.refusal = checkText(page.bytes, page.text, path);
    return true;
}

Failure checkText(const QByteArray& bytes, const QString& text, const QString& fileName)
{
    Q_UNUSED(text);
    switch (platform::PageText::check(bytes, fileName)) {
    case platform::PageText::Verdict::NotText:
        return {kNotSupported, QStringLiteral("the file is not a text page")};
    case platform::PageText::Verdict::ServerScript:
        return {kServerScript, QStringLiteral("the page holds server-side script")};
    case platform::PageText::Verdict::Text: break;
    }
    // Reached only for the Text verdict, so a binary file or server script is reported as such
    // before its charset is looked at.
    const QString charset = platform::PageText::charsetProblem(bytes);
    if (!charset.isEmpty())
        return {kNotSupported, charset};
    return {};
}

QByteArray encode(const QString& text, const platform::PageEncoding& encoding)
{
    return platform::PageText::encode(text, encoding);
}

// Works on the file name alone, so a ".htm" in a folder name stays untouched. "a.html" becomes
// "a~.html", and "a.htm.html" becomes "a~.htm~.html", since replace changes each occurrence.
QString swapPath(const QString& path)
{
    const qsizetype start = nameStart(path);
    QString name = path.mid(start);
    if (name.contains(QLatin1String(".htm"))) {
        name.replace(QLatin1String(".htm"), QLatin1String("~.htm"));
    } else {
        // Also taken by "PAGE.HTM", because the test above is case-sensitive: the dot at 4 gives
        // "PAGE~.HTM". A dot at index 0 does not count as an extension, so ".profile" becomes
        // ".profile~".
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot > 0)
            name.insert(dot, u'~');
        else
            name += u'~';
    }
    return path.left(start) + name;
}

// Mirrors the branches of `swapPath`; a change to one needs the same change in the other, or swap
// pages no longer lead back to their page.
QString unswapPath(const QString& path)
{
    const qsizetype start = nameStart(path);
    QString name = path.mid(start);
    if (name.contains(QLatin1String("~.htm"))) {
        name.replace(QLatin1String("~.htm"), QLatin1String(".htm"));
    } else {
        const qsizetype dot = name.lastIndexOf(u'.');
        // `end` is where the extension starts, or the end of the name without one. For "PAGE~.HTM"
        // it is 5 and the "~" at 4 goes. Requiring more than 1 keeps a name such as "~" from
        // becoming empty.
        const qsizetype end = dot > 0 ? dot : name.size();
        if (end > 1 && name[end - 1] == u'~')
            name.remove(end - 1, 1);
    }
    return path.left(start) + name;
}

// Goes by spelling alone: a page the user named "NAME~.html" tests true as well. Whose name it is
// can only be learned from a `PageName`.
bool isSwapPage(const QString& path)
{
    return !path.isEmpty() && unswapPath(path) != path;
}

const QString& pathOf(const PageName& name)
{
    // The spelled-out return type matters: a deduced one would return a copy, and the function
    // would hand out a reference to a dead temporary. The reference is good only as long as `name`
    // lives.
    return std::visit([](const auto& kind) -> const QString& { return kind.path(); }, name);
}

bool writeBytes(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error)
{
    return platform::TextFile::writeBytes(path, bytes, error);
}

bool writeBytes(const platform::FileWriter::OwnName& path, const QByteArray& bytes, QString* error)
{
    // A page written under a name of the editor's own beside the user's files is the swap
    // page it shows, and each writer asked first about a change another program made to
    // it: the file there is the one the user edits and agreed to write, whatever became
    // of the record of it. It is still never written through a link or into another file.
    const platform::WriteResult written = path.isBesideUsersFiles() ? platform::FileWriter::replaceUsersFile(path, bytes)
                                                                     : platform::FileWriter::save(path, bytes);
    // `error` may be null here, and it is left alone when the write succeeds.
    if (!written && error)
        *error = written.message();
    return written.ok();
}

bool writeBytes(const PageName& name, const QByteArray& bytes, QString* error)
{
    // The type held in the variant picks the overload, and with it the writing rules: UsersName
    // goes through TextFile, OwnName through FileWriter.
    return std::visit([&](const auto& kind) { return writeBytes(kind, bytes, error); }, name);
}

platform::FileIdentity lastSaveOf(const PageName& name)
{
    return std::visit([](const auto& kind) { return platform::FileWriter::lastSaveOf(kind); }, name);
}

// The mark goes in front of the name, so the preview copy and the swap page do not collide:
// "/web/a.html" gives "/web/~a.html" here but "/web/a~.html" from `swapPath`.
QString tempCopyPath(const QString& path)
{
    return folderOf(path) + u'~' + fileNameOf(path);
}

QString withHtmlExtension(const QString& path)
{
    // Only the file name is searched for a dot: "/site.v2/index" still becomes
    // "/site.v2/index.html".
    return fileNameOf(path).contains(u'.') ? path : path + QStringLiteral(".html");
}

QString newPageTemplate(const QDateTime& now, const QLocale& locale)
{
    const QStringList lines = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>Untitled</title>"),
        QStringLiteral("<!-- Generated by Velmora 1.04.5 date: ") + locale.toString(now.date(), QLocale::ShortFormat)
            + u' ' + locale.toString(now.time(), QLocale::ShortFormat) + QStringLiteral(" -->"),
        // New pages are written as UTF-8, and the page says so.
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
        QStringLiteral("<meta content=\"Insert_page_author\" name=author>"),
        QStringLiteral("<meta content=\"Insert_page_description\" name=description>"),
        QStringLiteral("<meta content=\"Insert_page_keywords\" name=keywords>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    // join puts the line end between lines only; the one added here ends the last line.
    return lines.join(kCrLf) + kCrLf;
}

bool isFrameset(const QString& text)
{
    // The blank after the tag name is part of the match, so the tag must be followed by one, and
    // only all-capital or all-small spellings count.
    return text.contains(QLatin1String("<FRAMESET ")) || text.contains(QLatin1String("<frameset "));
}

bool embedsMedia(const QString& text)
{
    if (!text.contains(QLatin1String("<EMBED ")) && !text.contains(QLatin1String("<embed ")))
        return false;
    // The extension may stand anywhere in the text, not just inside the embed tag: a plain link to
    // "song.mp3" on a page that embeds something else is enough.
    for (const char* extension : {".avi", ".wav", ".mp3", ".mid"}) {
        if (text.contains(QLatin1String(extension)))
            return true;
    }
    return false;
}

HeadScan scanHead(const QString& text)
{
    HeadScan scan;
    const qsizetype first = text.indexOf(QLatin1String("<HEAD>"));
    if (first < 0)
        return scan;
    scan.first = first + 1;
    // Starts one past the first match so that it is not found again. With a single "<HEAD>" at
    // index 6 the result is 7 and 0.
    const qsizetype second = text.indexOf(QLatin1String("<HEAD>"), first + 1);
    scan.second = second < 0 ? 0 : second + 1;
    return scan;
}

bool lostMostOfPage(qsizetype textLength, qsizetype documentLength)
{
    // Both limits are exclusive: 601 read and 299 kept is doubted, while 600 read or 300 kept is
    // not.
    return textLength > 600 && documentLength < 300;
}

QString loadErrorName(std::uint32_t number)
{
    struct Row {
        std::uint32_t number;
        const char* name;
    };
    static constexpr Row table[] = {
        {5, "INVALID ARGUMENT"},
        {70, "ACCESS DENIED"},
        {0x80070003u, "PATH NOT FOUND"},
        {0x80070002u, "E FILE NOT FOUND"},
        {0x80070027u, "DISK FULL"},
        {0x80040100u, "NOTSUPPORTED"},
        {0x80100001u, "FILTER FRAMESET"},
        {0x80100002u, "FILTER SERVERSCRIPT"},
        {0x80100004u, "FILTER MULTIPLETAGS"},
        {0x80100008u, "FILTER SCRIPTLISTING"},
        {0x80100010u, "FILTER SCRIPTLABEL"},
        {0x80100020u, "FILTER SCRIPTTEXTAREA"},
        {0x80100040u, "FILTER SCRIPTSELECT"},
        {0x800401E4u, "URL SYNTAX"},
        {0x800C0002u, "INVALID URL"},
        {0x800C0003u, "NO SESSION"},
        {0x800C0004u, "CANNOT CONNECT"},
        {0x800C0005u, "RESOURCE NOT FOUND"},
        {0x800C0006u, "OBJECT NOT FOUND"},
        {0x800C0007u, "DATA_NOT_AVAILABLE"},
        {0x800C0008u, "DOWNLOAD FAILURE"},
        {0x800C0009u, "AUTHENTICATION REQUIRED"},
        {0x800C000Au, "NO VALID MEDIA"},
        {0x800C000Bu, "CONNECTION TIMEOUT"},
        {0x800C000Cu, "INVALID REQUEST"},
        {0x800C000Du, "UNKNOWN PROTOCOL"},
        {0x800C000Eu, "SECURITY PROBLEM"},
        {0x800C000Fu, "CANNOT LOAD DATA"},
        {0x800C0010u, "CANNOT INSTANTIATE OBJECT"},
        {0x800C0014u, "REDIRECT FAILED"},
        {0x800C0015u, "REDIRECT TO DIR"},
        {8, "CANNOT LOCK REQUEST"},
    };
    // The order of rows does not matter as long as no number occurs twice; the first match would
    // win.
    for (const Row& row : table) {
        if (row.number == number)
            return QString::fromLatin1(row.name);
    }
    // kUnexpectedFailure has no row and ends up here, as does any other unlisted number. The text
    // ends in a blank of its own.
    return QStringLiteral("Unexpected Error ");
}

QString framesetMessage()
{
    // Empty strings become blank lines in the message, and the last line gets no line end.
    return QStringList{
        QStringLiteral("This is a Frameset Container Page and you can't activate the Edit "),
        QStringLiteral(" mode but you can edit this page in HTML source code only !!! "),
        QString(),
        QStringLiteral("You can Load and edit your Frame Pages in new windows, select :"),
        QStringLiteral("       [ File ] [ New Window ] and [ Open ] your Frame Page "),
        QString(),
        QStringLiteral("       Activate View mode and HTML edit code mode !!! "),
        QString(),
        QStringLiteral("Tip: You can Convert this Frameset Container page to Embed Frame Link page."),
        QStringLiteral("Select: [Insert] [Embed Frame Link] !!!"),
    }.join(kCrLf);
}

QString mediaMessage()
{
    return QStringList{
        QStringLiteral("This Page Embed media files who can't view in Edit mode !!! :"),
        QString(),
        QStringLiteral(" 1) Automaticly create a Swap page~.html"),
        QStringLiteral(" 2) Automaticly create extension CLASSE2147418113"),
        QStringLiteral("      for all media, do not delete that extension. "),
        QStringLiteral(" 3) Automaticly DeActivate internal view mode. "),
        QString(),
        QStringLiteral("You can view all media in Preview mode only !!!"),
    }.join(kCrLf);
}

QString loadErrorMessage(const Failure& failure)
{
    // For kAccessDenied with the description "in use" the message begins "ACCESS DENIED (in use):
    // Activate View mode".
    return loadErrorName(failure.number) + QStringLiteral(" (") + failure.description
        + QStringLiteral("): Activate View mode you can edit this document in HTML code mode !!!");
}

QString headErrorMessage(const HeadScan& scan)
{
    // Shows the 1-based positions as `scanHead` gives them, so a second value of 0 means there was
    // no second tag.
    return QStringLiteral("<HEAD> Error scan at position %1 AND %2 : You must correct that error in HTML source code mode !!!")
        .arg(scan.first)
        .arg(scan.second);
}

QString unexpectedMessage(qsizetype textLength, qsizetype documentLength)
{
    // Characters read come first, characters kept second: 5000 and 120 read as "Unexpected Error
    // 5000 > 120".
    return QStringLiteral("Unexpected Error %1 > %2 Activate View mode you can edit this document in HTML code mode !!! ")
        .arg(textLength)
        .arg(documentLength);
}

} // namespace PageFile
