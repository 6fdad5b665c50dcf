// Calc: the calculator panel as a program of its own. It ends with its window.
#include "calculator/clipboardhost.h"
#include "calculator/scientific.h"

#include "platform/core/settingsstore.h"
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/filewriter.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::FileWriter::reportWritesPastTheSizeLimit();
    platform::keepClipboardOnExit();
    platform::keepWindowsWholeOnScreen();
    QApplication::setApplicationName(QStringLiteral("Calc"));
    // Arguments are ignored.
    auto* window = new scientific(std::make_unique<calculator::ProgramHost>(), platform::SettingsStore::user());
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->show();
    return QApplication::exec();
}
