// Screen grabs on a real X server (run under xvfb-run, 1024 × 768 × 24).
#include "capture/frmcapturerectangle.h"
#include "capture/frmscreencapture.h"
#include "capture/keyindicators.h"
#include "capture/mdiform1.h"
#include "capture/picturebox.h"
#include "capture/screensettle.h"

#include "tests/capture/capture_testutil.h"
#include "tests/capture/decoratedcorner.h"
#include "tests/capture/windowmanager.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <optional>
#include <thread>

#include <csignal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window showing a known picture at the screen's top left.
class KnownWindow {
public:
    explicit KnownWindow(const QImage& picture)
        : label_(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        label_.setPixmap(QPixmap::fromImage(picture));
        label_.setGeometry(QRect(QPoint(0, 0), picture.size()));
        label_.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&label_); }

private:
    QLabel label_;
};

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

frmCaptureRectangle* areaWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* area = qobject_cast<frmCaptureRectangle*>(widget); area && area->isVisible())
            return area;
    return nullptr;
}

} // namespace

class CaptureScreen : public CaptureFixture {
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run through CTest, which uses xvfb-run)";
    }

    MDIForm1& startGrabbing()
    {
        CaptureContext real = CaptureContext::standard();
        CaptureContext c = context();
        c.grabScreen = real.grabScreen;
        c.waitUncovered = real.waitUncovered;
        frame = std::make_unique<MDIForm1>(c);
        frame->show();
        // What a test then does to the frame, the user does to a frame on the
        // screen: a move or resize asked for before the window manager has shown
        // it is not the place the frame stores, and the manager's first
        // activation puts the stored place back.
        if (!QTest::qWaitForWindowExposed(frame.get(), 60000))
            ADD_FAILURE() << "the frame was never shown";
        frame->pictureWindow();
        frame->Text2->setText("0");
        return *frame;
    }
};

TEST_F(CaptureScreen, CaptureScreenEqualsTheScreen)
{
    const QImage known = patternPicture(90, 70);
    KnownWindow shown(known);
    ASSERT_TRUE(shown.exposed());
    MDIForm1& f = startGrabbing();
    // The frame lies clear of the known picture.
    f.move(200, 200);
    f.resize(400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.Toolbar1_ButtonClick("Capture2");
    const QImage grabbed = f.pictureWindow()->picture();
    EXPECT_EQ(grabbed.size(), QSize(1024, 768));
    EXPECT_EQ(grabbed.copy(0, 0, 90, 70), known);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.pos(), QPoint(200, 200));
    EXPECT_EQ(f.Slider1->value(), 100);
    // The X server answers for the lock lights.
    EXPECT_TRUE(readKeyIndicators().known);
}

TEST_F(CaptureScreen, AreaSelectionCases)
{
    const QImage known = patternPicture(90, 70);
    KnownWindow shown(known);
    ASSERT_TRUE(shown.exposed());
    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        Qt::MouseButton button;
        QRect expected;
    };
    const Case cases[] = {
        {"reverse drag", {80, 60}, {10, 5}, Qt::LeftButton, QRect(10, 5, 70, 55)},
        {"click", {20, 20}, {20, 20}, Qt::LeftButton, QRect(20, 20, 1, 1)},
        {"right button", {30, 10}, {60, 50}, Qt::RightButton, QRect(30, 10, 1, 1)},
        {"flat drag", {5, 10}, {50, 10}, Qt::LeftButton, QRect(5, 10, 45, 1)},
    };
    MDIForm1& f = startGrabbing();
    f.move(200, 200);
    f.resize(400, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.move(200, 200);
        f.MDIForm_Resize();
        f.Slider1->setValue(60);
        f.Toolbar1_ButtonClick("Capture1");
        frmCaptureRectangle* area = areaWindow();
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(area->geometry(), QGuiApplication::primaryScreen()->geometry());
        mouse(area->Picture1, QEvent::MouseButtonPress, c.press, c.button);
        mouse(area->Picture1, QEvent::MouseMove, c.release, c.button);
        mouse(area->Picture1, QEvent::MouseButtonRelease, c.release, c.button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(areaWindow(), nullptr);
        // The area is the new backup copy; the window shows it through the quality
        // preview, as the slider went back from 60 to 100.
        EXPECT_EQ(f.pictureWindow()->backupPicture(), known.copy(c.expected));
        EXPECT_EQ(f.pictureWindow()->picture().size(), c.expected.size());
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), known.copy(c.expected));
        EXPECT_EQ(f.Slider1->value(), 100);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.pos(), QPoint(200, 200));
        EXPECT_EQ(f.size(), QSize(400, 300));
    }
}

