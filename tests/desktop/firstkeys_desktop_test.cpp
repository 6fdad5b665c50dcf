// The first keys a new user types into a program just started, under a real window
// manager: the real program on a fresh suite root, the keys sent through the X
// server as the user's keyboard sends them, the result read from the file saved.
#include "tests/capture/windowmanager.h"
#include "tests/desktop/programdesktop.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include <X11/Xutil.h>

// Last: the X headers define names (None, Bool) that Qt's headers use.
#include "tests/shell/desktop/stacking.h"

namespace {

using namespace desktoptest;

QString titleOf(Window window)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), "_NET_WM_NAME", False), 0, 4096, False,
                           AnyPropertyType, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    return title;
}

class FirstKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        openbox_ = capturetest::startOpenbox();
        ASSERT_NE(openbox_, nullptr) << "openbox (scripts/packages.txt) did not start";
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("Help"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/Help/Help.dat"),
                                root_.filePath(QStringLiteral("Help/Help.dat"))));
        desktopprogram::prepare(program_, desktopprogram::environment(root_, root_.path()), root_);
    }
    void TearDown() override
    {
        desktopprogram::endProgram(program_);
        desktopprogram::endWindowManager(openbox_);
    }

    static bool keys(const QStringList& arguments)
    {
        return QProcess::execute(QStringLiteral("/usr/bin/xdotool"), arguments) == 0;
    }

    std::unique_ptr<QProcess> openbox_;
    QTemporaryDir root_;
    QProcess program_;
};

// Lumbrae started on a page: once the page is shown in its active window, a word
// typed at once goes whole into the page, not its first letter into the tool band.
TEST_F(FirstKeys, GoWholeIntoLumbraesPage)
{
    const QString path = root_.filePath(QStringLiteral("page.htm"));
    const QByteArray before = QByteArrayLiteral(
        "<html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>x</p></body></html>\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    program_.start(QStringLiteral(VELMORA_BIN_DIR "/Lumbrae"), {path});
    ASSERT_TRUE(program_.waitForStarted(30000));
    // The title names the page once the page is ready for editing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Window active = activeWindow();
            return active != None && titleOf(active).endsWith(QLatin1String(": page.htm"));
        },
        120000))
        << "Lumbrae showed no window with the page";

    ASSERT_TRUE(keys({QStringLiteral("type"), QStringLiteral("hello")}));
    ASSERT_TRUE(keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+s")}));

    QByteArray after;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            after = file.readAll();
            return after != before && after.contains("x</p>");
        },
        60000))
        << "the page was not saved";
    EXPECT_TRUE(after.contains("<p>hellox</p>")) << "the page saved: " << after.constData();
}

// Where a client window is on the screen, its frame left out.
QRect clientOnScreen(Window window)
{
    XWindowAttributes a;
    Window child = None;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display(), window, &a)
        || !XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, a.width, a.height);
}

// The share of the screen's pixels over the middle half of a client window that are
// black, the pixels inside `covered` (a window over it) left out: a window the program
// never painted shows the X server's black there.
double blackShare(Window window, const QRect& covered = QRect())
{
    XSync(display(), False);
    XWindowAttributes a;
    const QRect client = clientOnScreen(window);
    if (!XGetWindowAttributes(display(), window, &a) || a.map_state != IsViewable || client.width() < 8
        || client.height() < 8)
        return 1.0;
    const QRect middle(client.x() + client.width() / 4, client.y() + client.height() / 4, client.width() / 2,
                       client.height() / 2);
    XImage* image = XGetImage(display(), DefaultRootWindow(display()), middle.x(), middle.y(),
                              unsigned(middle.width()), unsigned(middle.height()), AllPlanes, ZPixmap);
    if (!image)
        return 1.0;
    qint64 black = 0, all = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (covered.contains(middle.x() + x, middle.y() + y))
                continue;
            ++all;
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0)
                ++black;
        }
    }
    XDestroyImage(image);
    return all ? double(black) / double(all) : 1.0;
}

// Scrivane started with a file shows it as soon as its window names the file: its text
// area is painted, not left black until something makes it paint, and keys typed at
// once are seen.
TEST_F(FirstKeys, ScrivaneStartedWithAFileShowsItAtOnce)
{
    const QString path = root_.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 40; ++line)
            file.write("Notes taken on the first day, line " + QByteArray::number(line) + "\n");
    }
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        program_.start(QStringLiteral(VELMORA_BIN_DIR "/Scrivane"), {path});
        ASSERT_TRUE(program_.waitForStarted(30000));
        Window window = None;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = activeWindow();
                return window != None && titleOf(window) == QLatin1String("notes.txt");
            },
            120000))
            << "Scrivane showed no window named after the file";
        // Within a second of the window naming the file, with no input of any kind.
        double black = 1.0;
        const bool painted = QTest::qWaitFor(
            [&] {
                black = blackShare(window);
                return black < 0.2;
            },
            1000);
        EXPECT_TRUE(painted) << "the text area is still " << int(black * 100) << "% black";
        if (start == 0) {
            // A key typed at once goes into the text; the question New asks stands over
            // a window that still shows it.
            ASSERT_TRUE(keys({QStringLiteral("type"), QStringLiteral("x")}));
            ASSERT_TRUE(keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+n")}));
            Window question = None;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    question = activeWindow();
                    return question != None && question != window
                        && titleOf(question).contains(QLatin1String("Quarn Pad"));
                },
                60000))
                << "no question came";
            const bool shown = QTest::qWaitFor(
                [&] {
                    black = blackShare(window, screenRectOf(question));
                    return black < 0.2;
                },
                1000);
            EXPECT_TRUE(shown) << "behind the question the window is " << int(black * 100) << "% black";
        }
        program_.kill();
        ASSERT_TRUE(program_.waitForFinished(10000));
    }
}

} // namespace
