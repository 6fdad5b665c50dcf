// Lumbrae started as a separate program with a page path, many at a time on one
// X server, the way another program of the suite hands it a page.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One Lumbrae process on its own suite root, started on its own page.
struct Start {
    QString root;
    QString page;
    QByteArray bytes;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QFileSystemWatcher> watcher;
    bool shown = false;
    bool over = false;
};

QProcessEnvironment environmentFor(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_HOME"), QDir(folder).filePath(QStringLiteral("root")));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(folder).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--no-sandbox --disable-gpu --disable-background-networking"));
    return environment;
}

} // namespace

// Every start with a page shows that page: its restore point holds the page's
// bytes. Starts run a few at a time, each on a page of its own.
TEST(LumbraeStart, EveryStartWithAPageShowsThePage)
{
    constexpr int kStarts = 50;
    constexpr int kAtOnce = 8;
    constexpr int kStartDeadlineMs = 60000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::vector<Start> starts(kStarts);
    for (int i = 0; i < kStarts; ++i) {
        Start& s = starts[i];
        const QString folder = dir.filePath(QStringLiteral("start%1").arg(i));
        s.root = QDir(folder).filePath(QStringLiteral("root"));
        ASSERT_TRUE(QDir().mkpath(QDir(s.root).filePath(QStringLiteral("Temp"))));
        s.page = QDir(folder).filePath(QStringLiteral("page %1.html").arg(i));
        s.bytes = QStringLiteral("<html><body><p>page number %1</p></body></html>\n").arg(i).toUtf8();
        QFile file(s.page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(s.bytes), s.bytes.size());
    }

    QEventLoop loop;
    int next = 0;
    int running = 0;
    std::function<void()> startNext;
    auto finish = [&](Start& s) {
        if (s.over)
            return;
        s.over = true;
        --running;
        s.process->kill();
        startNext();
    };
    startNext = [&] {
        while (running < kAtOnce && next < kStarts) {
            Start& s = starts[next++];
            ++running;
            const QString restore = QDir(s.root).filePath(QStringLiteral("Temp/Undo1.html"));
            s.watcher = std::make_unique<QFileSystemWatcher>(QStringList{QDir(s.root).filePath(QStringLiteral("Temp"))});
            QObject::connect(s.watcher.get(), &QFileSystemWatcher::directoryChanged, &loop, [&s, restore, &finish] {
                if (bytesOf(restore) == s.bytes) {
                    s.shown = true;
                    finish(s);
                }
            });
            s.process = std::make_unique<QProcess>();
            s.process->setProcessEnvironment(environmentFor(QFileInfo(s.root).path()));
            s.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QObject::connect(s.process.get(), &QProcess::finished, &loop, [&s, &finish] { finish(s); });
            QObject::connect(s.process.get(), &QProcess::errorOccurred, &loop, [&s, &finish](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    finish(s);
            });
            // A start that shows nothing within the deadline counts as failed.
            QTimer::singleShot(kStartDeadlineMs, s.process.get(), [&s, &finish] { finish(s); });
            s.process->start(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/Lumbrae"), {s.page});
        }
        if (running == 0 && next == kStarts)
            loop.quit();
    };
    startNext();
    loop.exec();

    QStringList empty;
    for (int i = 0; i < kStarts; ++i) {
        starts[i].process->waitForFinished();
        if (!starts[i].shown)
            empty << QString::number(i);
    }
    EXPECT_TRUE(empty.isEmpty()) << empty.size() << " of " << kStarts << " starts showed no page: "
                                 << empty.join(QStringLiteral(", ")).toStdString();
}

namespace {

// Starts Lumbrae on `page` with `root` as the suite root; the rest of its
// settings in `folder`.
void startOn(QProcess& program, const QString& folder, const QString& root, const QString& page)
{
    QProcessEnvironment environment = environmentFor(folder);
    environment.insert(QStringLiteral("VELMORA_HOME"), root);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/Lumbrae"), {page});
    ASSERT_TRUE(program.waitForStarted());
}

// The restore files in `temp` that hold `bytes`, waiting up to a minute for one
// while `program` runs.
QStringList waitForRestorePoint(const QString& temp, const QByteArray& bytes, QProcess& program)
{
    QFileSystemWatcher watcher({temp});
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    auto holding = [&] {
        QStringList found;
        for (const QString& name : QDir(temp).entryList({QStringLiteral("Undo*.html")}, QDir::Files))
            if (bytesOf(QDir(temp).filePath(name)) == bytes)
                found << name;
        return found;
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (!holding().isEmpty())
            loop.quit();
    });
    deadline.start(60000);
    if (holding().isEmpty() && program.state() == QProcess::Running)
        loop.exec();
    return holding();
}

// Three pages in `dir`, one for each window, their bytes and paths.
void writePages(const QTemporaryDir& dir, QList<QByteArray>& pages, QStringList& paths)
{
    for (int i = 0; i < 3; ++i) {
        pages << QStringLiteral("<html><body><p>window %1</p></body></html>\n").arg(i).toUtf8();
        paths << dir.filePath(QStringLiteral("page%1.html").arg(i));
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(pages.last()), pages.last().size());
    }
}

} // namespace

