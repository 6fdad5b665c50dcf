#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the boxes pages show, from a timer: a box's call holds the test's own code
// until the box ends, so what the user does while it is up is done from here. A box that
// holds the whole program (a modal one, as the old boxes were) is counted, and handed to
// `onBox` as well when `actOnModal` says so; otherwise it is closed so that the test goes
// on and says so.
struct BoxDriver {
    explicit BoxDriver(std::function<void(QWidget* box)> act, bool actOnModal = false)
        : onBox(std::move(act))
    {
        QObject::connect(&watch, &QTimer::timeout, [this, actOnModal] {
            if (QWidget* modal = QApplication::activeModalWidget();
                modal && modal->objectName() != QLatin1String("PageBox")) {
                if (modal != lastModal)
                    ++modalBoxes;
                lastModal = modal;
                if (actOnModal)
                    onBox(modal);
                else
                    modal->close();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("PageBox") && top->isVisible()) {
                    onBox(top);
                    return;
                }
        });
        watch.start(20);
    }
    std::function<void(QWidget* box)> onBox;
    QTimer watch;
    QPointer<QWidget> lastModal;
    int modalBoxes = 0;
};
