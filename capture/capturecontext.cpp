/*
 * Fills a CaptureContext with the real desktop: folders, settings, clock, screen, dialogs and
 * default printer, most of them as callables that do their work only when called. Both file
 * dialogs come from one factory and differ only in the accept mode. The screen grabber is built
 * before the waiter, which keeps its own copy and compares fresh grabs with the earlier look.
 */
#include "capture/capturecontext.h"

#include "capture/screensettle.h"

#include "platform/core/folders.h"
#include "platform/widgets/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

namespace {

CaptureContext::FileDialog fileDialog(QFileDialog::AcceptMode mode)
{
    // The mode is captured by value because the returned callable outlives this call.
    return [mode](QWidget* parent, const QStringList& filters, const QString& startFile)
               -> std::optional<CaptureContext::FileChoice> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // A save onto an existing picture asks before it replaces it.
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(0));
        // The first dialog opens in the home folder, not in the one capture was started from.
        platform::DialogStart::place(dialog, startFile.isEmpty() ? platform::Folders::dialogFolder(QString()) : QString(),
                                     startFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // indexOf counts from 0 and the choice from 1, so the third filter gives 3; a filter not
        // found in the list gives 0.
        return CaptureContext::FileChoice{dialog.selectedFiles().first(),
                                          static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
    };
}

// Returns the failure's text for the user, or an empty string once the job has ended without
// error.
QString printOnDefaultPrinter(const QImage& picture)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("There is no printer, so the picture was not printed.");
    QPrinter printer(info, QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer %1 could not be started; nothing was printed.").arg(info.printerName());
    // The picture at its own size: a pixel is 1/96 inch.
    const double scale = printer.resolution() / 96.0;
    // At 600 dpi the scale is 6.25, so a picture 960 pixels wide covers 6000 printer dots, which
    // is 10 inches.
    painter.scale(scale, scale);
    painter.drawImage(QPoint(0, 0), picture);
    if (!painter.end())
        return QStringLiteral("The print job on %1 failed.").arg(info.printerName());
    return QString();
}

} // namespace

CaptureContext CaptureContext::standard()
{
    CaptureContext context;
    context.installFolder = platform::Folders::installFolder();
    context.suiteRoot = platform::Folders::suiteRoot();
    context.settings = platform::SettingsStore::user();
    context.clock = [] { return QDateTime::currentDateTime(); };
    context.grabScreen = [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return QImage();
        QImage grab = screen->grabWindow(0).toImage();
        // Changes only the ratio, not the pixels: on a screen with ratio 2, later sizes and
        // coordinates count device pixels.
        grab.setDevicePixelRatio(1.0);
        return grab;
    };
    // The copy of grabScreen is taken here, so replacing context.grabScreen later does not change
    // what this waiter looks at.
    context.waitUncovered = [grab = context.grabScreen](QWidget* window, const QRect& covered, const QImage& look) {
        // Bounded only as a hang guard: a busy window manager takes seconds to let
        // the window go, and a shot taken before then shows capture itself.
        ScreenSettle::waitUntilUnmapped(window, 30000);
        // Comes after the unmapping, since the windows beneath can repaint the covered area only
        // once the window is gone.
        ScreenSettle::waitUntilRepainted(grab, covered, look, 1000);
    };
    context.chooseOpenFile = fileDialog(QFileDialog::AcceptOpen);
    context.chooseSaveFile = fileDialog(QFileDialog::AcceptSave);
    context.printPicture = printOnDefaultPrinter;
    return context;
}

platform::FileWriter::OwnName CaptureContext::suitePath(const QString& relative) const
{
    return platform::FileWriter::OwnName(platform::Folders::suitePathIn(suiteRoot, relative));
}
