/*
 * Keeps registry values in memory as a hash of keys, each a hash of values. Reads and writes build
 * their lookup text the same way, through keyPath and lower-cased value names, so spelling
 * variants meet in one entry. The constructor fills in the shell folders through the same setter
 * that callers use.
 */
#include "platform/core/registrystore.h"

#include <QDir>

namespace platform {

RegistryStore::RegistryStore(const QString& suiteRoot)
{
    const QString shellFolders = QString::fromLatin1(kShellFoldersKey);
    const auto text = [](const QString& s) { return RegValue{RegType::Sz, s.toUtf8()}; };
    setValue(RegRoot::CurrentUser, shellFolders, QStringLiteral("Favorites"),
             text(QDir::cleanPath(suiteRoot + QStringLiteral("/Favorites"))));
    setValue(RegRoot::CurrentUser, shellFolders, QStringLiteral("History"),
             text(QDir::cleanPath(suiteRoot + QStringLiteral("/History"))));
    setValue(RegRoot::CurrentUser, shellFolders, QStringLiteral("Personal"), text(QDir::homePath()));
}

// Slashes are unified first so that the trimming catches both kinds. CurrentUser with
// "/Software/Foo/" becomes "80000001\software\foo".
QString RegistryStore::keyPath(RegRoot root, const QString& subKey)
{
    QString path = subKey;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    return QString::number(static_cast<std::uint32_t>(root), 16) + QLatin1Char('\\') + path.toLower();
}

void RegistryStore::setValue(RegRoot root, const QString& subKey, const QString& name, RegValue value)
{
    // The index operator creates a missing key, and inserting under an existing name replaces its
    // value.
    keys_[keyPath(root, subKey)].insert(name.toLower(), std::move(value));
}

void RegistryStore::removeValue(RegRoot root, const QString& subKey, const QString& name)
{
    auto it = keys_.find(keyPath(root, subKey));
    // The key stays even when its last value goes, so hasKey still finds it.
    if (it != keys_.end())
        it->remove(name.toLower());
}

bool RegistryStore::hasKey(RegRoot root, const QString& subKey) const
{
    return keys_.contains(keyPath(root, subKey));
}

// A missing key and a missing value both give nullopt; hasKey tells them apart.
std::optional<RegValue> RegistryStore::value(RegRoot root, const QString& subKey, const QString& name) const
{
    const auto key = keys_.constFind(keyPath(root, subKey));
    if (key == keys_.cend())
        return std::nullopt;
    const auto v = key->constFind(name.toLower());
    if (v == key->cend())
        return std::nullopt;
    return *v;
}

} // namespace platform
