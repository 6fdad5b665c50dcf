/*
 * Counts the words and characters of a text and puts them, with the editor's own line count, into
 * the statistics box's message.
 */
#include "notepad/commands/statistics.h"

namespace scrivane {

TextStatistics TextStatistics::of(const QString& plainText, int displayLines)
{
    TextStatistics s;
    s.words = countWords(plainText);
    s.characters = plainText.size();
    s.lines = displayLines;
    return s;
}

qint64 TextStatistics::countWords(const QString& plainText)
{
    qint64 words = 0;
    qsizetype start = 0;
    const qsizetype n = plainText.size();
    // The equality lets an empty text run once and count nothing.
    while (start <= n) {
        qsizetype end = plainText.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = n;
        const QStringView piece = QStringView(plainText).mid(start, end - start);
        // Only blanks separate words: "a  b\r\nc" splits into "a", an empty piece and "b\r\nc",
        // which makes 2 words.
        if (!piece.isEmpty() && piece != u"\r\n" && piece != u"\r")
            ++words;
        start = end + 1;
    }
    return words;
}

QString TextStatistics::message(const QString& firstLine, const QLocale& systemLocale) const
{
    // The counts are always grouped, also where the locale leaves groups out by default.
    QLocale locale = systemLocale;
    // Only this one flag is cleared on a copy, so 1234567 is grouped while the locale's other
    // options stay.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString crlf = QStringLiteral("\r\n");
    return (firstLine.isEmpty() ? kNotYetSaved : firstLine) + crlf
        + QStringLiteral("Words :") + locale.toString(words) + crlf
        + QStringLiteral("Characters :") + locale.toString(characters) + crlf
        + QStringLiteral("Lines :") + locale.toString(lines);
}

} // namespace scrivane
