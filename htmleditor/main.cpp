// Lumbrae, the visual HTML editor: the main window around the page editing control.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Qt requires this attribute before the application object exists; the scheme registration is
    // likewise kept ahead of it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Lumbrae"));

    MainForm::Options options;
    options.launcher = platform::Launcher(platform::Folders::installFolder());
    // Makes MainForm::readSettings claim its stored place, so a second window opens shifted
    // instead of exactly over the first.
    options.claimPlace = true;
    // A page path may arrive split over several arguments.
    const QString commandLine = platform::Launcher::joinArguments(QApplication::arguments().mid(1));
    MainForm window(new DhtmlEditControl, std::move(options));
    // Comes before show, so the stored placement is applied while the window is hidden. A page
    // named here is loaded later, from the event loop.
    window.Form_Load(commandLine);
    window.show();
    return QApplication::exec();
}
