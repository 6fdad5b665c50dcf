/*
 * Keeps one registry for the whole process, built on first use, and has the EditorGlobals methods
 * work on it, so what one object registers another finds at once. Nothing here locks, so calls
 * must not overlap across threads.
 */
#include "platform/codeedit/editorglobals.h"

#include "platform/codeedit/macrodata.h"

#include <QHash>
#include <QMap>

#include <array>

namespace platform {
namespace {

struct Registry {
    // Keyed by the lower-cased name; the value keeps the name as registered.
    QMap<QString, std::pair<QString, CodeMaxLanguage>> languages;
    // Each slot is either empty or holds bytes that MacroData::write produced.
    std::array<QByteArray, EditorGlobals::kMacroSlots> macros;
    QMap<int, QKeySequence> commands;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

bool EditorGlobals::IsBuiltInLanguage(const QString& name)
{
    static const QStringList builtIn = {QStringLiteral("c/c++"), QStringLiteral("basic"), QStringLiteral("java"),
                                        QStringLiteral("pascal"), QStringLiteral("sql"), QStringLiteral("html"),
                                        QStringLiteral("xml")};
    return builtIn.contains(name.toLower());
}

// Registering "Lua" and then "LUA" leaves one entry, spelled "LUA", because the map key is
// lower-cased.
bool EditorGlobals::AddLanguage(const QString& name, const CodeMaxLanguage& language)
{
    if (name.isEmpty() || IsBuiltInLanguage(name))
        return false;
    registry().languages.insert(name.toLower(), {name, language});
    return true;
}

// Returns a copy, so a later AddLanguage or Reset does not change what the caller holds.
std::optional<CodeMaxLanguage> EditorGlobals::FindLanguage(const QString& name) const
{
    const auto it = registry().languages.constFind(name.toLower());
    if (it == registry().languages.cend())
        return std::nullopt;
    return it->second;
}

// Names come in the order of their lower-cased keys: "Ada", "lua", "Zig".
QStringList EditorGlobals::LanguageNames() const
{
    QStringList names;
    for (const auto& entry : registry().languages)
        names << entry.first;
    return names;
}

QByteArray EditorGlobals::GetMacroData(int slot) const
{
    if (slot < 0 || slot >= kMacroSlots)
        return {};
    return registry().macros[slot];
}

// Bytes that are refused also erase the slot's earlier recording; a slot out of range changes
// nothing.
bool EditorGlobals::SetMacroData(int slot, const QByteArray& bytes)
{
    if (slot < 0 || slot >= kMacroSlots)
        return false;
    const auto steps = MacroData::read(bytes);
    // Stored as written afresh, so padding a reader added does not survive a save.
    registry().macros[slot] = steps ? MacroData::write(*steps) : QByteArray();
    return steps.has_value();
}

// Reserves nothing: until SetMacroData fills the slot, repeated calls return the same one.
int EditorGlobals::NextRecordingSlot() const
{
    for (int slot = 0; slot < kMacroSlots; ++slot)
        if (registry().macros[slot].isEmpty())
            return slot;
    return 0;
}

// Registering a number again replaces its hot key, and an empty sequence removes it.
void EditorGlobals::RegisterCommand(int command, const QKeySequence& hotKey)
{
    registry().commands.insert(command, hotKey);
}

bool EditorGlobals::IsRegisteredCommand(int command) const
{
    return registry().commands.contains(command);
}

std::optional<int> EditorGlobals::CommandForKey(const QKeySequence& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    // Commands are tried in ascending number, so if 1000 and 1001 share a key, 1000 is returned.
    // Commands without a hot key are skipped.
    for (auto it = registry().commands.cbegin(); it != registry().commands.cend(); ++it)
        if (!it.value().isEmpty() && it.value().matches(key) == QKeySequence::ExactMatch)
            return it.key();
    return std::nullopt;
}

void EditorGlobals::Reset()
{
    registry() = Registry();
}

} // namespace platform
