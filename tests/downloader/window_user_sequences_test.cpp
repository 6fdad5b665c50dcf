// The Downloader's window through sequences a user meets around the files it writes:
// a disk that fills, an earlier file another program takes away while a download that
// replaces it is paused. Real loopback servers, real files.
#include "downloader/cregister.h"
#include "downloader/frmmain.h"

#include "tests/downloader/peers.h"
#include "tests/support/smalldisk.h"

#include "platform/widgets/messagebox.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <optional>

using downloader::frmMain;

namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

// While it lives, every message box is answered with `answer` after the user has
// looked at it for a moment: the window's timers run meanwhile, as under a real box.
class ReadBoxes {
public:
    explicit ReadBoxes(platform::MsgAnswer answer)
    {
        platform::setMessageHook([this, answer](const platform::MessageRequest& request) {
            texts << request.text;
            QTest::qWait(300);
            return answer;
        });
    }
    ~ReadBoxes()
    {
        platform::setMessageHook([](const platform::MessageRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": "
                          << request.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    QStringList texts;
};

class DownloaderUserSequences : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QPointer<frmMain>& w : windows)
            if (w)
                w->close();
        QCoreApplication::processEvents();
    }
    frmMain* open()
    {
        user.removeSection(kApp, kSection);
        auto* w = new frmMain({CRegister(machine.path()), user, {}});
        w->setAttribute(Qt::WA_DeleteOnClose);
        windows << w;
        w->Form_Load();
        return w;
    }
    template <typename T>
    static T* child(QObject* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QString status(frmMain* w) { return child<QLabel>(w, "lblStatus")->text(); }
    static void startDownload(frmMain* w, const QString& url, const QString& target, int existingAnswer = 0)
    {
        child<QLineEdit>(w, "txtURL")->setText(url);
        w->chooseTarget = [target](const QString&, const QString&) { return std::optional<QString>(target); };
        w->askExisting = [existingAnswer](const QString&) { return existingAnswer; };
        child<QPushButton>(w, "cmdDownload")->click();
    }
    static mode_t rightsOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    }
    // The bytes held by the hidden new files of `folder`.
    static qint64 hiddenBytes(const QString& folder)
    {
        qint64 n = 0;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().startsWith(u'.'))
                n += f.size();
        return n;
    }

    QTemporaryDir machine;
    QTemporaryDir files;
    platform::SettingsStore user = platform::SettingsStore::user();
    QList<QPointer<frmMain>> windows;
};

