#include "notepad/commands/modass.h"

#include "notepad/commands/mimeappslist.h"
#include "platform/core/fileidentity.h"
#include "platform/core/folders.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <QProcess>
#include <QStandardPaths>

namespace scrivane {

namespace ModAss {
namespace {

// The whole file, within the bound of a small file: a larger one (a sparse file
// of gigabytes takes no disk) is not read, and nothing is kept of it.
std::optional<QByteArray> readFile(const QString& path)
{
    QByteArray bytes;
    if (!platform::TextFile::readBytes(path, bytes))
        return std::nullopt;
    return bytes;
}

// The file at `path` as its bytes are read now (or no file there): what a write over it
// may replace, so that another program's change after this read is kept.
platform::FileIdentity asReadNow(const QString& path)
{
    const platform::WholeRead reading(path);
    (void)readFile(path);
    const platform::FileIdentity found = reading.identity();
    return found.isKnown() ? found : platform::FileIdentity::absentAt(path);
}

// The desktop's own files (the list, the entry, the cache) are the user's: a link
// there (to a folder of the user's settings kept elsewhere) is followed.
bool writeFile(const QString& path, const QByteArray& data)
{
    return platform::FileWriter::saveMakingFolder(platform::FileWriter::UsersName(path), data).ok();
}

// The same, only over the file as it was found (`asFound`).
bool writeFile(const QString& path, const QByteArray& data, const platform::FileIdentity& asFound)
{
    return platform::FileWriter::saveMakingFolder(platform::FileWriter::UsersName(path, asFound), data).ok();
}

// What Scrivane keeps of them to put back is its own: never written through a link.
bool writeKept(const QString& path, const QByteArray& data)
{
    return platform::FileWriter::save(platform::FileWriter::OwnName(path), data).ok();
}

// The name of the mark kept for a group the user's list did not have before taking.
QString groupMark(const char* group)
{
    return QString::fromLatin1(group).toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".absent");
}

// Keeps `path` as it is now under `name` in `folder`: a copy when it exists,
// a "<name>.absent" mark when it does not.
bool keep(const QString& path, const QString& folder, const QString& name)
{
    if (QFileInfo(path).isFile()) {
        const std::optional<QByteArray> bytes = readFile(path);
        return bytes && writeKept(QDir(folder).filePath(name), *bytes);
    }
    return writeKept(QDir(folder).filePath(name + QStringLiteral(".absent")), QByteArray());
}

// Puts `path` back as `keep` found it, over the file as it is found now (`asFound`);
// false when there is no record of it.
bool putBack(const QString& path, const QString& folder, const QString& name,
             const platform::FileIdentity& asFound = {})
{
    const QString copy = QDir(folder).filePath(name);
    if (QFileInfo(copy).isFile()) {
        const std::optional<QByteArray> bytes = readFile(copy);
        return bytes && writeFile(path, *bytes, asFound);
    }
    if (QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".absent"))))
        return !QFileInfo::exists(path) || platform::FileWriter::remove(platform::FileWriter::UsersName(path)).ok();
    return false;
}

// Forgets what was kept under `name` in `folder`.
bool forgetKept(const QString& folder, const QString& name)
{
    for (const QString& earlier : {name, name + QStringLiteral(".absent")}) {
        const QString kept = QDir(folder).filePath(earlier);
        if (QFileInfo::exists(kept) && !platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(kept)))
            return false;
    }
    return true;
}

// Keeps `path` as it is now under `name` in `folder`, in place of what was kept there.
bool keepAgain(const QString& path, const QString& folder, const QString& name)
{
    return forgetKept(folder, name) && keep(path, folder, name);
}

// Whether `path` is as `keep` found it under `name` in `folder`; true when there is no
// record of it.
bool asKept(const QString& path, const QString& folder, const QString& name)
{
    const QString copy = QDir(folder).filePath(name);
    if (QFileInfo(copy).isFile()) {
        const std::optional<QByteArray> kept = readFile(copy);
        const std::optional<QByteArray> now = QFileInfo(path).isFile() ? readFile(path) : std::nullopt;
        return kept && now && *kept == *now;
    }
    if (QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".absent"))))
        return !QFileInfo::exists(path);
    return true;
}

