// A program with a web view, as Lumbrae and Orbisk are: it shows a page and then,
// with "copy", copies its text and ends (its clipboard handed over
// to the keeper), or, with "launch <program>", starts that program through the
// suite's launcher and ends, or, with "open <address>", opens the address with the
// desktop's open and ends, or, with "follow <address>", follows an address the
// engine hands to the desktop (a mailto: link) from a page of a suite profile and
// runs on until it is ended. Either way the web engine's helper processes it ran
// must end with it.
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/core/launcher.h"
#include "platform/gui/desktopopen.h"
#include "platform/webview/webprofile.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::keepClipboardOnExit();
    const QStringList args = QCoreApplication::arguments();
    const bool copy = args.size() == 2 && args[1] == QLatin1String("copy");
    const bool launch = args.size() == 3 && args[1] == QLatin1String("launch");
    const bool open = args.size() == 3 && args[1] == QLatin1String("open");
    const bool follow = args.size() == 3 && args[1] == QLatin1String("follow");
    if (!copy && !launch && !open && !follow)
        return 2;
    QWebEngineView view;
    platform::secureProfile(*view.page()->profile());
    view.resize(400, 300);
    view.show();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &app, [] {
        if (QGuiApplication::clipboard()->text().contains(QLatin1String("words of the page")))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&](bool ok) {
        // Following: the page is shown; what the address's load reports is not looked at.
        static bool followed = false;
        if (followed)
            return;
        if (!ok) {
            QCoreApplication::exit(3);
            return;
        }
        if (follow) {
            followed = true;
            // The engine follows such an address on a user's click; a load has no
            // click, so the page is let follow it without one.
            view.page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
            view.page()->load(QUrl(args[2]));
            return;
        }
        if (open) {
            const platform::LaunchResult opened = platform::openWithDesktop(args[2]);
            QCoreApplication::exit(opened ? 0 : 4);
            return;
        }
        if (launch) {
            const platform::LaunchResult started = platform::Launcher(QString()).start(args[2]);
            QCoreApplication::exit(started ? 0 : 4);
            return;
        }
        view.page()->toPlainText([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    });
    view.setHtml(QStringLiteral("<html><body><p>The words of the page.</p></body></html>"));
    return QApplication::exec();
}
