#include "platform/widgets/richtextbox.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

// The word processor's reading of the hidden runs of an RTF file: each run's text
// with the style it gives it, in the order of the text.
QStringList hiddenRuns(const QTemporaryDir& dir, const QString& rtf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("soffice"),
            {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(), "--headless",
             "--convert-to", "html:XHTML Writer File:UTF8", "--outdir", dir.path(), rtf});
    if (!p.waitForFinished(180000))
        return {"(LibreOffice did not end)"};
    QFile out(QString(rtf).replace(QRegularExpression("\\.rtf$"), ".html"));
    if (!out.open(QIODevice::ReadOnly))
        return {"(LibreOffice wrote no page for " + rtf + ")"};
    const QString page = QString::fromUtf8(out.readAll());
    QHash<QString, QString> styles;
    static const QRegularExpression rule(QStringLiteral("\\.(T\\d+) *\\{([^}]*)\\}"));
    for (auto it = rule.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        styles.insert(m.captured(1), m.captured(2).simplified());
    }
    QStringList runs;
    static const QRegularExpression span(QStringLiteral("<span class=\"(T\\d+)\">([^<]*)</span>"));
    for (auto it = span.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        const QString style = styles.value(m.captured(1));
        if (style.contains(QLatin1String("display:none")))
            runs.append(m.captured(2) + " {" + style + "}");
    }
    return runs;
}

} // namespace

// Hidden runs written in the reader's own words keep the formatting they had:
// a hidden subscript or superscript (a formula's digit, a note's number), small
// capitals and highlighting are what the word processor reads from an unedited
// save, as from the file.
TEST(RtfHiddenText, HiddenRunsKeepTheirFormattingThroughASave)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (Debian package libreoffice-writer-nogui)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath("hidden.rtf");
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue0;}"
                "\\pard Water is H{\\v\\sub 2}O, see{\\v\\super 12} and {\\v\\scaps the note}{\\v\\highlight1  marked}"
                " and {\\v\\up6 raised}.\\par}");
    }
    const QStringList asRead = hiddenRuns(dir, original);
    ASSERT_EQ(asRead.size(), 5) << asRead.join('\n').toStdString();
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QString saved = dir.filePath("saved.rtf");
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
    EXPECT_EQ(hiddenRuns(dir, saved), asRead);
}
