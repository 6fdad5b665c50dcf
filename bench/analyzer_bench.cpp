// The Downloader's page analyzer at scale: a page of 100,000 links through the
// Links and Downloads tabs, and a 5 MB page through the Source tab (read, then
// coloured to its end, with the longest wait of the window's events and the
// window's own work in it, beside pygmentize's RTF output of the same page run
// between the Source tab's runs), each from a loopback server, median of three
// runs, with a check that nothing was lost. "analyzer_bench source [runs]" runs the
// Source tab alone, that many times (3 unless told). Runs offscreen in a throw-away
// home folder.
#include "downloader/cregister.h"
#include "downloader/frmmain.h"

#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Answers every request with `body` as an HTML page and closes the connection.
class PageServer : public QObject {
public:
    explicit PageServer(QByteArray body) : body_(std::move(body))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body_.size())
                             + "\r\n\r\n" + body_);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/page.html").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QByteArray body_;
};

// Runs the event loop until `signal` of `sender` fires (or a minute passes); the seconds it took.
template <typename Sender, typename Signal>
double timed(Sender* sender, Signal signal, const std::function<void()>& start)
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto c = QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    guard.start(60000);
    start();
    loop.exec();
    QObject::disconnect(c);
    return clock.elapsed() / 1000.0;
}

