#include "platform/core/settingsstore.h"
#include "platform/core/filewriter.h"

#include "platform/core/folders.h"
#include "platform/core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLockFile>
#include <QMutex>

#include <cctype>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace platform {
namespace {

// Values are plain text after "key=", read back as they stand there: a leading blank
// (the sign's place before a number, "Tax= 0.15") is written plain. A value that would
// not survive a line of its own (line breaks, control characters, a blank at its end,
// which editors drop unseen, a leading quote) is written quoted with C-style escapes.
bool needsQuoting(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char('"') || value.back() == QLatin1Char(' '))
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
        case '\\':
        case '"': out += n; break;
        case 'x': {
            // Exactly two hex digits; anything else ("\x-1", "\xg") is kept as it stands.
            const auto hex = [&](qsizetype at) { return at < inner.size() && isxdigit(inner[at].unicode()) != 0; };
            if (hex(i + 1) && hex(i + 2)) {
                out += QChar(static_cast<char16_t>(inner.mid(i + 1, 2).toUShort(nullptr, 16)));
                i += 2;
            } else {
                out += c;
                out += n;
            }
            break;
        }
        default:
            // An escape the store never writes is text, backslash and all.
            out += c;
            out += n;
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

// What identifies one state of a file on disk: a program that rewrites it
// (through a rename or in place) changes at least one of these.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp{};
    return FileStamp{true,
                     static_cast<quint64>(st.st_dev),
                     static_cast<quint64>(st.st_ino),
                     static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The parsed settings files of this process, each kept until the file changes
// on disk, so that reading a value does not read and parse the whole file again.
class ParsedFiles {
public:
    static ParsedFiles& instance()
    {
        static ParsedFiles files;
        return files;
    }

    // The file as it is now; null when it exists and cannot be read.
    std::shared_ptr<const IniFile> get(const QString& path)
    {
        const FileStamp stamp = stampOf(path);
        {
            QMutexLocker locker(&mutex_);
            const auto it = entries_.constFind(path);
            if (it != entries_.constEnd() && it->stamp == stamp)
                return it->ini;
        }
        auto ini = std::make_shared<IniFile>();
        QString error;
        if (!ini->load(path, &error)) {
            qWarning("Settings not read: %s", qUtf8Printable(error));
            QMutexLocker locker(&mutex_);
            entries_.remove(path);
            return nullptr;
        }
        QMutexLocker locker(&mutex_);
        entries_.insert(path, Entry{stamp, ini});
        return ini;
    }

    // The file as this process has just written it.
    void put(const QString& path, IniFile ini)
    {
        const FileStamp stamp = stampOf(path);
        QMutexLocker locker(&mutex_);
        entries_.insert(path, Entry{stamp, std::make_shared<const IniFile>(std::move(ini))});
    }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const IniFile> ini;
    };
    QMutex mutex_;
    QHash<QString, Entry> entries_;
};

// Several programs write the same file: each change starts from the file as it
// is on disk now, under a lock, so no program's values are lost to another's.
template <typename Change>
bool changeFile(const QString& path, Change change)
{
    (void)platform::Folders::makeOwnerOnlyFolder(QFileInfo(path).absolutePath());
    platform::FileWriter::Lock lock(platform::FileWriter::OwnName(path + QStringLiteral(".lock")));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return false;
    const std::shared_ptr<const IniFile> current = ParsedFiles::instance().get(path);
    if (!current)
        return false;
    IniFile ini = *current;
    if (!change(ini))
        return true;
    if (!ini.save(platform::FileWriter::OwnName(path)))
        return false;
    ParsedFiles::instance().put(path, std::move(ini));
    return true;
}

std::optional<QString> readValue(const QString& path, const QString& section, const QString& key)
{
    const std::shared_ptr<const IniFile> ini = ParsedFiles::instance().get(path);
    if (!ini)
        return std::nullopt;
    const auto v = ini->value(section, key);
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
    const std::shared_ptr<const IniFile> ini = ParsedFiles::instance().get(filePath(app));
    return ini ? ini->keys(section) : QStringList();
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
