#pragma once

#include "notepad/commands/findreplace.h"

#include <QString>

#include <vector>

class QWidget;

namespace platform {
class RichTextBox;
class SettingsStore;
} // namespace platform

namespace scrivane {

// What the notepad's commands and dialogs use of its main window. The window
// implements it; tests use a small fake.
class NotepadHost {
public:
    virtual ~NotepadHost() = default;

    // The main window (owner of the dialogs), the editor `RTF` and the hidden
    // scratch box `RichTextBox1`.
    virtual QWidget* mainWindow() = 0;
    virtual platform::RichTextBox* editor() = 0;
    virtual platform::RichTextBox* scratchBox() = 0;

    // The keystroke undo object: text put in for the selection as one undo
    // element; with `update` false the change notice waits for updateStateChange().
    virtual void insertText(const QString& text, bool update) = 0;
    virtual void updateStateChange() = 0;
    // Replace All's change through the undo object: each range of the editor's
    // text (in order, apart) replaced by `text` as its own undo element, the
    // document changed once; the change notice waits for updateStateChange().
    virtual void replaceRanges(const std::vector<TextRange>& ranges, const QString& text) = 0;
    // While on, changes of the text are not recorded.
    virtual void ignoreChange(bool ignore) = 0;

    [[nodiscard]] virtual bool documentChanged() const = 0;
    virtual void setDocumentChanged(bool changed) = 0;
    // Quiets the editor's change and selection handlers.
    virtual void setEditorBusy(bool busy) = 0;
    // Enables the cut, copy and delete commands from the selection.
    virtual void EditEnable() = 0;
    // Freezes and thaws the main window's drawing.
    virtual void freezeDrawing(bool frozen) = 0;

    // The check of View > Always on Top, and clearing it.
    [[nodiscard]] virtual bool alwaysOnTop() const = 0;
    virtual void setAlwaysOnTopChecked(bool checked) = 0;

    // The per-user settings and the notepad's application name in them; the
    // find dialog's history lives under "Quarn Pad \" + programTitle().
    virtual platform::SettingsStore& settings() = 0;
    [[nodiscard]] virtual QString settingsApp() const = 0;
    [[nodiscard]] virtual QString programTitle() const { return QStringLiteral("Quarn Pad"); }
};

} // namespace scrivane
