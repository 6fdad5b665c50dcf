#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QFileDialog;
class QWidget;

namespace platform {

// A file dialog as a window sets it up: title, filter ("description|patterns|..."),
// the filter shown first (1-based) and the name shown first.
struct FileDialogRequest {
    QString title;
    QString filter;
    int filterIndex = 1;
    QString fileName;
    QString initialFolder; // the folder shown first when the name gives none (empty: the dialog's own)
};

// A colour dialog as a window sets it up: the colour it starts with (a colour
// number, red in the low byte) and whether its custom colour part opens at once.
struct ColorDialogRequest {
    QString title;
    std::int32_t colour = 0;
    bool fullOpen = false;
};

// What the user chose: the file name and the filter (1-based) left in the dialog.
struct FileChoice {
    QString path;
    int filterIndex = 1;
};

// "Text (*.txt)|*.txt|All|*.*" as the toolkit's name filters:
// "Text (*.txt)", "All (*.*)". A description without patterns lists every file
// ("Files (*)"), and no filter at all gives "All Files (*)": the dialog's list of
// file types is never empty.
[[nodiscard]] QStringList fileDialogFilters(const QString& filter);

// The open and save dialogs of a window. Windows ask through this interface, so
// tests answer without a modal dialog.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Empty when cancelled.
    [[nodiscard]] virtual std::optional<FileChoice> openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::optional<FileChoice> saveFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // The chosen colour number; empty when cancelled. Dialogs that offer no colours
    // answer as cancelled.
    [[nodiscard]] virtual std::optional<std::int32_t> chooseColor(QWidget* parent, const ColorDialogRequest& request)
    {
        (void)parent;
        (void)request;
        return std::nullopt;
    }
};

// The toolkit's own file dialogs.
class QtFileDialogs : public FileDialogs {
public:
    [[nodiscard]] std::optional<FileChoice> openFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<FileChoice> saveFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<std::int32_t> chooseColor(QWidget* parent, const ColorDialogRequest& request) override;

    // The dialogs themselves, for classes that offer more than files.
    [[nodiscard]] static std::optional<FileChoice> open(QWidget* parent, const FileDialogRequest& request);
    [[nodiscard]] static std::optional<FileChoice> save(QWidget* parent, const FileDialogRequest& request);
};

// Where a file dialog starts. Pointing a dialog at a folder has it asked about on the
// window's thread, and a folder on a mount that no longer answers would hold the window
// for good: every dialog of the suite is pointed through here, which asks the file system
// first off the window's thread (FileAnswer) and opens the dialog in the home folder,
// saying so, when no answer came within the bound.
class DialogStart {
public:
    // Points `dialog` at `start`, a folder or, where `start` is not one, the folder it is in
    // (as Folders::dialogFolder takes it), and offers `name` where one is given; with
    // StartName::Offered a start that is a file's name offers that name, as the toolkit's
    // own dialogs do. An empty start leaves the dialog where it opens by itself.
    enum class StartName { Offered, NotOffered };
    static void place(QFileDialog& dialog, const QString& start, const QString& name = {},
                      StartName startName = StartName::Offered);

    // The toolkit's dialogs for one file, pointed through place(): `filter` as the toolkit
    // takes it ("Text (*.txt);;All (*)"). Empty when cancelled.
    [[nodiscard]] static QString openFileName(QWidget* parent, const QString& caption = {}, const QString& start = {},
                                              const QString& filter = {}, QString* selectedFilter = nullptr);
    [[nodiscard]] static QString saveFileName(QWidget* parent, const QString& caption = {}, const QString& start = {},
                                              const QString& filter = {}, QString* selectedFilter = nullptr);
};

// For tests: the next dialog given no folder opens as the run's first does.
namespace FileDialogsTesting {
void forgetLastFolder();
} // namespace FileDialogsTesting

} // namespace platform
