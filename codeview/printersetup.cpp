/*
 * Refuses to open the print dialog without a valid printer, then maps its answer to an outcome;
 * the printer object ends with the call.
 */
#include "codeview/printersetup.h"

#include <QPrintDialog>
#include <QPrinter>

namespace codeview {

PrinterSetup::Result StandardPrinterSetup::show(QWidget* parent)
{
    QPrinter printer;
    if (!printer.isValid())
        return {Outcome::Failed, QObject::tr("No printer is set up.")};
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    return {dialog.exec() == QDialog::Accepted ? Outcome::Accepted : Outcome::Cancelled, QString()};
}

} // namespace codeview
