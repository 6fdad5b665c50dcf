#include "platform/core/settingsstore.h"

#include "platform/core/folders.h"
#include "platform/core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLockFile>

#include <optional>

namespace platform {
namespace {

// Values are plain text after "key=". A value that would not survive a line of its
// own (line breaks, control characters, blanks at either end, a leading quote) is
// written quoted with C-style escapes.
bool needsQuoting(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char('"') || value.front() == QLatin1Char(' ') || value.back() == QLatin1Char(' '))
        return true;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QString quote(const QString& value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString unquote(const QString& text)
{
    if (text.size() < 2 || text.front() != QLatin1Char('"') || text.back() != QLatin1Char('"'))
        return text;
    QString out;
    const QString inner = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != QLatin1Char('\\') || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const QChar n = inner[++i];
        switch (n.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'x': {
            bool ok = false;
            const int code = inner.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
            } else {
                out += n;
            }
            break;
        }
        default: out += n;
        }
    }
    return out;
}

// An application name names a file; a backslash inside it makes a sub-folder.
QString fileNameFor(const QString& app)
{
    QStringList parts = app.split(QLatin1Char('\\'));
    for (QString& part : parts) {
        part.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            part = QStringLiteral("_") + part;
    }
    return parts.join(QLatin1Char('/')) + QStringLiteral(".ini");
}

// Several programs write the same file: each change re-reads it under a lock,
// so no program's values are lost to another's.
template <typename Change>
bool changeFile(const QString& path, Change change)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return false;
    IniFile ini;
    if (!ini.load(path))
        return false;
    if (!change(ini))
        return true;
    return ini.save(path);
}

std::optional<QString> readValue(const QString& path, const QString& section, const QString& key)
{
    IniFile ini;
    if (!ini.load(path))
        return std::nullopt;
    const auto v = ini.value(section, key);
    return v ? std::optional<QString>(unquote(*v)) : std::nullopt;
}

} // namespace

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

SettingsStore SettingsStore::user()
{
    return SettingsStore(Folders::configFolder());
}

SettingsStore SettingsStore::machine()
{
    return SettingsStore(Folders::machineConfigFolder());
}

QString SettingsStore::filePath(const QString& app) const
{
    return QDir(folder_).filePath(fileNameFor(app));
}

QString SettingsStore::value(const QString& app, const QString& section, const QString& key,
                             const QString& fallback) const
{
    return readValue(filePath(app), section, key).value_or(fallback);
}

void SettingsStore::setValue(const QString& app, const QString& section, const QString& key, const QString& value)
{
    const QString stored = needsQuoting(value) ? quote(value) : value;
    changeFile(filePath(app), [&](IniFile& ini) {
        ini.setValue(section, key, stored);
        return true;
    });
}

bool SettingsStore::boolValue(const QString& app, const QString& section, const QString& key, bool fallback) const
{
    const QString text = value(app, section, key).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number != 0.0 : fallback;
}

void SettingsStore::setBool(const QString& app, const QString& section, const QString& key, bool value)
{
    setValue(app, section, key, boolText(value));
}

int SettingsStore::intValue(const QString& app, const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    const int number = value(app, section, key).trimmed().toInt(&ok);
    return ok ? number : fallback;
}

void SettingsStore::setInt(const QString& app, const QString& section, const QString& key, int value)
{
    setValue(app, section, key, QString::number(value));
}

bool SettingsStore::contains(const QString& app, const QString& section, const QString& key) const
{
    return readValue(filePath(app), section, key).has_value();
}

QStringList SettingsStore::keys(const QString& app, const QString& section) const
{
    IniFile ini;
    return ini.load(filePath(app)) ? ini.keys(section) : QStringList();
}

void SettingsStore::remove(const QString& app, const QString& section, const QString& key)
{
    if (QFileInfo::exists(filePath(app)))
        changeFile(filePath(app), [&](IniFile& ini) { return ini.remove(section, key); });
}

void SettingsStore::removeSection(const QString& app, const QString& section)
{
    if (QFileInfo::exists(filePath(app)))
        changeFile(filePath(app), [&](IniFile& ini) { return ini.removeSection(section); });
}

} // namespace platform
