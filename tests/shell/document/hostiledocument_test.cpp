// The document window against files and edits meant to exhaust it: huge text
// files, a picture kept in every undo step, the hand-over file's rights.
#include "shell/document/frmdocument.h"

#include "platform/core/folders.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfiles.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/bytesread.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using testenv::bytesRead;

class HostileDocument : public ::testing::Test {
protected:
    std::unique_ptr<frmDocument> make()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        services.office = platform::OfficeSuite(QString());
        services.printerPageWidth = [] { return std::optional<int>(); };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        return window;
    }

    void open(frmDocument& w, const QString& file)
    {
        dialogs.openAnswers.append(shell::FileChoice{file, 1});
        w.mnuFileOpen_Click();
    }

    // A text file of about `megabytes` MB of short lines.
    QString textFile(qint64 megabytes)
    {
        const QString path = work.filePath(QStringLiteral("big%1.txt").arg(megabytes));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; chunk.size() < 1024 * 1024; ++i)
            chunk += "The quick brown fox jumps over the lazy dog, line " + QByteArray::number(i) + "\r\n";
        chunk.truncate(1024 * 1024);
        for (qint64 i = 0; i < megabytes; ++i)
            f.write(chunk);
        return path;
    }

    // A file of `size` bytes that starts with `head` (sparse, so it costs no disk)
    // is refused at once with its size and `limit`, and the window keeps its text.
    void expectRefusedAtOnce(const QString& name, const QByteArray& head, qint64 size, const QString& limit)
    {
        const QString huge = work.filePath(name);
        {
            QFile f(huge);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(head);
            ASSERT_TRUE(f.resize(size));
        }
        auto w = make();
        w->show();
        w->rtfText()->setText(QStringLiteral("kept"));
        w->rtfText()->setTag(shell::DocumentFiles::kNotChanged);
        const qsizetype before = host.errors.size();
        const qint64 readBefore = bytesRead();
        ASSERT_GE(readBefore, 0);
        open(*w, huge);
        EXPECT_LT(bytesRead() - readBefore, 1024 * 1024) << "refused without being read";
        ASSERT_EQ(host.errors.size(), before + 1);
        EXPECT_TRUE(host.errors.last().contains(QStringLiteral("%1 bytes").arg(size))) << host.errors.last().toStdString();
        EXPECT_TRUE(host.errors.last().contains(limit)) << host.errors.last().toStdString();
        EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("kept"));
    }

    QTemporaryDir work;
    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
};

TEST_F(HostileDocument, LargeTextFilesOpenUpToTheLimitAndAreRefusedAbove)
{
    // Above the limit: a 40 MB file is refused at once.
    ASSERT_NO_FATAL_FAILURE(expectRefusedAtOnce(QStringLiteral("huge.txt"), "some text\r\n", qint64(40) * 1024 * 1024,
                                                QStringLiteral("up to 8 MB")));
    const QString huge = work.filePath(QStringLiteral("huge.txt"));

    // A rich-text file of that size is the RTF reader's to judge, not refused as text.
    EXPECT_TRUE(shell::DocumentFiles::refuseLargeText(huge).contains(QStringLiteral("too large")));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("{\\rtf1 ");
    }
    EXPECT_TRUE(shell::DocumentFiles::refuseLargeText(huge).isEmpty());

    // At the limit the file opens (its time is in richtext_scale).
    const QString limit = textFile(shell::DocumentFiles::kTextOpenLimit / (1024 * 1024));
    auto at = make();
    at->show();
    open(*at, limit);
    EXPECT_EQ(host.errors.size(), 1) << "no new error";
    EXPECT_EQ(at->windowTitle(), limit);
    EXPECT_GE(at->rtfText()->textLength(), shell::DocumentFiles::kTextOpenLimit);
}

