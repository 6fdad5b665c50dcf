/*
 * Moves favourites between a folder tree of ".url" files and an HTML bookmark file, through a flat
 * list in which each entry carries its own folder path. Export walks the tree and nests the list
 * again by comparing neighbouring paths, so the entries of one folder must stand together or its
 * heading is written twice. Import scans the HTML as a stream of tokens, rebuilds the paths with a
 * stack and writes one shortcut per entry.
 */
#include "shell/browser/favouritesexchange.h"

#include "platform/core/internetshortcut.h"
#include "platform/core/textfile.h"
#include "shell/browser/pagereports.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace shell::FavouritesExchange {

namespace {

// Recurses depth first, with `folders` as the path from the starting folder. Taking a folder's
// files before its sub-folders keeps neighbouring entries in the order bookmarkFile needs.
void collect(const QDir& dir, const QStringList& folders, QList<Favourite>& out)
{
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.url")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const platform::InternetShortcut::ReadResult read = platform::InternetShortcut::read(file.filePath());
        if (!read.readable || read.address.isEmpty())
            continue;
        out.append({folders, file.completeBaseName(), read.address});
    }
    // Linked folders are not followed, so a link back to a parent cannot make the recursion
    // endless.
    const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                 QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subs)
        collect(QDir(sub.filePath()), folders + QStringList{sub.fileName()}, out);
}

// Works in one pass and never scans replaced text again, so "&amp;lt;" gives "&lt;" and not "<".
QString decodeEntities(const QString& text)
{
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        // Zero, the surrogates D800 to DFFF and values above 10FFFF are not characters; such a
        // reference, like a number too large for uint, stays as written. "&#233;" and "&#xE9;"
        // both give the same letter.
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            replacement = QString::fromUcs4(&c, 1);
        } else if (name == QLatin1String("amp")) {
            replacement = QStringLiteral("&");
        } else if (name == QLatin1String("lt")) {
            replacement = QStringLiteral("<");
        } else if (name == QLatin1String("gt")) {
            replacement = QStringLiteral(">");
        } else if (name == QLatin1String("quot")) {
            replacement = QStringLiteral("\"");
        } else if (name == QLatin1String("apos")) {
            replacement = QStringLiteral("'");
        } else if (name == QLatin1String("nbsp")) {
            replacement = QString(QChar(0xA0));
        } else if (!name.startsWith(QLatin1Char('#'))) {
            // Every other name HTML gives a character ("&eacute;"), as the toolkit's
            // reader of HTML knows them; a name it does not know stays as written.
            const QString decoded = QTextDocumentFragment::fromHtml(m.captured(0)).toPlainText();
            if (decoded != m.captured(0) && !decoded.isEmpty())
                replacement = decoded;
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString stripTags(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(html).remove(tag);
}

} // namespace

QList<Favourite> readFolder(const QString& folder)
{
    QList<Favourite> out;
    // The path starts empty, so the chosen folder's own name appears in no entry.
    collect(QDir(folder), {}, out);
    return out;
}

