#include "tests/capture/windowmanager.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QTest>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace capturetest {

bool windowManagerRunning()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    const bool set = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    // The check window outlives nothing: a manager that has gone leaves the
    // property behind, but its hold on the screen's manager selection goes with it.
    const QByteArray selection = "WM_S" + QByteArray::number(DefaultScreen(display));
    return set && XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != None;
}

std::unique_ptr<QProcess> startOpenbox(const QStringList& arguments)
{
    const QString program = QStringLiteral("/usr/bin/openbox");
    if (!QFileInfo(program).isExecutable())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its own configuration: none of the user's files or session.
    process->start(program, QStringList{QStringLiteral("--sm-disable")} + arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    if (!QTest::qWaitFor([] { return windowManagerRunning(); }, 60000))
        return nullptr;
    // The manager takes the screen before it has read its configuration, and a
    // window mapped in between can be lost to it: it is ready once a window of
    // ours comes back in its decoration.
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("window manager probe"));
    probe.resize(60, 40);
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        probe.show();
        if (QTest::qWaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 1000))
            return process;
        probe.hide();
    }
    return nullptr;
}

} // namespace capturetest
