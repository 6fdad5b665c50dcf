#pragma once

#include "platform/widgets/filedialogs.h"

#include <QString>

#include <cstdint>
#include <optional>

class QPrinter;
class QWidget;

namespace shell {

// The file dialog types are the platform's, shared with the other programs.
using FileDialogRequest = platform::FileDialogRequest;
using FileChoice = platform::FileChoice;

// What the font dialog gave: what Text Font applies to the selection. A dialog
// without a colour choice leaves `colour` empty.
struct FontChoice {
    QString family;
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    std::optional<std::int32_t> colour; // colour number, red in the low byte
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// The document window's dialogs. The window asks through this interface, so tests
// answer without a modal dialog.
class DocumentDialogs : public platform::FileDialogs {
public:
    // The print dialog for `printer`, without page numbers; `selection` offers the
    // selection choice and chooses it. False when cancelled.
    [[nodiscard]] virtual bool print(QWidget* parent, QPrinter& printer, bool selection) = 0;

    // The printer and page set-up dialog. False when cancelled.
    virtual bool pageSetup(QWidget* parent, QPrinter& printer) = 0;

    // The font dialog, showing the last choice (or the dialog's defaults); the
    // colour dialog, showing the last colour. Empty when cancelled.
    [[nodiscard]] virtual std::optional<FontChoice> chooseFont(QWidget* parent,
                                                               const std::optional<FontChoice>& last) = 0;
    [[nodiscard]] virtual std::optional<std::int32_t> chooseColour(QWidget* parent, std::int32_t last) = 0;
};

// The toolkit's own dialogs.
class QtDocumentDialogs : public DocumentDialogs {
public:
    [[nodiscard]] std::optional<FileChoice> openFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<FileChoice> saveFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] bool print(QWidget* parent, QPrinter& printer, bool selection) override;
    bool pageSetup(QWidget* parent, QPrinter& printer) override;
    // The toolkit's font dialog has no colour choice.
    [[nodiscard]] std::optional<FontChoice> chooseFont(QWidget* parent, const std::optional<FontChoice>& last) override;
    [[nodiscard]] std::optional<std::int32_t> chooseColour(QWidget* parent, std::int32_t last) override;
};

} // namespace shell
