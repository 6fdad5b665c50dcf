/*
 * Keeps the numbered entries as pairs of settings values; reading, writing and clearing by caption
 * all build their keys through the same two helpers, so the key format is set in one place.
 */
#include "shell/plugs.h"

#include "platform/core/settingsstore.h"

namespace shell::Plugs {
namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

QString textKey(int n)
{
    return QStringLiteral("SetText%1").arg(n);
}

QString pathKey(int n)
{
    return QStringLiteral("SetPath%1").arg(n);
}

} // namespace

Entry read(const platform::SettingsStore& store, int n)
{
    return Entry{store.value(kApp, kSection, textKey(n)), store.value(kApp, kSection, pathKey(n))};
}

void write(platform::SettingsStore& store, int n, const Entry& entry)
{
    store.setValue(kApp, kSection, textKey(n), entry.caption);
    store.setValue(kApp, kSection, pathKey(n), entry.commandLine);
}

QList<int> removeByName(platform::SettingsStore& store, const QString& name)
{
    QList<int> removed;
    // An empty name would match every unused entry: it removes nothing.
    if (name.isEmpty())
        return removed;
    for (int n = 1; n <= kEntries; ++n) {
        if (read(store, n).caption != name)
            continue;
        // Clearing stores empty texts in place and moves nothing up: if 3 and 7 match, both become
        // empty, 4 to 6 keep their numbers, and the result is {3, 7}.
        write(store, n, Entry{});
        removed.append(n);
    }
    return removed;
}

} // namespace shell::Plugs