// A rich-text file far above what the window takes in (200 MB, sparse so that it
// costs no disk) is refused at once with its size and the limit, as text is; one
// at the limit opens.
TEST_F(HostileDocument, HugeRichTextIsRefusedWithItsSizeAndOneAtTheLimitOpens)
{
    ASSERT_NO_FATAL_FAILURE(expectRefusedAtOnce(
        QStringLiteral("huge.rtf"), "{\\rtf1\\ansi {\\b bold} text\\par ", qint64(200) * 1024 * 1024,
        QStringLiteral("up to %1 MB").arg(platform::RichTextBox::kRichTextLoadLimit / (1024 * 1024))));

    // At the limit: a formatted paragraph, then a group the reader passes over up
    // to the last byte allowed.
    const QString limit = work.filePath(QStringLiteral("limit.rtf"));
    {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\r\n"
                         "\\pard Some {\\b bold}, {\\i italic} and {\\cf1 red} words, caf\\'e9.\\par\r\n{\\*\\padding ";
        rtf += QByteArray(platform::RichTextBox::kRichTextLoadLimit - rtf.size() - 2, 'x') + "}}";
        QFile f(limit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(rtf), platform::RichTextBox::kRichTextLoadLimit);
    }
    auto at = make();
    at->show();
    open(*at, limit);
    ASSERT_EQ(host.errors.size(), 1) << "no new error";
    EXPECT_EQ(at->windowTitle(), limit);
    EXPECT_TRUE(at->rtfText()->Text().startsWith(QStringLiteral("Some bold, italic and red words, caf\u00e9.")));

    // One byte more is refused.
    {
        QFile f(limit);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(" ");
    }
    open(*at, limit);
    ASSERT_EQ(host.errors.size(), 2);
    EXPECT_TRUE(host.errors[1].contains(QStringLiteral("%1 bytes").arg(platform::RichTextBox::kRichTextLoadLimit + 1)))
        << host.errors[1].toStdString();
}

TEST_F(HostileDocument, TheHandOverFileIsReadableByItsOwnerOnly)
{
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bak"));
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "an old hand-over file readable by all" : "no hand-over file yet");
        QFile::remove(handOver);
        if (existed) {
            QDir().mkpath(QFileInfo(handOver).path());
            QFile old(handOver);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        auto w = make();
        w->rtfText()->setText(QStringLiteral("not saved on purpose"));
        w->rtfText()->setTag(shell::DocumentFiles::kNotChanged);
        EXPECT_TRUE(w->close());
        QFile file(handOver);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("not saved on purpose"));
        EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_F(HostileDocument, DISABLED_MeasureOpeningLargeTextFiles)
{
    for (const qint64 mb : {2, 4, 8, 16}) {
        const QString path = textFile(mb);
        auto w = make();
        w->show();
        QElapsedTimer timer;
        timer.start();
        open(*w, path);
        QCoreApplication::processEvents();
        std::printf("%lld MB: %lld ms, %d characters\n", mb, timer.elapsed(), w->rtfText()->textLength());
        std::fflush(stdout);
    }
}

TEST_F(HostileDocument, DISABLED_MeasureUndoMemoryWithAPicture)
{
    // A 4 MB picture, then words typed after it; each blank takes a snapshot.
    QImage image(1200, 1000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    auto w = make();
    w->show();
    auto* picture = new QMimeData; // the clipboard takes it
    picture->setImageData(image);
    w->rtfText()->setFocus();
    QApplication::clipboard()->setMimeData(picture, QClipboard::Clipboard);
    w->rtfText()->paste();
    QApplication::clipboard()->clear();
    w->ReserUndoCounter();
    std::printf("picture RTF %lld characters\n", qlonglong(w->rtfText()->TextRTF().size()));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 520; ++i) {
        for (const QChar c : QStringLiteral("word ")) {
            const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w->rtfText(), &press);
        }
        if (i % 100 == 99) {
            std::printf("%d words: %lld ms, history %lld bytes, pos %d\n", i + 1, timer.elapsed(),
                        w->history().storedBytes(), w->history().pos());
            std::fflush(stdout);
        }
    }
}

} // namespace
