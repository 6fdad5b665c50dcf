#pragma once

#include <QSet>
#include <QString>

namespace css {

// Which CSS properties set which others when declared later in the same rule:
// every shorthand of CSS 2.1 and the current modules with all its longhands, and
// the logical properties with the physical ones they are on a left-to-right,
// horizontal page. Names are in lower case.

// Every property that sets all that `property` sets (its shorthands, its
// logical or physical twin, "all"): declared after it, one of them decides its
// value.
[[nodiscard]] const QSet<QString>& alsoSetBy(const QString& property);

// Whether `other` sets some of what `property` sets without being `property`
// ("overflow-x" and "overflow-inline" for "overflow", "margin" for
// "margin-top", "border-left-color" for "border").
[[nodiscard]] bool setsPartOf(const QString& other, const QString& property);

// The standard property a "-webkit-" name stands for where the web engine takes it
// as that property ("-webkit-padding-start": "padding-inline-start"); any other
// name as given.
[[nodiscard]] QString standardName(const QString& property);

// The longhands `property` sets, itself for a longhand (a logical one as its
// physical twin).
[[nodiscard]] const QSet<QString>& longhandsOf(const QString& property);

} // namespace css
