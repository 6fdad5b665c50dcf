#include "platform/core/folders.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

namespace platform::Folders {
namespace {

QString envFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// Shipped files that a private suite root takes over from the install folder.
const QStringList& seededFolders()
{
    static const QStringList names{QStringLiteral("Help"), QStringLiteral("Debug"), QStringLiteral("Temp"),
                                   QStringLiteral("Links"), QStringLiteral("Database")};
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
    static KnownRoots known;
    return known;
}

void rememberRoot(const QString& root)
{
    const QString absolute = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    KnownRoots& known = knownRoots();
    const QMutexLocker lock(&known.mutex);
    known.roots.insert(absolute);
}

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
    QString root = envFolder("VELMORA_HOME");
    if (root.isEmpty() && isWritableFolder(install)) {
        rememberRoot(install);
        return install;
    }
    if (root.isEmpty()) {
        QString data = envFolder("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        root = data + QStringLiteral("/velmora");
    }
    // A root of its own starts with the files the suite ships (once; a user's
    // own files are never overwritten).
    if (!QFileInfo::exists(root + QStringLiteral("/.seeded"))) {
        QDir().mkpath(root);
        bool seeded = true;
        for (const QString& name : seededFolders())
            seeded = seedFolder(install + QLatin1Char('/') + name, root + QLatin1Char('/') + name) && seeded;
        // Marked only when every shipped file is there: a seeding cut short (a full
        // disk) is taken up again at the next start, its missing files copied then.
        // A mark that cannot be written is tried again too.
        if (seeded)
            (void)FileWriter::saveOwnName(root + QStringLiteral("/.seeded"), QByteArray());
    }
    rememberRoot(root);
    return root;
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
            QDir().mkpath(folder);
    }
    return path;
}

QString linkedHandOverFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QSet<QString> roots;
    {
        KnownRoots& known = knownRoots();
        const QMutexLocker lock(&known.mutex);
        roots = known.roots;
    }
    for (const QString& root : std::as_const(roots)) {
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (!absolute.startsWith(prefix))
            continue;
        const QStringList parts = absolute.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Temp spelt in any letter case, as suitePathIn() takes it.
        if (parts.size() < 2 || parts.constFirst().compare(QLatin1String("Temp"), Qt::CaseInsensitive) != 0)
            continue;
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
    }
    return {};
}

const QStringList& workingFolders()
{
    static const QStringList names = seededFolders() + QStringList{QStringLiteral("Favorites"), QStringLiteral("History"),
                                                                   QStringLiteral("Database/Gallery")};
    return names;
}

QString configFolder()
{
    QString config = envFolder("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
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

bool seedFolder(const QString& from, const QString& to)
{
    const QDir source(from);
    if (!source.exists())
        return true;
    bool all = true;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
        if (QFileInfo::exists(target))
            continue;
        // Never written through a link that stands under the name.
        QByteArray bytes;
        if (!TextFile::readBytes(file, bytes) || !FileWriter::saveOwnName(target, bytes))
            all = false;
    }
    return all;
}

} // namespace platform::Folders
