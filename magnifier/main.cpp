// Zoom: the screen magnifier. It takes no command line.
#include "magnifier/frmmain.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>

// Creates the QApplication first, as Qt needs it before any widget exists, then calls the platform
// helpers, shows the one frmMain window and returns the event loop's exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Zoom"));
    magnifier::frmMain window;
    window.show();
    return app.exec();
}
