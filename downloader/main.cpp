// Downloader: fetches one file over HTTP or FTP, started alone or with an address.
#include "downloader/frmmain.h"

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
    app.setApplicationName(QStringLiteral("Downloader"));
    downloader::frmMain::Setup setup{CRegister(), platform::SettingsStore::user(), app.arguments().mid(1)};
    auto* window = new downloader::frmMain(std::move(setup));
    window->Form_Load();
    return app.exec();
}
