#include "platform/widgets/printpages.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>

namespace platform {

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
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        // The PDF is finished when the writer goes (its last painter ended).
        QPdfWriter pdf(&memory);
        pdf.setPdfVersion(printer.pdfVersion());
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setPageRanges(printer.pageRanges());
        pdf.setTitle(printer.docName());
        pdf.setCreator(printer.creator());
        drawn = paint(pdf);
    }
    if (!drawn || memory.data().isEmpty())
        return WriteResult::failed(file, QStringLiteral("there was nothing to print"));
    return FileWriter::save(FileWriter::UsersName(file), memory.data());
}

} // namespace platform
