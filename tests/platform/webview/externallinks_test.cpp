// A link a page follows to an address the engine does not show itself goes
// through the suite's own open verb, never the toolkit's plain start.
#include "platform/webview/externallinks.h"
#include "platform/webview/webprofile.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Stands for the desktop's handler the toolkit would start.
class ToolkitOpen : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

bool waitFor(const std::function<bool()>& done)
{
    for (int waits = 0; waits < 1500 && !done(); ++waits)
        QTest::qWait(20);
    return done();
}

TEST(ExternalLinks, ALinkToAnotherProgramsAddressIsNeverStartedByTheToolkit)
{
    ToolkitOpen toolkit;
    for (const char* scheme : {"tel", "irc"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &toolkit, "open");
    const struct {
        const char* address;
        const char* kind;
    } rows[] = {{"tel:+15550100", "\"tel:\""}, {"irc://127.0.0.1/velmora", "\"irc:\""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        toolkit.opened.clear();
        QWebEngineProfile profile;
        platform::secureProfile(profile, nullptr);
        QWebEngineView view;
        auto* page = new QWebEnginePage(&profile, &view);
        QStringList refusals;
        platform::ExternalLinks::guard(*page, [&refusals](const QString& why) { refusals.append(why); });
        view.setPage(page);
        view.resize(400, 300);
        view.show();
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->setHtml(QStringLiteral("<html><body style=\"margin:0\"><a href=\"%1\" "
                                     "style=\"display:block;height:300px\">go</a></body></html>")
                          .arg(QString::fromLatin1(row.address)),
                      QUrl(QStringLiteral("http://127.0.0.1:9/")));
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
        for (int tries = 0; tries < 8 && refusals.isEmpty() && toolkit.opened.isEmpty(); ++tries) {
            if (QWidget* target = view.focusProxy())
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
            waitFor([&] { return !refusals.isEmpty() || !toolkit.opened.isEmpty(); });
        }
        ASSERT_EQ(refusals.size(), 1) << "the toolkit got: " << toolkit.opened.size();
        EXPECT_TRUE(refusals.first().contains(QLatin1String(row.kind))) << refusals.first().toStdString();
        // The engine has nothing left to hand over: a later page loads and the
        // toolkit was still never asked.
        loaded.clear();
        page->setHtml(QStringLiteral("<p>after</p>"));
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
        EXPECT_TRUE(toolkit.opened.isEmpty());
        view.setPage(nullptr);
        delete page;
    }
    for (const char* scheme : {"tel", "irc"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(ExternalLinks, TheEngineKeepsWhatItShows)
{
    const struct {
        const char* address;
        bool shown;
    } rows[] = {{"http://127.0.0.1/", true}, {"file:///tmp/a.htm", true}, {"data:text/plain,x", true},
                {"about:blank", true},       {"tel:+1555", false},        {"irc://h/c", false},
                {"mailto:a@b.c", false},     {"steam://run/1", false},    {"ms-settings:", false}};
    for (const auto& row : rows)
        EXPECT_EQ(platform::ExternalLinks::isShownByEngine(QUrl(QString::fromLatin1(row.address))), row.shown)
            << row.address;
}

} // namespace

#include "externallinks_test.moc"
