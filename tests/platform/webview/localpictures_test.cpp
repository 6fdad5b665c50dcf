// What a local page's pictures and drawings may take of the machine: a picture
// the suite's one reader refuses is never handed to a web view, and a renderer
// that grows past the bound of memory is ended with a word and a Reload.
#include "platform/webview/localdocuments.h"
#include "platform/webview/renderermemory.h"
#include "platform/webview/webprofile.h"
#include "platform/webview/webreturns.h"
#include "tests/picture/bigpictures.h"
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

QByteArray le24(quint32 v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF);
}

QByteArray le32(quint32 v)
{
    return le24(v) + char(v >> 24);
}

QByteArray riffChunk(const char* type, const QByteArray& data)
{
    return QByteArray(type, 4) + le32(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray webp(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

// A lossless WebP frame of one black colour of any size in 9 bytes: each of its five
// codes has a single symbol, so its pixels take no bits at all.
QByteArray blackLossless(int width, int height)
{
    quint64 bits = 0;
    int at = 0;
    const auto put = [&](quint64 value, int n) {
        bits |= value << at;
        at += n;
    };
    put(quint64(width - 1), 14);
    put(quint64(height - 1), 14);
    put(0, 4); // no alpha, version 0
    put(0, 3); // no transform, no colour cache, no meta codes
    for (const int symbol : {0, 0, 0, 255, 0}) { // green, red, blue, alpha, distance
        put(1, 1); // a simple code
        put(0, 1); // of one symbol
        put(symbol > 1 ? 1 : 0, 1);
        put(quint64(symbol), symbol > 1 ? 8 : 1);
    }
    QByteArray data(1, '\x2f');
    for (int i = 0; i < (at + 7) / 8; ++i)
        data += char((bits >> (8 * i)) & 0xFF);
    return riffChunk("VP8L", data);
}

// A WebP of 16384 x 16384 pixels, the most the rule's bound allows (1 GiB in
// memory), in 30 bytes.
QByteArray largestWebp()
{
    return webp(blackLossless(16384, 16384));
}

// An animated WebP whose canvas is 20000 x 20000 (1.5 GB at four bytes a pixel, past
// the rule) holding one frame of a pixel, in 70 bytes.
QByteArray vastCanvasWebp()
{
    const QByteArray header = QByteArray(1, '\x02') + QByteArray(3, '\0') + le24(20000 - 1) + le24(20000 - 1);
    const QByteArray frame = le24(0) + le24(0) + le24(0) + le24(0) + le24(100) + QByteArray(1, '\0');
    return webp(riffChunk("VP8X", header) + riffChunk("ANIM", QByteArray(6, '\0')) +
                riffChunk("ANMF", frame + blackLossless(1, 1)));
}

// A lossy and a lossless WebP of 32 x 24 pixels of a gradient, as an encoder
// writes them: they show.
QByteArray lossyWebp()
{
    return QByteArray::fromHex(
        "524946467e000000574542505650382072000000f004009d012a200018003ea9469c49bf24232137faa803e015096a009d"
        "32847037b5dd180875a77cdf976ebb1b51aa5c00fef7976f785437630182294d5ff5a20156ee604e567f1286cbbd697c21"
        "3fa0793aa82e22d98e74647fd44cbcbf60c5ca0e11dbcf4192f886c38c45e13aa5590000");
}

QByteArray losslessWebp()
{
    return QByteArray::fromHex("524946463a000000574542505650384c2d0000002f1fc0050009802006fc276b88e87fea02200"
                               "8ffe11a22fa9f0a226d9be2fb373d7a340803181340d503f57f0100");
}

// The lossy WebP above whose key frame states 16383 x 16383 pixels: its first
// partition, a few dozen bytes, cannot hold the modes of a million macroblocks.
QByteArray hollowLossyWebp()
{
    QByteArray bytes = lossyWebp();
    bytes.replace(26, 4, QByteArray("ÿ?ÿ?", 4));
    return bytes;
}

// An extended WebP whose canvas is 16383 x 16383 (within the bound) holding
// `frame` as a still frame.
QByteArray extendedWebp(const QByteArray& frame)
{
    const QByteArray header = QByteArray(4, '\0') + le24(16383 - 1) + le24(16383 - 1);
    return webp(riffChunk("VP8X", header) + frame);
}

// An animated WebP whose canvas is 16000 x 16000 (within the bound) whose two
// frames, of a plain colour each, cover 200 x 200 pixels of it.
QByteArray sparseAnimatedWebp()
{
    const QByteArray header = QByteArray(1, '\x02') + QByteArray(3, '\0') + le24(16000 - 1) + le24(16000 - 1);
    const QByteArray frame = le24(0) + le24(0) + le24(200 - 1) + le24(100 - 1) + le24(100) + QByteArray(1, '\0');
    return webp(riffChunk("VP8X", header) + riffChunk("ANIM", QByteArray(6, '\0')) +
                riffChunk("ANMF", frame + blackLossless(200, 100)) + riffChunk("ANMF", frame + blackLossless(200, 100)));
}

// An AVIF of 64 x 48 blue pixels (made by ImageMagick) whose header states the size
// `width` x `height`.
QByteArray avifStating(quint32 width, quint32 height)
{
    QByteArray avif = QByteArray::fromHex(
        "0000001c667479706176696600000000617669666d6966316d696166000000ea6d657461000000000000002168646c72"
        "000000000000000070696374000000000000000000000000000000000e7069746d00000000000100000022696c6f6300"
        "00000044400001000100000000010e000100000000000000220000002369696e6600000000000100000015696e666502"
        "0000000001000061763031000000006a697072700000004b6970636f00000013636f6c726e636c780002000200068000"
        "00000c6176314381000c0000000014697370650000000000000040000000300000001070697869000000000308080800"
        "00001769706d610000000000000001000104818203840000002a6d64617412000a0618157fbd8108321618000a28a284"
        "00b4db7a6f29c330ab79615456c78980");
    const qsizetype ispe = avif.indexOf("ispe");
    avif.replace(ispe + 8, 8, picturetest::big::be32(width) + picturetest::big::be32(height));
    return avif;
}

// A grey PNG of one bit a pixel, black, of 16384 x 16384 pixels (1 GiB as the engine
// holds it), in a few hundred kilobytes.
QByteArray largestPng()
{
    using namespace picturetest::big;
    const QByteArray ihdr = be32(16384) + be32(16384) + QByteArray("\x01\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zeroStream(16384LL * (1 + 16384 / 8))) +
           pngChunk("IEND", {});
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

// Pictures the suite's own readers do not read but the engine does (WebP, AVIF), and
// pictures a page holds in its own text (data addresses), each in a few bytes stating
// a picture of a gigabyte or more. A file past the suite's one rule for pictures (a
// size past its bound, or data that cannot fill the size stated) is refused as the
// rule refuses a GIF, before the engine decodes it, and the program's processes stay
// under 1 GB; whole pictures of those kinds still show. A picture of data (which no
// handler of files is asked about) whose size the renderer cannot hold within its
// bound ends the renderer there: the view says why and offers Reload, and the
// processes never grow much past the bound.
TEST(LocalPictures, EveryPictureOfAPageIsHeldToTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("vast.webp")), vastCanvasWebp());
    writeFile(dir.filePath(QStringLiteral("vast.avif")), avifStating(20000, 20000));
    writeFile(dir.filePath(QStringLiteral("largest.webp")), largestWebp());
    writeFile(dir.filePath(QStringLiteral("hollow-lossy.webp")), hollowLossyWebp());
    writeFile(dir.filePath(QStringLiteral("hollow-still.webp")), extendedWebp(blackLossless(16383, 16383)));
    writeFile(dir.filePath(QStringLiteral("sparse.webp")), sparseAnimatedWebp());
    writeFile(dir.filePath(QStringLiteral("hollow.avif")), avifStating(16000, 16000));
    // Its data ends before the size its container states.
    writeFile(dir.filePath(QStringLiteral("cut.webp")), lossyWebp().left(100));
    writeFile(dir.filePath(QStringLiteral("lossy.webp")), lossyWebp());
    writeFile(dir.filePath(QStringLiteral("lossless.webp")), losslessWebp());
    writeFile(dir.filePath(QStringLiteral("whole.avif")), avifStating(64, 48));
    QImage small(7, 3, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("small.png"))));
    enum Outcome { Shown, Refused, Stopped };
    struct Case {
        const char* name;
        QByteArray source;
        Outcome outcome;
    };
    const auto data = [](const char* type, const QByteArray& bytes) {
        return QByteArray("data:") + type + ";base64," + bytes.toBase64();
    };
    const std::vector<Case> cases = {
        {"a WebP whose canvas is past the rule", "vast.webp", Refused},
        {"an AVIF stating a size past the rule", "vast.avif", Refused},
        {"a lossless WebP whose data cannot fill its size", "largest.webp", Refused},
        {"a lossy WebP whose data cannot fill its size", "hollow-lossy.webp", Refused},
        {"an extended WebP whose frame's data cannot fill its canvas", "hollow-still.webp", Refused},
        {"an animated WebP whose frames leave its canvas empty", "sparse.webp", Refused},
        {"an AVIF whose data cannot fill its size", "hollow.avif", Refused},
        {"a WebP cut short", "cut.webp", Refused},
        {"a lossy WebP", "lossy.webp", Shown},
        {"a lossless WebP", "lossless.webp", Shown},
        {"an AVIF", "whole.avif", Shown},
        {"a PNG of data", data("image/png", largestPng()), Stopped},
        {"a WebP of data", data("image/webp", largestWebp()), Stopped},
        {"a WebP of data whose canvas is past the rule", data("image/webp", vastCanvasWebp()), Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View shown;
        testenv::FamilyMemoryPeak memory;
        QSignalSpy ended(shown.page, &QWebEnginePage::renderProcessTerminated);
        writeFile(dir.filePath(QStringLiteral("page.html")),
                  "<html><body><img id=ok src=small.png><img id=p src=\"" + c.source +
                      "\"><script>function drawn(word) { requestAnimationFrame(() => requestAnimationFrame(() => {"
                      " document.title = '=' + word + ' ' + document.getElementById('ok').naturalWidth; })); }"
                      "const p = document.getElementById('p');"
                      "p.onerror = () => drawn('refused');"
                      "p.onload = () => p.decode().then(() => drawn('decoded'), () => drawn('undecodable'));"
                      "</script></body></html>");
        shown.page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html"))));
        if (c.outcome != Stopped) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty() || shown.page->title().startsWith(u'='); },
                                        120000));
            EXPECT_TRUE(ended.isEmpty());
            EXPECT_EQ(shown.page->title(), c.outcome == Refused ? QStringLiteral("=refused 7") : QStringLiteral("=decoded 7"));
            EXPECT_LT(memory.peak(), kGigabyte) << memory.peak() / (1024 * 1024) << " MB";
            continue;
        }
        // The engine may tell the page the picture failed before its renderer, drawing
        // it, grows past the bound.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 120000)) << shown.page->title().toStdString();
        auto* reason = shown.view.findChild<QLabel*>(QStringLiteral("RendererEndedReason"));
        auto* reload = shown.view.findChild<QPushButton*>(QStringLiteral("RendererEndedReload"));
        ASSERT_NE(reason, nullptr);
        ASSERT_NE(reload, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reason->text().contains(QLatin1String("memory")); }, 10000))
            << reason->text().toStdString();
        EXPECT_TRUE(reload->isVisibleTo(&shown.view));
        // The renderer's bound and what the program takes besides; unbounded, such
        // pictures took the processes to 2.8 GB and more.
        EXPECT_LT(memory.peak(), 2 * kGigabyte) << memory.peak() / (1024 * 1024) << " MB";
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
