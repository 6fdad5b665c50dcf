// Cobbleton: builds an HTML object tag and puts it on the clipboard. It takes no command line.
#include "objectplug/frmactivex.h"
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
    QApplication::setApplicationName(QStringLiteral("Cobbleton"));
    frmActiveX window;
    window.show();
    return app.exec();
}
