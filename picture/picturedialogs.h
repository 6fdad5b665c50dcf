#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace picture {

// The window's one file dialog and the settings it keeps from one use to the
// next: each command sets only the settings it names.
struct FileDialogSettings {
    QString folder;
    QString fileName;
    QString filter; // "Text|*.a;*.b|Text|*.c"
    int filterIndex = 1;
    int flags = 0;
    bool cancelError = false;

    // The filter as the platform dialog takes it: "Text (*.a *.b)" entries.
    [[nodiscard]] QStringList qtFilters() const;
};

// The file, colour and font dialogs; the window asks them, tests answer them.
class PictureDialogs {
public:
    virtual ~PictureDialogs() = default;
    // False when cancelled; otherwise `settings.fileName` holds the chosen path
    // and, for saves, `filterIndex` the chosen filter.
    virtual bool openFile(QWidget* parent, FileDialogSettings& settings) = 0;
    virtual bool saveFile(QWidget* parent, FileDialogSettings& settings) = 0;
    virtual bool chooseColour(QWidget* parent, QColor& colour) = 0;
    virtual bool chooseFont(QWidget* parent, QFont& font, QColor& colour) = 0;
};

// The platform's dialogs.
class StandardPictureDialogs : public PictureDialogs {
public:
    bool openFile(QWidget* parent, FileDialogSettings& settings) override;
    bool saveFile(QWidget* parent, FileDialogSettings& settings) override;
    bool chooseColour(QWidget* parent, QColor& colour) override;
    bool chooseFont(QWidget* parent, QFont& font, QColor& colour) override;
};

} // namespace picture