// Under a window manager the frame's hide and move are carried out by the manager
// later, and the windows it uncovers repaint later still: the shot must wait for
// both, or it shows capture itself.
TEST_F(CaptureScreen, NeverInItsOwnShotUnderAWindowManager)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    const QImage known = patternPicture(screenSize.width(), screenSize.height());
    const QString file = home.filePath("known.png");
    ASSERT_TRUE(known.save(file, "PNG"));
    QProcess other;
    other.start(QStringLiteral(VELMORA_TEST_BIN_DIR) + "/showpicture", {file});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.readAllStandardOutput().contains("shown"); }, 60000));

    MDIForm1& f = startGrabbing();
    f.move(200, 150);
    f.resize(500, 350);
    const auto frameOnScreen = [&] {
        const QImage screen = CaptureContext::standard().grabScreen();
        return !screen.isNull() && screen.copy(f.geometry()) != known.copy(f.geometry());
    };
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // capture's window lies over the other program's picture.
        ASSERT_TRUE(QTest::qWaitFor(frameOnScreen, 10000));
        f.Toolbar1_ButtonClick("Capture2");
        const QImage grabbed = f.pictureWindow()->picture();
        ASSERT_EQ(grabbed.size(), screenSize);
        EXPECT_EQ(grabbed, known);
        EXPECT_TRUE(f.isVisible());
    }
    frame.reset();
    other.kill();
    other.waitForFinished(10000);
    openbox->terminate();
    openbox->waitForFinished(10000);
}

// Under a window manager a window's place has two readings, its decoration's
// corner and its client area's: a shot that reads one and puts back the other
// moves the frame by the title bar's height every time.
TEST_F(CaptureScreen, TheFrameStaysWhereItWasOverManyShotsUnderAWindowManager)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    const auto stopOpenbox = qScopeGuard([&] {
        frame.reset();
        openbox->terminate();
        openbox->waitForFinished(10000);
    });
    MDIForm1& f = startGrabbing();
    // Where the user sees the frame: its decoration's corner, as the window
    // manager announces it on the window.
    const auto shown = [&] { return f.windowHandle() && f.windowHandle()->isExposed(); };
    const auto outer = [&] {
        const QMargins decoration = ScreenSettle::decoration(&f);
        return decoration.isNull() ? QRect() : f.geometry().marginsAdded(decoration);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && outer().isValid(); }, 60000));
    f.move(200, 140);
    f.resize(500, 350);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outer().topLeft() == QPoint(200, 140) && f.width() == 500; }, 60000))
        << "placed at " << outer().x() << ", " << outer().y();
    const QRect placed = outer();
    const QRect client = f.geometry();
    for (int shot = 1; shot <= 6; ++shot) {
        SCOPED_TRACE(shot);
        // Capture Screen, and every third shot an area (a click picks one pixel).
        if (shot % 3 == 0) {
            f.Toolbar1_ButtonClick("Capture1");
            frmCaptureRectangle* area = areaWindow();
            ASSERT_NE(area, nullptr);
            mouse(area->Picture1, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
            mouse(area->Picture1, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            f.Toolbar1_ButtonClick("Capture2");
        }
        ASSERT_TRUE(f.isVisible());
        // Bounded: a frame that moved never comes back by itself.
        const bool stayed = QTest::qWaitFor([&] { return shown() && outer() == placed && f.geometry() == client; }, 60000);
        ASSERT_TRUE(stayed) << "the frame went from " << placed.x() << ", " << placed.y() << " to " << outer().x()
                            << ", " << outer().y() << " (its client area from " << client.x() << ", " << client.y()
                            << " to " << f.geometry().x() << ", " << f.geometry().y() << ")";
    }
}

// The window manager places and decorates the frame on its own time: a shot
// taken while the toolkit has not yet heard where the frame went (here the
// frame is moved as it is shown, and nothing of the toolkit runs until the X
// server shows it decorated) keeps the place the user sees, the decoration's
// corner, and does not move the frame by the title bar's height.
TEST_F(CaptureScreen, AShotBeforeTheFrameHearsOfItsDecorationKeepsItsPlace)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    const auto stopOpenbox = qScopeGuard([&] {
        frame.reset();
        openbox->terminate();
        openbox->waitForFinished(10000);
    });
    MDIForm1& f = startGrabbing();
    f.move(100, 100);
    f.resize(500, 350);
    // Where the X server has the frame's decoration corner, asked without
    // letting the toolkit see any event.
    const auto outerOnServer = [&] { return capturetest::decoratedCorner(&f); };
    // The place to keep is the one the window manager gave the frame for the
    // move and resize above, carried out in order: once the server has the new
    // size, the move has been carried out too.
    std::optional<QPoint> placed;
    for (int tries = 0; tries < 3000 && !placed; ++tries) {
        if (capturetest::clientSizeOnServer(&f) == QSize(500, 350))
            placed = outerOnServer();
        if (!placed)
            QThread::msleep(10);
    }
    ASSERT_TRUE(placed) << "the window manager never decorated the frame";
    for (int shot = 1; shot <= 4; ++shot) {
        SCOPED_TRACE(shot);
        f.Toolbar1_ButtonClick("Capture2");
        ASSERT_TRUE(f.isVisible());
        const bool stayed = QTest::qWaitFor(
            [&] { return f.windowHandle() && f.windowHandle()->isExposed() && outerOnServer() == placed; }, 60000);
        const QPoint now = outerOnServer().value_or(QPoint(-1, -1));
        ASSERT_TRUE(stayed) << "the frame went from " << placed->x() << ", " << placed->y() << " to " << now.x()
                            << ", " << now.y();
    }
}

