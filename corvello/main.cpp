/*
 * Sets up the application, loads the start-up window with the command line and runs the event loop
 * until that window's finished signal quits it.
 */
#include "corvello/frmdocument.h"

#include "platform/core/settingsstore.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Corvello"));
    // The start-up window is never shown; the program ends with the editor window.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SettingsStore settings = platform::SettingsStore::user();
    corvello::frmDocument document(settings);
    // Queued, so a finished emitted during Form_Load() takes effect once exec() runs; a direct
    // quit() before the loop would be lost.
    QObject::connect(&document, &corvello::frmDocument::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    document.Form_Load(app.arguments().mid(1), QDir::currentPath());
    return app.exec();
}
