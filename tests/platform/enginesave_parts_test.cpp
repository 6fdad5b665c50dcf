// A page saved with its parts, while another program makes a folder of the parts'
// name beside the page: the writer looked before that folder was there, so it must
// look again before it puts any part into a folder it did not make.
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using platform::FileWriter::EngineSave;
using platform::FileWriter::UsersName;
namespace Testing = platform::FileWriter::Testing;

namespace {

void writePlain(const QString& path, const QByteArray& bytes)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

QByteArray bytesOf(const QString& path)
{
    QByteArray bytes;
    EXPECT_TRUE(platform::TextFile::readBytes(path, bytes)) << path.toStdString();
    return bytes;
}

} // namespace

TEST(EngineSavePages, AFolderOfThePartsNameMadeWhileThePageSavesKeepsTheUsersFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("quick.htm"));
    const QString users = dir.filePath(QStringLiteral("quick_files"));
    const QByteArray usersSheet = "/* the user's own sheet, kept by hand */\nbody { margin: 0 }\n";
    const QByteArray usersNote = "notes the user keeps beside the sheet\n";
    const QByteArray sitesSheet = QByteArray("/* the site's sheet */\n").repeated(2000);

    EngineSave save(UsersName(page), EngineSave::Staging::OnTemporaryDisk);
    ASSERT_TRUE(save.started().ok()) << save.started().message().toStdString();
    // What the engine wrote: the page and the folder of its parts beside it.
    const QString enginePage = save.enginePath();
    const QString engineParts = QFileInfo(enginePage).absolutePath() + QStringLiteral("/quick_files");
    ASSERT_TRUE(QDir().mkpath(engineParts));
    writePlain(enginePage, "<html><head><link rel=stylesheet href=\"quick_files/flask.css\"></head><body>Quickstart</body></html>\n");
    writePlain(engineParts + QStringLiteral("/flask.css"), sitesSheet);

    // No folder of that name stands beside the page when the save begins: another
    // program (a sync tool restoring the user's folder) makes it just as the page is written.
    bool made = false;
    Testing::setAfterSave([&](const QString& saved) {
        if (made || QFileInfo(saved).fileName() != QStringLiteral("quick.htm"))
            return;
        made = true;
        QDir().mkpath(users);
        writePlain(users + QStringLiteral("/flask.css"), usersSheet);
        writePlain(users + QStringLiteral("/notes.txt"), usersNote);
    });
    const auto unhook = qScopeGuard([] { Testing::setAfterSave({}); });
    const platform::WriteResult result = save.commit();
    ASSERT_TRUE(made);

    // The user's folder is not the writer's: nothing in it is replaced unasked, and the
    // save does not say it was done.
    EXPECT_EQ(bytesOf(users + QStringLiteral("/flask.css")), usersSheet);
    EXPECT_EQ(bytesOf(users + QStringLiteral("/notes.txt")), usersNote);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message().contains(QDir::toNativeSeparators(users))) << result.message().toStdString();
    // Nothing of the save's own is left beside the page.
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{QStringLiteral("quick.htm"), QStringLiteral("quick_files")})) << left.join(u' ').toStdString();
}
