// The language of a run's right-to-left and complex-script characters (\alang)
// is written back in the form the file gave it: inside \rtlch other word
// processors take it as that text's language, outside as the run's own.

#include "platform/widgets/richtextbox.h"
#include "tests/support/wordprocessor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// The word processor's reading of an RTF file as its flat document, or empty.
QString officeDocument(const QString& rtf, QTemporaryDir& dir)
{
    return wordprocessor::converted(rtf, dir, QStringLiteral("fodt"), QStringLiteral("fodt"));
}

// The languages the word processor gives text, each as it names them in its styles
// ("language=en", "language-complex=he"), sorted: which languages the document has.
QStringList languages(const QString& fodt)
{
    QStringList out;
    static const QRegularExpression attribute(QStringLiteral("(?:fo|style):(language(?:-asian|-complex)?)=\"([^\"]+)\""));
    for (auto it = attribute.globalMatch(fodt); it.hasNext();) {
        const auto m = it.next();
        const QString one = m.captured(1) + u'=' + m.captured(2);
        if (!out.contains(one))
            out << one;
    }
    out.sort();
    return out;
}

// As a word processor writes runs: the associated (complex-script) language
// inside \rtlch, the text's own after \ltrch. A Hebrew associated language on
// English text, and an Arabic one on text of the default language.
const char kDocument[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
    "\\pard\\plain {\\rtlch\\fcs1\\alang1037 \\ltrch\\fcs0\\lang2057 English words }"
    "{\\rtlch\\fcs1\\alang1025 \\ltrch\\fcs0 more words}\\par}\r\n";

} // namespace

TEST(RtfAssociatedLanguage, TheWordProcessorReadsTheTextsLanguagesFromASaveAsFromTheOriginal)
{
    if (soffice().isEmpty())
        GTEST_SKIP() << "the word processor is not installed";
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDocument);
    }
    const QStringList read = languages(officeDocument(original, dir));
    ASSERT_TRUE(read.contains(QStringLiteral("language-complex=he"))) << read.join(' ').toStdString();
    // Unedited, and with a word typed in the second run.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "unedited");
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        if (edit) {
            QTextCursor c(box.document());
            c.setPosition(20);
            c.insertText(QStringLiteral("typed "));
        }
        const QString saved = dir.filePath(edit ? QStringLiteral("edited.rtf") : QStringLiteral("unedited.rtf"));
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(box.fileBytes());
        f.close();
        EXPECT_EQ(languages(officeDocument(saved, dir)).join(' ').toStdString(), read.join(' ').toStdString());
    }
}
