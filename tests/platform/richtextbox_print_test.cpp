#include "platform/widgets/printpages.h"
#include "platform/widgets/richtextbox.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prints a text of one page to the PDF file `file`, pages `from` to `to` (0: all).
platform::WriteResult printOnePageTo(const QString& file, int from, int to)
{
    platform::RichTextBox box;
    box.setPlainText(QStringLiteral("A text of one page\nand a second line"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    if (from != 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    return platform::printPages(printer, [&](QPagedPaintDevice& pages) {
        box.SelPrint(&pages);
        return true;
    });
}

} // namespace

// Printing to a PDF over an earlier one: pages the text does not have print nothing,
// which is said, and the earlier file stays as it was; a range that holds a page of the
// text prints it.
TEST(PrintToFile, PageRangeOutsideTheTextLeavesTheEarlierFileAndSaysSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    const QByteArray earlier("%PDF-1.4\n% the earlier print, kept\n");
    struct Case {
        int from, to;
        bool prints;
    };
    for (const Case& c : {Case{5, 9, false}, Case{2, 2, false}, Case{1, 9, true}, Case{0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "pages " << c.from << "-" << c.to);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(earlier), earlier.size());
        }
        const platform::WriteResult printed = printOnePageTo(file, c.from, c.to);
        EXPECT_EQ(printed.ok(), c.prints) << printed.message().toStdString();
        if (c.prints) {
            EXPECT_TRUE(readAll(file).startsWith("%PDF-"));
            EXPECT_NE(readAll(file), earlier);
        } else {
            EXPECT_EQ(readAll(file), earlier);
            EXPECT_FALSE(printed.message().isEmpty());
        }
    }
}
