// Scrivane, the suite's notepad.
#include "notepad/frmmain.h"

#include "platform/core/launcher.h"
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
    QApplication::setApplicationName(QStringLiteral("Scrivane"));
    // A path may arrive split over several arguments: they are joined with blanks.
    notepad::frmMain window(platform::Launcher::joinArguments(QApplication::arguments().mid(1)));
    window.show();
    return QApplication::exec();
}
