// Tamboret, the suite's hex editor.
#include "hexview/forms/frmeditor.h"

#include "hexview/commandline.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamboret"));
    frmEditor window(hexview::CommandLine::join(QApplication::arguments().mid(1)));
    window.show();
    return QApplication::exec();
}
