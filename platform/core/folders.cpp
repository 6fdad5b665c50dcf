#include "platform/core/folders.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::Folders {
namespace {

QString envFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

// A base folder of the desktop's (XDG_DATA_HOME, XDG_CONFIG_HOME): one given by a
// relative path is none, or the folder would change with the one a program starts in.
QString xdgFolder(const char* name)
{
    const QString folder = envFolder(name);
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

// The user's home folder: $HOME when it names one by an absolute path, else the user's
// own from the system's table of users (a program started from a service or with a
// clean environment has no HOME; the toolkit would answer the file system's root).
QString homeFolder()
{
    const QString home = envFolder("HOME");
    if (QDir::isAbsolutePath(home))
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        const QString own = QDir::cleanPath(QFile::decodeName(found->pw_dir));
        if (QDir::isAbsolutePath(own))
            return own;
    }
    return QDir::homePath();
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// The values the looks below keep are made once and never destroyed: a temporary folder
// a program keeps for its whole run is removed by the writer at exit, which looks here
// then, after a value made later than that folder would already be gone.

// The folders below a root that hold the shipped files and the suite's working files.
const QStringList& seededFolders()
{
    static const QStringList& names = *new QStringList{QStringLiteral("Help"), QStringLiteral("Debug"),
                                                       QStringLiteral("Temp"), QStringLiteral("Links"),
                                                       QStringLiteral("Database")};
    return names;
}

// The files the suite hands over from one program to another directly in its root
// rather than in its hand-over folder: the picture for a paint program (Temp.bmp), the
// JPEG look of a screen shot (Temp1.jpg), the text for the desktop's notepad (Temp.txt),
// the rich text for its word pad (temp.rtf), and the copies of a document and the
// message a mail is made of (default.txt, default.rtf, ~temp.eml).
const QStringList& rootHandOverFiles()
{
    static const QStringList& names = *new QStringList{QStringLiteral("Temp.bmp"),    QStringLiteral("Temp1.jpg"),
                                   QStringLiteral("Temp.txt"),    QStringLiteral("temp.rtf"),
                                   QStringLiteral("default.txt"), QStringLiteral("default.rtf"),
                                   QStringLiteral("~temp.eml")};
    return names;
}

// The suite roots paths were asked below, as absolute clean paths: the hand-over
// folder of each is looked at before a file is written in it.
struct KnownRoots {
    QMutex mutex;
    QSet<QString> roots;
};

KnownRoots& knownRoots()
{
    static KnownRoots& known = *new KnownRoots;
    return known;
}

// Why each root could not be set up (its folder made, its shipped files or its mark
// written) when this program last tried; a root set up since has none.
struct RootTroubles {
    QMutex mutex;
    QHash<QString, QString> why;
};

RootTroubles& rootTroubles()
{
    static RootTroubles& troubles = *new RootTroubles;
    return troubles;
}

void noteRootTrouble(const QString& root, const QString& why)
{
    RootTroubles& troubles = rootTroubles();
    const QMutexLocker lock(&troubles.mutex);
    if (why.isEmpty())
        troubles.why.remove(root);
    else
        troubles.why.insert(root, why);
}

void rememberRoot(const QString& root)
{
    const QString absolute = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    KnownRoots& known = knownRoots();
    const QMutexLocker lock(&known.mutex);
    known.roots.insert(absolute);
}

// `path` as the system resolves it, for a path that need not exist yet: the deepest
// part of it that exists (a link that leads nowhere yet followed to where it leads)
// resolved, the rest appended. Relative paths are taken from the current folder, as
// opening a file there would take them.
QString resolvedPath(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(existing);
        if (info.exists()) {
            const QString real = info.canonicalFilePath();
            rest.prepend(real.isEmpty() ? existing : real);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        if (info.isSymLink()) {
            // A link to a folder not made yet: where the folder would be made.
            existing = QDir::cleanPath(QFileInfo(info.absolutePath(), info.symLinkTarget()).absoluteFilePath());
            continue;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            rest.prepend(existing);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        rest.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder of the running program as the system resolves it (where it was started
// from, whatever link named it), known without the application object too.
const QString& programFolder()
{
    static const QString& folder = *new QString(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path());
    return folder;
}

// Whether a root at `root` would be the programs' folder or lie inside it.
bool insideProgramFolder(const QString& root)
{
    const QString install = programFolder();
    if (install.isEmpty() || install == QLatin1String("."))
        return false;
    const QString resolved = resolvedPath(root);
    return resolved == install || resolved.startsWith(install.endsWith(QLatin1Char('/')) ? install : install + QLatin1Char('/'));
}

// The suite root suiteRoot() gives, named only (nothing made or seeded). Never the
// programs' own folder nor a folder inside it, even where the user may write it or names
// it as the root: what one user's run left there would become the next user's, and an
// update of the programs would take it. Such a root is passed over for the next one.
QString rootPath()
{
    // A root named by a relative path lies below the folder the program was started
    // in, as a relative path on its command line does, and is given by its full path:
    // file addresses made of it (a start page, a preview) are ones a browser opens.
    QString named = envFolder("VELMORA_HOME");
    if (!named.isEmpty() && !QDir::isAbsolutePath(named))
        named = QDir::cleanPath(QDir::current().absoluteFilePath(named));
    if (!named.isEmpty()) {
        if (!insideProgramFolder(named))
            return named;
        static std::once_flag told;
        std::call_once(told, [&named] {
            qWarning("VELMORA_HOME (%s) names the programs' folder or a folder inside it, which the suite never "
                     "writes; the desktop's data folder holds the suite root instead",
                     qPrintable(QDir::toNativeSeparators(named)));
        });
    }
    const QString data = xdgFolder("XDG_DATA_HOME");
    if (!data.isEmpty() && !insideProgramFolder(data + QStringLiteral("/velmora")))
        return data + QStringLiteral("/velmora");
    return homeFolder() + QStringLiteral("/.local/share/velmora");
}

// The roots whose hand-over folder is looked at: those paths were asked below, and the
// one suiteRoot() gives, which a program started on a file another one handed over
// there may never have asked about.
QSet<QString> handOverRoots()
{
    QSet<QString> roots;
    {
        KnownRoots& known = knownRoots();
        const QMutexLocker lock(&known.mutex);
        roots = known.roots;
    }
    roots.insert(QDir::cleanPath(QFileInfo(rootPath()).absoluteFilePath()));
    return roots;
}

// The parts of `path` below the root it lies in, when it lies in that root's hand-over
// folder (Temp spelt in any letter case, as suitePathIn() takes it), the root's own path
// (ending in "/") in `prefix`, for each such root.
template<typename Visit>
QString forEachHandOverPath(const QString& path, const Visit& visit)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList all = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto isTemp = [](const QString& part) {
        return part.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0;
    };
    // Below a root: in its hand-over folder, or one of the files handed over in the root
    // itself.
    const auto handedOver = [&isTemp](const QStringList& parts) {
        return (parts.size() >= 2 && isTemp(parts.constFirst()))
               || (parts.size() == 1 && rootHandOverFiles().contains(parts.constFirst(), Qt::CaseInsensitive));
    };
    for (const QString& root : handOverRoots()) {
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (absolute.startsWith(prefix)) {
            const QStringList parts = absolute.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!handedOver(parts))
                continue;
            if (QString why = visit(prefix, parts); !why.isEmpty())
                return why;
            continue;
        }
        // The same root spelt otherwise: named through a link (a home or data folder that
        // is a link) where the path names it by its real path, or the other way round. The
        // folder before a "Temp" of the path is compared with the root as the system
        // resolves both; what lies below it is looked at as the path spells it, so that a
        // link in the hand-over folder is still seen.
        const QString real = QFileInfo(root).canonicalFilePath();
        if (real.isEmpty())
            continue;
        for (qsizetype i = 0; i + 1 < all.size(); ++i) {
            if (!handedOver(all.mid(i + 1)))
                continue;
            const QString folder = QLatin1Char('/') + all.mid(0, i + 1).join(QLatin1Char('/'));
            if (QFileInfo(folder).canonicalFilePath() != real)
                continue;
            if (QString why = visit(folder + QLatin1Char('/'), all.mid(i + 1)); !why.isEmpty())
                return why;
        }
    }
    return {};
}

} // namespace

namespace {
std::optional<QStringList> readShippedFiles(const QString& install);
QStringList namesOfList(const QByteArray& list);
QStringList seedFiles(const QString& install, const QString& root, const QStringList& names, bool* all = nullptr,
                      QString* writeError = nullptr);
} // namespace

QString installFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString suiteRoot()
{
    const QString install = installFolder();
    const QString root = rootPath();
    // A root of its own starts with the files the suite ships (a user's own files are
    // never overwritten). The mark holds every name the root has been seeded with: a
    // list naming a file none of those did (a later build ships more; the list was cut
    // short when the programs were copied) seeds that file. A shipped file the user
    // deleted is not brought back by a list that changed for another reason, nor by
    // starting the programs from two installs in turn.
    const QString mark = root + QStringLiteral("/.seeded");
    const std::optional<QStringList> shipped = readShippedFiles(install);
    QByteArray markBytes;
    const bool marked = QFileInfo::exists(mark);
    QStringList seededWith;
    if (marked && TextFile::readBytes(mark, markBytes))
        seededWith = namesOfList(markBytes);
    QStringList fresh;
    if (shipped) {
        for (const QString& name : *shipped)
            if (!seededWith.contains(name))
                fresh << name;
    }
    if (!marked || !fresh.isEmpty()) {
        QString writeError;
        if (!makeOwnerOnlyFolder(root))
            writeError = QStringLiteral("the folder could not be made (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Without the list nothing is known to be shipped: not seeded, nor marked, yet.
        if (!shipped) {
            noteRootTrouble(root, writeError);
            rememberRoot(root);
            return root;
        }
        // The mark names each file the root now holds: one that could not be copied (a
        // full disk, a file missing beside the programs) is tried again at the next
        // start, and only it; the others, once there, are the user's to delete.
        // A mark that cannot be written is tried again too.
        const QStringList done = seedFiles(install, root, fresh, nullptr, writeError.isEmpty() ? &writeError : nullptr);
        if (!marked || !done.isEmpty()) {
            QStringList all = seededWith + done;
            all.removeDuplicates();
            const WriteResult written
                = FileWriter::save(FileWriter::OwnName(mark), (all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            if (!written && writeError.isEmpty())
                writeError = written.message();
        }
        // A file missing beside the programs is no fault of the root's; one the root
        // could not take (a full disk, a folder not writable) is said by the programs.
        noteRootTrouble(root, writeError);
    }
    rememberRoot(root);
    return root;
}

QString rootTrouble()
{
    const QString root = rootPath();
    RootTroubles& troubles = rootTroubles();
    const QMutexLocker lock(&troubles.mutex);
    const QString why = troubles.why.value(root);
    if (why.isEmpty())
        return QString();
    return QStringLiteral("The suite's folder %1 could not be written: %2").arg(QDir::toNativeSeparators(root), why);
}

QString suitePath(const QString& relative)
{
    return suitePathIn(suiteRoot(), relative);
}

QString suitePathIn(const QString& root, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + rel);
    const QString clean = QDir::cleanPath(rel);
    rememberRoot(root);
    if (!QFileInfo(root).isDir())
        return path;
    // The deepest working folder the path lies in (the gallery below the
    // database), spelt as the path spells it.
    qsizetype deepest = 0;
    for (const QString& folder : workingFolders()) {
        if (folder.size() > deepest
            && (clean.compare(folder, Qt::CaseInsensitive) == 0
                || clean.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive)))
            deepest = folder.size();
    }
    if (deepest > 0) {
        const QString folder = QDir::cleanPath(root + QLatin1Char('/') + clean.left(deepest));
        if (!QFileInfo(folder).isDir())
            (void)makeOwnerOnlyFolder(folder);
    }
    return path;
}

QString linkedHandOverFolder(const QString& path)
{
    return forEachHandOverPath(path, [](const QString& prefix, const QStringList& parts) -> QString {
        QString folder = prefix;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += parts[i];
            struct stat st {};
            if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return QStringLiteral("the suite's hand-over folder \"%1\" is a link, and the suite writes "
                                      "the files it hands over only in a folder of its own")
                    .arg(QDir::toNativeSeparators(folder));
            folder += QLatin1Char('/');
        }
        return {};
    });
}

QString handOverRootOf(const QString& path)
{
    QString shortest;
    (void)forEachHandOverPath(path, [&shortest](const QString& prefix, const QStringList&) -> QString {
        if (shortest.isEmpty() || prefix.size() < shortest.size())
            shortest = prefix;
        return {};
    });
    return shortest;
}

QString handOverNameNotOwn(const QString& path)
{
    return forEachHandOverPath(path, [&path](const QString&, const QStringList&) -> QString {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("the suite's hand-over file \"%1\" is a link, and the suite never writes "
                                  "through a link in its hand-over folder")
                .arg(QDir::toNativeSeparators(path));
        if (S_ISREG(st.st_mode) && st.st_nlink > 1)
            return QStringLiteral("the suite's hand-over file \"%1\" is also another file's name, and the suite "
                                  "never writes another file from its hand-over folder")
                .arg(QDir::toNativeSeparators(path));
        return {};
    });
}

bool makeOwnerOnlyFolder(const QString& path)
{
    // Where the folder is made: a link to a folder not made yet followed to where it
    // points (making a folder under the link's own name would fail, and leave the
    // suite without its root at every start).
    const QString target = resolvedPath(path);
    const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (const QString& part : parts) {
        folder += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(folder);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(target).isDir();
}

bool isPrivatePlace(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString resolved = resolvedPath(absolute);
    const auto below = [](const QString& inner, const QString& outer) {
        return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
    };
    QSet<QString> places = handOverRoots();
    places.insert(configFolder());
    for (const QString& place : std::as_const(places)) {
        if (below(absolute, place) || below(resolved, resolvedPath(place)))
            return true;
    }
    return false;
}

const QStringList& workingFolders()
{
    static const QStringList& names = *new QStringList(
        seededFolders() + QStringList{QStringLiteral("Favorites"), QStringLiteral("History"),
                                      QStringLiteral("Database/Gallery")});
    return names;
}

QString xdgBaseFolder(const char* name, const QString& fallback)
{
    const QString folder = xdgFolder(name);
    return folder.isEmpty() ? fallback : folder;
}

QStringList xdgBaseFolders(const char* name, const QStringList& fallback)
{
    QStringList folders;
    for (const QString& part : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(part))
            folders.append(QDir::cleanPath(part));
    return folders.isEmpty() ? fallback : folders;
}

QString dialogFolder(const QString& folder)
{
    if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
        return QDir::cleanPath(folder);
    const QString home = homeFolder();
    if (QFileInfo(home).isDir())
        return home;
    return QDir::rootPath();
}

QString configFolder()
{
    QString config = xdgFolder("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = homeFolder() + QStringLiteral("/.config");
    return config + QStringLiteral("/velmora");
}

QString machineConfigFolder()
{
    const QString system = QStringLiteral("/etc/velmora");
    // An administrator makes the values machine-wide by creating the folder.
    if (isWritableFolder(system))
        return system;
    return configFolder() + QStringLiteral("/machine");
}

namespace {

// The paths a list of files names, one a line; only a path inside the folder names
// a shipped file.
QStringList namesOfList(const QByteArray& list)
{
    QStringList files;
    for (const QByteArray& line : list.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (name.isEmpty() || QDir::isAbsolutePath(name) || QDir::cleanPath(name) != name
            || name == QLatin1String("..") || name.startsWith(QLatin1String("../")))
            continue;
        files << name;
    }
    return files;
}

// The shipped files, or nothing when the list cannot be read.
std::optional<QStringList> readShippedFiles(const QString& install)
{
    QByteArray list;
    if (!TextFile::readBytes(QDir(install).filePath(QStringLiteral("shipped-files.txt")), list))
        return std::nullopt;
    return namesOfList(list);
}

// Copies those of `names` that `root` lacks from `install`: the names `root` then holds.
// `all` is false when one could not be copied; `writeError` gets why the first one
// that could be read could not be written.
QStringList seedFiles(const QString& install, const QString& root, const QStringList& names, bool* all,
                      QString* writeError)
{
    QStringList there;
    if (all)
        *all = true;
    for (const QString& name : names) {
        const QString target = root + QLatin1Char('/') + name;
        QByteArray bytes;
        if (QFileInfo::exists(target)) {
            there << name;
            continue;
        }
        const auto failed = [all] {
            if (all)
                *all = false;
        };
        if (!TextFile::readBytes(install + QLatin1Char('/') + name, bytes)) {
            failed();
            continue;
        }
        if (!makeOwnerOnlyFolder(QFileInfo(target).path())) {
            failed();
            if (writeError && writeError->isEmpty())
                *writeError = QStringLiteral("the folder %1 could not be made (%2).")
                                  .arg(QDir::toNativeSeparators(QFileInfo(target).path()),
                                       QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        // Never written through a link that stands under the name.
        const WriteResult written = FileWriter::save(FileWriter::OwnName(target), bytes);
        if (!written) {
            failed();
            if (writeError && writeError->isEmpty())
                *writeError = written.message();
            continue;
        }
        there << name;
    }
    return there;
}

} // namespace

QStringList shippedFiles(const QString& install)
{
    return readShippedFiles(install).value_or(QStringList());
}

bool seedRoot(const QString& install, const QString& root)
{
    // Without the list nothing is known to be shipped: not seeded yet.
    const std::optional<QStringList> shipped = readShippedFiles(install);
    if (!shipped)
        return false;
    bool all = false;
    (void)seedFiles(install, root, *shipped, &all);
    return all;
}

} // namespace platform::Folders
