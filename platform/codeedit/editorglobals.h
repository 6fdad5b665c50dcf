#pragma once

#include "platform/codeedit/codemaxlanguage.h"

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// What every code editor control of the program shares: registered languages,
// hot keys for registered commands and the ten macro slots. Every EditorGlobals
// object reads and writes the same registry (like the globals object of the
// control it stands in for), so a window may create one where it needs it.
class EditorGlobals {
public:
    static constexpr int kMacroSlots = 10;

    // Registers `language` under `name`, replacing an earlier one of the same name
    // (names compared without regard to case). Refused (false) for an empty name or
    // a built-in name ("c/c++", "basic", "java", "pascal", "sql", "html", "xml").
    bool AddLanguage(const QString& name, const CodeMaxLanguage& language);
    [[nodiscard]] std::optional<CodeMaxLanguage> FindLanguage(const QString& name) const;
    [[nodiscard]] QStringList LanguageNames() const;
    [[nodiscard]] static bool IsBuiltInLanguage(const QString& name);

    // Slot 0..9: the recording in the macro format (macrodata.h); empty if none or
    // when the slot is out of range.
    [[nodiscard]] QByteArray GetMacroData(int slot) const;
    // Bytes the macro reader does not accept leave the slot empty; false then, and
    // for a slot out of range.
    bool SetMacroData(int slot, const QByteArray& bytes);
    // The slot a new recording goes to: the lowest empty one, slot 0 when none is.
    [[nodiscard]] int NextRecordingSlot() const;

    // Command numbers the program handles itself (1000 and up by habit); a control
    // raises RegisteredCommand for them. A hot key pressed in any control raises
    // its command there. An empty sequence only registers the number.
    void RegisterCommand(int command, const QKeySequence& hotKey = QKeySequence());
    [[nodiscard]] bool IsRegisteredCommand(int command) const;
    // The command of a pressed key combination, if one is registered.
    [[nodiscard]] std::optional<int> CommandForKey(const QKeySequence& key) const;

    // Forgets every language, command and macro (a fresh program; tests).
    static void Reset();
};

} // namespace platform
