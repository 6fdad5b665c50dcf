// Tamboret, the suite's hex editor.
#include "hexview/forms/frmeditor.h"

#include "hexview/commandline.h"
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
    QApplication::setApplicationName(QStringLiteral("Tamboret"));
    // The application object must exist before any widget is built. The window is declared after
    // it and so is destroyed first; mid(1) leaves out the program name.
    frmEditor window(hexview::CommandLine::join(QApplication::arguments().mid(1)));
    window.show();
    return QApplication::exec();
}
