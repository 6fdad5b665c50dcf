// Stylumen: the CSS editor. It takes no command line.
#include "stylesheet/frmstylumenor.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Stylumen"));
    // Qt needs a QApplication before any widget exists, so the window is built after app; being
    // declared later, it is also destroyed first when main returns.
    frmStylumenor window;
    window.show();
    return app.exec();
}
