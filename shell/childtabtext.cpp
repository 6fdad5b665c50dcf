/*
 * Turns a child window's id and source text into the key, caption and picture number of its tab.
 * The functions are independent and keep no state beyond a constant table of endings.
 */
#include "shell/childtabtext.h"

#include <QStringList>

#include <array>
#include <utility>

namespace shell::ChildTabText {

QString key(const QString& handleText)
{
    return QStringLiteral("hWnd ") + handleText;
}

QString handleText(qint64 id)
{
    // 42 becomes " 42" and -5 stays "-5", so key gives "hWnd  42" with two blanks; lookups must
    // build the key the same way.
    return id < 0 ? QString::number(id) : QLatin1Char(' ') + QString::number(id);
}

QString caption(const QString& source)
{
    QString text = source;
    // Every occurrence is removed, not just a leading one, and the cut to 25 characters comes
    // afterwards.
    text.remove(QStringLiteral("http://"), Qt::CaseSensitive);
    text.remove(QStringLiteral("www."), Qt::CaseSensitive);
    return text.left(25);
}

int pictureFor(const QString& source, int picture)
{
    // Tested in this order; the first ending that matches wins.
    static const std::array<std::pair<int, QStringList>, 9> endings{{
        {PicturePicture, {".BMP", ".GIF", ".JPG", ".ICO", ".WMF"}},
        {PictureDownload, {".ZIP", ".EXE", ".MSI"}},
        {PictureMedia, {".AVI", ".MP3", ".WAV", ".MPG", ".MID", ".CDA", ".WMV", "MPEG"}},
        {PictureRtfDoc, {".RTF", ".DOC"}},
        {PictureMail, {".EML"}},
        {PicturePdf, {".PDF"}},
        {PictureXml, {".XML"}},
        {PictureScript, {".ASP", ".PHP"}},
        {PictureSheet, {".XLS"}},
    }};
    const QString ending = source.right(4).toUpper();
    for (const auto& [number, names] : endings)
        if (names.contains(ending))
            return number;
    return picture;
}

} // namespace shell::ChildTabText
