#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// Date and time texts by the suite's format patterns, as the date dialog offers
// them. Tokens (letters in any case): d, dd, ddd, dddd (day, weekday names);
// m, mm (month, or minutes right after an hour or before seconds), mmm, mmmm
// (month names); n, nn (minutes); yy, yyyy; h, hh; s, ss; AMPM, AM/PM, am/pm
// (morning/afternoon designators, and the hours on a 12-hour clock). "/" and ":"
// stand for the locale's date and time separators; text in double quotes and
// every other character are copied.
namespace DateText {

[[nodiscard]] QString format(const QDateTime& when, const QString& pattern, const QLocale& locale);

// The locale's separators, taken from its short date and time formats.
[[nodiscard]] QChar dateSeparator(const QLocale& locale);
[[nodiscard]] QChar timeSeparator(const QLocale& locale);

// The thirteen entries of the date list: `day` by the date patterns, `now`'s
// time of day by the time patterns.
[[nodiscard]] QStringList entries(const QDate& day, const QTime& now, const QLocale& locale);

} // namespace DateText