// A busy machine, where the window manager answers late: it is stopped as
// Capture Screen starts and goes on a while later. The shot waits for it (the
// screen then no longer shows capture), and the frame comes back where it was,
// also after Always on top was unticked, which makes the toolkit show the frame
// in a new X window.
TEST_F(CaptureScreen, ALateWindowManagerNeitherShowsTheFrameInItsShotNorMovesIt)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    const auto stopOpenbox = qScopeGuard([&] {
        ::kill(pid_t(openbox->processId()), SIGCONT);
        frame.reset();
        openbox->terminate();
        openbox->waitForFinished(10000);
    });
    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    const QImage known = patternPicture(screenSize.width(), screenSize.height());
    const QString file = home.filePath("known.png");
    ASSERT_TRUE(known.save(file, "PNG"));
    QProcess other;
    other.start(QStringLiteral(VELMORA_TEST_BIN_DIR) + "/showpicture", {file});
    ASSERT_TRUE(other.waitForStarted(10000));
    const auto endOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(10000);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.readAllStandardOutput().contains("shown"); }, 60000));

    MDIForm1& f = startGrabbing();
    f.move(100, 100);
    f.resize(500, 350);
    const auto outerOnServer = [&] { return capturetest::decoratedCorner(&f); };
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "always on top" : "Always on top unticked");
        if (f.pictureWindow()->mnuEditTop->isChecked() != onTop)
            f.pictureWindow()->mnuEditTop->trigger();
        // The place the manager gave the frame, read once the server has it at
        // the size asked for (the move before it carried out too).
        std::optional<QPoint> placed;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (capturetest::clientSizeOnServer(&f) == QSize(500, 350))
                    placed = outerOnServer();
                return placed.has_value();
            },
            60000))
            << "the window manager never decorated the frame";
        for (int shot = 0; shot < 2; ++shot) {
            SCOPED_TRACE(shot);
            ASSERT_EQ(::kill(pid_t(openbox->processId()), SIGSTOP), 0);
            // The manager's delay, as a busy machine gives it.
            std::thread late([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                ::kill(pid_t(openbox->processId()), SIGCONT);
            });
            f.Toolbar1_ButtonClick("Capture2");
            late.join();
            EXPECT_EQ(f.pictureWindow()->backupPicture(), known) << "the shot shows capture";
            const bool back = QTest::qWaitFor(
                [&] { return f.windowHandle() && f.windowHandle()->isExposed() && outerOnServer() == placed; }, 60000);
            const QPoint now = outerOnServer().value_or(QPoint(-1, -1));
            ASSERT_TRUE(back) << "the frame went from " << placed->x() << ", " << placed->y() << " to " << now.x()
                              << ", " << now.y();
        }
    }
}

// A frame the window manager shows without a decoration (full screen, or a
// manager or rule that draws none) is placed as soon as the manager has
// mapped it; and a manager that keeps a full-screen frame where it is answers
// the request to move it with the place it keeps. Either way the program goes
// on at the manager's answer, not after its hang guard (the user would meet a
// frozen window for that long after each shot).
TEST_F(CaptureScreen, AFrameWithoutDecorationIsShownAgainAtTheManagersAnswer)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    const auto stopOpenbox = qScopeGuard([&] {
        frame.reset();
        openbox->terminate();
        openbox->waitForFinished(10000);
    });
    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    {
        SCOPED_TRACE("a window the manager does not decorate");
        QWidget bare(nullptr, Qt::Window | Qt::FramelessWindowHint);
        bare.resize(300, 200);
        bare.move(50, 60);
        bare.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
        bare.hide();
        bare.move(400, 300);
        bare.show();
        EXPECT_TRUE(ScreenSettle::placeShown(&bare, QPoint(120, 90), 30000)) << "the hang guard ran out";
        EXPECT_EQ(ScreenSettle::clientPosition(&bare), std::optional<QPoint>(QPoint(120, 90)));
    }
    SCOPED_TRACE("capture's frame full screen");
    MDIForm1& f = startGrabbing();
    f.showFullScreen();
    // The user takes the shot once the frame shows full screen (the program has
    // heard of its new size).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return capturetest::clientSizeOnServer(&f) == std::optional<QSize>(screenSize) && f.size() == screenSize;
        },
        60000))
        << "the window manager never put the frame full screen";
    f.Toolbar1_ButtonClick("Capture2");
    EXPECT_FALSE(f.pictureWindow()->backupPicture().isNull()) << "no shot";
    ASSERT_TRUE(f.isVisible());
    // Asked again for a place elsewhere: the manager answers with the place it
    // keeps or gives instead.
    EXPECT_TRUE(ScreenSettle::placeShown(&f, QPoint(200, 140), 30000)) << "the hang guard ran out";
}

