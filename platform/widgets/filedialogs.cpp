#include "platform/widgets/filedialogs.h"

#include "platform/core/fileanswer.h"
#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {

// The folder the last dialog of this run was in: a dialog given no folder of its own
// (a source window's Save As) opens where the user last was, as the toolkit's dialogs do.
QString& lastDialogFolder()
{
    static QString folder;
    return folder;
}

std::optional<FileChoice> runFileDialog(QWidget* parent, const FileDialogRequest& request,
                                        QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = fileDialogFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    // Patterns match names in any letter case: "*.url" lists "Link.URL" too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // A name with its folder (a file's own Save As) opens in that folder; otherwise the
    // folder the window asks for, or where the last dialog of the run was, and the home
    // folder by the program's first dialog: never the folder the program was started
    // from (the programs' own, often).
    if (QDir::isAbsolutePath(request.fileName))
        DialogStart::place(dialog, request.fileName);
    else
        DialogStart::place(dialog, !request.initialFolder.isEmpty() ? request.initialFolder
                                   : !lastDialogFolder().isEmpty()  ? lastDialogFolder()
                                                                    : Folders::dialogFolder(QString()),
                           request.fileName, DialogStart::StartName::NotOffered);
    const int result = dialog.exec();
    lastDialogFolder() = dialog.directory().absolutePath();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileChoice choice;
    choice.path = dialog.selectedFiles().constFirst();
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.filterIndex < 1)
        choice.filterIndex = 1;
    return choice;
}

} // namespace

QStringList fileDialogFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString p = pattern.trimmed();
                if (!p.isEmpty())
                    patterns.append(p);
            }
        }
        const QString description = parts[i].trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // A description with no patterns after it ("Internet Files(*.*}") lists
        // every file rather than none.
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    // A dialog left with no filter at all still says what it lists.
    if (result.isEmpty())
        result.append(QStringLiteral("All Files (*)"));
    return result;
}

std::optional<FileChoice> QtFileDialogs::open(QWidget* parent, const FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<FileChoice> QtFileDialogs::save(QWidget* parent, const FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<FileChoice> QtFileDialogs::openFile(QWidget* parent, const FileDialogRequest& request)
{
    return open(parent, request);
}

std::optional<FileChoice> QtFileDialogs::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    return save(parent, request);
}

std::optional<std::int32_t> QtFileDialogs::chooseColor(QWidget* parent, const ColorDialogRequest& request)
{
    const std::int32_t n = request.colour;
    QColorDialog dialog(QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF), parent);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // The toolkit's dialog always shows its custom colour part: fullOpen needs nothing more.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor c = dialog.selectedColor();
    return std::int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void DialogStart::place(QFileDialog& dialog, const QString& start, const QString& name, StartName startName)
{
    if (start.isEmpty()) {
        // A name with its folder is a start of its own; a bare name is only offered.
        if (QDir::isAbsolutePath(name))
            place(dialog, name, {}, StartName::Offered);
        else if (!name.isEmpty())
            dialog.selectFile(name);
        return;
    }
    // A start without its folder is never taken from the folder the program was started
    // from (the programs' own, often): it is offered in the home folder.
    if (!QDir::isAbsolutePath(start)) {
        place(dialog, Folders::dialogFolder(QString()),
              name.isEmpty() && startName == StartName::Offered ? QFileInfo(start).fileName() : name, StartName::NotOffered);
        return;
    }
    if (!FileAnswer::within(start)) {
        const QString home = Folders::dialogFolder(QString());
        showMessage(dialog.parentWidget(), dialog.windowTitle().isEmpty() ? QStringLiteral("Files") : dialog.windowTitle(),
                    QStringLiteral("%1 does not answer: its file system (a network or other mounted drive) gave no "
                                   "answer within %2 seconds, so the dialog opens in %3 instead.")
                        .arg(QDir::toNativeSeparators(start))
                        .arg(FileAnswer::kBound.count() / 1000)
                        .arg(QDir::toNativeSeparators(home)),
                    MsgButtons::Ok, MsgIcon::Warning);
        dialog.setDirectory(home);
        // Nothing tells whether the start names a folder or a file: a save dialog's start is
        // the file to be saved (its own Save As), whose name is offered again.
        QString offered = name;
        if (offered.isEmpty() && startName == StartName::Offered && dialog.acceptMode() == QFileDialog::AcceptSave)
            offered = start;
        if (!offered.isEmpty())
            dialog.selectFile(QFileInfo(offered).fileName());
        return;
    }
    // The file system answered just now: what it holds is asked on this thread.
    const QFileInfo info(start);
    if (info.isDir()) {
        dialog.setDirectory(info.absoluteFilePath());
        if (!name.isEmpty())
            dialog.selectFile(name);
        return;
    }
    dialog.setDirectory(Folders::dialogFolder(info.absolutePath()));
    const QString offered = name.isEmpty() && startName == StartName::Offered ? info.fileName() : name;
    if (!offered.isEmpty())
        dialog.selectFile(offered);
}

namespace {

QString runOneFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   QString* selectedFilter, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    DialogStart::place(dialog, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString DialogStart::openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                  QString* selectedFilter)
{
    return runOneFile(parent, caption, start, filter, selectedFilter, QFileDialog::AcceptOpen);
}

QString DialogStart::saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                  QString* selectedFilter)
{
    return runOneFile(parent, caption, start, filter, selectedFilter, QFileDialog::AcceptSave);
}

namespace FileDialogsTesting {

void forgetLastFolder()
{
    lastDialogFolder().clear();
}

} // namespace FileDialogsTesting

} // namespace platform
