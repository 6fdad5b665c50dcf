#pragma once

#include "platform/core/filewriter.h"

#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace platform {

// Whether `printer` is set to make a PDF file (the print dialog's "print to file")
// rather than send the pages to a printer.
[[nodiscard]] bool printsToFile(const QPrinter& printer);

// Prints the pages `paint` draws on the device it is given (false: nothing could be
// drawn). A printer sends them to the print system. A printer set to make a PDF file
// gets them drawn into a PDF in memory, with its page layout, resolution, page ranges
// and title, which the suite's writer then writes over the chosen file whole or not at
// all: a print that fails or draws nothing leaves an existing file as it was, and so
// do pages chosen that the document does not have (counted by drawing it whole first).
[[nodiscard]] WriteResult printPages(QPrinter& printer, const std::function<bool(QPagedPaintDevice& pages)>& paint);

} // namespace platform
