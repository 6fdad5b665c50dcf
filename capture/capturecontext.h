#pragma once

#include "platform/core/filewriter.h"

#include "platform/core/settingsstore.h"

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// What the capture program takes from outside, handed in so that tests can put
// their own folders, clock, screen, dialogs and printer in place.
struct CaptureContext {
    struct FileChoice {
        QString path;
        int filterIndex = 1; // 1-based, as the dialog's filter index
    };
    using FileDialog = std::function<std::optional<FileChoice>(QWidget* parent, const QStringList& filters,
                                                               const QString& startFile)>;

    QString installFolder; // where the suite's other programs are started from
    QString suiteRoot;     // Temp\…, Temp1.jpg, Temp.bmp
    platform::SettingsStore settings{QString()};
    std::function<QDateTime()> clock;
    // The primary screen, one device pixel per pixel; a null image when there is none.
    std::function<QImage()> grabScreen;
    FileDialog chooseOpenFile;
    FileDialog chooseSaveFile;
    // Waits (bounded) until the screen no longer shows `window`, hidden a moment
    // ago, which lay at `covered` where the screen showed `look`: the window
    // manager has taken it off and the windows beneath have repainted. Empty for
    // a screen that does not come from a display server.
    std::function<void(QWidget* window, const QRect& covered, const QImage& look)> waitUncovered;
    // Prints the picture on the default printer; the failure's text, or empty.
    std::function<QString(const QImage&)> printPicture;

    // The running program's: install folder, suite root, the user's settings,
    // the wall clock, the real screen, file dialogs and the default printer.
    [[nodiscard]] static CaptureContext standard();
    // A file below the suite root: a name of the suite's own.
    [[nodiscard]] platform::FileWriter::OwnName suitePath(const QString& relative) const;
};
