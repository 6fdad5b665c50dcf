#pragma once

#include "platform/core/settingsstore.h"

#include <QDateTime>
#include <QImage>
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
    // Prints the picture on the default printer; the failure's text, or empty.
    std::function<QString(const QImage&)> printPicture;

    // The running program's: install folder, suite root, the user's settings,
    // the wall clock, the real screen, file dialogs and the default printer.
    [[nodiscard]] static CaptureContext standard();
    [[nodiscard]] QString suitePath(const QString& relative) const;
};
