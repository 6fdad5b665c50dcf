// Glyphora: extruded text over the picture handed over in Temp/default.bmp. It takes no command line.
#include "textart/mdiform1.h"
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
    QApplication::setApplicationName(QStringLiteral("Glyphora"));
    textart::MDIForm1 frame;
    frame.show();
    return app.exec();
}
