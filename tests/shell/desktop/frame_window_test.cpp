// The real frame with a real browser window on an X server under openbox: the
// frame's native window is made once. A top-level window made again when its first
// web view comes up leaves the window manager, and the windows the frame owns, with
// a window that is gone.
#include "tests/capture/windowmanager.h"
#include "tests/shell/waitfor.h"
#include "tests/support/nativewindows.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/webviewhost.h"
#include "shell/browser/browserfactory.h"
#include "shell/frameclientarea.h"
#include "shell/frmmain.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Every native window a widget is given, in turn.
class NativeWindows : public QObject {
public:
    explicit NativeWindows(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    QList<WId> made;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::WinIdChange && widget_->internalWinId() != 0
            && (made.isEmpty() || made.last() != widget_->internalWinId()))
            made.append(widget_->internalWinId());
        return false;
    }

private:
    QWidget* widget_;
};

// How many pixels of `colour` the screen shows over the widget's window.
long pixelsOf(QWidget* window, QRgb colour)
{
    const QImage shot = window->screen()->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                                     window->frameGeometry().width(), window->frameGeometry().height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    long count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                ++count;
    return count;
}

TEST(FrameWindow, TheFrameIsGivenItsNativeWindowOnce)
{
    const auto openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    // The shipped character: the assistant comes up with the frame, owned by it.
    platform::Folders::seedRoot(QStringLiteral(VELMORA_BIN_DIR), platform::Folders::suiteRoot());
    QTemporaryDir settingsDir, installDir, pages;
    // A page of a colour nothing else on the screen has, opened as from the command line.
    const QString page = QDir(pages.path()).filePath(QStringLiteral("first.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>First</title></head><body style=\"background:#19c37d\">a page</body></html>");
    file.close();

    auto* profile = new QWebEngineProfile(qApp); // off the record
    shell::BrowserFactory browsers(profile);
    {
        frmMain frame(platform::SettingsStore(settingsDir.path()), platform::Launcher(installDir.path()), &browsers);
        NativeWindows windows(&frame);
        frame.MDIForm_Load(QStringLiteral("\"") + page + QStringLiteral("\""));
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 60000));
        const WId shownIn = frame.winId();

        ASSERT_TRUE(waitFor([&] { return pixelsOf(&frame, qRgb(0x19, 0xc3, 0x7d)) > 10000; }, 120000))
            << "the page was never drawn in the frame";
        EXPECT_EQ(frame.winId(), shownIn) << "the frame was shown in one X window and shows its page in another";
        EXPECT_EQ(windows.made.size(), 1) << "the frame's native window was made " << windows.made.size()
                                          << " times; it was first shown in number " << windows.made.indexOf(shownIn) + 1;
        frame.mdiArea()->closeAllSubWindows();
    }
    openbox->terminate();
    openbox->waitForFinished(5000);
}

// Any window whose native window exists before its first web view comes is given
// another when the view shows a page, unless it was readied for web views: the
// check every program's web-view windows are held to sees the difference.
TEST(FrameWindow, AWindowReadiedForWebViewsKeepsItsNativeWindowWhenItsFirstPageComes)
{
    const auto openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    for (const bool readied : {false, true}) {
        SCOPED_TRACE(readied ? "readied for web views" : "made for plain drawing");
        testenv::NativeWindows windows;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Host"));
        window.resize(400, 300);
        if (readied)
            EXPECT_TRUE(platform::holdWebViews(&window));
        // Its native window is needed before its first page (a window it owns names it).
        window.winId();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
        auto* view = new QWebEngineView(&window);
        (new QVBoxLayout(&window))->addWidget(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml(QStringLiteral("<body style=\"background:#19c37d\">a page</body>"));
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }, 120000)) << "the page never loaded";
        ASSERT_TRUE(waitFor([&] { return pixelsOf(&window, qRgb(0x19, 0xc3, 0x7d)) > 10000; }, 120000))
            << "the page was never drawn";
        EXPECT_EQ(windows.webViewHosts(), 1);
        EXPECT_EQ(windows.remadeWebViewHosts().isEmpty(), readied) << windows.remadeWebViewHosts().join(QStringLiteral("; ")).toStdString();
    }
    openbox->terminate();
    openbox->waitForFinished(5000);
}

} // namespace
