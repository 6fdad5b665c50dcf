// capture: screen and area capture with a JPEG quality preview, saving, printing
// and hand-overs. It reads no command line.
#include "capture/capturecontext.h"
#include "capture/mdiform1.h"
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
    QApplication::setApplicationName(QStringLiteral("capture"));
    MDIForm1 frame(CaptureContext::standard());
    frame.show();
    frame.pictureWindow();
    return app.exec();
}
