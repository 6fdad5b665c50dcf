#pragma once

#include "platform/core/settingsstore.h"

#include <QString>

#include <array>

namespace platform {

class CodeMax;

// Carries a code editor control's colours, display switches, numbering and
// font between the control and the settings store: application `app` (the
// program's title, "Quarn Web Edit" or "Quarn Source Edit"), section "Settings".
namespace CodeMaxSettings {

// Keys of the colour slots 0..30 as written. Slot 13 is read as
// "cmClrScopeKeywordbk", the same key to a store that ignores letter case.
[[nodiscard]] const std::array<const char*, 31>& colorKeys();
// The colours used when a key is missing.
[[nodiscard]] const std::array<int, 31>& defaultColors();

struct ReadOptions {
    // Corvello's reading leaves the font name as the control has it.
    bool applyFontName = true;
};

// Applies every stored value (the key's default when missing) to `control`. A
// value that does not convert leaves its property as it was; the rest still apply.
void ReadCodeMaxSettings(CodeMax& control, const SettingsStore& store, const QString& app,
                         ReadOptions options = {});
// Stores every value of `control`, including "left", its left position in twips.
void WriteCodeMaxSettings(const CodeMax& control, SettingsStore& store, const QString& app);

} // namespace CodeMaxSettings
} // namespace platform
