#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace scrivane {

// The eight forms of the current date and time that the date dialog offers,
// in the system's language and separators.
namespace DateForms {

constexpr int kCount = 8;

// Where the dialog gets the moment from; tests hand in a fixed clock.
using Clock = std::function<QDateTime()>;

// The locale's date separator ("/" in "DD/MM/YY") and time separator (":"),
// taken from its short formats; "/" and ":" when a format has none.
[[nodiscard]] QString dateSeparator(const QLocale& locale);
[[nodiscard]] QString timeSeparator(const QLocale& locale);

// The text listed for form `index` (0 to 7) at `moment`; empty for another index.
[[nodiscard]] QString listText(int index, const QDateTime& moment, const QLocale& locale);
// The text inserted for form `index`: the listed text, except that the
// 24-hour form drops its "-(24 hr)" and the general form is trimmed.
[[nodiscard]] QString insertedText(int index, const QDateTime& moment, const QLocale& locale);
[[nodiscard]] QStringList listTexts(const QDateTime& moment, const QLocale& locale);

} // namespace DateForms

} // namespace scrivane
