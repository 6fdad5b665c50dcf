// A print preview's Print to a PDF file, through the real preview dialog and web view:
// the file is made whole by the suite's writer or the earlier one is left as it was.
#include "platform/webview/pagecommands.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/watcher.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs the preview of `view`'s page on `printer` as the user does: once the preview
// shows its pages, its Print (to the printer's file) and the dialog closes. `beforePrint`
// gets the file's bytes while the preview showed its pages.
void previewAndPrint(QWebEngineView& view, QPrinter& printer, QByteArray* beforePrint)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(top);
            auto* pages = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!pages || !dialog->isVisible() || pages->pageCount() == 0)
                continue;
            poll.stop();
            *beforePrint = contentsOf(printer.outputFileName());
            // What the dialog's Print does once the file is chosen: the printer, out of
            // its preview, is asked to be painted.
            emit dialog->paintRequested(dialog->printer());
            dialog->accept();
            return;
        }
    });
    poll.start();
    platform::WebPageCommands::printPreview(view, printer, nullptr);
}

class PrintPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("<p>Line %1 of a page printed to a file, with words enough to fill it.</p>").arg(i);
        QSignalSpy loaded(&view_, &QWebEngineView::loadFinished);
        view_.resize(800, 600);
        view_.setHtml(QStringLiteral("<html><body>%1</body></html>").arg(text));
        ASSERT_TRUE(loaded.wait(30000));
    }
    QWebEngineView view_;
    QTemporaryDir dir_;
};

} // namespace

TEST_F(PrintPreview, PrintToAFileMakesTheWholePdfAndTheShownPagesWriteNothing)
{
    const QString pdf = dir_.filePath("out.pdf");
    const QByteArray earlier = "%PDF-1.4 an earlier file\n%%EOF\n";
    ASSERT_TRUE(put(pdf, earlier));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    testenv::MessageRecorder messages;
    QByteArray whileShown;
    previewAndPrint(view_, printer, &whileShown);
    EXPECT_EQ(whileShown, earlier) << "showing the preview wrote the file";
    const QByteArray printed = contentsOf(pdf);
    EXPECT_TRUE(printed.startsWith("%PDF")) << printed.left(40).toStdString();
    EXPECT_TRUE(printed.trimmed().endsWith("%%EOF"));
    EXPECT_GT(printed.size(), earlier.size());
    EXPECT_TRUE(messages.shown.isEmpty());
}

// On a disk too full for the new PDF the earlier file stays whole, and the failure is said.
TEST_F(PrintPreview, PrintToAFileOnAFullDiskKeepsTheEarlierFileAndSaysSo)
{
    testenv::SmallDisk disk(dir_.path(), 512);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk of its own needs root";
    const QString pdf = disk.filePath("manual.pdf");
    const QByteArray earlier = "%PDF-1.4\n" + QByteArray(160 * 1024, 'e') + "\n%%EOF\n";
    ASSERT_TRUE(put(pdf, earlier));
    disk.fill(2048);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    testenv::MessageRecorder messages;
    QByteArray whileShown;
    previewAndPrint(view_, printer, &whileShown);
    EXPECT_TRUE(contentsOf(pdf) == earlier) << "the earlier file was changed";
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().text.contains(pdf)) << messages.shown.first().text.toStdString();
}

// Another program changes the chosen file after the print to it began (while the engine
// makes the PDF): that program's file is kept, byte for byte, and the failure is said.
TEST_F(PrintPreview, PrintToAFileKeepsAFileAnotherProgramChangedMeanwhile)
{
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed);
        const QString pdf = dir_.filePath(existed ? "manual.pdf" : "fresh.pdf");
        const QByteArray earlier = "%PDF-1.4 the user's earlier file\n%%EOF\n";
        if (existed)
            ASSERT_TRUE(put(pdf, earlier));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        testenv::AppendingWatcher other(pdf, testenv::AppendingWatcher::When::AsTheWriterBegins);
        testenv::MessageRecorder messages;
        QByteArray whileShown;
        previewAndPrint(view_, printer, &whileShown);
        ASSERT_TRUE(other.appended());
        EXPECT_EQ(contentsOf(pdf), other.theirs(existed ? earlier : QByteArray()));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown.first().text.contains("another program")) << messages.shown.first().text.toStdString();
    }
}
