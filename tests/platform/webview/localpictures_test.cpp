// What a local page's pictures and drawings may take of the machine: a picture
// the suite's one reader refuses is never handed to a web view, and a renderer
// that grows past the bound of memory is ended with a word and a Reload.
#include "platform/webview/localdocuments.h"
#include "platform/webview/renderermemory.h"
#include "platform/webview/webprofile.h"
#include "platform/webview/webreturns.h"
#include "tests/support/familymemory.h"
#include "tests/support/pagescript.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// 35 bytes whose header states 16384 x 16384 pixels (a frame of 1 GiB at four
// bytes a pixel) with two bytes of picture data: cut short by the suite's rule.
QByteArray hollowGif()
{
    QByteArray gif("GIF89a");
    gif += QByteArray("\x00\x40\x00\x40", 4); // 16384 x 16384
    gif += QByteArray("\x80\x00\x00", 3); // a table of two colours follows
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += QByteArray("\x2c\x00\x00\x00\x00\x00\x40\x00\x40\x00", 10); // the frame, as large
    gif += QByteArray("\x02\x02\x4c\x01\x00", 5); // code size, one block of two bytes, its end
    gif += ';';
    return gif;
}

// A few kilobytes of drawing whose uses of uses ask for 10^9 rectangles.
QByteArray nestedUses()
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\"><defs>"
                   "<g id=\"u0\"><rect width=\"2\" height=\"2\" fill=\"red\"/></g>");
    for (int level = 1; level <= 9; ++level) {
        svg += "<g id=\"u" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use href=\"#u" + QByteArray::number(level - 1) + "\" x=\"" + QByteArray::number(i) + "\"/>";
        svg += "</g>";
    }
    svg += "</defs><use href=\"#u9\"/></svg>";
    return svg;
}

// A profile and view as a window of the suite makes them for a local page.
struct View {
    View()
    {
        platform::secureProfile(profile);
        page = new QWebEnginePage(&profile, &view);
        platform::LocalDocuments::guard(*page);
        platform::WebReturns::guard(*page);
        view.setPage(page);
        view.resize(640, 480);
        view.show();
    }
    ~View()
    {
        view.setPage(nullptr);
        delete page;
    }

    QWebEngineProfile profile;
    QWebEngineView view;
    QWebEnginePage* page = nullptr;
};

constexpr qint64 kGigabyte = 1024LL * 1024 * 1024;

// The page's title once it starts with "=", after the page has been drawn
// twice more; empty when none came.
QString outcome(QWebEnginePage& page)
{
    QTest::qWaitFor([&] { return page.title().startsWith(QLatin1Char('=')); }, 60000);
    return page.title().startsWith(QLatin1Char('=')) ? page.title().mid(1) : QString();
}

// A 35-byte GIF whose header claims 16384 x 16384 pixels, in a local page by
// every way a page shows a picture of its folder and as the whole window: the
// engine is refused it by the suite's one rule for pictures, and the program's
// processes stay under 1 GB (they took 2.7 GB). A whole picture beside it
// still shows.
TEST(LocalPictures, APictureTheRuleRefusesIsNeverDecoded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("hollow.gif")), hollowGif());
    // Its name says nothing of a picture: the engine goes by the bytes.
    writeFile(dir.filePath(QStringLiteral("hollow.txt")), hollowGif());
    QImage small(7, 3, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("small.png"))));
    const QString drawn = QStringLiteral(
        "function drawn(word) { requestAnimationFrame(() => requestAnimationFrame(() => {"
        " document.title = '=' + word + ' ' + document.getElementById('ok').naturalWidth; })); }");
    struct Case {
        const char* name;
        QByteArray page; // empty: the picture is the whole window
    };
    const QByteArray asPicture =
        "<img id=ok src=small.png><img id=p src=%1><script>" + drawn.toUtf8() +
        "const p = document.getElementById('p');"
        "p.onerror = () => drawn('refused');"
        "p.onload = () => p.decode().then(() => drawn('decoded'), () => drawn('undecodable'));</script>";
    const std::vector<Case> cases = {
        {"a picture", QByteArray(asPicture).replace("%1", "hollow.gif")},
        {"a picture named as text", QByteArray(asPicture).replace("%1", "hollow.txt")},
        {"a background", "<img id=ok src=small.png><div style=\"width:300px;height:300px;"
                         "background:url(hollow.gif)\"></div><script>" + drawn.toUtf8() +
                         "window.onload = () => drawn('loaded');</script>"},
        {"the whole window", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View shown;
        testenv::FamilyMemoryPeak memory;
        QSignalSpy loaded(shown.page, &QWebEnginePage::loadFinished);
        if (c.page.isEmpty()) {
            shown.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("hollow.gif"))));
            ASSERT_TRUE(loaded.wait(30000));
            const auto twice = testenv::runPageScript(
                shown.page,
                QStringLiteral("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"),
                QWebEngineScript::ApplicationWorld, 30000);
            ASSERT_TRUE(twice);
        } else {
            writeFile(dir.filePath(QStringLiteral("page.html")), "<html><body>" + c.page + "</body></html>");
            shown.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html"))));
            const QString word = outcome(*shown.page);
            if (QByteArray(c.name) == "a background")
                EXPECT_EQ(word, QStringLiteral("loaded 7"));
            else
                EXPECT_EQ(word, QStringLiteral("refused 7"));
        }
        EXPECT_LT(memory.peak(), kGigabyte) << memory.peak() / (1024 * 1024) << " MB";
    }
}

// A page holding a drawing of nested uses, which asks for gigabytes in a few
// kilobytes: the renderer is ended at the bound of memory, the view says why
// and offers Reload, and the program goes on (the view shows the next page).
TEST(LocalPictures, ADrawingThatAsksForGigabytesEndsWithAWord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray svg = nestedUses();
    ASSERT_LT(svg.size(), 4096);
    writeFile(dir.filePath(QStringLiteral("laughs.html")), "<html><body><p>before</p>" + svg + "</body></html>");
    writeFile(dir.filePath(QStringLiteral("next.html")), "<html><head><title>Next</title></head><body>next</body></html>");
    View shown;
    QSignalSpy ended(shown.page, &QWebEnginePage::renderProcessTerminated);
    shown.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("laughs.html"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 180000));
    auto* reason = shown.view.findChild<QLabel*>(QStringLiteral("RendererEndedReason"));
    auto* reload = shown.view.findChild<QPushButton*>(QStringLiteral("RendererEndedReload"));
    ASSERT_NE(reason, nullptr);
    ASSERT_NE(reload, nullptr);
    // The bound says why once the engine has told the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reason->text().contains(QLatin1String("memory")); }, 10000))
        << reason->text().toStdString();
    EXPECT_TRUE(reason->text().contains(QStringLiteral("%1 MB").arg(platform::RendererMemory::kBound / (1024 * 1024))))
        << reason->text().toStdString();
    EXPECT_TRUE(reload->isVisibleTo(&shown.view));
    QSignalSpy loaded(shown.page, &QWebEnginePage::loadFinished);
    shown.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("next.html"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.page->title() == QLatin1String("Next"); }, 30000));
    EXPECT_FALSE(reload->isVisibleTo(&shown.view));
}

} // namespace
