/*
 * Sorts one status text into a Result that tells the caller what to show, changing nothing itself.
 * The ignored text and the lock are tested first and return early, leaving the other fields at
 * their defaults. Otherwise the last four characters choose the kind, and a mail prefix is tried
 * only when no ending matched.
 */
#include "shell/browser/statusscan.h"

#include <QStringList>

namespace shell::StatusScan {

Result classify(const QString& text, const QString& ignoreTag, bool lock)
{
    Result r;
    // This comes before the lock, so an ignored text stays ignored even while the status line is
    // locked.
    if (text == ignoreTag) {
        r.ignored = true;
        return r;
    }
    if (lock) {
        r.plain = true;
        r.setsStatusText = true;
        return r;
    }
    r.webAddress = text.left(5).toUpper() == QLatin1String("HTTP:");
    r.setsStatusText = r.webAddress;
    const qsizetype slash = text.lastIndexOf(u'/');
    r.name = slash < 0 ? text : text.mid(slash + 1);
    const QString ending = text.right(4).toLower();

    static const QStringList files{".exe", ".zip", ".cab", ".rar", ".arj", ".arc", ".tar", ".taz", ".tgz", ".msi"};
    static const QStringList media{".avi", ".mp3", ".wav", ".mpg", ".mid", ".cda", ".wmv", "mpeg"};
    static const QStringList documents{".txt", ".doc", ".rtf", ".pdf"};
    static const QStringList pictures{".jpg", ".bmp", ".gif", "jpeg"};
    if (files.contains(ending)) {
        r.kind = Kind::File;
        r.picture = 3;
        r.announcement = QStringLiteral("File: ") + r.name;
        r.setsAddressTip = true;
    } else if (media.contains(ending)) {
        r.kind = Kind::Media;
        r.picture = 4;
        r.announcement = QStringLiteral("Media: ") + r.name;
        r.setsAddressTip = true;
    } else if (documents.contains(ending)) {
        r.kind = Kind::Document;
        r.picture = 5;
    } else if (pictures.contains(ending)) {
        r.kind = Kind::Picture;
        r.picture = 6;
    } else if (text.left(6).toUpper() == QLatin1String("MAILTO")) {
        r.kind = Kind::Mail;
        r.picture = 7;
        r.announcement = text + QStringLiteral(" ? ");
        r.setsAddressTip = true;
        r.setsStatusText = true;
    }
    return r;
}

} // namespace shell::StatusScan
