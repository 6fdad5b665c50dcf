#pragma once

#include <QString>

#include <optional>

namespace css {

// The value a declaration of `shorthand` gives its part `part` (a longhand, or a
// shorthand of some of its longhands), `value` without comments and "!important":
// read by the shorthand's own grammar, a part the value leaves out being given its
// initial value. Nothing where the declaration gives the part no value the editor
// can tell: a value the grammar does not take (a browser drops the whole
// declaration, so it applies nothing), one that holds a variable (known only where
// the page is shown), a system font, a function or keyword the editor does not know.
//
// Told: a keyword every property takes ("inherit"), a logical property's value for
// its physical twin, the sides of a box shorthand (margin, padding, inset,
// border-width, -style and -color, and their logical halves), a border's width,
// style and colour, and the parts of `font` and `background`.
[[nodiscard]] std::optional<QString> partGiven(const QString& shorthand, const QString& value, const QString& part);

} // namespace css
