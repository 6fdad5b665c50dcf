// A symbol font's text is bytes that stand for the font's own pictures, not
// letters of any code page: a save gives back the bytes the file had, whatever
// code page the document names, and the word processor reads the same symbols.

#include "platform/widgets/richtextbox.h"
#include "tests/support/wordprocessor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

QString soffice()
{
    return wordprocessor::program();
}

// The word processor's text of an RTF file, or an empty string where it failed.
QString officeText(const QString& rtf, QTemporaryDir& dir)
{
    return wordprocessor::converted(rtf, dir, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt")).trimmed();
}

// As a Russian word processor writes it: the document's code page is Cyrillic,
// the text font is Cyrillic, and a run in Symbol holds four of its pictures
// (a lozenge, an angle bracket, a times sign, a dot operator).
const char kDocument[] =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
    "{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2 Times New Roman;}{\\f1\\froman\\fcharset2\\fprq2 Symbol;}}\r\n"
    "\\pard\\plain\\f0\\lang1049 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 {\\f1 \\'e0\\'e1\\'b4\\'d7}\\par}\r\n";

} // namespace

TEST(RtfSymbolBytes, ASymbolRunKeepsItsBytesInADocumentOfAnotherCodePage)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDocument);
    }
    // Unedited, and with a letter typed inside the Symbol run and one in the
    // Cyrillic run.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "unedited");
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        if (edit) {
            QTextCursor c(box.document());
            c.setPosition(8); // between the Symbol run's first two symbols
            c.insertText(QStringLiteral("a"));
            c.setPosition(2); // inside the Cyrillic word
            c.insertText(QString(QChar(0x0436)));
        }
        const QByteArray saved = box.fileBytes();
        // The run's bytes as the file had them (and the letter typed into it as
        // the byte it is in the font).
        EXPECT_TRUE(saved.contains(edit ? "\\'e0a\\'e1\\'b4\\'d7" : "\\'e0\\'e1\\'b4\\'d7")) << saved.toStdString();

        if (soffice().isEmpty())
            continue;
        const QString savedPath = dir.filePath(edit ? QStringLiteral("edited.rtf") : QStringLiteral("unedited.rtf"));
        {
            QFile f(savedPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(saved);
        }
        // The word processor reads the symbols as the font's own (its private
        // characters F0xx), as in the original.
        const QString expected = edit ? QStringLiteral("Прживет \uF0E0\uF061\uF0E1\uF0B4\uF0D7")
                                      : QStringLiteral("Привет \uF0E0\uF0E1\uF0B4\uF0D7");
        EXPECT_EQ(officeText(savedPath, dir).toStdString(), expected.toStdString());
    }
    if (!soffice().isEmpty())
        EXPECT_EQ(officeText(original, dir).toStdString(), QStringLiteral("Привет \uF0E0\uF0E1\uF0B4\uF0D7").toStdString());
}
