/*
 * Answers the document window's requests with modal Qt dialogs, while the file requests go on to
 * the platform's file dialogs. Nothing is remembered between calls: the caller passes in the last
 * choice or the printer, and a cancelled dialog comes back as false or an empty optional.
 */
#include "documentdialogs/documentdialogs.h"

#include "platform/gui/rtfformat.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace shell {
std::optional<FileChoice> QtDocumentDialogs::openFile(QWidget* parent, const FileDialogRequest& request)
{
    return platform::QtFileDialogs::open(parent, request);
}

std::optional<FileChoice> QtDocumentDialogs::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    return platform::QtFileDialogs::save(parent, request);
}

bool QtDocumentDialogs::print(QWidget* parent, QPrinter& printer, bool selection)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    // Set before the dialog runs so that it opens on this choice. It changes the caller's printer
    // at once, so the range stays set even after a cancel.
    printer.setPrintRange(selection ? QPrinter::Selection : QPrinter::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDocumentDialogs::pageSetup(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    return dialog.exec() == QDialog::Accepted;
}

std::optional<FontChoice> QtDocumentDialogs::chooseFont(QWidget* parent, const std::optional<FontChoice>& last)
{
    QFont initial = parent ? parent->font() : QFont();
    if (last) {
        initial.setFamily(last->family);
        // A default FontChoice has size 0, which is no valid point size; the starting font then
        // keeps its own.
        if (last->size > 0)
            initial.setPointSizeF(last->size);
        initial.setBold(last->bold);
        initial.setItalic(last->italic);
        initial.setStrikeOut(last->strikeOut);
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent, QStringLiteral("Font"));
    if (!ok)
        return std::nullopt;
    FontChoice choice;
    choice.family = font.family();
    // Qt gives -1 here for a font sized in pixels; passed back as `last`, that fails the size test
    // above.
    choice.size = font.pointSizeF();
    choice.bold = font.bold();
    choice.italic = font.italic();
    choice.strikeOut = font.strikeOut();
    return choice;
}

std::optional<std::int32_t> QtDocumentDialogs::chooseColour(QWidget* parent, std::int32_t last)
{
    const QColor colour = QColorDialog::getColor(platform::rtf::colorFromNumber(last), parent, QStringLiteral("Color"));
    // Qt reports a cancel as an invalid colour, so this test comes before the conversion to a
    // number.
    if (!colour.isValid())
        return std::nullopt;
    return platform::rtf::colorToNumber(colour);
}

} // namespace shell