// Nothing but group headers and blank lines: what taking made of a missing list.
bool holdsNoEntry(const QByteArray& data)
{
    for (const QByteArray& raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !(line.startsWith('[') && line.endsWith(']')))
            return false;
    }
    return true;
}

} // namespace

QString StripQuotes(const QString& text)
{
    QString s = text;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

QString execArgument(const QString& argument)
{
    // Quotes only where the entry's rules ask for them: some readers take the
    // first word of Exec as the program as it stands.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return QString(argument).replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value's own escaping comes on top: a backslash is written twice.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QByteArray desktopEntry(const QString& programPath)
{
    QStringList types;
    for (const QByteArray& t : kDefaultTypes)
        types.append(QString::fromLatin1(t));
    for (const QByteArray& t : kEditTypes)
        types.append(QString::fromLatin1(t));
    // A line break in the path would end the value; the entry refuses none of it otherwise.
    QString exec = execArgument(programPath);
    exec.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Scrivane\n"
                                        "Comment=Scrivane plain text\n"
                                        "Exec=%1 %f\n"
                                        "Terminal=false\n"
                                        "Categories=Utility;TextEditor;\n"
                                        "MimeType=%2;\n")
                             .arg(exec, types.join(QLatin1Char(';')));
    return text.toUtf8();
}

Places Places::fromEnvironment()
{
    Places p;
    const QString home = QDir::homePath();
    using platform::Folders::xdgBaseFolder;
    using platform::Folders::xdgBaseFolders;
    p.configHome = xdgBaseFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    p.configDirs = xdgBaseFolders("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    p.dataHome = xdgBaseFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    p.dataDirs = xdgBaseFolders("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        p.desktops.append(d.toLower());
    p.program = QDir(platform::Folders::installFolder()).filePath(QStringLiteral("Scrivane"));
    return p;
}

QString Places::userList() const
{
    return QDir(configHome).filePath(QStringLiteral("mimeapps.list"));
}

QString Places::entryPath() const
{
    return QDir(dataHome).filePath(QStringLiteral("applications/") + QString::fromLatin1(kDesktopId));
}

QString Places::cachePath() const
{
    return QDir(dataHome).filePath(QStringLiteral("applications/mimeinfo.cache"));
}

QString Places::keptFolder() const
{
    return QDir(configHome).filePath(QStringLiteral("velmora/Quarn Pad/Associations"));
}

Associations::Associations(Places places) : places_(std::move(places)) {}

bool Associations::AssociateTextFiles()
{
    lastError_.clear();
    const QString entry = places_.entryPath();
    // The entry and the list as found now: only they are replaced, so that what another
    // program writes into either before Scrivane's write is kept, and said.
    const platform::FileIdentity entryAsFound = asReadNow(entry);
    platform::FileIdentity listAsRead;
    MimeAppsList list;
    if (!MimeAppsFile::read(places_.userList(), &list, &listAsRead))
        return false;
    const QString kept = places_.keptFolder();
    const QString marker = QDir(kept).filePath(QStringLiteral("taken"));
    if (!QFileInfo::exists(marker)) {
        const auto markAbsent = [&](const QString& path, const QString& name) {
            return QFileInfo::exists(path) || writeKept(QDir(kept).filePath(name + QStringLiteral(".absent")), {});
        };
        // A group of the user's list that taking makes goes again with giving back.
        const auto markGroupAbsent = [&](const char* group) {
            return list.hasGroup(group) || writeKept(QDir(kept).filePath(groupMark(group)), {});
        };
        const bool ok = keep(entry, kept, QStringLiteral("entry"))
            && keep(places_.cachePath(), kept, QStringLiteral("cache"))
            && markAbsent(places_.userList(), QStringLiteral("list"))
            && markAbsent(QFileInfo(entry).absolutePath(), QStringLiteral("applications"))
            && markGroupAbsent(MimeAppsList::kDefaultGroup) && markGroupAbsent(MimeAppsList::kAddedGroup)
            && writeKept(marker, QByteArray());
        if (!ok)
            return false;
    }
    const QByteArray entryBytes = desktopEntry(places_.program);
    if (const platform::WriteResult written = platform::FileWriter::saveMakingFolder(
            platform::FileWriter::UsersName(entry, entryAsFound), entryBytes);
        !written) {
        lastError_ = written.message();
        return false;
    }
    // The entry as written, from the bytes written: giving back puts the earlier one back
    // only while nobody changed it since.
    if (!forgetKept(kept, QStringLiteral("entry.taken")) || !writeKept(QDir(kept).filePath(QStringLiteral("entry.taken")), entryBytes))
        return false;

    for (const QByteArray& type : kDefaultTypes)
        list.setDefault(type, kDesktopId);
    for (const QByteArray& type : kEditTypes)
        list.addAssociation(type, kDesktopId);
    const platform::WriteResult written = MimeAppsFile::write(places_.userList(), list, listAsRead);
    if (!written)
        lastError_ = written.message();
    const bool ok = written.ok();
    refreshCache();
    // The cache as taking left it: giving back puts the earlier one back only while no
    // other program has remade it since (a program installed in between).
    return ok && keepAgain(places_.cachePath(), places_.keptFolder(), QStringLiteral("cache.taken"));
}

bool Associations::RestoreNotepadAssociation()
{
    lastError_.clear();
    platform::FileIdentity listAsRead;
    MimeAppsList list;
    if (!MimeAppsFile::read(places_.userList(), &list, &listAsRead))
        return false;
    bool changed = false;
    for (const QByteArray& type : kDefaultTypes)
        changed |= list.removeId(MimeAppsList::kDefaultGroup, type, kDesktopId);
    for (const QByteArray& type : kEditTypes)
        changed |= list.removeId(MimeAppsList::kAddedGroup, type, kDesktopId);
    const QString kept = places_.keptFolder();
    const bool recorded = QFileInfo::exists(QDir(kept).filePath(QStringLiteral("taken")));
    if (recorded) {
        for (const char* group : {MimeAppsList::kDefaultGroup, MimeAppsList::kAddedGroup}) {
            if (QFileInfo::exists(QDir(kept).filePath(groupMark(group))))
                changed |= list.removeEmptyGroup(group);
        }
    }
    bool ok = true;
    if (recorded && QFileInfo::exists(QDir(kept).filePath(QStringLiteral("list.absent")))
        && holdsNoEntry(list.toBytes())) {
        // The list was made by taking and holds nothing else now.
        ok = platform::FileWriter::remove(platform::FileWriter::UsersName(places_.userList())).ok();
    } else if (changed) {
        const platform::WriteResult written = MimeAppsFile::write(places_.userList(), list, listAsRead);
        if (!written)
            lastError_ = written.message();
        ok = written.ok();
    }
    if (!ok)
        return false;
    if (!recorded) {
        // Nothing of Scrivane's was in the list: the desktop's files are left as they are.
        if (changed)
            refreshCache();
        return true;
    }
    // The entry and the cache as they were: a cache left naming Scrivane would
    // keep it the desktop's choice for plain text.
    const bool cacheAsTaken = asKept(places_.cachePath(), kept, QStringLiteral("cache.taken"));
    // The entry as Scrivane wrote it goes back; one another program changed since is theirs,
    // left as it is and said.
    const QString entry = places_.entryPath();
    const platform::FileIdentity entryAsFound = asReadNow(entry);
    const bool entryAsTaken = asKept(entry, kept, QStringLiteral("entry.taken"));
    if (!entryAsTaken)
        lastError_ = QStringLiteral("The launcher entry \"%1\" was changed by another program since Scrivane wrote it; "
                                    "it is left as it is.")
                         .arg(QDir::toNativeSeparators(entry));
    ok = (!entryAsTaken || putBack(entry, kept, QStringLiteral("entry"), entryAsFound))
        && (!cacheAsTaken || putBack(places_.cachePath(), kept, QStringLiteral("cache")));
    if (!ok)
        return false;
    // Remade since by another program: remade again, now without Scrivane's entry.
    if (!cacheAsTaken)
        refreshCache();
    if (QFileInfo::exists(QDir(kept).filePath(QStringLiteral("applications.absent"))))
        QDir().rmdir(QFileInfo(places_.entryPath()).absolutePath()); // only when empty
    (void)platform::FileWriter::removeOwnFolder(platform::FileWriter::OwnName(kept));
    // Its parents too, when that leaves them empty.
    QDir parent = QFileInfo(kept).absoluteDir();
    if (QDir().rmdir(parent.path()))
        QDir().rmdir(QFileInfo(parent.path()).absolutePath());
    return true;
}

QStringList Associations::listFiles(bool userFilesOnly) const
{
    QStringList folders{places_.configHome};
    if (!userFilesOnly)
        folders += places_.configDirs;
    folders.append(QDir(places_.dataHome).filePath(QStringLiteral("applications")));
    if (!userFilesOnly) {
        for (const QString& d : places_.dataDirs)
            folders.append(QDir(d).filePath(QStringLiteral("applications")));
    }
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : places_.desktops)
            files.append(QDir(folder).filePath(desktop + QStringLiteral("-mimeapps.list")));
        files.append(QDir(folder).filePath(QStringLiteral("mimeapps.list")));
    }
    return files;
}

