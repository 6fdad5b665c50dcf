#include "platform/widgets/richtextbox.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::RichTextBox;

// A document whose changes were tracked, made RTF by the word processor: the
// editor shows deleted words as text and inserted ones as any other, so a save
// would make the deletion text and the insertion the author's own. The save
// names them before it writes.
TEST(RtfTrackedChanges, ASaveNamesTrackedDeletionsAndInsertions)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (Debian package libreoffice-writer-nogui)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("tracked.fodt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:tracked-changes>
<text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>Ann</dc:creator>
<dc:date>2024-01-02T10:00:00</dc:date></office:change-info><text:p>old words</text:p></text:deletion></text:changed-region>
<text:changed-region text:id="ct2"><text:insertion><office:change-info><dc:creator>Ann</dc:creator>
<dc:date>2024-01-02T10:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
</text:tracked-changes>
<text:p>Keep <text:change text:change-id="ct1"/>this <text:change-start text:change-id="ct2"/>new words<text:change-end text:change-id="ct2"/> end.</text:p>
<text:p>Untouched.</text:p>
</office:text></office:body></office:document>
)");
    }
    QProcess office;
    office.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                           "--headless", "--convert-to", "rtf", "--outdir", dir.path(), source});
    ASSERT_TRUE(office.waitForFinished(180000));
    const QString rtf = dir.filePath("tracked.rtf");
    QFile made(rtf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << "LibreOffice wrote no RTF";
    const QByteArray bytes = made.readAll();
    // The word processor's file holds what the test is about.
    ASSERT_TRUE(bytes.contains("\\deleted") && bytes.contains("\\revised"));

    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(rtf, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QStringList named = box.unkeptParts();
    EXPECT_TRUE(named.contains(QStringLiteral("1 tracked deletion"))) << named.join(", ").toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("1 tracked insertion"))) << named.join(", ").toStdString();
}
