/*
 * Builds a two-row table as RTF text. The column count becomes one rounded width, the width
 * becomes right boundaries, and these become the row definition. Each function clamps the count
 * itself, so it can be called alone: 0 gives one column, 9 gives six.
 */
#include "shell/document/richtexttable.h"

#include <QtGlobal>

#include <cmath>

namespace RichTextTable {

int columnWidth(int columns)
{
    columns = qBound(1, columns, kMaxColumns);
    return int(std::lround(double(kTotalWidth) / columns));
}

QList<int> boundaries(int columns)
{
    columns = qBound(1, columns, kMaxColumns);
    const int width = columnWidth(columns);
    QList<int> out;
    // Multiples of the rounded width keep the columns equal: four columns of 2150 end at 2150,
    // 4300, 6450 and 8600.
    for (int j = 1; j <= columns; ++j)
        out.append(width * j);
    return out;
}

QString rtf(int columns)
{
    columns = qBound(1, columns, kMaxColumns);
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral(
                      "{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
                      "Roman;}{\\f1\\fnil\\fcharset161{\\*\\fname Times New Roman;}Times New Roman Greek;}}") +
                  crlf + QStringLiteral("\\viewkind4\\uc1\\pard\\f0\\fs24") + crlf +
                  QStringLiteral("\\par \\trowd\\trgaph75\\trbrdrt\\brdrdb\\brdrw10 \\trbrdrb\\brdrdb\\brdrw10 "
                                 "\\clbrdrt\\brdrw15\\brdrs");
    for (const int boundary : boundaries(columns))
        out += QStringLiteral("\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr"
                              "\\brdrw15\\brdrs \\cellx") +
               QString::number(boundary);
    QString labels = QStringLiteral("\\pard\\intbl");
    QString texts = QStringLiteral("\\intbl");
    // The number of \cell marks in a row has to match the \cellx boundaries above, so both come
    // from the same clamped count.
    for (int j = 1; j <= columns; ++j) {
        labels += QStringLiteral("\\b LABEL %1\\b0\\cell").arg(j);
        texts += (j == 1 ? QStringLiteral(" Text %1\\cell") : QStringLiteral("  Text %1\\cell")).arg(j);
    }
    out += labels + QStringLiteral("\\row") + crlf;
    // This row has no \trowd of its own: an RTF row definition holds until the next one, so the
    // first row's boundaries apply here too.
    out += texts + QStringLiteral("\\row") + crlf;
    out += QStringLiteral("\\pard  \\f1") + crlf;
    out += QStringLiteral("\\par }") + crlf;
    return out;
}

} // namespace RichTextTable