// The processor time of the calling thread, in seconds.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString pageScript(QWebEngineView* view, const QString& script)
{
    QString result;
    QEventLoop loop;
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v.toString();
        loop.quit();
    });
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath("root");
    QDir(home.path()).mkpath("config");
    qputenv("VELMORA_HOME", QDir(home.path()).filePath("root").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    QTemporaryDir machine;

    constexpr int kLinks = 100000;
    QByteArray links = "<html><body>";
    for (int i = 0; i < kLinks; ++i)
        links += "<a href=\"/f" + QByteArray::number(i) + (i % 4 ? ".htm" : ".zip") + "\">x</a>\n";
    links += "</body></html>";
    QByteArray source = "<html><head><title>big</title></head><body>";
    for (int i = 0; source.size() < 5 * 1024 * 1024; ++i)
        source += "<p class=\"c" + QByteArray::number(i % 7) + "\" id=\"p" + QByteArray::number(i)
            + "\">Paragraph text with a=b and some words <b>bold</b><!-- note --></p>\n";
    source += "</body></html>";

    // A bare page view of the same size loads the same pages, for comparison.
    auto bareLoad = [](const QString& address) {
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            QWebEngineView bare;
            bare.resize(560, 200);
            bare.show();
            times.push_back(timed(&bare, &QWebEngineView::loadFinished, [&] { bare.setUrl(QUrl(address)); }));
        }
        return median(times);
    };

    auto* w = new downloader::frmMain({CRegister(machine.path()), platform::SettingsStore::user(), {}});
    w->Form_Load();
    auto* view = w->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    auto* text = w->findChild<platform::RichTextBox*>(QStringLiteral("RichTextBox1"));
    auto* tabs = w->findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    auto* url = w->findChild<QLineEdit*>(QStringLiteral("txtURL"));
    auto* browse = w->findChild<QPushButton*>(QStringLiteral("Command2"));
    auto load = [&](const QString& address) {
        tabs->setCurrentIndex(1);
        return timed(view, &QWebEngineView::loadFinished, [&] {
            url->setText(address);
            browse->click();
        });
    };
    bool ok = true;

    // "source": the Source tab alone.
    const bool sourceOnly = argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("source");
    const int sourceRuns = sourceOnly && argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    PageServer linkPage(links);
    std::vector<double> loadLinks, linkList, downloadList;
    for (int run = 0; run < (sourceOnly ? 0 : 3); ++run) {
        loadLinks.push_back(load(linkPage.url()));
        linkList.push_back(timed(w, &downloader::frmMain::listBuilt, [&] { tabs->setCurrentIndex(2); }));
        const int lines = static_cast<int>(text->toPlainText().count(QLatin1Char('\n')));
        downloadList.push_back(timed(w, &downloader::frmMain::listBuilt, [&] { tabs->setCurrentIndex(4); }));
        const bool counted = text->toPlainText().contains(QStringLiteral("Found %1 Downloads").arg(kLinks / 4));
        if (lines != kLinks || !counted) {
            std::printf("links run %d: %d lines listed, downloads count %s\n", run, lines, counted ? "right" : "wrong");
            ok = false;
        }
    }
    if (!sourceOnly)
        std::printf("100,000-link page: load %.2f s (a bare page view: %.2f s), Links tab %.2f s, Downloads tab %.2f s "
                    "(median of 3)\n",
                    median(loadLinks), bareLoad(linkPage.url()), median(linkList), median(downloadList));

    PageServer bigPage(source);
    // The same source through pygmentize's RTF formatter, where installed, run
    // between the Source tab's runs so that both meet the same load.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("page.html"));
    bool pygmentize = false;
    {
        QFile f(file);
        pygmentize = f.open(QIODevice::WriteOnly) && f.write(source) == source.size();
    }
    auto pygmentizeRun = [&]() -> double {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral("pygmentize"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-l"),
                                                QStringLiteral("html"), QStringLiteral("-o"),
                                                out.filePath(QStringLiteral("page.rtf")), file});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return -1;
        return clock.elapsed() / 1000.0;
    };
    std::vector<double> loadSource, sourceView, longestHold, longestWork, pygments;
    for (int run = 0; run < sourceRuns; ++run) {
        loadSource.push_back(load(bigPage.url()));
        // The text view ends its lines with CR LF and the coloured view ends with an empty
        // line; the page's HTML uses LF. Line ends aside, the two must be equal.
        auto normal = [](QString t) {
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            while (t.endsWith(QLatin1Char('\n')))
                t.chop(1);
            return t;
        };
        const QString page = normal(pageScript(view, QStringLiteral("document.documentElement.innerHTML")));
        // Until the whole page is coloured, and the longest time the window's events waited meanwhile.
        // Beside the wall time of each wait, the processor time the window's
        // thread spent in it: on a loaded machine a wait also holds the time the
        // thread was not given the processor.
        QElapsedTimer beat;
        qint64 held = 0;
        double heldWorking = 0, working = threadSeconds();
        QTimer ticker;
        ticker.setInterval(5);
        auto tick = [&] {
            held = std::max(held, beat.restart());
            const double now = threadSeconds();
            heldWorking = std::max(heldWorking, now - working);
            working = now;
        };
        QObject::connect(&ticker, &QTimer::timeout, tick);
        beat.start();
        ticker.start();
        sourceView.push_back(timed(w, &downloader::frmMain::sourceColoured, [&] { tabs->setCurrentIndex(3); }));
        tick(); // a hold that ends with the colouring has had no tick after it
        ticker.stop();
        longestHold.push_back(held / 1000.0);
        longestWork.push_back(heldWorking);
        const QString shownText = normal(text->Text());
        const qsizetype expected = page.size(), shown = shownText.size();
        if (shownText != page) {
            std::printf("source run %d: %lld characters shown of %lld\n", run, static_cast<long long>(shown),
                        static_cast<long long>(expected));
            ok = false;
        }
        if (pygmentize)
            pygments.push_back(pygmentizeRun());
        std::printf("source run %d: Source tab %.2f s (longest wait %.3f s, the window's own work in it %.3f s), "
                    "pygmentize -f rtf %.2f s\n",
                    run, sourceView.back(), longestHold.back(), longestWork.back(),
                    pygments.empty() ? -1.0 : pygments.back());
        std::fflush(stdout);
    }
    std::printf("%.1f MB source: load %.2f s (a bare page view: %.2f s), Source tab (read, coloured to the end) %.2f s, "
                "longest wait of the window's events %.3f s (medians of %d, worst wait %.3f s, the window's own work in "
                "a wait at most %.3f s); pygmentize -f rtf %.2f s (median of %d, run between)\n",
                source.size() / (1024.0 * 1024.0), median(loadSource), bareLoad(bigPage.url()), median(sourceView),
                median(longestHold), sourceRuns, *std::max_element(longestHold.begin(), longestHold.end()),
                *std::max_element(longestWork.begin(), longestWork.end()),
                pygments.size() == std::size_t(sourceRuns) ? median(pygments) : -1.0, sourceRuns);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf(ok ? "nothing lost\n" : "LOSS\n");
    return ok ? 0 : 1;
}
