/*
 * Runs the platform's file, colour and font dialogs and hands the results back through the
 * caller's references. Opening and saving share one routine, which starts the dialog from the
 * settings and writes the chosen path and filter back once it is accepted, so the next use can
 * begin there. A cancelled dialog returns false.
 */
#include "picture/picturedialogs.h"
#include "platform/widgets/filedialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace picture {

QStringList FileDialogSettings::qtFilters() const
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Labels and patterns alternate, so each step takes a pair: "Text|*.a;*.b|Text|*.c" gives
    // "Text (*.a *.b)" and "Text (*.c)". An empty filter still splits into one empty part, so the
    // list always has an entry.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString label = parts.at(i).trimmed();
        const QString patterns = i + 1 < parts.size() ? parts.at(i + 1) : QStringLiteral("*");
        QString list = patterns;
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A label that lacks a pattern part lists every file.
        result.append(QStringLiteral("%1 (%2)").arg(label, list.trimmed().isEmpty() ? QStringLiteral("*") : list));
    }
    return result;
}

namespace {

bool runFileDialog(QWidget* parent, FileDialogSettings& settings, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = settings.qtFilters();
    dialog.setNameFilters(filters);
    if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(settings.filterIndex - 1));
    platform::DialogStart::place(dialog, settings.folder, settings.fileName, platform::DialogStart::StartName::NotOffered);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    settings.fileName = dialog.selectedFiles().constFirst();
    // Counted from 1, as the range check above expects. Identical entries give the index of the
    // first; a name not found gives 0, which preselects nothing next time.
    settings.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

} // namespace

bool StandardPictureDialogs::openFile(QWidget* parent, FileDialogSettings& settings)
{
    return runFileDialog(parent, settings, QFileDialog::AcceptOpen);
}

bool StandardPictureDialogs::saveFile(QWidget* parent, FileDialogSettings& settings)
{
    return runFileDialog(parent, settings, QFileDialog::AcceptSave);
}

bool StandardPictureDialogs::chooseColour(QWidget* parent, QColor& colour)
{
    const QColor chosen = QColorDialog::getColor(colour, parent);
    // Cancelling yields an invalid colour.
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

bool StandardPictureDialogs::chooseFont(QWidget* parent, QFont& font, QColor& colour)
{
    Q_UNUSED(colour);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

} // namespace picture