QString bookmarkFile(const QList<Favourite>& favourites)
{
    QStringList lines{QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"),
                      QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"),
                      QStringLiteral("<TITLE>Bookmarks</TITLE>"), QStringLiteral("<H1>Bookmarks</H1>"),
                      QStringLiteral("<DL><p>")};
    QStringList open; // the folders whose lists are open, outermost first
    // Reads `open` at the moment of the call: 4 spaces with no folder open, 8 inside one. Changing
    // `open` before or after a line therefore sets that line's depth.
    const auto indent = [&open] { return QString((open.size() + 1) * 4, QLatin1Char(' ')); };
    for (const Favourite& favourite : favourites) {
        // Counts the leading folders shared with the previous entry. Going from A/B to A/C gives
        // 1: B is closed, A stays open and C is opened.
        qsizetype common = 0;
        while (common < open.size() && common < favourite.folders.size() &&
               open.at(common) == favourite.folders.at(common))
            ++common;
        while (open.size() > common) {
            // Removed first, so that the end tag gets the same indent as the start of its list.
            open.removeLast();
            lines.append(indent() + QStringLiteral("</DL><p>"));
        }
        for (qsizetype i = common; i < favourite.folders.size(); ++i) {
            lines.append(indent() + QStringLiteral("<DT><H3>") + favourite.folders.at(i).toHtmlEscaped() +
                         QStringLiteral("</H3>"));
            lines.append(indent() + QStringLiteral("<DL><p>"));
            open.append(favourite.folders.at(i));
        }
        lines.append(indent() + QStringLiteral("<DT><A HREF=\"") + favourite.address.toHtmlEscaped() +
                     QStringLiteral("\">") + favourite.title.toHtmlEscaped() + QStringLiteral("</A>"));
    }
    // Closes what the last favourite left open; the end tag after this loop belongs to the
    // outermost list.
    while (!open.isEmpty()) {
        open.removeLast();
        lines.append(indent() + QStringLiteral("</DL><p>"));
    }
    lines.append(QStringLiteral("</DL><p>"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QList<Favourite> parseBookmarkFile(const QString& html)
{
    // Headings, list starts and ends, and links, in the order they come.
    static const QRegularExpression token(
        QStringLiteral("<H3[^>]*>(.*?)</H3\\s*>|<DL[\\s>]|</DL\\s*>|<A\\s([^>]*)>(.*?)</A\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression href(QStringLiteral("\\bHREF\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<Favourite> out;
    QStringList folders;
    QString heading;     // the heading whose list has not begun yet
    bool pending = false;
    int depth = 0;       // lists open
    QList<int> headingDepth; // the list depth at which each open folder began
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString whole = m.captured(0);
        // A group that took no part in the match starts at -1, which tells the tokens apart even
        // when a heading is empty.
        if (m.capturedStart(1) >= 0) {
            // Tags go before references are decoded, so an escaped "&lt;b&gt;" in a name survives
            // as text. Link titles are treated alike.
            heading = decodeEntities(stripTags(m.captured(1))).trimmed();
            pending = true;
        } else if (whole.startsWith(QLatin1String("</"))) {
            // Only a list that a heading opened takes a folder off the path. With the outer list
            // at depth 1 and a folder begun at depth 2, the first end tag removes the folder and
            // the second only lowers the depth.
            if (!headingDepth.isEmpty() && headingDepth.last() == depth) {
                headingDepth.removeLast();
                folders.removeLast();
            }
            // Surplus end tags stop at zero, so a later list still counts from 1.
            depth = std::max(0, depth - 1);
        } else if (m.capturedStart(2) >= 0) {
            const QRegularExpressionMatch link = href.match(m.captured(2));
            if (!link.hasMatch())
                continue;
            // Just one of the three forms (double quotes, single quotes, none) can match; the
            // other captures are empty, so joining them yields the address.
            const QString address = decodeEntities(link.captured(1) + link.captured(2) + link.captured(3)).trimmed();
            if (address.isEmpty())
                continue;
            out.append({folders, decodeEntities(stripTags(m.captured(3))).trimmed(), address});
        } else { // a list begins
            ++depth;
            // A heading becomes a folder only when the next list starts. Links before that keep
            // the outer path, and a second heading replaces the first. A list without a heading
            // adds depth but no folder.
            if (pending) {
                folders.append(heading);
                headingDepth.append(depth);
                pending = false;
            }
        }
    }
    return out;
}

ImportResult importInto(const QString& folder, const QList<Favourite>& favourites)
{
    ImportResult result;
    for (const Favourite& favourite : favourites) {
        if (PageReports::isScriptAddress(favourite.address)) {
            ++result.skipped;
            continue;
        }
        QDir dir(folder);
        // Each folder name passes through safeFileName before it joins the path, as the title does
        // below; staying inside `folder` rests on both.
        for (const QString& sub : favourite.folders)
            dir.setPath(dir.filePath(PageReports::safeFileName(sub)));
        QString title = favourite.title.isEmpty() ? favourite.address : favourite.title;
        const QString stem = PageReports::safeFileName(title);
        const QString name = stem + QStringLiteral(".url");
        // The favourite may be there under its name or, when another of the same
        // name came first, under a numbered name an earlier import gave it.
        bool there = false;
        // Tries "News.url", "News (2).url", "News (3).url" and so on, until a name is free or a
        // file holds the same address.
        for (int n = 1;; ++n) {
            const QString existing =
                dir.filePath(n == 1 ? name : stem + QStringLiteral(" (%1).url").arg(n));
            if (!QFileInfo::exists(existing))
                break;
            // Files written earlier in this run count too, so an entry listed twice with the same
            // folders, title and address is written once.
            if (platform::InternetShortcut::read(existing).address == favourite.address) {
                there = true;
                break;
            }
        }
        if (there) {
            ++result.skipped;
            continue;
        }
        // The numbered form searched above has to match the names given here, or a repeated import
        // would not recognise its own files.
        const QString path = PageReports::freePath(dir.path(), name);
        QString error;
        // A name the import makes in the favourites folder: never written through a link.
        if (!platform::TextFile::writeBytes(platform::FileWriter::OwnName(path), platform::InternetShortcut::bytes(favourite.address), &error)) {
            // Keeps the first error and goes on with the next favourite. A failed one counts as
            // neither written nor skipped, so the two counts may add up to less than the list.
            if (result.error.isEmpty())
                result.error = error;
            continue;
        }
        ++result.written;
    }
    return result;
}

} // namespace shell::FavouritesExchange
