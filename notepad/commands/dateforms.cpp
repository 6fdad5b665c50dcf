/*
 * Builds the texts of eight date and time forms from one moment and a locale. listText holds the
 * layouts; listTexts runs it over each index for display, and insertedText takes its result and
 * strips what belongs only in the list. The separators are picked out of the locale's short format
 * patterns. No state is kept.
 */
#include "notepad/commands/dateforms.h"

namespace scrivane {

namespace DateForms {
namespace {

// The first character of `format` that is not a field letter or a quote.
QString firstSeparator(const QString& format, const QString& fallback)
{
    for (const QChar c : format) {
        // Skipping letters passes over the fields, so "dd/MM/yy" gives "/". Blanks are skipped
        // too: "d. M. yyyy" gives "." alone.
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
            return QString(c);
    }
    return fallback;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The locale's long time without the time zone: the system time of the general form.
QString systemTime(const QTime& time, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The zone field leaves a blank behind, as in "HH:mm:ss t", which the trimming below takes
    // away.
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

} // namespace

QString dateSeparator(const QLocale& locale)
{
    return firstSeparator(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString timeSeparator(const QLocale& locale)
{
    return firstSeparator(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

QString listText(int index, const QDateTime& moment, const QLocale& locale)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const QString ds = dateSeparator(locale);
    const QString ts = timeSeparator(locale);
    // The padding keeps two digits for early years: 2005 % 100 is 5, shown as "05".
    const QString yy = twoDigits(d.year() % 100);
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    switch (index) {
    case 0:
        return twoDigits(d.day()) + ds + twoDigits(d.month()) + ds + yy;
    case 1:
        return QString::number(d.day()) + ds + twoDigits(d.month()) + ds + yy;
    case 2:
        return twoDigits(d.day()) + ds + twoDigits(d.month()) + ds + yyyy;
    case 3:
        // This form has fixed hyphens, whatever separator the locale uses.
        return yyyy + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
    case 4:
        return locale.dayName(d.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") + QString::number(d.day())
            + QLatin1Char(' ') + locale.monthName(d.month(), QLocale::LongFormat) + QLatin1Char(' ') + yyyy;
    case 5:
        return twoDigits(t.hour()) + ts + twoDigits(t.minute()) + ts + twoDigits(t.second())
            + QStringLiteral("-(24 hr)");
    case 6:
        return QString::number(t.hour()) + ts + twoDigits(t.minute()) + ts + twoDigits(t.second());
    case 7:
        return locale.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') + systemTime(t, locale);
    default:
        return QString();
    }
}

QString insertedText(int index, const QDateTime& moment, const QLocale& locale)
{
    QString text = listText(index, moment, locale);
    // chop cuts by length without looking at the text, so this literal must stay the same as the
    // suffix in case 5 of listText: "14:05:09-(24 hr)" loses 8 characters and leaves "14:05:09".
    if (index == 5)
        text.chop(QStringLiteral("-(24 hr)").size());
    else if (index == 7)
        text = text.trimmed();
    return text;
}

QStringList listTexts(const QDateTime& moment, const QLocale& locale)
{
    QStringList texts;
    // Position i of the list holds form i, so a row number can go straight to insertedText.
    for (int i = 0; i < kCount; ++i)
        texts.append(listText(i, moment, locale));
    return texts;
}

} // namespace DateForms

} // namespace scrivane
