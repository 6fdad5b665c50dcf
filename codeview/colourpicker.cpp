/*
 * Asks for a colour in a modal dialog and packs colours into plain integers.
 */
#include "codeview/colourpicker.h"

#include <QColorDialog>

namespace codeview {

std::optional<QColor> StandardColourPicker::pick(QWidget* parent, const QColor& preset)
{
    QColorDialog dialog(preset, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

int colourNumber(const QColor& colour)
{
    // Alpha is dropped; pure blue (0, 0, 255) gives 255 << 16 = 16711680.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace codeview
