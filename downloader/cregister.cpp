/*
 * Keeps registry-style settings in a settings store below one folder. placeOf turns a key path
 * into an application and a section, and reading, saving and deleting all go through it, so they
 * agree on where a value lives. The hive argument is ignored. Each operation opens its own store,
 * leaving the folder as the object's only state.
 */
#include "downloader/cregister.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"

#include <QStandardPaths>
#include <QStringList>

#include <optional>

CRegister::CRegister() : folder_(platform::Folders::machineConfigFolder()) {}

CRegister::CRegister(QString folder) : folder_(std::move(folder)) {}

QString CRegister::TrimKeyPath(const QString& path)
{
    QString p = path;
    if (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    if (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

CRegister::Place CRegister::placeOf(const QString& keyPath)
{
    QStringList parts = TrimKeyPath(keyPath).split(QLatin1Char('\\'));
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    Place place;
    // An application and a section are both needed: "\Software\A" leaves only "A" and stays
    // invalid, while "Software\A\B\C" gives application "A" and section "B\C".
    if (parts.size() < 2 || parts.first().isEmpty())
        return place;
    place.app = parts.takeFirst();
    place.section = parts.join(QLatin1Char('\\'));
    place.valid = !place.section.isEmpty();
    return place;
}

namespace {
QString iniKey(const QString& key)
{
    // "*" asks for a key's default value, which is stored under this name; reading, saving and
    // deleting must all map it alike.
    return key == QLatin1String("*") ? QStringLiteral("(Default)") : key;
}
} // namespace

QString CRegister::REGGetSetting(quint32, const QString& section, const QString& key, const QString& fallback) const
{
    const Place place = placeOf(section);
    if (!place.valid)
        return fallback;
    const QString value = platform::SettingsStore(folder_).value(place.app, place.section, iniKey(key));
    // A saved empty text therefore reads back as the fallback.
    return value.isEmpty() ? fallback : value;
}

bool CRegister::REGSaveSetting(quint32, const QString& section, const QString& key, const QString& value) const
{
    const Place place = placeOf(section);
    if (!place.valid)
        return false;
    platform::SettingsStore store(folder_);
    store.setValue(place.app, place.section, iniKey(key), value);
    // Success means the store gives back exactly the text just set.
    return store.value(place.app, place.section, iniKey(key)) == value;
}

bool CRegister::REGDeleteSetting(quint32, const QString& section, const QString& key) const
{
    const Place place = placeOf(section);
    if (!place.valid)
        return false;
    platform::SettingsStore store(folder_);
    if (key.isEmpty()) {
        // Looked up before the removal, which would leave nothing to count; the answer is false
        // when the section held no keys.
        const bool had = !store.keys(place.app, place.section).isEmpty();
        store.removeSection(place.app, place.section);
        return had;
    }
    if (!store.contains(place.app, place.section, iniKey(key)))
        return false;
    store.remove(place.app, place.section, iniKey(key));
    return true;
}

namespace DownloaderSettings {

QString read(const CRegister& reg, const QString& key, const QString& fallback)
{
    return reg.REGGetSetting(CRegister::HKEY_LOCAL_MACHINE, kSection, key, fallback);
}

bool write(const CRegister& reg, const QString& key, const QString& value)
{
    return reg.REGSaveSetting(CRegister::HKEY_LOCAL_MACHINE, kSection, key, value);
}

QString savePath(const CRegister& reg)
{
    return read(reg, QStringLiteral("SavePath"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    // The entire trimmed text must be a number: " 1.5 " gives 1.5, "12 KB" gives nothing.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace DownloaderSettings