// A second Lumbrae on the same suite root keeps its restore points apart from
// the first one's, and a later start takes the numbers of one that has ended.
TEST(LumbraeStart, TwoProgramsKeepTheirOwnRestorePoints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString temp = QDir(root).filePath(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QList<QByteArray> pages;
    QStringList paths;
    ASSERT_NO_FATAL_FAILURE(writePages(dir, pages, paths));

    QProcess first;
    startOn(first, dir.filePath(QStringLiteral("first")), root, paths[0]);
    EXPECT_EQ(waitForRestorePoint(temp, pages[0], first), QStringList{QStringLiteral("Undo1.html")});

    QProcess second;
    startOn(second, dir.filePath(QStringLiteral("second")), root, paths[1]);
    const QStringList secondPoints = waitForRestorePoint(temp, pages[1], second);
    EXPECT_EQ(secondPoints.size(), 1);
    EXPECT_EQ(bytesOf(QDir(temp).filePath(QStringLiteral("Undo1.html"))), pages[0]);

    // Once the first has ended its numbers are free again.
    first.kill();
    first.waitForFinished();
    QProcess third;
    startOn(third, dir.filePath(QStringLiteral("third")), root, paths[2]);
    EXPECT_EQ(waitForRestorePoint(temp, pages[2], third), QStringList{QStringLiteral("Undo1.html")});
    EXPECT_EQ(waitForRestorePoint(temp, pages[1], second), secondPoints);

    for (QProcess* program : {&second, &third}) {
        program->kill();
        program->waitForFinished();
    }
}

namespace {

// Where the largest shown window of process `pid` lies on the screen; a null
// point while it has none.
QPoint windowPlaceOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    if (!search.waitForFinished(30000))
        return {};
    QPoint best;
    long bestArea = 0;
    for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())});
        if (!geometry.waitForFinished(30000))
            continue;
        QMap<QByteArray, int> values;
        for (const QByteArray& line : geometry.readAllStandardOutput().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        const long area = long(values.value("WIDTH")) * values.value("HEIGHT");
        if (area > bestArea) {
            bestArea = area;
            best = QPoint(values.value("X"), values.value("Y"));
        }
    }
    return best;
}

} // namespace

