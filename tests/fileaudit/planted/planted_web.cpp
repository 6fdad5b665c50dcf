// The check's planted ways for a web view: `planted_web WAY FOLDER` does one. A page that
// loads a local file by its file address has the web engine open and read the file itself,
// on a thread of the engine's own, with no code of the suite on its stack: the runtime
// check must call that a breach. The suite's own profile (secureProfile) shows the same
// address through the suite's scheme, whose files the reader opens: no breach.

#include "platform/webview/webprofile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Whether `page`, sent to `url`, comes to show a text holding `expected`: the page's bytes
// were read then, whoever read them.
bool shows(QWebEnginePage& page, const QUrl& url, const QString& expected)
{
    QEventLoop loop;
    bool seen = false;
    const auto look = [&] {
        page.toPlainText([&](const QString& text) {
            if (text.contains(expected)) {
                seen = true;
                loop.quit();
            }
        });
    };
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool) { look(); });
    // The text may come after the load says it ended (a page sent on to another address).
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &loop, look);
    again.start(200);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    page.load(url);
    loop.exec();
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    // The engine's sandbox needs rights a test's account may not have; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    if (argc != 3 && !(argc == 2 && std::string(argv[1]) == "list")) {
        std::fprintf(stderr, "usage: planted_web WAY FOLDER\n");
        return 2;
    }
    const std::string way = argv[1];
    const QString folder = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QUrl other = QUrl::fromLocalFile(folder + QStringLiteral("/other.txt"));
    const QString expected = QStringLiteral("key=other");
    const std::map<std::string, std::function<bool()>> ways = {
        // A profile left as the engine makes it: the engine reads the file by its address.
        {"read-web-file", [&] {
             QWebEngineProfile profile;
             QWebEnginePage page(&profile);
             return shows(page, other, expected);
         }},
        // The same in the engine's default profile, and by the host that names this machine.
        {"read-web-file-localhost", [&] {
             QWebEnginePage page(QWebEngineProfile::defaultProfile());
             QUrl here(other);
             here.setHost(QStringLiteral("localhost"));
             return shows(page, here, expected);
         }},
        // The suite's own profile: the address is shown through the suite's scheme.
        {"reader-web-file", [&] {
             QWebEngineProfile profile;
             platform::secureProfile(profile);
             QWebEnginePage page(&profile);
             return shows(page, other, expected);
         }},
    };
    if (way == "list") {
        for (const auto& [name, run] : ways)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const auto it = ways.find(way);
    if (it == ways.end()) {
        std::fprintf(stderr, "no way %s\n", way.c_str());
        return 2;
    }
    return it->second() ? 0 : 1;
}
