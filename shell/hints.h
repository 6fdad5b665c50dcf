#pragma once

#include <QString>

#include <optional>

namespace shell::Hints {

// How many numbers a kind of hint draws from (0 to count - 1); 0 for unknown kinds.
[[nodiscard]] int range(int kind);

// The hint of `kind` (1 search box, 2 documents and web notes) for the drawn
// number `r`, or nothing. Kind 1's engine hint reads the GO button's tooltip.
[[nodiscard]] std::optional<QString> hint(int kind, int r, const QString& goButtonTip);

} // namespace shell::Hints
