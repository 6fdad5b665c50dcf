/*
 * Runs the toolkit's colour, font and page-setup dialogs through one shared step, so that a runner
 * set from outside can stand in for exec(). The custom colours and the font stay in the object
 * between calls and are overwritten only after their dialog is accepted. InitCommonDialogs
 * supplies the owner and the first custom colours.
 */
#include "notepad/commands/modcmndlg.h"

#include "notepad/commands/fontdialog.h"

#include <QColorDialog>
#include <QPageSetupDialog>
#include <QPrinter>

#include <cfenv>
#include <cmath>

namespace scrivane {

// Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
std::int32_t colourNumber(const QColor& colour)
{
    return std::int32_t(colour.red()) | (std::int32_t(colour.green()) << 8) | (std::int32_t(colour.blue()) << 16);
}

QColor colourOf(std::int32_t number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

void ModCmnDlg::InitCommonDialogs(QWidget* owner)
{
    owner_ = owner;
    custom_.fill(QColor(254, 254, 254));
}

int ModCmnDlg::run(QDialog& dialog) const
{
    return runner ? runner(dialog) : dialog.exec();
}

std::int32_t ModCmnDlg::ShowColorDialog()
{
    // The toolkit keeps one set of custom colours for the process: ours go in
    // before the dialog and come back only when it is confirmed.
    for (int i = 0; i < kCustomColours; ++i)
        QColorDialog::setCustomColor(i, custom_.at(i).isValid() ? custom_.at(i) : QColor(254, 254, 254));
    QColorDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setCurrentColor(Qt::black);
    if (run(dialog) != QDialog::Accepted)
        return -1;
    for (int i = 0; i < kCustomColours; ++i)
        custom_[i] = QColorDialog::customColor(i);
    const QColor chosen = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    // The mask keeps the result within 0 .. 0xFFFFFF, so a colour is never mistaken for the -1 of
    // a cancelled dialog.
    return colourNumber(chosen.toRgb()) & 0xFFFFFF;
}

FontDialogResult ModCmnDlg::ShowFontDialog()
{
    // 3276 * 10 = 32760 still fits a signed 16-bit number, 3277 * 10 = 32770 does not.
    if (font.FontSize > kMaxFontSize)
        return FontDialogResult::SizeTooLarge;
    FontDialog dialog(font, owner_);
    if (run(dialog) != QDialog::Accepted)
        return FontDialogResult::Cancelled;
    FontChoice chosen = dialog.choice();
    // Whole points, halves to the even number.
    const int savedMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // 10.5 becomes 10 and 11.5 becomes 12.
    chosen.FontSize = std::int16_t(std::nearbyint(dialog.pointSize()));
    // The rounding mode holds for the whole thread, so the caller's mode is put back.
    std::fesetround(savedMode);
    font = chosen;
    return FontDialogResult::Confirmed;
}

int ModCmnDlg::ShowPageSetup()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, owner_);
    dialog.setObjectName(QStringLiteral("PageSetupDialog"));
    return run(dialog) == QDialog::Accepted ? 0 : -1;
}

} // namespace scrivane
