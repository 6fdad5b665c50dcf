// A local page shown in a view made safe by the suite: its own pictures load,
// while a script of the page reads no file, beside it or elsewhere.
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/webprofile.h"
#include "tests/support/pagescript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `code`, which ends by putting its outcome in the page's title after
// "=", and returns that outcome.
QString titleAfter(QWebEnginePage& page, const QString& code)
{
    page.runJavaScript(QStringLiteral("document.title = '';"), QWebEngineScript::MainWorld);
    QSignalSpy changed(&page, &QWebEnginePage::titleChanged);
    page.runJavaScript(code, QWebEngineScript::MainWorld);
    while (changed.wait(10000)) {
        if (page.title().startsWith(QLatin1Char('=')))
            return page.title().mid(1);
    }
    return QStringLiteral("no answer");
}

// What a script of the page gets when it fetches `address`: its text, or "refused".
QString fetchFromPage(QWebEnginePage& page, const QString& address)
{
    return titleAfter(page, QStringLiteral("fetch('%1').then(r => r.text()).then("
                                           "t => { document.title = '=read:' + t; },"
                                           "() => { document.title = '=refused'; });")
                                .arg(address));
}

struct Setup {
    const char* name;
    bool suiteInterceptor; // the browser windows that work offline bring their own
};

class LocalPagesTest : public ::testing::TestWithParam<Setup> {};

TEST_P(LocalPagesTest, PicturesBesideThePageLoadAndScriptsReadNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(37, 11, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("logo.png"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(picture.scaled(21, 5).save(dir.filePath(QStringLiteral("sub/deep.png"))));
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "sibling text");
    writeFile(dir.filePath(QStringLiteral("page.htm")),
              "<html><body><img id=a src=\"logo.png\"><img id=b src=\"sub/deep.png\"></body></html>");

    QWebEngineProfile profile;
    platform::secureProfile(profile);


    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.htm"))));
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(loaded.first().first().toBool());

    const auto widths = testenv::runPageScript(
        &page, QStringLiteral("document.images[0].naturalWidth + ',' + document.images[1].naturalWidth"),
        QWebEngineScript::MainWorld, 5000);
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->toString(), QStringLiteral("37,21"));

    EXPECT_EQ(fetchFromPage(page, QStringLiteral("notes.txt")), QStringLiteral("refused"));
    EXPECT_EQ(fetchFromPage(page, QStringLiteral("file:///etc/passwd")), QStringLiteral("refused"));

    // A frame is a way to read too: one showing a file outside the tree stays empty.
    const QString frame = titleAfter(
        page, QStringLiteral("const f = document.createElement('iframe');"
                             "f.onload = () => { let t = ''; try { t = 'text:' + f.contentDocument.body.innerText; }"
                             "catch (e) { t = 'unreadable'; } document.title = '=' + t; };"
                             "f.src = 'file:///etc/passwd'; document.body.appendChild(f);"));
    EXPECT_NE(frame, QStringLiteral("no answer"));
    EXPECT_FALSE(frame.contains(QStringLiteral("root:"))) << frame.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, LocalPagesTest,
                         ::testing::Values(Setup{"SharedRule", false}, Setup{"OfflineWindow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
