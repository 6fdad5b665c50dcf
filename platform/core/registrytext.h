#pragma once

#include "platform/core/registrystore.h"

#include <QString>

namespace platform {

// A text value of the registry store, read the way the utility modules read it:
// only a value of type Sz counts, and its text ends at the first NUL character
// (an existing empty value gives the empty text). A missing key, a missing value
// or a value of any other type (ExpandSz included) gives `fallback`.
[[nodiscard]] QString readRegistryString(const RegistryStore& store, RegRoot root, const QString& subKey,
                                         const QString& valueName, const QString& fallback = QString());

} // namespace platform