bool Associations::entryExists(const QByteArray& id) const
{
    // Ids come from a file anyone may have written: a path in one is no id.
    if (id.contains('/') || id == ".." || id.isEmpty())
        return false;
    QStringList folders{places_.dataHome};
    folders += places_.dataDirs;
    for (const QString& folder : folders) {
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("applications/") + QString::fromUtf8(id))).isFile())
            return true;
    }
    return false;
}

QByteArray Associations::defaultFor(const QByteArray& type, bool userFilesOnly) const
{
    for (const QString& path : listFiles(userFilesOnly)) {
        MimeAppsList list;
        if (!MimeAppsFile::read(path, &list))
            continue;
        for (const QByteArray& id : list.ids(MimeAppsList::kDefaultGroup, type)) {
            if (entryExists(id))
                return id;
        }
    }
    return QByteArray();
}

bool Associations::IsTextAssociated() const
{
    return defaultFor("text/plain") == kDesktopId;
}

bool Associations::IsNotepadAssociated() const
{
    MimeAppsList list;
    if (!MimeAppsFile::read(places_.userList(), &list))
        return false;
    return list.ids(MimeAppsList::kDefaultGroup, "text/plain").isEmpty();
}

void Associations::refreshCache() const
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return;
    // The tool writes its cache into the folder it reads: it is run on a copy of the
    // entries in a folder of the suite's own, and the cache it made replaces the
    // desktop's through the suite's writer, whole or not at all.
    platform::FileWriter::TemporaryFolder work;
    if (!work.isValid())
        return;
    const QString applications = QDir(places_.dataHome).filePath(QStringLiteral("applications"));
    QDirIterator entries(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        // An entry that cannot be read is left out, as the tool leaves out what it cannot read.
        const std::optional<QByteArray> bytes = readFile(entry);
        if (!bytes)
            continue;
        if (!platform::FileWriter::save(platform::FileWriter::OwnName(work.filePath(QDir(applications).relativeFilePath(entry))), *bytes))
            return;
    }
    QProcess process;
    process.start(tool, {work.path()});
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return;
    if (const std::optional<QByteArray> cache = readFile(work.filePath(QStringLiteral("mimeinfo.cache"))))
        (void)writeFile(places_.cachePath(), *cache);
}

} // namespace ModAss

} // namespace scrivane