// A download a full disk ends says "Download Aborted" in its title too, never the
// percentage it had reached while the user reads why it ended.
TEST_F(DownloaderUserSequences, ADownloadAFullDiskEndedLeavesNoPercentageInTheTitle)
{
    QTemporaryDir served;
    ASSERT_TRUE(peers::writeFile(served.filePath("big.bin"), peers::patternBytes(4 * 1024 * 1024)));
    peers::Lighttpd http(served.path(), 1024);
    if (!http.running())
        GTEST_SKIP() << "lighttpd is not installed";
    testenv::SmallDisk disk(files.path(), 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk needs root";
    frmMain* w = open();
    ReadBoxes boxes(platform::MsgAnswer::Ok);
    QStringList ends;
    QObject::connect(w, &frmMain::transferEnded, w, [&ends](const QString& how) { ends << how; });
    startDownload(w, QStringLiteral("http://127.0.0.1:%1/big.bin").arg(http.port()), disk.filePath("big.bin"));
    ASSERT_TRUE(waitFor([&] { return !ends.isEmpty(); })) << status(w).toStdString();
    EXPECT_EQ(ends.first(), QStringLiteral("aborted"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(QLatin1String("No space left"))) << boxes.texts.first().toStdString();
    QTest::qWait(100);
    EXPECT_FALSE(w->windowTitle().endsWith(u'%')) << w->windowTitle().toStdString();
}

// Overwrite, Pause, another program removes the earlier file, Resume: the file the
// download then puts under the name is a new file, with the rights a new download's
// file gets, not the owner-only rights of the file written beside the earlier one.
TEST_F(DownloaderUserSequences, AnOverwrittenFileRemovedWhilePausedIsMadeWithANewFilesRights)
{
    QTemporaryDir served;
    const QByteArray bytes = peers::patternBytes(3 * 1024 * 1024);
    ASSERT_TRUE(peers::writeFile(served.filePath("big.bin"), bytes));
    peers::Lighttpd http(served.path(), 512);
    if (!http.running())
        GTEST_SKIP() << "lighttpd is not installed";
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(http.port());
    frmMain* w = open();

    // What a download under a new name is given.
    const QString fresh = files.filePath("fresh.bin");
    peers::Lighttpd fast(served.path());
    ASSERT_TRUE(fast.running());
    QStringList ends;
    QObject::connect(w, &frmMain::transferEnded, w, [&ends](const QString& how) { ends << how; });
    startDownload(w, QStringLiteral("http://127.0.0.1:%1/big.bin").arg(fast.port()), fresh);
    ASSERT_TRUE(waitFor([&] { return !ends.isEmpty(); })) << status(w).toStdString();
    ASSERT_EQ(ends.takeFirst(), QStringLiteral("completed"));
    const mode_t newFileRights = rightsOf(fresh);
    ASSERT_NE(newFileRights, mode_t(0));

    const QString target = files.filePath("earlier.bin");
    ASSERT_TRUE(peers::writeFile(target, "the user's earlier file"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), newFileRights), 0);
    startDownload(w, url, target, 0);
    ASSERT_TRUE(waitFor([&] { return hiddenBytes(files.path()) > 0; }));
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return status(w) == QLatin1String("Download Paused"); })) << status(w).toStdString();
    ASSERT_TRUE(QFile::remove(target));
    child<QPushButton>(w, "cmdPause")->click();
    ASSERT_TRUE(waitFor([&] { return !ends.isEmpty(); }, 120000)) << status(w).toStdString();
    ASSERT_EQ(ends.takeFirst(), QStringLiteral("completed"));
    EXPECT_EQ(peers::readFile(target), bytes);
    EXPECT_EQ(rightsOf(target), newFileRights) << std::oct << rightsOf(target) << " against " << newFileRights;
}

// A folder of its own made read-only by a read-only bind mount over it, where this
// process may mount (as root), for as long as it lives.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path))
    {
        mounted_ = ::geteuid() == 0 && ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
        readOnly_ = mounted_
                    && ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    [[nodiscard]] bool readOnly() const { return readOnly_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

// A download under a new name in a folder that takes no new files is refused naming
// the folder, which is what refused it: there is no file of that name to look at.
TEST_F(DownloaderUserSequences, ANewNameInAFolderThatTakesNoNewFilesNamesTheFolder)
{
    QTemporaryDir served;
    ASSERT_TRUE(peers::writeFile(served.filePath("small.bin"), peers::patternBytes(64 * 1024)));
    peers::Lighttpd http(served.path());
    peers::PyFtpd ftp(served.path());
    if (!http.running() || !ftp.running())
        GTEST_SKIP() << "lighttpd or pyftpdlib is not installed";
    const QString folder = files.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.readOnly())
        GTEST_SKIP() << "a read-only folder needs root";
    const QStringList urls{QStringLiteral("http://127.0.0.1:%1/small.bin").arg(http.port()),
                           QStringLiteral("ftp://u:p@127.0.0.1:%1/small.bin").arg(ftp.port())};
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        frmMain* w = open();
        QStringList ends;
        QObject::connect(w, &frmMain::transferEnded, w, [&ends](const QString& how) { ends << how; });
        ReadBoxes boxes(platform::MsgAnswer::Cancel);
        const QString target = QDir(folder).filePath(QStringLiteral("new.bin"));
        startDownload(w, url, target);
        ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty() && !ends.isEmpty(); })) << status(w).toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        const QString said = boxes.texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(said.contains(QStringLiteral("The folder %1 cannot be written").arg(folder))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("The file %1").arg(target))) << said.toStdString();
        w->close();
    }
}

} // namespace
