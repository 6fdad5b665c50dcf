#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

// What the table dialog and the code wizards reach outside themselves. The main
// window and the source editor implement these; tests fake them.
namespace htmleditor::wizards {

// The source editor window as the code wizards use it: the wizard's text goes in
// at its editor's caret, in place of a selection.
class CodeEditorTarget {
public:
    virtual ~CodeEditorTarget() = default;
    virtual void showCodeEditor() = 0;
    virtual void setSelectedText(const QString& text) = 0;
    virtual void focusCodeEditor() = 0;
    virtual void focusMainWindow() = 0;
};

// The page as the inline-frame wizard uses it.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    [[nodiscard]] virtual QString currentDocumentPath() const = 0;
    virtual void insertHtmlAtSelection(const QString& html) = 0;
    virtual void focusMainWindow() = 0;
};

// A colour choice starting at `start`; an invalid colour means the user cancelled.
using ColourChooser = std::function<QColor(QWidget* parent, const QColor& start)>;
// A file to open: the chosen path, or the empty text when the user cancelled.
using FilePicker = std::function<QString(QWidget* parent, const QString& startFolder, const QString& filter)>;

[[nodiscard]] ColourChooser defaultColourChooser();
[[nodiscard]] FilePicker defaultFilePicker();

// "#RRGGBB" of a colour.
[[nodiscard]] QString colourText(const QColor& colour);

} // namespace htmleditor::wizards