// The user starts Lumbrae twice: the second window opens down and to the right of
// the first, not exactly over it; once the first has closed, its place is free.
TEST(LumbraeStart, TwoWindowsDoNotOpenOnTheSameSpot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString temp = QDir(root).filePath(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // The user's runtime folder, shared by the starts as a session shares it.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QList<QByteArray> pages;
    QStringList paths;
    ASSERT_NO_FATAL_FAILURE(writePages(dir, pages, paths));
    const auto start = [&](QProcess& program, int i) {
        // The same settings for every start: the same stored place.
        QProcessEnvironment environment = environmentFor(dir.filePath(QStringLiteral("user")));
        environment.insert(QStringLiteral("VELMORA_HOME"), root);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/Lumbrae"), {paths[i]});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_FALSE(waitForRestorePoint(temp, pages[i], program).isEmpty()) << "window " << i << " never showed its page";
    };
    const auto placeOf = [](QProcess& program) {
        QPoint at;
        QElapsedTimer waited;
        waited.start();
        while ((at = windowPlaceOf(program.processId())).isNull() && waited.elapsed() < 60000)
            QTest::qWait(20);
        return at;
    };

    QProcess first;
    ASSERT_NO_FATAL_FAILURE(start(first, 0));
    const QPoint firstAt = placeOf(first);
    ASSERT_FALSE(firstAt.isNull());
    QProcess second;
    ASSERT_NO_FATAL_FAILURE(start(second, 1));
    const QPoint secondAt = placeOf(second);
    ASSERT_FALSE(secondAt.isNull());
    EXPECT_GT(secondAt.x(), firstAt.x()) << "the second window opened over the first";
    EXPECT_GT(secondAt.y(), firstAt.y()) << "the second window opened over the first";

    first.kill();
    first.waitForFinished();
    QProcess third;
    ASSERT_NO_FATAL_FAILURE(start(third, 2));
    EXPECT_EQ(placeOf(third), firstAt) << "the place the first window left is free again";
    for (QProcess* program : {&second, &third}) {
        program->kill();
        program->waitForFinished();
    }
}


namespace {

// Every file below `folder` by its path there, with its bytes' hash.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) && hash.addData(&file)
                                                              ? hash.result()
                                                              : QByteArrayLiteral("unreadable"));
    }
    return files;
}

} // namespace

// Run from a copy of the install folder its user may write (a build tree run by its
// owner; any install run as root) with no VELMORA_HOME, the program leaves that folder as
// it was: its working files go to the user's data folder, which is seeded with the files
// the build lists as shipped and nothing that another user left beside the program.
TEST(LumbraeStart, AWritableInstallFolderIsLeftAsItWasAndSeedsOnlyTheShippedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir built(QStringLiteral(VELMORA_BIN_DIR));
    const QDir install(dir.filePath(QStringLiteral("install")));
    ASSERT_TRUE(QDir().mkpath(install.path()));
    QStringList shipped = QString::fromUtf8(bytesOf(built.filePath(QStringLiteral("shipped-files.txt"))))
                              .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString& name : shipped + QStringList{QStringLiteral("shipped-files.txt"), QStringLiteral("Lumbrae")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(install.filePath(name)).path()));
        ASSERT_TRUE(QFile::copy(built.filePath(name), install.filePath(name))) << name.toStdString();
    }
    // What another user of this copy left in it.
    const QByteArray othersPage = "<html><body>another user's page</body></html>\n";
    for (const QString& name : {QStringLiteral("Temp/Undo1.html"), QStringLiteral("Temp/default.bmp"),
                                QStringLiteral("Links/Day Bank.html")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(install.filePath(name)).path()));
        QFile file(install.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(othersPage) == othersPage.size());
    }
    const QMap<QString, QByteArray> before = filesBelow(install.path());

    const QString page = dir.filePath(QStringLiteral("page.html"));
    const QByteArray pageBytes = "<html><body><p>this user's page</p></body></html>\n";
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pageBytes) == pageBytes.size());
    }
    QProcessEnvironment environment = environmentFor(dir.path());
    environment.remove(QStringLiteral("VELMORA_HOME"));
    const QDir root(QDir(dir.filePath(QStringLiteral("data"))).filePath(QStringLiteral("velmora")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(install.filePath(QStringLiteral("Lumbrae")), {page});
    ASSERT_TRUE(program.waitForStarted());
    // The page shown has its restore point in the user's root: the program has used it.
    const bool used = QTest::qWaitFor([&] { return bytesOf(root.filePath(QStringLiteral("Temp/Undo1.html"))) == pageBytes; }, 60000);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(used) << "no restore point of the page in " << root.path().toStdString();

    EXPECT_EQ(filesBelow(install.path()), before);
    for (const QString& name : shipped)
        EXPECT_EQ(bytesOf(root.filePath(name)), bytesOf(install.filePath(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Temp/default.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Links/Day Bank.html"))));
}
