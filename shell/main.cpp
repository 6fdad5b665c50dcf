// Orbisk, the suite shell: the splash, then the frame with its first child window.
#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "shell/browser/browserfactory.h"
#include "shell/document/documentfactory.h"
#include "shell/frmmain.h"
#include "shell/frmsplash.h"
#include "shell/startupcommand.h"
#include "shell/version.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWebEngineProfile>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Orbisk"));
    QApplication::setApplicationVersion(shell::Version::text());

    // One web profile for the program, kept below the suite root.
    QWebEngineProfile profile(QStringLiteral("Orbisk"));
    const QString storage = platform::Folders::suitePath(QStringLiteral("Browser"));
    QDir().mkpath(storage);
    profile.setPersistentStoragePath(storage);
    profile.setCachePath(storage + QStringLiteral("/Cache"));
    shell::BrowserFactory browsers(&profile);
    shell::DocumentFactory factory(browsers);

    platform::SettingsStore settings = platform::SettingsStore::user();
    const QString commandLine = shell::StartupCommand::fromArguments(QApplication::arguments().mid(1));

    // The splash is on the screen while the frame loads: the frame is made once
    // the splash has been drawn, then the splash goes and the frame shows.
    std::unique_ptr<frmMain> frame;
    frmSplash splash(settings);
    QObject::connect(
        &splash, &frmSplash::painted, &app,
        [&] {
            QTimer::singleShot(0, &app, [&] {
                frame = std::make_unique<frmMain>(settings, platform::Launcher(platform::Folders::installFolder()),
                                                  &factory);
                frame->MDIForm_Load(commandLine);
                splash.close();
                frame->show();
            });
        },
        Qt::SingleShotConnection);
    splash.show();

    const int status = QApplication::exec();
    frame.reset();
    return status;
}
