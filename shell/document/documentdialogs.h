#pragma once

#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace shell {

// A file dialog as the document window sets it up: title, filter
// ("description|patterns|..."), the filter shown first (1-based) and the name
// shown first.
struct FileDialogRequest {
    QString title;
    QString filter;
    int filterIndex = 1;
    QString fileName;
};

// What the user chose: the file name and the filter (1-based) left in the dialog.
struct FileChoice {
    QString path;
    int filterIndex = 1;
};

// The document window's dialogs. The window asks through this interface, so tests
// answer without a modal dialog.
class DocumentDialogs {
public:
    virtual ~DocumentDialogs() = default;

    // Empty when cancelled.
    [[nodiscard]] virtual std::optional<FileChoice> openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::optional<FileChoice> saveFile(QWidget* parent, const FileDialogRequest& request) = 0;

    // The print dialog for `printer`, without page numbers; `selection` offers the
    // selection choice and chooses it. False when cancelled.
    [[nodiscard]] virtual bool print(QWidget* parent, QPrinter& printer, bool selection) = 0;

    // The printer and page set-up dialog. False when cancelled.
    virtual bool pageSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The toolkit's own dialogs.
class QtDocumentDialogs : public DocumentDialogs {
public:
    [[nodiscard]] std::optional<FileChoice> openFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<FileChoice> saveFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] bool print(QWidget* parent, QPrinter& printer, bool selection) override;
    bool pageSetup(QWidget* parent, QPrinter& printer) override;
};

} // namespace shell
