#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <QStringList>

// The page analyzer's decisions on addresses and text, without a window.
namespace PageText {

enum class Kind { None, Download, Media, Mail, Page };

// By the last four characters in lower case: ".exe", ".zip", ".cab", ".rar" are
// downloads; ".avi", ".mp3", ".wav", ".mpg", ".mid", ".cda", ".wmv", "mpeg" media;
// anything else a page.
[[nodiscard]] Kind ClassifyUrl(const QString& address);

// Whether a navigation to `url` is caught into the URL box instead of followed
// (the browser's own list of nine endings, any case).
[[nodiscard]] bool catchesNavigation(const QString& url);

// The kind a status text shows: download, media, "MAILTO" mail, else page.
[[nodiscard]] Kind statusKind(const QString& text);

// What lies under a point of a text view.
struct Hyperlink {
    bool changed = true;  // false: the point was at the text's first character; nothing changes
    QString word;         // the result
    Kind picture = Kind::None;
    QString panelText;
    bool hand = false;    // the hand pointer
};

// `text` holds at least the line of the point with its CR LF; `p` is the point's
// index in it. The scans stop at blanks and line ends, so only the point's line is read.
// `atTextStart`: the point is the first character of the whole text.
[[nodiscard]] Hyperlink GetHyperlink(const QString& text, qsizetype p, bool atTextStart = false);

// The downloads list of the page's link addresses: each download or media address with
// CR LF, then 37 hyphens and "Found N Downloads"; "No Downloads" when there is none.
[[nodiscard]] QString downloadsList(const QStringList& addresses);
// Every address followed by CR LF.
[[nodiscard]] QString linksList(const QStringList& addresses);

// The address a dropped text gives: line breaks as blanks, trimmed; "www." gains
// "http://", a text with "@" that begins with neither "HTTP" nor "MAIL" gains "mailto:".
// Empty text when nothing is left.
[[nodiscard]] QString droppedAddress(const QString& text);
// The address of a dropped shortcut file: its second line after "BASEURL=" or "URL=",
// else after its first 8 characters; nothing for a file of one line or a binary file.
// `fallbackSkip` is how many characters a second line with neither prefix loses.
[[nodiscard]] std::optional<QString> shortcutAddress(const QByteArray& file, int fallbackSkip = 8);
// An ftp address's password shown as "****" (for the report log).
[[nodiscard]] QString maskPassword(const QString& text);

// The images scan over a page's HTML: every whole-word "src=" (any case) counts, its
// attribute text runs to the next blank, CR or LF, and it is listed when the four
// characters before its last one are ".gif", ".jpg", "jpeg", ".bmp" or ".ico".
struct ImageScan {
    QString imageLines; // "<IMG alt="n" hspace=0 src=... align=baseline border=1>&nbsp;" lines
    QString listLines;  // "Image n  address" lines
    int found = 0;      // every "src=" found
};
[[nodiscard]] ImageScan HTMLLink(const QString& html);
// The picture page around the image lines, as written to ImageScan.html.
[[nodiscard]] QString imagePage(const QString& imageLines);
// The blank page the scan pastes into (Temp2.html).
[[nodiscard]] QString blankPage();

// Save As of the text view: the filter index the caption chooses (1 to 5), and the
// name a chosen index gives (its extension appended or put in place of the last one).
[[nodiscard]] int saveIndexForCaption(const QString& caption);
struct SaveChoice {
    QString path;
    bool richText = false;
};
[[nodiscard]] SaveChoice saveName(const QString& chosen, int filterIndex);

} // namespace PageText
