#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Plain decisions of the browser window's page reports, web notes, shortcuts and
// Open dispatcher: texts in, texts out, no window involved.
namespace shell::PageReports {

// What a report is made of: the page's title and address and its links in
// document order, each as the browser resolved it.
struct PageLinks {
    QString title;
    QString address;
    QStringList links;
};

// Whether the link's last four characters, lower-cased, are one of the
// download tails (".zip", ".exe", "mpeg" …); a query or fragment after the
// extension, or a five-letter extension other than mpeg, is no download.
[[nodiscard]] bool isDownload(const QString& link);

// Whether the first six characters, upper-cased, are "MAILTO".
[[nodiscard]] bool isMailLink(const QString& link);

// "javascript:" and "data:" addresses (any case, blanks and control characters
// before them ignored): a report shows them as text, never as a link.
[[nodiscard]] bool isScriptAddress(const QString& link);

// The report pages, every line ended by CR LF. Title and addresses are
// HTML-escaped; script addresses appear as text.
[[nodiscard]] QString linksPage(const PageLinks& page);
[[nodiscard]] QString downloadsPage(const PageLinks& page);
[[nodiscard]] QString emailsPage(const PageLinks& page);
// One link address per line, CR LF after each (the links as text).
[[nodiscard]] QString linksText(const QStringList& links);

// ---- Internet shortcuts ----

// ---- Web notes ----

// The new empty note page for the date and time texts of its heading.
[[nodiscard]] QString notesTemplate(const QString& date, const QString& time);
// The empty page a copied note starts from, with `content` in its paragraph.
[[nodiscard]] QString notePage(const QString& content);
// The heading's date ("dd/mm/yy") and time ("hh:mm") with the system's separators.
[[nodiscard]] QString headingDate(const QDateTime& when, QChar separator);
[[nodiscard]] QString headingTime(const QDateTime& when, QChar separator);
// The separators of the system's short date and time formats.
[[nodiscard]] QChar systemDateSeparator();
[[nodiscard]] QChar systemTimeSeparator();
// "Day05-03-07_14-30.html" for a new empty note.
[[nodiscard]] QString newNoteName(const QDateTime& when);
// "Day05-03-07_14-30 <title>.html" for a note kept from a page; the caption
// goes through the title rule and loses anything that could leave the folder.
[[nodiscard]] QString keptNoteName(const QDateTime& when, const QString& caption);
// A file name with path separators, ".." and control characters taken out, never
// beginning with a dot (see OutsideName::fileName).
[[nodiscard]] QString safeFileName(const QString& name);
// `folder`/`fileName` when nothing (a file, a folder, a link) stands there yet;
// otherwise the first free "name (2).ext", "name (3).ext" … so no note replaces
// another, nor is refused for a link left under its name.
[[nodiscard]] QString freePath(const QString& folder, const QString& fileName);

// ---- Open File ----

enum class OpenKind { Picture, RichText, Text, Shortcut, Page };
// By the last three characters of the file name, upper-cased.
[[nodiscard]] OpenKind openKind(const QString& fileName);
// Whether the last four characters, upper-cased, are ".HTM" or "HTML".
[[nodiscard]] bool isHtmlName(const QString& fileName);

} // namespace shell::PageReports