// A window manager that ended without a word (killed, crashed) leaves its mark on
// the root window: a window shown then is the server's alone to place, and capture
// must neither wait for a manager's answer nor for it to take the window in.
TEST_F(CaptureScreen, AWindowIsPlacedAtOnceWhenTheManagerHasEnded)
{
    std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
    ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
    ASSERT_EQ(::kill(pid_t(openbox->processId()), SIGKILL), 0);
    ASSERT_TRUE(openbox->waitForFinished(30000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !capturetest::windowManagerRunning(); }, 30000));
    QWidget bare(nullptr, Qt::Window);
    bare.resize(300, 200);
    bare.move(400, 300);
    bare.show();
    EXPECT_TRUE(ScreenSettle::placeShown(&bare, QPoint(120, 90), 30000)) << "the hang guard ran out";
    EXPECT_EQ(ScreenSettle::clientPosition(&bare), std::optional<QPoint>(QPoint(120, 90)));
}

// The mark a manager leaves on the root window says nothing of whether one is at
// work: one that ended leaves its own behind, any client may set one, and one
// that ends while capture waits for it never answers. Capture then places the
// frame itself, at once and where it was asked to.
TEST_F(CaptureScreen, AManagerThatEndedNeitherFreezesNorMisplacesTheFrame)
{
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const auto closeOwn = qScopeGuard([&] { XCloseDisplay(own); });
    const Atom check = XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False);
    // A window of another client that names itself as a manager's check window
    // does, named so on the root.
    const auto plantMark = [&] {
        const Window other = XCreateSimpleWindow(own, DefaultRootWindow(own), -10, -10, 1, 1, 0, 0, 0);
        XChangeProperty(own, other, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&other), 1);
        XChangeProperty(own, DefaultRootWindow(own), check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&other), 1);
        XSync(own, False);
    };
    enum class Ending { Killed, KilledWhileCaptureWaits };
    struct Case {
        const char* name;
        Ending ending;
    };
    for (const Case& c : {Case{"the manager killed, another client's window named on the root", Ending::Killed},
                          Case{"the manager stopped, then killed while capture waits for it",
                               Ending::KilledWhileCaptureWaits}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QProcess> openbox = capturetest::startOpenbox();
        ASSERT_NE(openbox, nullptr) << "openbox (scripts/packages.txt) did not start";
        const auto endOpenbox = qScopeGuard([&] {
            openbox->kill();
            openbox->waitForFinished(10000);
        });
        // Shown once and hidden, as capture's frame is before a shot.
        QWidget window(nullptr, Qt::Window);
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ScreenSettle::decoration(&window).isNull(); }, 30000))
            << "the window manager never took the window in";
        window.hide();
        ASSERT_TRUE(ScreenSettle::waitUntilUnmapped(&window, 30000));
        if (c.ending == Ending::Killed) {
            ASSERT_EQ(::kill(pid_t(openbox->processId()), SIGKILL), 0);
            ASSERT_TRUE(openbox->waitForFinished(30000));
            plantMark();
        } else {
            ASSERT_EQ(::kill(pid_t(openbox->processId()), SIGSTOP), 0);
        }
        window.move(400, 300);
        window.show();
        QElapsedTimer took;
        took.start();
        std::thread ending;
        if (c.ending == Ending::KilledWhileCaptureWaits)
            ending = std::thread([pid = pid_t(openbox->processId())] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                ::kill(pid, SIGKILL);
            });
        const auto joinEnding = qScopeGuard([&] {
            if (ending.joinable())
                ending.join();
        });
        // A bound well below the guard the frame is shown with: an answer never
        // coming shows as a wait of that whole bound.
        EXPECT_TRUE(ScreenSettle::placeShown(&window, QPoint(120, 90), 15000)) << "the hang guard ran out";
        EXPECT_LT(took.elapsed(), 10000);
        // Nobody decorates the frame now: its client area stands where the frame was asked to.
        EXPECT_EQ(ScreenSettle::clientPosition(&window), std::optional<QPoint>(QPoint(120, 90)));
    }
}
