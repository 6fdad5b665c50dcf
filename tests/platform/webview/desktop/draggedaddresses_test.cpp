// What the user drags out of a web view of the suite, dropped on another window.
#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"
#include "platform/webview/webprofile.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A window that takes what is dropped on it, as a file manager or an editor
// beside the view would.
class DropCatcher : public QWidget {
public:
    DropCatcher() { setAcceptDrops(true); }

    QStringList urls;
    QString text;
    QString html;
    bool dropped = false;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        urls.clear();
        for (const QUrl& url : event->mimeData()->urls())
            urls << url.toString();
        text = event->mimeData()->text();
        html = event->mimeData()->html();
        dropped = true;
        event->acceptProposedAction();
    }
};

// A link and a picture of a local page dragged onto another window name the
// page's files by their file addresses, as what is copied from the page does:
// the engine handed out the addresses of the scheme the page is shown at, dead
// wherever they were dropped, and for the picture a copy of its bytes in a
// temporary folder that goes with the view.
TEST(DraggedAddresses, WhatIsDraggedOutOfALocalPageNamesItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("other.html")), "<html><body>other</body></html>");
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("pic.png"))));
    writeFile(dir.filePath(QStringLiteral("drag.html")),
              "<html><head><title>Drag</title></head><body style=\"margin:0\"><a href=\"other.html\" "
              "style=\"display:block;width:300px;height:150px\">the other page</a><img src=\"pic.png\" "
              "style=\"display:block;width:300px;height:150px\"></body></html>");

    QWebEngineProfile profile;
    platform::secureProfile(profile);
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    platform::LocalDocuments::guard(*page);
    view.setPage(page);
    view.setGeometry(0, 0, 640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("drag.html"))));
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(loaded.first().first().toBool());

    DropCatcher catcher;
    catcher.setGeometry(700, 0, 200, 200);
    catcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&catcher));

    // Once the view's drag has begun, the mouse goes over the other window and
    // lets go there.
    QTimer carry;
    carry.setInterval(20);
    QObject::connect(&carry, &QTimer::timeout, [&] {
        if (!view.findChild<QDrag*>())
            return;
        carry.stop();
        QTest::mouseMove(catcher.windowHandle(), QPoint(100, 100));
        QTest::mouseMove(catcher.windowHandle(), QPoint(110, 110));
        QTest::mouseRelease(catcher.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 110));
    });
    const auto dragFrom = [&](const QPoint& start) {
        catcher.dropped = false;
        QWidget* target = view.focusProxy();
        // On a busy machine the page may take the mouse only once it is drawn.
        for (int tries = 0; tries < 10 && !catcher.dropped; ++tries) {
            carry.start();
            QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, start);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(target, start + QPoint(10 * step, 5 * step));
            if (!QTest::qWaitFor([&] { return catcher.dropped; }, 5000)) {
                carry.stop();
                QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 20));
            }
        }
        return catcher.dropped;
    };
    const QString scheme = QLatin1String(platform::LocalFrames::scheme());
    const QString other = QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.html"))).toString();
    const QString pic = QUrl::fromLocalFile(dir.filePath(QStringLiteral("pic.png"))).toString();

    ASSERT_TRUE(dragFrom(QPoint(30, 60))) << "the link was never dragged";
    EXPECT_EQ(catcher.urls, QStringList{other});
    EXPECT_TRUE(catcher.html.contains(QStringLiteral("href=\"%1\"").arg(other))) << catcher.html.toStdString();
    EXPECT_FALSE(catcher.html.contains(scheme)) << catcher.html.toStdString();
    EXPECT_FALSE(catcher.text.contains(scheme)) << catcher.text.toStdString();

    ASSERT_TRUE(dragFrom(QPoint(30, 220))) << "the picture was never dragged";
    EXPECT_EQ(catcher.urls, QStringList{pic});
    EXPECT_TRUE(catcher.html.contains(QStringLiteral("src=\"%1\"").arg(pic))) << catcher.html.toStdString();
    EXPECT_FALSE(catcher.html.contains(scheme)) << catcher.html.toStdString();
    EXPECT_FALSE(catcher.text.contains(scheme)) << catcher.text.toStdString();
}

} // namespace
