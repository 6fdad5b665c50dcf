#include "platform/widgets/filedialogs.h"

#include "platform/core/folders.h"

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
    if (!request.initialFolder.isEmpty()) {
        // A starting text that is no folder ("Links/*.URL") starts in its folder part.
        const QFileInfo start(request.initialFolder);
        dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
    } else {
        // Never the folder the program was started from (the programs' own, often):
        // a name given without a folder is offered where the last dialog of the run
        // was, and in the home folder by the program's first dialog.
        dialog.setDirectory(Folders::dialogFolder(lastDialogFolder()));
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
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

namespace FileDialogsTesting {

void forgetLastFolder()
{
    lastDialogFolder().clear();
}

} // namespace FileDialogsTesting

} // namespace platform
