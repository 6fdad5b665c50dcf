#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class SettingsStore;
}

// The Plugs entries: up to twenty programs of the user's choice, kept in the
// shared settings as "SetText<N>" (caption) and "SetPath<N>" (command line).
namespace shell::Plugs {

inline constexpr int kEntries = 20;
// The options window edits entries 1 to 8.
inline constexpr int kEditable = 8;
// A command line this long or longer puts its entry into the menu.
inline constexpr int kShownFrom = 4;

struct Entry {
    QString caption;
    QString commandLine;
    [[nodiscard]] bool shown() const { return commandLine.size() >= kShownFrom; }
};

// Entry `n` (1 to 20); missing keys read as empty.
[[nodiscard]] Entry read(const platform::SettingsStore& store, int n);
void write(platform::SettingsStore& store, int n, const Entry& entry);

// Clears every entry whose caption equals `name` exactly (case and blanks
// count); returns their numbers in order.
QList<int> removeByName(platform::SettingsStore& store, const QString& name);

} // namespace shell::Plugs
