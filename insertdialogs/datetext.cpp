/*
 * Turns a date and time into text by a spreadsheet-like pattern such as "dd/mm/yy hh:mm", with
 * names and separators taken from a locale. A pattern is first split into tokens, which also
 * settles whether an m stands for month or minute; the formatter then walks the tokens and appends
 * each one's text. The list of ready-made entries runs that formatter over fixed patterns for one
 * moment, so its lines all show the same date and time.
 */
#include "insertdialogs/datetext.h"

#include <vector>

namespace DateText {
namespace {

// MonthOrMinute exists only while a pattern is being split: a run of one or two m's stays
// undecided until its neighbours are known.
enum class Kind { Literal, Day, Month, MonthOrMinute, Minute, Year, Hour, Second, AmPm, DateSep, TimeSep };

struct Token {
    Kind kind;
    int count = 0;     // letters in the run
    QString literal;   // Literal text; for AmPm the pattern's own spelling
};

// Text between single quotes in a locale format is skipped, so punctuation inside it is not taken
// for the separator. "d.M.yyyy" gives '.'; a format of letters and blanks only gives the fallback.
QChar firstSeparator(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

std::vector<Token> tokenize(const QString& pattern)
{
    std::vector<Token> tokens;
    // Codes are matched in the lower-case copy, so "DD" works as "dd", while literal text is cut
    // from the pattern itself and keeps its capitals.
    const QString lower = pattern.toLower();
    const int length = int(pattern.size());
    int i = 0;
    while (i < length) {
        const QChar c = lower.at(i);
        if (c == QLatin1Char('"')) {
            const int end = int(pattern.indexOf(QLatin1Char('"'), i + 1));
            // A quote that is never closed takes the rest of the pattern as literal text, and the
            // step past it then ends the loop.
            const int stop = end < 0 ? length : end;
            tokens.push_back({Kind::Literal, 0, pattern.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        // Both AM/PM forms are tested before the single letters; otherwise their m's would be read
        // as month or minute codes.
        if (lower.mid(i, 4) == QLatin1String("ampm")) {
            tokens.push_back({Kind::AmPm, 4, {}});
            i += 4;
            continue;
        }
        if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            tokens.push_back({Kind::AmPm, 5, pattern.mid(i, 5)});
            i += 5;
            continue;
        }
        Kind kind = Kind::Literal;
        switch (c.unicode()) {
        case 'd': kind = Kind::Day; break;
        case 'm': kind = Kind::Month; break;
        case 'n': kind = Kind::Minute; break;
        case 'y': kind = Kind::Year; break;
        case 'h': kind = Kind::Hour; break;
        case 's': kind = Kind::Second; break;
        case '/': kind = Kind::DateSep; break;
        case ':': kind = Kind::TimeSep; break;
        default: break;
        }
        if (kind == Kind::Literal) {
            tokens.push_back({Kind::Literal, 0, QString(pattern.at(i))});
            ++i;
            continue;
        }
        if (kind == Kind::DateSep || kind == Kind::TimeSep) {
            tokens.push_back({kind, 1, {}});
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < length && lower.at(i + run) == c)
            ++run;
        // Three or more m's can only be a month name, so they need no look at the neighbours.
        if (kind == Kind::Month && run <= 2)
            kind = Kind::MonthOrMinute;
        tokens.push_back({kind, run, {}});
        i += run;
    }

    // "m" and "mm" are minutes right after an hour or right before seconds (the
    // separators and blanks between them do not count).
    const auto isFiller = [](const Token& t) {
        return t.kind == Kind::TimeSep || (t.kind == Kind::Literal && t.literal.trimmed().isEmpty());
    };
    // In "hh:mm" the search backwards skips the colon and meets the hour, so mm is minutes; in
    // "mm:ss" the search forwards meets the seconds. In "dd/mm/yy" the date separator is no filler
    // and stops both searches, which leaves the month.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Kind::MonthOrMinute)
            continue;
        bool minute = false;
        for (std::size_t b = k; b-- > 0;) {
            if (isFiller(tokens[b]))
                continue;
            minute = tokens[b].kind == Kind::Hour;
            break;
        }
        for (std::size_t f = k + 1; !minute && f < tokens.size(); ++f) {
            if (isFiller(tokens[f]))
                continue;
            minute = tokens[f].kind == Kind::Second;
            break;
        }
        tokens[k].kind = minute ? Kind::Minute : Kind::Month;
    }
    return tokens;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QChar dateSeparator(const QLocale& locale)
{
    return firstSeparator(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar timeSeparator(const QLocale& locale)
{
    return firstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString format(const QDateTime& when, const QString& pattern, const QLocale& locale)
{
    const std::vector<Token> tokens = tokenize(pattern);
    // The whole pattern is searched first because the AM/PM mark usually follows the hour it
    // changes.
    bool twelveHour = false;
    for (const Token& t : tokens)
        twelveHour = twelveHour || t.kind == Kind::AmPm;

    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.literal;
            break;
        case Kind::DateSep:
            // The slash is only a placeholder: with a locale whose short date uses dots,
            // "dd/mm/yy" comes out as 05.03.24.
            out += dateSeparator(locale);
            break;
        case Kind::TimeSep:
            out += timeSeparator(locale);
            break;
        case Kind::Day:
            if (t.count == 1)
                out += QString::number(date.day());
            else if (t.count == 2)
                out += twoDigits(date.day());
            else
                out += locale.dayName(date.dayOfWeek(), t.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case Kind::Month:
            if (t.count == 1)
                out += QString::number(date.month());
            else if (t.count == 2)
                out += twoDigits(date.month());
            else
                out += locale.monthName(date.month(), t.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case Kind::MonthOrMinute: // resolved by tokenize
        case Kind::Minute:
            out += t.count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case Kind::Year:
            // A single y gives the day of the year, two the last two digits (2005 becomes 05), and
            // three or more the year padded to four digits.
            if (t.count == 1)
                out += QString::number(date.dayOfYear());
            else if (t.count == 2)
                out += twoDigits(date.year() % 100);
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case Kind::Hour: {
            int hour = time.hour();
            if (twelveHour) {
                // Midnight and noon both leave 0 here and are shown as 12; 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += t.count == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case Kind::Second:
            out += t.count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case Kind::AmPm: {
            const bool morning = time.hour() < 12;
            // The count tells the two forms apart: 4 is "ampm", which uses the locale's own texts,
            // and 5 is "am/pm", whose first letter alone decides the case of the result.
            if (t.count == 4) {
                out += morning ? locale.amText() : locale.pmText();
            } else {
                // "AM/PM" writes capitals, "am/pm" small letters.
                const bool capitals = t.literal.at(0).isUpper();
                const QString text = morning ? QStringLiteral("am") : QStringLiteral("pm");
                out += capitals ? text.toUpper() : text;
            }
            break;
        }
        }
    }
    return out;
}

// At 14:05 the "hh:mm" entry reads 14:05 with a colon locale, while "hh:mm AMPM" reads 02:05 and
// the locale's afternoon text.
QStringList entries(const QDate& day, const QTime& now, const QLocale& locale)
{
    const QDateTime at(day, now);
    const auto f = [&](const char* pattern) { return format(at, QString::fromLatin1(pattern), locale); };
    const QString shortDate = f("dd/mm/yy");
    return {
        shortDate,
        f("dd mmmm yyyy"),
        f("dd mmmm, yyyy"),
        f("mmmm dd, yyyy"),
        f("dd/mmm/yy"),
        f("mmmm, yy"),
        f("mmm/yy"),
        shortDate + QLatin1Char(' ') + f("hh:mm"),
        shortDate + QLatin1Char(' ') + f("hh:mm:ss"),
        f("hh:mm"),
        f("hh:mm:ss"),
        f("hh:mm AMPM"),
        f("hh:mm:ss AMPM"),
    };
}

} // namespace DateText
