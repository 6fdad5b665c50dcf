/*
 * Runs OfficeSuite against a fake office program placed in a temporary folder, so what it does
 * depends on neither an installed word processor nor its speed. Where a run succeeds, the tests
 * read back the argument lists the fake recorded and compare them with the result the suite
 * returned. The failure rows use fakes that fail or hang, an empty program path and a missing
 * source, and look at the reported error instead.
 */
#include "platform/core/officesuite.h"

#include "tests/support/fakeoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::OfficeSuite;

// Gives back the path even when the file cannot be opened, so a failed write shows up only in the
// caller's later checks. The file is closed on return, which puts the bytes on disk before another
// process reads them.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

TEST(OfficeSuite, ConvertsWithAnArgumentListIntoTheOutputFolder)
{
    QTemporaryDir tools, work;
    const OfficeSuite office(fakes::installFakeOffice(tools.path()));
    // A name with blanks, quotes and a leading dash reaches the program whole.
    const QString source = writeFile(work.filePath(QStringLiteral("-my \"letter\".doc")), "binary");

    const OfficeSuite::Conversion result = office.convert(source, QStringLiteral("rtf"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The folder is checked before the next line dereferences it.
    ASSERT_TRUE(result.folder);
    EXPECT_EQ(result.output, result.folder->filePath(QStringLiteral("-my \"letter\".rtf")));
    QFile converted(result.output);
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    // The fake writes the source's base name into its output, so these bytes also show which file
    // was converted.
    EXPECT_EQ(converted.readAll(), QByteArray("{\\rtf1\\ansi Converted -my \"letter\"\\par}"));

    const QList<QStringList> calls = fakes::fakeOfficeCalls(tools.path(), 1);
    ASSERT_EQ(calls.size(), 1);
    const QStringList& args = calls[0];
    // At least seven entries make args[0] and mid(1, 6) valid; the exact count of eight is
    // required further down, before args[7] is read.
    ASSERT_GE(args.size(), 7);
    EXPECT_TRUE(args[0].startsWith(QStringLiteral("-env:UserInstallation=file://")));
    EXPECT_EQ(args.mid(1, 6), (QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                           QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                                           QStringLiteral("--outdir"), result.folder->path()}));
    // The program is handed a copy of the source, under its name, in a folder of the
    // suite's own (gone once the conversion ends): nothing of the program's goes
    // beside the user's document.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(QFileInfo(args[7]).fileName(), QFileInfo(source).fileName());
    EXPECT_NE(QFileInfo(args[7]).absolutePath(), QFileInfo(source).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(args[7]));
    // Hidden entries are listed too, since a lock file with a leading dot would otherwise go
    // unnoticed.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(source).fileName()});
}

TEST(OfficeSuite, ConversionFailures)
{
    // Each behaviour of the fake gets a tools folder of its own, so that one installed program
    // cannot replace another.
    QTemporaryDir tools, failing, hanging, work;
    const QString source = writeFile(work.filePath(QStringLiteral("a.doc")), "x");

    struct Row {
        const char* name;
        OfficeSuite office;
        QString source;
        int timeoutMs;
        const char* errorStart;
    };
    // Each row breaks one thing only: the missing program is given a source that exists, and the
    // missing source a fake that works, so the error can have just one cause. The hanging row
    // waits 300 ms to keep the test short, while the others get 5000 ms so that a slow start is
    // not taken for a hang.
    const Row rows[] = {
        {"not installed", OfficeSuite(QString()), source, 5000, "This needs the word processor"},
        {"program exits with an error", OfficeSuite(fakes::installFakeOffice(failing.path(), fakes::FakeOffice::Fails)),
         source, 5000, "The word processor could not convert"},
        {"program hangs", OfficeSuite(fakes::installFakeOffice(hanging.path(), fakes::FakeOffice::Hangs)), source, 300,
         "The word processor took too long"},
        {"source missing", OfficeSuite(fakes::installFakeOffice(tools.path())), work.filePath(QStringLiteral("no.doc")),
         5000, "File not found"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const OfficeSuite::Conversion result =
            r.office.convert(r.source, QStringLiteral("rtf"), r.timeoutMs);
        EXPECT_FALSE(result.ok);
        // Only the start of the message is fixed; what follows it may change freely.
        EXPECT_TRUE(result.error.startsWith(QLatin1String(r.errorStart))) << result.error.toStdString();
    }
    EXPECT_FALSE(OfficeSuite(QString()).view(source));
}

TEST(OfficeSuite, ViewOpensTheFileReadOnly)
{
    QTemporaryDir tools, work;
    const OfficeSuite office(fakes::installFakeOffice(tools.path()));
    const QString file = writeFile(work.filePath(QStringLiteral("preview.rtf")), "{\\rtf1 x}");
    ASSERT_TRUE(office.view(file));
    const QList<QStringList> calls = fakes::fakeOfficeCalls(tools.path(), 1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], (QStringList{QStringLiteral("--view"), file}));
}

TEST(OfficeSuite, OpenHandsTheAbsolutePathForEditing)
{
    QTemporaryDir tools, work;
    const OfficeSuite office(fakes::installFakeOffice(tools.path()));
    const QString file = writeFile(work.filePath(QStringLiteral("-dash \"quoted\" name.rtf")), "{\\rtf1 x}");
    ASSERT_TRUE(office.open(file));
    const QList<QStringList> calls = fakes::fakeOfficeCalls(tools.path(), 1);
    ASSERT_EQ(calls.size(), 1);
    // An absolute path begins with a slash, so the dash that starts the file's name cannot be read
    // as an option.
    EXPECT_EQ(calls[0], QStringList{file});
    EXPECT_FALSE(OfficeSuite(QString()).open(file));
}

} // namespace
