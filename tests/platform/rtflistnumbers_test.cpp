#include "platform/widgets/richtextbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

// Runs LibreOffice on `input`, converting it to `format` in `dir`; the profile is
// the test's own so that a user's LibreOffice is neither used nor changed.
bool office(const QTemporaryDir& dir, const QStringList& options, const QString& input)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("soffice"),
            QStringList{"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                        "--headless"}
                + options + QStringList{"--outdir", dir.path(), input});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The word processor's reading of an RTF file as text: a list item's line starts
// with its number.
QStringList officeLines(const QTemporaryDir& dir, const QString& rtf)
{
    if (!office(dir, {"--convert-to", "txt:Text (encoded):UTF8"}, rtf))
        return {"(LibreOffice failed on " + rtf + ")"};
    QFile out(QString(rtf).replace(QRegularExpression("\\.rtf$"), ".txt"));
    if (!out.open(QIODevice::ReadOnly))
        return {"(LibreOffice wrote no text for " + rtf + ")"};
    QString text = QString::fromUtf8(out.readAll());
    text.remove(QChar(0xFEFF));
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts))
        lines.append(line.simplified());
    return lines;
}

void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

// A page's numbered lists that start past 1 (an <ol start>, the steps of a
// procedure going on after a note), made RTF by the word processor: an unedited
// save and one with a word typed into the list keep every item's number.
TEST(RtfListNumbers, ListsThatStartPastOneKeepTheirNumbersThroughASave)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (Debian package libreoffice-writer-nogui)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("steps.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>Steps:</p><ol><li>one</li><li>two</li></ol><p>A note.</p>"
                "<ol start=\"3\"><li>three</li><li>four</li></ol><p>Other:</p>"
                "<ol start=\"12\" type=\"a\"><li>ell</li><li>em</li></ol>"
                "<ol type=\"I\" start=\"4\"><li>four</li></ol><p>End.</p></body></html>");
    }
    ASSERT_TRUE(office(dir, {"--infilter=HTML (StarWriter)", "--convert-to", "rtf"}, page));
    const QString original = dir.filePath("steps.rtf");
    const QStringList asMade = officeLines(dir, original);
    // The word processor's own reading of its file: the fixture holds what the test is about.
    ASSERT_TRUE(asMade.contains("3. three") && asMade.contains("l. ell") && asMade.contains("IV. four"))
        << asMade.join('\n').toStdString();

    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QString unedited = dir.filePath("unedited.rtf");
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(unedited), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
    EXPECT_EQ(officeLines(dir, unedited), asMade);

    // The user types at the end of the item "three".
    const int at = int(box.Text().indexOf("three")) + 5;
    ASSERT_GE(at, 5);
    box.setSelStart(at);
    type(&box, " more");
    const QString edited = dir.filePath("edited.rtf");
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(edited), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
    QStringList expected = asMade;
    expected.replace(expected.indexOf("3. three"), "3. three more");
    EXPECT_EQ(officeLines(dir, edited), expected);
}

// Numbered paragraphs of the older kind (each paragraph's own {\*\pn} group, as
// word processors of the nineties wrote them): the word processor reads the
// same numbers from an unedited save as from the file, where a list starts past
// 1 and where it numbers two lists apart in the file as one.
TEST(RtfListNumbers, OldStyleNumberedParagraphsKeepTheirNumbersThroughASave)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (Debian package libreoffice-writer-nogui)";
    const auto item = [](const char* start, const char* text) {
        return QByteArray("\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart") + start
               + "{\\pntxta .}}" + text + "\\par";
    };
    const std::pair<QByteArray, QStringList> cases[] = {
        {item("7", "seven") + item("7", "eight") + "\\pard End\\par", {"7. seven", "8. eight"}},
        {item("1", "one") + item("1", "two") + "\\pard Between\\par" + item("1", "three") + item("1", "four"),
         {"1. one", "2. two", "3. three", "4. four"}},
    };
    for (const auto& [paragraphs, numbered] : cases) {
        SCOPED_TRACE(paragraphs.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString original = dir.filePath("old.rtf");
        {
            QFile f(original);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Intro\\par" + paragraphs + "}");
        }
        const QStringList asRead = officeLines(dir, original);
        for (const QString& line : numbered)
            ASSERT_TRUE(asRead.contains(line)) << asRead.join('\n').toStdString();
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        const QString saved = dir.filePath("saved.rtf");
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error))
            << error.toStdString();
        EXPECT_EQ(officeLines(dir, saved), asRead);
    }
}
