/*
 * Looks up one store value and decodes its bytes as text.
 */
#include "platform/core/registrytext.h"

namespace platform {

QString readRegistryString(const RegistryStore& store, RegRoot root, const QString& subKey,
                           const QString& valueName, const QString& fallback)
{
    const std::optional<RegValue> value = store.value(root, subKey, valueName);
    if (!value || value->type != RegType::Sz)
        return fallback;
    // UTF-8 uses a zero byte only for NUL, so cutting before decoding splits no character.
    const qsizetype nul = value->data.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? value->data : value->data.left(nul));
}

} // namespace platform
