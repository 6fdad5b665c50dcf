#include "platform/widgets/printpages.h"

#include <QBuffer>
#include <QPageRanges>
#include <QPdfWriter>
#include <QPrinter>

namespace platform {
namespace {

// A PDF in memory that counts the pages drawn on it.
class CountedPdf : public QPdfWriter {
public:
    explicit CountedPdf(QIODevice* device) : QPdfWriter(device) {}
    bool newPage() override
    {
        ++pages_;
        return QPdfWriter::newPage();
    }
    [[nodiscard]] int pages() const { return pages_; }

private:
    int pages_ = 1;
};

void takeSettings(QPdfWriter& pdf, const QPrinter& printer)
{
    pdf.setPdfVersion(printer.pdfVersion());
    pdf.setResolution(printer.resolution());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setTitle(printer.docName());
    pdf.setCreator(printer.creator());
}

// How many pages `paint` draws for the whole document, with the printer's settings.
int pagesOfWholeDocument(QPrinter& printer, const std::function<bool(QPagedPaintDevice& pages)>& paint)
{
    // The pages asked for are the printer's (a painter reads them there) and the
    // device's: neither chooses any while counting.
    const QPageRanges chosen = printer.pageRanges();
    printer.setPageRanges(QPageRanges());
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        CountedPdf pdf(&scratch);
        takeSettings(pdf, printer);
        if (paint(pdf))
            pages = pdf.pages();
    }
    printer.setPageRanges(chosen);
    return pages;
}

} // namespace

bool printsToFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

WriteResult printPages(QPrinter& printer, const std::function<bool(QPagedPaintDevice& pages)>& paint)
{
    if (!printsToFile(printer)) {
        const bool drawn = paint(printer);
        if (!drawn || printer.printerState() == QPrinter::Error)
            return WriteResult::failed(printer.printerName(), QStringLiteral("the printer could not print the document"));
        return WriteResult::done();
    }
    const QString file = printer.outputFileName();
    // The file as it stood when the user chose it in the print dialog, which hands the
    // printer over: only that is replaced, so that a file another program writes there
    // while the pages are drawn is kept.
    const FileIdentity chosen = FileIdentity::ofOrAbsent(file);
    // Pages the document does not have print nothing (an empty page, drawn onto by no
    // one): the earlier file is not replaced by that.
    if (const QPageRanges chosen = printer.pageRanges(); !chosen.isEmpty()) {
        const int pages = pagesOfWholeDocument(printer, paint);
        if (chosen.firstPage() > pages)
            return WriteResult::failed(
                file, QStringLiteral("the pages chosen are not in the document, which has %n page(s)").replace(
                          QStringLiteral("%n"), QString::number(pages)));
    }
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        // The PDF is finished when the writer goes (its last painter ended).
        QPdfWriter pdf(&memory);
        takeSettings(pdf, printer);
        pdf.setPageRanges(printer.pageRanges());
        drawn = paint(pdf);
    }
    if (!drawn || memory.data().isEmpty())
        return WriteResult::failed(file, QStringLiteral("there was nothing to print"));
    return FileWriter::save(FileWriter::UsersName(file, chosen), memory.data());
}

} // namespace platform
