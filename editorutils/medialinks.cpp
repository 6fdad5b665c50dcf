/*
 * Puts a marker after media extensions in a text and takes it out again.
 */
#include "editorutils/medialinks.h"

#include <QStringList>

namespace Declares {

QString MaskMediaLinks(QString& text)
{
    static const QStringList extensions = {
        QStringLiteral(".wav"), QStringLiteral(".mid"), QStringLiteral(".mp3"), QStringLiteral(".wma"),
        QStringLiteral(".aif"), QStringLiteral(".snd"), QStringLiteral(".avi"), QStringLiteral(".asf"),
        QStringLiteral(".asx"), QStringLiteral(".mpg"), QStringLiteral(".mpeg"), QStringLiteral(".wax"),
        QStringLiteral(".wvx"), QStringLiteral(".swf")};
    const QString marker = QString::fromUtf16(kMediaMarker);
    // No extension begins another and the marker has no dot, so one call marks each occurrence
    // once. A second call adds a second marker, and UnmaskMediaLinks removes both.
    for (const QString& extension : extensions)
        text.replace(extension, extension + marker, Qt::CaseSensitive);
    return text;
}

QString UnmaskMediaLinks(const QString& text)
{
    QString result = text;
    result.remove(QString::fromUtf16(kMediaMarker), Qt::CaseSensitive);
    return result;
}

} // namespace Declares
