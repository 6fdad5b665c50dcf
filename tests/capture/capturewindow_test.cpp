/*
 * Drives the screen capture program's frame (MDIForm1) and its picture window (frmScreenCapture)
 * through their menu, toolbar, slider and mouse handlers, then checks pictures, captions, messages
 * and files on disk. A test usually plants Temp/default.bmp, calls start(), sets what the next
 * dialog or screen grab is to give (nextOpen, nextSave, screen), calls a handler and compares. The
 * order matters, since the picture is read at the start and a choice must be set before the click
 * that uses it. Message boxes are answered and collected by a MessageRecorder that lives for the
 * block around the click. Programs that receive a picture are replaced by recorders found through
 * PATH or the install folder, and two tests at the end of the saving part drive the real file
 * dialogs with a timer.
 */
#include "capture/frmcapturerectangle.h"
#include "capture/frmscreencapture.h"
#include "capture/mdiform1.h"
#include "capture/picturebox.h"

#include "imaging/cdibsection.h"
#include "imaging/minteljpeglibrary.h"

#include "platform/core/twips.h"

#include "tests/capture/capture_testutil.h"
#include "tests/picture/bigpictures.h"
#include "tests/picture/cutpictures.h"
#include "tests/support/captions.h"
#include "tests/support/fakeoffice.h"
#include "tests/support/recording.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected bytes fails for a missing file without a separate check.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. True means that the write took all the bytes; the file is
// closed when f goes out of scope on return.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Delivers the event straight to the widget with sendEvent, so its handler has finished when this
// returns. A test can therefore check the result of a press, move and release without waiting for
// the event loop.
void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // The held buttons describe the state after the event, so a release has none, while a press
    // and a move carry the button of the drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move names no button of its own, as Qt has it: the button being dragged shows only in the
    // held set.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Asks ImageMagick's identify for the quality it estimates from the file. When the program cannot
// run or prints nothing, the text converts to 0, so callers first check that identify is
// installed.
int jpegQuality(const QString& path)
{
    QProcess identify;
    identify.start("/usr/bin/identify", {"-format", "%Q", path});
    identify.waitForFinished(30000);
    return identify.readAllStandardOutput().trimmed().toInt();
}

// Holds PATH for one test.
class PathGuard {
public:
    // The folder replaces the whole search path rather than being put in front of it, so a program
    // of the same name installed on the machine is not found unless its folder is passed in too.
    explicit PathGuard(const QString& folder) : old_(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8()); }
    // Runs also when an ASSERT leaves the test early, so the changed path does not reach the tests
    // that follow.
    ~PathGuard() { qputenv("PATH", old_); }

private:
    // The path as it was when the guard was made; it is read before the new value is set, because
    // the initialiser runs ahead of the constructor's body.
    QByteArray old_;
};

} // namespace

class CaptureWindow : public CaptureFixture {
protected:
    // Call this before start(): the window takes its first picture from this file as it loads. BMP
    // keeps the pixels exactly, so the loaded picture can be compared with the one passed in.
    void withDefaultPicture(const QImage& picture) { ASSERT_TRUE(picture.save(rootPath("Temp/default.bmp"), "BMP")); }
};

// Runs without a stored place and without a default picture, so what is checked here are the
// built-in defaults.
TEST_F(CaptureWindow, FirstStartPlacesTheFrameAndBuildsItsBars)
{
    MDIForm1& f = start();
    const double dpi = f.dpi();
    // Places and sizes are kept in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 1500
    // becomes 100 pixels and the size 5565 by 3510 becomes 371 by 234.
    EXPECT_EQ(f.pos(), QPoint(platform::twipsToPixels(1500, dpi), platform::twipsToPixels(1500, dpi)));
    EXPECT_EQ(f.size(), QSize(platform::twipsToPixels(5565, dpi), platform::twipsToPixels(3510, dpi)));
    EXPECT_EQ(f.windowTitle(), "Quarn Screen Capture");
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.messageLine(), "Capture Area Hotkey: Ctrl + G  ");
    EXPECT_EQ(f.Text2->text(), "0.2");
    EXPECT_EQ(f.Slider1->value(), 100);
    QStringList menus;
    for (QAction* action : f.menuBar()->actions())
        menus.append(action->text());
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Capture", "&Send Image", "&About"}));
    EXPECT_EQ(f.button("ppoint")->toolTip(), "send picture to Microsoft Power Point");
    // No Temp/default.bmp: an empty picture.
    EXPECT_TRUE(window().picture().isNull());
    // Resizing stores the place in twips.
    f.resize(f.size() + QSize(10, 0));
    // The expected value is worked out from the frame's width after the resize, so the check holds
    // at whatever dpi the test runs.
    EXPECT_EQ(settings().value("capture", "Settings", "PaintWidth"),
              QString::number(platform::pixelsToTwips(f.width(), dpi)));
}

TEST_F(CaptureWindow, EveryToolbarControlShowsAtTheDefaultSize)
{
    MDIForm1& f = start();
    // Visibility and geometry of the toolbar's widgets settle only once the window is on the
    // screen, so the checks wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QToolBar* bar = f.Toolbar1;
    // Nothing is pushed behind the extension button.
    const auto* extension = bar->findChild<QWidget*>("qt_toolbar_ext_button");
    // Qt creates this button under that internal name and shows it only when some items do not
    // fit. Both a missing and a hidden button mean that the bar had room for everything.
    EXPECT_TRUE(!extension || !extension->isVisible());
    // The ASSERT leaves only this lambda, so a missing widget is reported by name and the
    // remaining controls are still checked.
    const auto shown = [bar](QWidget* widget, const QString& name) {
        ASSERT_NE(widget, nullptr) << name.toStdString();
        EXPECT_TRUE(widget->isVisible()) << name.toStdString();
        EXPECT_TRUE(bar->rect().contains(widget->geometry())) << name.toStdString();
    };
    QList<QImage> pictures;
    QStringList keys;
    for (QAction* action : bar->actions()) {
        // Separators and actions without an object name are not picture buttons. The text box,
        // spinner and slider are checked by their own members further down.
        if (action->isSeparator() || action->objectName().isEmpty())
            continue;
        // Name and picture are appended in the same round, so an index into keys is also the index
        // into pictures; the comparisons below rely on that.
        keys.append(action->objectName());
        shown(bar->widgetForAction(action), action->objectName());
        pictures.append(action->icon().pixmap(16, 16).toImage());
    }
    // The list is compared in order, so a button that is moved fails here as well as one that is
    // added or removed.
    EXPECT_EQ(keys, (QStringList{"Open", "SaveIt", "Capture1", "Capture2", "Copy", "Paste", "Crop", "ppoint", "word",
                                 "excel", "mypicture", "mspaint"}));
    shown(f.Text2, "Text2");
    shown(f.UpDown1, "UpDown1");
    shown(f.Slider1, "Slider1");
    // Each button has a picture of its own, and the hand-overs to the picture
    // editor and to Paint wear none of the style's folder and disk pictures,
    // which say Open and Save.
    for (int i = 0; i < pictures.size(); ++i)
        for (int j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << keys[i].toStdString() << " and " << keys[j].toStdString();
    for (const char* key : {"mypicture", "mspaint"}) {
        const QImage picture = pictures[keys.indexOf(key)];
        for (const auto look : {QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon,
                                QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_DriveFDIcon,
                                QStyle::SP_DriveHDIcon})
            EXPECT_NE(picture, f.style()->standardIcon(look).pixmap(16, 16).toImage()) << key << " " << int(look);
    }
}

TEST_F(CaptureWindow, AlwaysOnTopAboutBoxAndTheHiddenOkButton)
{
    // The OK button part at the end needs a picture to write, so one is planted before the start.
    withDefaultPicture(patternPicture(16, 12));
    MDIForm1& f = start();
    QAction* top = window().mnuEditTop;
    ASSERT_TRUE(top->isChecked());
    // The first trigger turns the option off and the second turns it on again; menu tick and
    // window flag have to change together both times.
    top->trigger();
    EXPECT_FALSE(top->isChecked());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    top->trigger();
    EXPECT_TRUE(top->isChecked());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);

    window().findChild<QAction*>("mnuC")->trigger();
    QWidget* about = nullptr;
    // The about box is looked up by class name among the visible top-level windows, which spares
    // this test its header and proves that the menu really showed it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("frmAbout") && widget->isVisible())
            about = widget;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->parentWidget(), &f);
    about->close();

    // The hidden OK button writes Temp1.jpg at the slider's quality and shows it.
    f.Slider1->setValue(30);
    // The button is hidden and cannot be clicked, so its handler is called directly.
    f.cmdOK_Click();
    const QByteArray jpeg = readAll(rootPath("Temp1.jpg"));
    // FF D8 are the two bytes a JPEG file begins with.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // The estimate needs ImageMagick; on a machine without it only the quality check is left out
    // and the rest of the test still counts.
    if (QFileInfo("/usr/bin/identify").isExecutable()) {
        EXPECT_EQ(jpegQuality(rootPath("Temp1.jpg")), 30);
    }
}

TEST_F(CaptureWindow, ActivationPullsAFrameBackFromBeyondTheScreen)
{
    MDIForm1& f = start();
    const double dpi = f.dpi();
    const int screenTwips = platform::pixelsToTwips(f.screenPixels().width(), dpi);
    // Stores a left edge 15 twips beyond the screen's width, which is one pixel at 96 dpi. On a
    // screen 1920 pixels wide that is 28800 + 15 = 28815 twips.
    settings().setValue("capture", "Settings", "PaintLeft", QString::number(screenTwips + 15));
    settings().setValue("capture", "Settings", "PaintTop", "300");
    f.MDIForm_Activate();
    // A frame stored beyond the right edge comes back to 2000 twips left of it, so a part of it
    // can be grasped. With 28800 twips that gives 26800, near pixel 1786 at 96 dpi.
    EXPECT_EQ(f.x(), platform::twipsToPixels(screenTwips - 2000, dpi));
    // The top was stored within the screen and is taken as it stands: 300 twips, or 20 pixels at
    // 96 dpi.
    EXPECT_EQ(f.y(), platform::twipsToPixels(300, dpi));
    // A moved (not resized) frame goes back to its stored place at the next activation.
    f.move(5, 5);
    // Moving alone does not store a new place, so activation still finds the 300 written above and
    // undoes the move to 5.
    f.MDIForm_Activate();
    EXPECT_EQ(f.y(), platform::twipsToPixels(300, dpi));
}

TEST_F(CaptureWindow, DelayBoxAndSpinner)
{
    MDIForm1& f = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // A click on the spinner's up arrow.
    QStyleOptionSpinBox option;
    // The style works out the arrow's rectangle only from a filled option. It is built by hand
    // here, with all sub-controls and an enabled up step, because the spin box's own filling
    // method is protected.
    option.initFrom(f.UpDown1);
    option.subControls = QStyle::SC_All;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled;
    const QRect up = f.UpDown1->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, f.UpDown1);
    QTest::mouseClick(f.UpDown1, Qt::LeftButton, {}, up.center());
    // One step up from the starting 0.2 gives the whole number 1, so the spinner puts its own
    // value in the box instead of adding to the text.
    EXPECT_EQ(f.Text2->text(), "1");
    EXPECT_EQ(f.messageLine(), "Capture Action Start: 1 sec after you click capture button ");
    // Forty more steps from 1 would reach 41; the spinner stops at its largest value, 30.
    for (int i = 0; i < 40; ++i)
        f.UpDown1->stepUp();
    EXPECT_EQ(f.Text2->text(), "30");
    // Reading stops at the first character that does not belong to a number with a point: "2,5"
    // gives 2, ".5" gives 0.5, and "abc", with no number at all, gives 0.
    const std::pair<const char*, const char*> typed[] = {{"2,5", "2"}, {".5", "0.5"}, {"abc", "0"}};
    for (const auto& [text, shown] : typed) {
        f.Text2->setText(QString::fromLatin1(text));
        // setText does not move the keyboard focus, so the handler that tidies the typed text is
        // called by hand.
        f.Text2_LostFocus();
        EXPECT_EQ(f.Text2->text(), QString::fromLatin1(shown));
    }
}

// At the frame's first size the spinner shows its whole number and the message
// line each of its texts whole, the longest ones included.
TEST_F(CaptureWindow, SpinnerAndMessageLineShowTheirWholeText)
{
    withDefaultPicture(patternPicture(40, 30));
    MDIForm1& f = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The step's name goes into the trace, so a failure tells at which text a caption was cut.
    const auto expectWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        // Layout changes caused by the step are still queued; they must be handled before the
        // captions are measured against their widgets.
        QCoreApplication::processEvents();
        EXPECT_EQ(testenv::cutCaptions(&f, testenv::TextBoxes::Checked), QStringList());
    };
    expectWhole("at start");
    // Thirty is the upper end of the spinner, so this checks it with two digits.
    f.UpDown1->setValue(30);
    expectWhole("the spinner at its largest");
    f.Toolbar1_ButtonClick("Crop");
    expectWhole("the crop begins");
    window().mnuSendMy_Click();
    EXPECT_EQ(f.messageLine(), "Quarn Paint get data (If don't edit a other picture now)");
    expectWhole("handed to the picture editor");
    f.Slider1->setValue(40);
    expectWhole("a low quality");
}

TEST_F(CaptureWindow, QualityPreviewFromTheBackupCopy)
{
    const QImage picture = patternPicture(64, 48);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    // Makes sure that the planted picture was loaded, since the comparisons below would prove
    // nothing on an empty window.
    ASSERT_EQ(window().picture(), picture);

    f.Slider1->setValue(69);
    EXPECT_EQ(f.messageLine(), "Try Compres Level do not Lower than 50%");
    EXPECT_EQ(f.Slider1->toolTip(), "JPEG Compress Qality 69 %");
    // JPEG loses detail at 69, so the shown preview must differ, while the backup copy keeps the
    // exact pixels for the next encoding.
    EXPECT_NE(window().picture(), picture);
    EXPECT_EQ(window().backupPicture(), picture);
    if (QFileInfo("/usr/bin/identify").isExecutable()) {
        // The slider leaves its encoded preview in Temp/default.jpg, and the file carries the
        // value just set.
        EXPECT_EQ(jpegQuality(rootPath("Temp/default.jpg")), 69);
    }

    f.Slider1->setValue(80);
    EXPECT_EQ(f.messageLine(), "Try Compres Level do not Lower than 50%"); // the hint stands
    EXPECT_EQ(f.Slider1->toolTip(), "JPEG Compress Qality 80 %");
    if (QFileInfo("/usr/bin/identify").isExecutable()) {
        EXPECT_EQ(jpegQuality(rootPath("Temp/default.jpg")), 80);
    }

    // 40 then 100: the picture is the backup encoded once at 100.
    f.Slider1->setValue(40);
    // Had the second move encoded the preview again, the loss from 40 would remain in the picture.
    // The comparison below is with the untouched picture encoded once at 100, which shows that the
    // slider starts from the backup.
    f.Slider1->setValue(100);
    imaging::cDIBSection section;
    section.CreateFromPicture(picture);
    // Uses the same JPEG writer as the program, so that equal input and quality give equal pixels;
    // another encoder could differ by small amounts.
    ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(home.filePath("once.jpg")), 100));
    // The loader may choose another pixel format, and QImage treats images of different formats as
    // unequal, hence the conversion.
    EXPECT_EQ(window().picture(), QImage(home.filePath("once.jpg")).convertToFormat(QImage::Format_RGB32));
}

TEST_F(CaptureWindow, SaveAsForcesTheExtensionAndTheFormat)
{
    const QImage picture = patternPicture(40, 30);
    withDefaultPicture(picture);
    start();
    // A folder with a dot in its name: the extension has to be looked for in the file name only,
    // or "my.pics/shot" would be cut at the folder's dot.
    QDir(home.path()).mkpath("my.pics");
    // One row per choice: the name the dialog returns, the filter index counted from 1, the name
    // that must be on disk afterwards, and the first bytes that prove the format.
    struct Case {
        const char* chosen;
        int filter;
        const char* written;
        QByteArray magic;
    };
    const Case cases[] = {
        {"shot", 1, "shot.jpg", "\xFF\xD8"},
        {"my.pics/shot", 1, "my.pics/shot.jpg", "\xFF\xD8"},
        {"shot.png", 2, "shot.gif", "GIF89a"},
        {"shot.", 3, "shot.bmp", "BM"},
        {"other.jpg", 7, "other.bmp", "BM"}, // any other index saves BMP
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Saving a GIF asks about the loss of colours first; Ok lets that case go on to the write.
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        nextSave = CaptureContext::FileChoice{home.filePath(QString::fromLatin1(c.chosen)), c.filter};
        window().mnuSave_Click();
        const QString written = home.filePath(QString::fromLatin1(c.written));
        // Checks the content and not only the name: "shot.png" with filter 2 must become shot.gif
        // and also hold GIF data.
        EXPECT_TRUE(readAll(written).startsWith(c.magic));
        EXPECT_EQ(window().windowTitle(), written);
    }
    // The order of the offered filters gives the index its meaning: 1 is JPEG, 2 is GIF and 3 is
    // BMP.
    EXPECT_EQ(saveFilters, (QStringList{"JPEG Picture (*.jpg)", "Graphics Interchang Picture (*.gif)",
                                        "Bitmap Picture (*.bmp)"}));
    // The BMP is the picture exactly.
    EXPECT_EQ(QImage(home.filePath("shot.bmp")).convertToFormat(QImage::Format_RGB32), picture);
}

// Another program changes the chosen file, or puts one under a name chosen free, after
// the user chose the name and before the picture is written: that program's file is
// kept as it was, and the window says the save was not made.
TEST_F(CaptureWindow, SaveKeepsAFileAnotherProgramChangedAfterTheChoice)
{
    withDefaultPicture(patternPicture(20, 10));
    start();
    // Names that begin with "kept" exist before the choice, those that begin with "fresh" do not,
    // so both a changed file and one that newly appears are covered.
    for (const auto& [name, filter] : {std::pair{"kept.jpg", 1}, std::pair{"kept.gif", 2}, std::pair{"kept.bmp", 3},
                                       std::pair{"fresh.jpg", 1}, std::pair{"fresh.bmp", 3}}) {
        SCOPED_TRACE(name);
        const QString path = home.filePath(QString::fromLatin1(name));
        const bool existed = QString::fromLatin1(name).startsWith("kept");
        if (existed) {
            QFile user(path);
            ASSERT_TRUE(user.open(QIODevice::WriteOnly));
            ASSERT_EQ(user.write("the user's own file\n"), 20);
        }
        // Armed before the save: the other program's write has to fall between the moment the name
        // was chosen and the moment the picture is put there.
        testenv::AppendingWatcher other(path, testenv::AppendingWatcher::When::AsTheWriterBegins);
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        nextSave = CaptureContext::FileChoice{path, filter};
        window().mnuSave_Click();
        // Without this the test could pass although the other program never wrote, and nothing
        // would have been proved.
        ASSERT_TRUE(other.appended());
        // The file must hold the earlier text, if there was one, followed by the other program's
        // addition, and nothing of the picture.
        EXPECT_EQ(readAll(path), other.theirs(existed ? "the user's own file\n" : ""));
        ASSERT_FALSE(answers.shown.isEmpty());
        // The last message is the one looked at, because a GIF save shows its colour warning
        // before the failure.
        EXPECT_TRUE(answers.shown.back().text.contains("another program")) << answers.shown.back().text.toStdString();
        EXPECT_NE(window().windowTitle(), path);
    }
}

TEST_F(CaptureWindow, JpegSavesTheBackupAtTheSliderQuality)
{
    const QImage picture = patternPicture(40, 30);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    // Moving the slider replaces the shown picture by a lossy preview; the save below still has to
    // leave the exact picture in the backup.
    f.Slider1->setValue(40);
    nextSave = CaptureContext::FileChoice{home.filePath("q.jpg"), 1};
    window().mnuSave_Click();
    if (QFileInfo("/usr/bin/identify").isExecutable()) {
        EXPECT_EQ(jpegQuality(home.filePath("q.jpg")), 40);
    }
    // After the save the slider stands at 100 again, so the next picture does not silently take
    // over this one's low quality.
    EXPECT_EQ(f.Slider1->value(), 100);
    EXPECT_EQ(window().backupPicture(), picture);
}

TEST_F(CaptureWindow, GifSaveMarksTheTopLeftColourTransparent)
{
    QImage picture = patternPicture(20, 10);
    // The top left pixel gets a colour whose place in the palette can be worked out, since that is
    // the colour the save marks as transparent.
    picture.setPixel(0, 0, qRgb(64, 128, 255));
    withDefaultPicture(picture);
    start();
    testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
    nextSave = CaptureContext::FileChoice{home.filePath("t"), 2};
    window().mnuSave_Click();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].title, "Saving as GIF 256 color deep");
    EXPECT_EQ(answers.shown[0].text, "Saving as GIF you will lose color deep quality!!!");
    const QByteArray gif = readAll(home.filePath("t.gif"));
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    // Byte 787 is the transparent index: 6 bytes of signature, 7 of screen description and 256 × 3
    // of colour table make 781, and the index is 6 bytes into the control block that follows. The
    // expected 111 is 25 × 4 for full blue, 5 × 2 for half green and 1 for quarter red.
    EXPECT_EQ(static_cast<unsigned char>(gif.at(787)), 25 * 4 + 5 * 2 + 1);
    EXPECT_EQ(window().windowTitle(), home.filePath("t.gif"));
}

TEST_F(CaptureWindow, GifWarningCancelWritesNothing)
{
    const QImage picture = patternPicture(20, 10);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    // At 50 the window shows a lossy preview, which lets the last check tell the preview from the
    // backup copy.
    f.Slider1->setValue(50);
    // Cancel answers the colour warning, which comes before anything is written.
    testenv::MessageRecorder answers(platform::MsgAnswer::Cancel);
    nextSave = CaptureContext::FileChoice{home.filePath("c.gif"), 2};
    window().mnuSave_Click();
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_FALSE(QFile::exists(home.filePath("c.gif")));
    // The window had no caption before the save, and a cancelled save must not give it one.
    EXPECT_EQ(window().windowTitle(), QString());
    EXPECT_EQ(f.Slider1->value(), 50);
    EXPECT_EQ(window().picture(), picture); // the backup copy, not the preview
}

TEST_F(CaptureWindow, SaveFailuresAndNothingToSave)
{
    // Starts without a default picture, so the first save meets an empty window.
    start();
    {
        // The save must stop at this message and not go on to ask for a name.
        testenv::MessageRecorder answers;
        window().mnuSave_Click();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].title, "Nothing To Save");
        EXPECT_EQ(answers.shown[0].text, "Please capture or load an image before saving.");
    }
    window().setPicture(patternPicture(8, 8));
    window().make_default_Image();
    nextSave = CaptureContext::FileChoice{home.filePath("saved.jpg"), 1};
    window().mnuSave_Click();
    // This successful save sets the caption that the failing saves below have to leave alone.
    ASSERT_EQ(window().windowTitle(), home.filePath("saved.jpg"));
    // Creates an empty plain file; the temporary QFile closes it at the end of the statement. A
    // path that goes through it as if it were a folder then fails with ENOTDIR.
    ASSERT_TRUE(QFile(home.filePath("blocker")).open(QIODevice::WriteOnly));
    for (int filter : {1, 2, 3}) {
        SCOPED_TRACE(filter);
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        nextSave = CaptureContext::FileChoice{home.filePath("blocker/x.jpg"), filter};
        window().mnuSave_Click();
        ASSERT_FALSE(answers.shown.isEmpty());
        // The text is matched only up to the dot, because the extension depends on the filter:
        // x.jpg, x.gif or x.bmp.
        EXPECT_TRUE(answers.shown.back().text.contains(home.filePath("blocker/x.")));
        // The system's reason, for every type: a file stands where the folder should be.
        EXPECT_TRUE(answers.shown.back().text.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
            << answers.shown.back().text.toStdString();
        EXPECT_EQ(window().windowTitle(), home.filePath("saved.jpg")); // the caption stays
        // The failed save must not leave a picture behind under the name with its extension
        // changed.
        EXPECT_FALSE(QFileInfo::exists(home.filePath("blocker/x.bmp")));
    }
    // A missing folder is reported for every type, and no folder is made.
    for (int filter : {1, 2, 3}) {
        SCOPED_TRACE(filter);
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        nextSave = CaptureContext::FileChoice{home.filePath("missing/dir/x"), filter};
        window().mnuSave_Click();
        ASSERT_FALSE(answers.shown.isEmpty());
        // The expected reason is taken from strerror in the local encoding, so the check holds
        // whatever language the system reports in.
        EXPECT_TRUE(answers.shown.back().text.contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
            << answers.shown.back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.filePath("missing")));
        EXPECT_EQ(window().windowTitle(), home.filePath("saved.jpg"));
    }
    // A pipe (and, for an administrator, a device node) under the name is refused
    // and stays what it was.
    for (const char* extension : {"jpg", "gif", "bmp"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath(QStringLiteral("pipe.") + extension)).constData(), 0600), 0);
    // The names have no extension because the save adds the filter's own: "pipe" with filter 2
    // becomes pipe.gif, one of the pipes just made.
    QList<std::pair<QString, int>> specials = {{"pipe", 1}, {"pipe", 2}, {"pipe", 3}};
    // Only root may create a device node, so this row is added for root alone. On Linux the
    // numbers 1 and 3 are the null device, which would swallow the picture and report success.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(QFile::encodeName(home.filePath("null.bmp")).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        specials.append({"null", 3});
    }
    for (const auto& [name, filter] : specials) {
        SCOPED_TRACE(QString("%1 %2").arg(name).arg(filter).toStdString());
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        nextSave = CaptureContext::FileChoice{home.filePath(name), filter};
        window().mnuSave_Click();
        ASSERT_FALSE(answers.shown.isEmpty());
        EXPECT_TRUE(answers.shown.back().text.contains("not a regular file")) << answers.shown.back().text.toStdString();
        EXPECT_EQ(window().windowTitle(), home.filePath("saved.jpg"));
    }
    for (const char* special : {"pipe.jpg", "pipe.gif", "pipe.bmp"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(home.filePath(special)).constData(), &st), 0);
        // A save that wrote a new file and renamed it over the name would have turned the pipe
        // into a regular file; the type shows that this did not happen.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << special;
    }
    if (::geteuid() == 0) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(home.filePath("null.bmp")).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST_F(CaptureWindow, CropBothWaysClickAndRightButton)
{
    const QImage picture = patternPicture(50, 40);
    // A drag from one point to another with a button, and the part of the picture that must be
    // left.
    struct Case {
        const char* name;
        QPoint from;
        QPoint to;
        Qt::MouseButton button;
        QRect expected;
    };
    // The end point is not part of the crop: from 10,5 to 30,25 leaves 20 by 20 pixels, whichever
    // corner the drag starts from. A click without a move leaves a single pixel, and so does a
    // right-button drag, whose movement is ignored.
    const Case cases[] = {
        {"top left to bottom right", {10, 5}, {30, 25}, Qt::LeftButton, QRect(10, 5, 20, 20)},
        {"bottom right to top left", {30, 25}, {10, 5}, Qt::LeftButton, QRect(10, 5, 20, 20)},
        {"click", {7, 8}, {7, 8}, Qt::LeftButton, QRect(7, 8, 1, 1)},
        {"right button", {12, 3}, {40, 30}, Qt::RightButton, QRect(12, 3, 1, 1)},
    };
    withDefaultPicture(picture);
    MDIForm1& f = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The crop before has replaced the picture, so each round starts again from the whole one.
        window().setPicture(picture);
        window().Form_Resize();
        // Taken after the window has settled around the picture, since a crop must not change the
        // window's size.
        const QSize windowSize = window().size();
        f.Toolbar1_ButtonClick("Crop");
        EXPECT_EQ(f.messageLine(), "Crop Action Start: Select a rectangle area to cromp ");
        EXPECT_TRUE(window().cropMode());
        // The toolbar button stays pressed for as long as crop mode lasts; both end with the
        // release of the mouse button.
        EXPECT_TRUE(f.button("Crop")->isChecked());
        PictureBox* box = window().Picture2;
        mouse(box, QEvent::MouseButtonPress, c.from, c.button);
        mouse(box, QEvent::MouseMove, c.to, c.button);
        mouse(box, QEvent::MouseButtonRelease, c.to, c.button);
        EXPECT_FALSE(window().cropMode());
        EXPECT_FALSE(f.button("Crop")->isChecked());
        EXPECT_EQ(window().picture(), picture.copy(c.expected));
        // The backup is cropped along with the picture; otherwise the next move of the quality
        // slider would bring back the part that was cut away.
        EXPECT_EQ(window().backupPicture(), picture.copy(c.expected));
        EXPECT_EQ(window().size(), windowSize);
    }
}

TEST_F(CaptureWindow, ExitThenPasteReloadsTheWindowAndPastes)
{
    withDefaultPicture(patternPicture(10, 10));
    MDIForm1& f = start();
    window().mnuExit_Click();
    // Deletions asked for with deleteLater wait for an event loop that this test does not run, so
    // they are delivered by hand before the window is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.loadedPictureWindow(), nullptr);
    // The menus come from the picture window, so they go with it, while the frame itself stays
    // open.
    EXPECT_TRUE(f.menuBar()->actions().isEmpty());
    EXPECT_TRUE(f.isVisible());

    const QImage copied = patternPicture(33, 21);
    QGuiApplication::clipboard()->setImage(copied);
    f.Toolbar1_ButtonClick("Paste");
    // Paste finds no picture window and loads a new one, which brings its five menus back as well.
    ASSERT_NE(f.loadedPictureWindow(), nullptr);
    EXPECT_EQ(window().picture(), copied);
    EXPECT_EQ(window().backupPicture(), copied);
    EXPECT_EQ(f.menuBar()->actions().size(), 5);
}

TEST_F(CaptureWindow, CopyPasteAndDrops)
{
    const QImage first = patternPicture(12, 9);
    withDefaultPicture(first);
    start();
    // The copied picture stays on the clipboard until the end of the test, where the drop without
    // a picture falls back to it.
    window().mnuCopy_Click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), first);

    // A drop with image data takes it.
    const QImage dropped = patternPicture(7, 5);
    {
        QMimeData data;
        data.setImageData(dropped);
        window().Picture2_OLEDragDrop(&data);
        EXPECT_EQ(window().picture(), dropped);
    }
    // A drop of a local picture file takes the file.
    const QImage inFile = patternPicture(9, 3);
    ASSERT_TRUE(inFile.save(home.filePath("drop.png")));
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(home.filePath("drop.png"))});
        window().Picture2_OLEDragDrop(&data);
        EXPECT_EQ(window().picture(), inFile);
        EXPECT_EQ(window().backupPicture(), inFile);
    }
    // A drop without a picture pastes the clipboard.
    {
        QMimeData data;
        // Plain text offers neither an image nor a file, so the window must show the first picture
        // copied above.
        data.setText("just text");
        window().Picture2_OLEDragDrop(&data);
        EXPECT_EQ(window().picture(), first);
    }
}

TEST_F(CaptureWindow, OpenKeepsTheOldPictureForBadFiles)
{
    const QImage picture = patternPicture(16, 16);
    withDefaultPicture(picture);
    start();
    // A valid bitmap serves as the base for the damaged ones, so that they differ from a good file
    // only in the part that was changed.
    QByteArray bmp = readAll(rootPath("Temp/default.bmp"));
    // A header that claims 30000 × 30000 pixels.
    QByteArray huge = bmp;
    const qint32 side = 30000;
    // A bitmap header keeps the width at byte 18 and the height at byte 22, four bytes each. The
    // pixel data that follows still belongs to 16 by 16.
    memcpy(huge.data() + 18, &side, 4);
    memcpy(huge.data() + 22, &side, 4);
    // The first entry ends inside the headers, which take up 54 bytes, the second claims more
    // pixels than it has, and the third has a GIF's signature with nonsense behind it.
    const std::pair<const char*, QByteArray> bad[] = {
        {"truncated.bmp", bmp.left(40)},
        {"huge.bmp", huge},
        {"noise.gif", QByteArray("GIF89a\xff\xff\xff\xff garbage")},
        {"picture.wmf", QByteArray::fromHex("d7cdc69a0000")},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        const QString path = home.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        testenv::MessageRecorder messages;
        nextOpen = CaptureContext::FileChoice{path, 1};
        window().mnuOpen_Click();
        EXPECT_EQ(window().picture(), picture);
        // One message for one failed open, and it names the file, so that the user knows which one
        // was refused.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(path));
    }
    const QImage good = patternPicture(21, 13);
    // PNG data under a .gif name: the file must open, because its content decides how it is read
    // and not its extension.
    ASSERT_TRUE(good.save(home.filePath("good.gif"), "PNG"));
    nextOpen = CaptureContext::FileChoice{home.filePath("good.gif"), 1};
    window().mnuOpen_Click();
    EXPECT_EQ(window().picture(), good);
    EXPECT_EQ(window().backupPicture(), good);
    // Cancel changes nothing, and the dialog starts at the last file.
    nextOpen.reset();
    window().mnuOpen_Click();
    // Even a cancelled dialog was told where to start, which is the file that opened last.
    EXPECT_EQ(dialogStart, home.filePath("good.gif"));
    EXPECT_EQ(window().picture(), good);
}

// Photos of tens of megapixels need more memory than the image reader allows by
// default; capture opens them as the picture editor does. A picture beyond what
// the suite holds is refused with a message that says memory is why.
TEST_F(CaptureWindow, OpenTakesBigPhotosAndSaysWhenMemoryIsTheLimit)
{
    start();
    const QRgb marker = qRgb(0, 200, 40);
    // Makes a plain picture with a small block of another colour in the bottom right corner.
    // Finding that block after loading proves that the picture was read to its end and at full
    // size.
    const auto photo = [&](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 200));
        // The painter is a temporary that ends with this statement, so it has let go of the image
        // before the image is returned.
        QPainter(&image).fillRect(width - 16, height - 16, 16, 16, QColor(marker));
        return image;
    };
    struct Case {
        const char* name;
        QSize size;
        const char* format;
    };
    // At 4 bytes a pixel 8000 by 6000 takes 192 MB and 8000 by 8000 takes 256 MB. A null format
    // means that the file is written by hand.
    const Case cases[] = {
        {"photo.jpg", {8000, 6000}, "JPEG"},
        {"photo.png", {8000, 6000}, "PNG"},
        {"photo.ppm", {8000, 8000}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(QString::fromLatin1(c.name));
        if (c.format) {
            ASSERT_TRUE(photo(c.size.width(), c.size.height()).save(path, c.format, 90));
        } else {
            // 192 MB of raw pixels, written a row at a time.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("P6\n%1 %2\n255\n").arg(c.size.width()).arg(c.size.height()).toLatin1());
            // The same row is used for the whole height, so the marker becomes a stripe 16 pixels
            // wide at the right. The bytes are 0, 200, 40 for the marker and 90, 120, 200 for the
            // rest; the length is given because a zero byte would end a plain string.
            QByteArray row;
            for (int x = 0; x < c.size.width(); ++x)
                row.append(x >= c.size.width() - 16 ? QByteArray("\x00\xc8\x28", 3) : QByteArray("\x5a\x78\xc8", 3));
            for (int y = 0; y < c.size.height(); ++y)
                ASSERT_EQ(f.write(row), row.size());
        }
        nextOpen = CaptureContext::FileChoice{path, 1};
        window().mnuOpen_Click();
        const QImage opened = window().picture();
        ASSERT_EQ(opened.size(), c.size);
        // Four pixels in from the corner lies well within the 16 pixel marker, away from the edge
        // where JPEG blurs colours.
        const QRgb corner = opened.pixel(c.size.width() - 4, c.size.height() - 4);
        // The tolerance of 8 is for JPEG, which does not keep colours exactly; the other two
        // formats come well within it.
        EXPECT_NEAR(qRed(corner), qRed(marker), 8);
        EXPECT_NEAR(qGreen(corner), qGreen(marker), 8);
        EXPECT_NEAR(qBlue(corner), qBlue(marker), 8);
        // Lets go of the big picture and its backup before the next one is made, so that the test
        // does not hold two of them.
        window().setPicture(QImage());
        window().make_default_Image();
    }

    // A header that claims 60000 × 60000 pixels (14 GB of them).
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    // The picture that must still be there after the oversized file has been refused.
    window().setPicture(small);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(small.save(&buffer, "PNG"));
    }
    // The header chunk (after the 8-byte signature and its length and type) with
    // the claimed size, and its checksum made to match.
    const auto put32 = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    // Width and height stand at 16 and 20, after 8 bytes of signature, 4 of length and 4 of type.
    put32(16, 60000);
    put32(20, 60000);
    // The checksum PNG uses, worked out bit by bit. It covers the chunk's type and its 13 bytes of
    // data, bytes 12 to 28, and its complement is stored at 29. With a wrong checksum the file
    // would be refused as damaged and the memory limit would not be reached.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    const QString huge = home.filePath("huge.png");
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    testenv::MessageRecorder messages;
    nextOpen = CaptureContext::FileChoice{huge, 1};
    window().mnuOpen_Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(huge));
    // The text has to name memory as the reason; a general failure would make the user think that
    // the file was broken.
    EXPECT_TRUE(messages.shown[0].text.contains("memory")) << messages.shown[0].text.toStdString();
    EXPECT_EQ(window().picture(), small);
}

TEST_F(CaptureWindow, CutPicturesAreRefusedByOpenAndByADrop)
{
    const QImage picture = patternPicture(16, 16);
    withDefaultPicture(picture);
    start();
    // Neither a refused open nor a refused drop may change the caption, so the one from the start
    // is kept for comparison.
    const QString caption = window().windowTitle();
    for (const auto& cut : picturetest::cutPictureFiles()) {
        SCOPED_TRACE(cut.name.toStdString());
        const QString path = home.filePath(cut.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cut.bytes);
        f.close();
        {
            testenv::MessageRecorder messages;
            nextOpen = CaptureContext::FileChoice{path, 1};
            window().mnuOpen_Click();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(path));
        }
        {
            testenv::MessageRecorder messages;
            // The same file goes through the drop as well, which has to refuse it with a message
            // just as Open does.
            QMimeData dropped;
            dropped.setUrls({QUrl::fromLocalFile(path)});
            window().Picture2_OLEDragDrop(&dropped);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(path));
        }
        EXPECT_EQ(window().picture(), picture);
        EXPECT_EQ(window().windowTitle(), caption);
    }
    // The counterpart to the refusals above: complete files must open at their full size, so a
    // reader that simply refused everything would fail here.
    for (const auto& whole : picturetest::wholePictureFiles()) {
        SCOPED_TRACE(whole.name.toStdString());
        const QString path = home.filePath(whole.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.bytes);
        f.close();
        nextOpen = CaptureContext::FileChoice{path, 1};
        window().mnuOpen_Click();
        EXPECT_EQ(window().picture().size(), whole.size);
    }
}

TEST_F(CaptureWindow, PrintingTheDefaultPrinterOrSayingWhyNot)
{
    start();
    {
        // The window is empty, so the click must end in a message and no print job.
        testenv::MessageRecorder answers;
        window().mnuPrint_Click();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].title, "Nothing To Print");
        EXPECT_TRUE(printed.isEmpty());
    }
    const QImage wide = patternPicture(3000, 30);
    window().setPicture(wide);
    window().mnuPrint_Click();
    window().mnuPrint_Click();
    ASSERT_EQ(printed.size(), 2);
    // The printed picture is cut at the screen's width plus 10 pixels: on a screen 1920 wide, 1930
    // of the 3000 columns are printed, at the full height of 30.
    EXPECT_EQ(printed[0], wide.copy(0, 0, frame->screenPixels().width() + 10, 30));
    // From here on printing fails with this text, which the window must show unchanged.
    printFailure = "There is no printer, so the picture was not printed.";
    testenv::MessageRecorder answers;
    window().mnuPrint_Click();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, printFailure);
}

TEST_F(CaptureWindow, CaptureScreenTakesTheGrabAndPutsTheFrameBack)
{
    // What the next grab of the screen returns, in place of the real desktop.
    screen = patternPicture(320, 200);
    MDIForm1& f = start();
    // With no delay the capture is done when the click returns, so the result can be checked at
    // once.
    f.Text2->setText("0");
    f.move(40, 50);
    f.resize(400, 300);
    f.Toolbar1_ButtonClick("Capture2");
    EXPECT_EQ(window().picture(), screen);
    EXPECT_EQ(window().backupPicture(), screen);
    EXPECT_TRUE(f.isVisible());
    // The frame must come back at the very place and size it had before the capture, which is why
    // both were set to known values.
    EXPECT_EQ(f.pos(), QPoint(40, 50));
    EXPECT_EQ(f.size(), QSize(400, 300));

    // No screen to grab: said so, and the picture stays.
    screen = QImage();
    testenv::MessageRecorder answers;
    f.Toolbar1_ButtonClick("Capture2");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(window().picture(), patternPicture(320, 200));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(CaptureWindow, APictureLargerThanTheFrameCanBeScrolledTo)
{
    screen = patternPicture(1200, 900);
    MDIForm1& f = start();
    f.Text2->setText("0");
    f.resize(400, 300);
    f.Toolbar1_ButtonClick("Capture2");
    // The scroll areas are laid out from queued events; without this the bars would still show
    // their old state.
    QCoreApplication::processEvents();
    // A condition of the test itself: a frame wide enough for all 1200 pixels would need no scroll
    // bar.
    ASSERT_LT(f.mdiArea->viewport()->width(), 1200);
    for (QScrollBar* bar : {f.mdiArea->horizontalScrollBar(), f.mdiArea->verticalScrollBar()}) {
        EXPECT_TRUE(bar->isVisible());
        // A visible bar whose maximum is 0 could not be moved, so the range is checked as well.
        EXPECT_GT(bar->maximum(), 0);
    }
}

// An area capture is a new picture: its window takes its size, as after Open or
// Capture Screen, and where the frame is smaller the frame scrolls to the rest.
TEST_F(CaptureWindow, AnAreaCaptureIsShownWholeInItsWindow)
{
    const QImage small = patternPicture(64, 64);
    ASSERT_TRUE(small.save(home.filePath("small.bmp"), "BMP"));
    ASSERT_TRUE(patternPicture(200, 150).save(home.filePath("wide.bmp"), "BMP"));
    screen = patternPicture(640, 480);
    MDIForm1& f = start();
    f.Text2->setText("0");
    // The size Open gives the window of a picture of the area's size.
    nextOpen = CaptureContext::FileChoice{home.filePath("wide.bmp"), 1};
    window().mnuOpen_Click();
    // Kept as the yardstick: the area captured below is also 200 by 150, so its window must come
    // out at exactly this size.
    const QSize fitted = f.pictureSubWindow()->size();
    nextOpen = CaptureContext::FileChoice{home.filePath("small.bmp"), 1};
    window().mnuOpen_Click();
    ASSERT_EQ(window().picture(), small);
    // The small picture leaves the window at another size, so the capture has to change it and
    // cannot pass by leaving things as they are.
    ASSERT_NE(f.pictureSubWindow()->size(), fitted);

    // The first frame leaves room for a picture of 200 by 150 and the second is too small for it,
    // which covers the case without scrolling and the one with it.
    for (const QSize frameSize : {QSize(600, 500), QSize(220, 160)}) {
        SCOPED_TRACE(frameSize.width());
        f.Toolbar1_ButtonClick("Capture1");
        frmCaptureRectangle* area = nullptr;
        // The area window is a top-level window of its own, found by its type; only the visible
        // one takes the drag.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<frmCaptureRectangle*>(widget); shown && shown->isVisible())
                area = shown;
        ASSERT_NE(area, nullptr);
        // The drag from 30,20 to 230,170 selects 200 by 150 pixels, again without the end point.
        mouse(area->Picture1, QEvent::MouseButtonPress, {30, 20}, Qt::LeftButton);
        mouse(area->Picture1, QEvent::MouseMove, {230, 170}, Qt::LeftButton);
        mouse(area->Picture1, QEvent::MouseButtonRelease, {230, 170}, Qt::LeftButton);
        // The area window is deleted through a posted event; delivering it now keeps a finished
        // window from lingering into the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(window().picture(), screen.copy(30, 20, 200, 150));
        f.resize(frameSize);
        QCoreApplication::processEvents();

        QMdiSubWindow* sub = f.pictureSubWindow();
        EXPECT_EQ(sub->size(), fitted);
        // The picture's place is converted into the coordinates of the window around it, so that
        // one rectangle can be checked against the other, frame border included.
        const QRect shownPicture(window().Picture2->mapTo(sub, QPoint(0, 0)), window().Picture2->size());
        EXPECT_TRUE(sub->rect().contains(shownPicture)) << "the picture reaches beyond its window";
        const bool clipped = f.mdiArea->viewport()->width() < fitted.width();
        // The bar must be there exactly when the view is narrower than the window, so a needless
        // bar fails as well as a missing one.
        EXPECT_EQ(f.mdiArea->horizontalScrollBar()->isVisible(), clipped);
        if (clipped)
            EXPECT_GT(f.mdiArea->horizontalScrollBar()->maximum(), 0);
    }
}

class CaptureHandOver : public CaptureWindow {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the paths below lie in the home folder it
        // provides.
        CaptureWindow::SetUp();
        QDir(home.path()).mkpath("bin");
        record = home.filePath("record.txt");
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    }
    // The variable belongs to the whole test process and would otherwise still be set for later
    // tests.
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }
    QString bin() const { return home.filePath("bin"); }
    QString record;
};

TEST_F(CaptureHandOver, FilterProgramStartsAndCaptureCloses)
{
    const QImage picture = patternPicture(6, 4);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    {
        testenv::MessageRecorder answers;
        // The filter program is not installed yet, so the click must end in this message with the
        // frame still open.
        window().mnuSendFilter_Click();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, "  Module Not Connected !!! ");
        EXPECT_EQ(answers.shown[0].title, "capture");
        EXPECT_TRUE(f.isVisible());
    }
    ASSERT_TRUE(testenv::installRecorder(home.filePath("install"), "Siftane"));
    window().mnuSendFilter_Click();
    // The program runs as a process of its own, so the test waits for its entry in the record
    // instead of reading it at once.
    EXPECT_EQ(testenv::waitForStarts(record, 1).size(), 1);
    EXPECT_FALSE(f.isVisible());
    // The picture lies in the shared file in its exact colours, since the filter program takes it
    // from there.
    EXPECT_EQ(QImage(rootPath("Temp/default.bmp")).convertToFormat(QImage::Format_RGB32), picture);
}

// The filters read the shot from Temp/default.bmp: where it cannot be written (a
// folder or a pipe under the name, a link there to a file of the user's, a full
// disk) the reason is shown, the filters are not started and the window stays with
// its shot; no file of the user's is written through the link.
TEST_F(CaptureHandOver, AHandOverThatWasNotWrittenStopsTheFilters)
{
    const QImage picture = patternPicture(6, 4);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    ASSERT_TRUE(testenv::installRecorder(home.filePath("install"), "Siftane"));
    const QString handOver = rootPath("Temp/default.bmp");
    const QString thesis = home.filePath("thesis.txt");
    ASSERT_TRUE(writeAll(thesis, "my thesis\n"));
    // One row per obstacle: a name for the trace, the action that puts the obstacle in place, and
    // a word that the message must contain.
    const struct {
        const char* name;
        std::function<bool()> plant;
        QString reason;
    } rows[] = {
        {"a folder", [&] { return QDir().mkpath(handOver); }, "not a regular file"},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(handOver).constData(), 0600) == 0; }, "not a regular file"},
        {"a link to the user's file", [&] { return QFile::link(thesis, handOver); }, "link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left under the name. The first call removes a file, a pipe or
        // a link, and the second removes a folder, which QFile::remove does not.
        QFile::remove(handOver);
        QDir(handOver).removeRecursively();
        ASSERT_TRUE(row.plant());
        testenv::MessageRecorder answers;
        window().mnuSendFilter_Click();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].title, "capture");
        EXPECT_TRUE(answers.shown[0].text.contains(handOver)) << answers.shown[0].text.toStdString();
        EXPECT_TRUE(answers.shown[0].text.contains(row.reason)) << answers.shown[0].text.toStdString();
        EXPECT_TRUE(f.isVisible());
        // Holds for all the rows, but it counts for the link: writing through it would have
        // replaced the user's text with a bitmap.
        EXPECT_EQ(readAll(thesis), "my thesis\n");
        EXPECT_EQ(window().picture().convertToFormat(QImage::Format_RGB32), picture);
    }
    EXPECT_FALSE(QFileInfo::exists(record)); // Siftane never started
}

// The JPEG previews (the quality slider's Temp/default.jpg, the OK button's Temp1.jpg)
// are the program's own files: a link planted under either name is refused and said,
// the file it leads to keeps its bytes, and the window keeps its picture.
TEST_F(CaptureHandOver, APlantedLinkAtAPreviewNameIsNotWrittenThrough)
{
    const QImage picture = patternPicture(16, 12);
    withDefaultPicture(picture);
    MDIForm1& f = start();
    const QString thesis = home.filePath("thesis.txt");
    const QByteArray thesisBytes = "my thesis\n";
    // Each row pairs a preview file with the user action that writes it, so both writers go
    // through the same checks.
    const struct {
        const char* name;
        QString preview;
        std::function<void()> write;
    } rows[] = {
        {"the slider's preview", rootPath("Temp/default.jpg"), [&] { f.Slider1->setValue(60); }},
        {"the OK button's picture", rootPath("Temp1.jpg"), [&] { f.cmdOK_Click(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The user's file is written afresh for each row, so damage done in one row could not be
        // mistaken for damage in the next.
        ASSERT_TRUE(writeAll(thesis, thesisBytes));
        QFile::remove(row.preview);
        ASSERT_TRUE(QFile::link(thesis, row.preview));
        testenv::MessageRecorder answers(platform::MsgAnswer::Ok);
        row.write();
        EXPECT_EQ(readAll(thesis), thesisBytes);
        // The link itself must survive as well: it may be neither replaced by a picture nor
        // removed.
        EXPECT_EQ(QFile::symLinkTarget(row.preview), thesis);
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_TRUE(answers.shown[0].text.contains(row.preview)) << answers.shown[0].text.toStdString();
        EXPECT_TRUE(answers.shown[0].text.contains("link")) << answers.shown[0].text.toStdString();
        EXPECT_EQ(window().picture().convertToFormat(QImage::Format_RGB32), picture);
    }
}

// Save As gives the name the dialog returned the filter's extension: a file already
// under that other name is asked about (the dialog asked about the name it showed),
// and "No" leaves its bytes as they were.
TEST_F(CaptureWindow, ANameGivenTheFiltersExtensionIsAskedAboutAgain)
{
    withDefaultPicture(patternPicture(6, 4));
    start();
    // The old content begins like a GIF too, so the signature alone cannot show that the file was
    // replaced; the comparison with these bytes does.
    const QByteArray photo = "GIF89a my holiday photo";
    ASSERT_TRUE(writeAll(home.filePath("holiday.gif"), photo));
    {
        // The question about holiday.gif comes right after the dialog (No: nothing more).
        testenv::MessageRecorder answers(platform::MsgAnswer::No);
        // The dialog returned holiday.png, which is free, but filter 2 turns it into holiday.gif,
        // which exists and which the dialog did not ask about.
        nextSave = CaptureContext::FileChoice{home.filePath("holiday.png"), 2};
        window().mnuSave_Click();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, home.filePath("holiday.gif") + " already exists.\nDo you want to replace it?");
        // After No the old photo is untouched, and no file appears under the .png name either.
        EXPECT_EQ(readAll(home.filePath("holiday.gif")), photo);
        EXPECT_FALSE(QFileInfo::exists(home.filePath("holiday.png")));
    }
    {
        // Yes to the question, then OK to GIF's colour warning.
        testenv::MessageRecorder answers({platform::MsgAnswer::Yes, platform::MsgAnswer::Ok});
        nextSave = CaptureContext::FileChoice{home.filePath("holiday.png"), 2};
        window().mnuSave_Click();
        EXPECT_EQ(answers.shown.size(), 2);
        EXPECT_TRUE(readAll(home.filePath("holiday.gif")).startsWith("GIF89a"));
        EXPECT_NE(readAll(home.filePath("holiday.gif")), photo);
    }
    {
        // The very name the dialog showed: it asked already.
        ASSERT_TRUE(writeAll(home.filePath("scan.bmp"), "BM old scan"));
        testenv::MessageRecorder answers;
        // The extension already fits the filter, so the name stays as the dialog showed it and a
        // second question would only repeat the dialog's own.
        nextSave = CaptureContext::FileChoice{home.filePath("scan.bmp"), 3};
        window().mnuSave_Click();
        EXPECT_TRUE(answers.shown.isEmpty());
        EXPECT_NE(readAll(home.filePath("scan.bmp")), "BM old scan");
    }
}

TEST_F(CaptureHandOver, PaintProgramGetsTheRootBitmap)
{
    const QImage picture = patternPicture(6, 4);
    withDefaultPicture(picture);
    start();
    ASSERT_TRUE(testenv::installRecorder(bin(), "kolourpaint"));
    PathGuard path(bin());
    frame->Toolbar1_ButtonClick("mspaint");
    const auto starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    // The program gets one argument, the full path of Temp.bmp, which lies directly in the root
    // and not in the Temp folder.
    EXPECT_EQ(starts[0], QStringList{rootPath("Temp.bmp")});
    EXPECT_EQ(QImage(rootPath("Temp.bmp")).convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(CaptureHandOver, OfficeButtonsRunTheHandOverTheirTooltipsOffer)
{
    const QImage picture = patternPicture(6, 4);
    withDefaultPicture(picture);
    start();
    ASSERT_FALSE(fakes::installFakeOffice(bin()).isEmpty());
    // The fake's folder comes first, so it is found ahead of a real office suite in the system
    // folders.
    PathGuard path(bin() + ":/usr/bin:/bin");
    // For each button: its key, the switch that selects the office module, and the document the
    // picture is put into.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ppoint", "--impress", "Temp/capture.fodp"},
        {"word", "--writer", "Temp/capture.fodt"},
        {"excel", "--calc", "Temp/capture.fods"},
    };
    int expected = 0;
    for (const auto& [key, module, file] : cases) {
        SCOPED_TRACE(key);
        // Emptied before each click, so the picture found afterwards must come from this hand-over
        // and not from the one before.
        QGuiApplication::clipboard()->clear();
        frame->Toolbar1_ButtonClick(QString::fromLatin1(key));
        // The fake's record grows with each start, so the expected count rises by one and the last
        // entry belongs to this click.
        const auto calls = fakes::fakeOfficeCalls(bin(), ++expected);
        ASSERT_EQ(calls.size(), expected);
        EXPECT_EQ(calls.back(), (QStringList{QString::fromLatin1(module), "-n", rootPath(QString::fromLatin1(file))}));
        // The picture must be stored inside the document itself, in the element OpenDocument uses
        // for embedded data, and not as a reference to another file.
        EXPECT_TRUE(readAll(rootPath(QString::fromLatin1(file))).contains("office:binary-data"));
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    }
}

TEST_F(CaptureHandOver, WithoutTheOfficeSuite)
{
    withDefaultPicture(patternPicture(6, 4));
    start();
    // The folder holds no programs at all, which makes an installed office suite invisible to the
    // buttons.
    PathGuard path(bin());
    {
        testenv::MessageRecorder answers;
        window().mnuSendExcel_Click();
        window().mnuSendToPP_Click();
        // One message per click, in the order of the clicks: first the one for Excel, then the one
        // for PowerPoint.
        ASSERT_EQ(answers.shown.size(), 2);
        EXPECT_EQ(answers.shown[0].title, " This option Need Microsoft Excel !!!");
        EXPECT_EQ(answers.shown[1].title, " This option Need Microsoft PowerPoint");
    }
    window().mnuSendWord_Click(); // nothing visible
}

TEST_F(CaptureHandOver, PictureEditorGetsTheClipboardAndTheSharedFile)
{
    withDefaultPicture(patternPicture(6, 4));
    start();
    const QImage picture = patternPicture(11, 7);
    // Only the shown picture is changed here, so it differs from the backup and from the file on
    // disk. The checks below fail if the hand-over takes either of those instead.
    window().setPicture(picture);
    frame->Toolbar1_ButtonClick("mypicture");
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(QImage(rootPath("Temp/default.bmp")).convertToFormat(QImage::Format_RGB32), picture);
    // The hand-over also brings the backup up to date with what was sent.
    EXPECT_EQ(window().backupPicture(), picture);
    EXPECT_EQ(frame->messageLine(), "Quarn Paint get data (If don't edit a other picture now)");
}

// On a freshly installed suite the working folder Temp is not there yet: the
// hand-overs that write into it make it, and nothing is refused.
TEST_F(CaptureHandOver, SendImageWorksOnAFreshSuiteRoot)
{
    const QImage picture = patternPicture(6, 4);
    withDefaultPicture(picture);
    start();
    // The menu action of each hand-over, and whether it is expected to open the written file
    // through the desktop.
    const struct {
        const char* name;
        void (frmScreenCapture::*click)();
        bool opened;
    } rows[] = {
        {"Quarn Paint", &frmScreenCapture::mnuSendMy_Click, false},
        {"My Viewer", &frmScreenCapture::mnuSendView_Click, true},
    };
    // The desktop's open is the recorder, found first on the path.
    ASSERT_TRUE(testenv::installRecorder(bin(), "xdg-open"));
    PathGuard path(bin());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removed again in each row, after the start, because the planting of the default picture
        // and the row before both leave a Temp folder behind.
        ASSERT_TRUE(QDir(rootPath("Temp")).removeRecursively());
        // With the old record gone, the start counted below can only come from this row.
        QFile::remove(record);
        testenv::MessageRecorder answers;
        (window().*row.click)();
        EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
        EXPECT_EQ(QImage(rootPath("Temp/default.bmp")).convertToFormat(QImage::Format_RGB32), picture);
        if (row.opened) {
            // The desktop is given an encoded file address and not a plain path, so the expected
            // argument is built in the same way.
            const QString address = QString::fromLatin1(QUrl::fromLocalFile(rootPath("Temp/default.bmp")).toEncoded());
            EXPECT_EQ(testenv::waitForStarts(record, 1), (QList<QStringList>{{address}}));
        }
    }
}

// Open and a drop refuse a pipe named like a picture, a link to it, a folder,
// a socket and a device at once, with a message naming it; the picture shown
// stays and the window answers.
TEST_F(CaptureWindow, OpenRefusesAPipeNamedLikeAPictureAtOnce)
{
    const QImage picture = patternPicture(16, 16);
    withDefaultPicture(picture);
    start();
    // A pipe that nobody writes to: opening it for reading in the plain way would wait without
    // end.
    testenv::UnwrittenPipe pipe(home.filePath("photo.jpg"));
    ASSERT_TRUE(pipe.made());
    for (const QString& path : testenv::notRegularFiles(home.path(), "shot.jpg", pipe)) {
        // Both ways in are tried on each file, because a drop has its own handler and must refuse
        // as promptly as Open.
        for (const bool drop : {false, true}) {
            SCOPED_TRACE((drop ? "drop " : "Open ") + path.toStdString());
            testenv::MessageRecorder messages;
            QMimeData dropped;
            dropped.setUrls({QUrl::fromLocalFile(path)});
            nextOpen = CaptureContext::FileChoice{path, 1};
            // The click runs under a watch that tells whether it came back by itself or only ended
            // because somebody opened the pipe for writing.
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
                if (drop)
                    window().Picture2_OLEDragDrop(&dropped);
                else
                    window().mnuOpen_Click();
            }));
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(path)) << messages.shown[0].text.toStdString();
            EXPECT_TRUE(messages.shown[0].text.contains("not a regular file")) << messages.shown[0].text.toStdString();
            EXPECT_EQ(window().picture(), picture);
            // The window must still handle events after the refusal, which it could not do while a
            // read was blocked.
            EXPECT_TRUE(testenv::eventLoopTurns());
        }
    }
}

// Save As onto an existing picture asks before it is replaced: No leaves the dialog
// open (and the picture as it was), Yes takes the name. Driven through the real dialog.
TEST(CaptureSaveDialog, AnExistingPictureIsAskedAboutBeforeItIsReplaced)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier photo");
    }
    // The context with the real dialogs, in contrast to the choices that the other tests hand in.
    const CaptureContext context = CaptureContext::standard();
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        int asked = 0;
        bool typed = false;
        QTimer driver;
        // chooseSaveFile does not return while its dialog is open, so the test acts from this
        // timer, which fires inside the dialog's own event loop. Each tick looks at the window on
        // top: the question is answered, and the file dialog is filled in once or closed.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++asked;
                EXPECT_TRUE(box->text().contains(QStringLiteral("photo.jpg"))) << box->text().toStdString();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (!typed) {
                    // Set before anything is typed, so that a later tick that meets the dialog
                    // again knows that the question was answered with No.
                    typed = true;
                    // The name typed into the dialog's own box, as a user does.
                    dialog->setDirectory(dir.path());
                    // The name box of Qt's own file dialog is found by its internal object name.
                    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    name->setText(QStringLiteral("photo.jpg"));
                    // Queued, so that this handler returns before the dialog accepts. Accepting
                    // opens the question in a nested loop, and the timer has to be able to fire
                    // again there to answer it.
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                } else {
                    dialog->reject(); // still open after No
                }
            }
        });
        driver.start(50);
        const auto choice =
            context.chooseSaveFile(nullptr, {QStringLiteral("JPEG Picture (*.jpg)")}, QString());
        driver.stop();
        // Exactly one question: none would replace the file without a word, and a second would ask
        // the user twice.
        EXPECT_EQ(asked, 1);
        // With No the dialog stays open and is then closed by the driver, so there is no choice;
        // with Yes the name is returned.
        EXPECT_EQ(choice.has_value(), replace);
        if (choice)
            EXPECT_EQ(QFileInfo(choice->path).fileName(), QStringLiteral("photo.jpg"));
    }
}

// The first Open and Save As of a run (no file chosen yet) open in the home folder, as
// the other programs' dialogs do, not in the folder capture was started from.
TEST(CaptureSaveDialog, TheFirstDialogsOpenInTheHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")) && QDir().mkpath(dir.filePath("programs")));
    // Home folder and current folder belong to the whole process, so both are remembered here and
    // put back at the end.
    const QByteArray home = qgetenv("HOME");
    const QString started = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    // The current folder is made different from the home folder; otherwise the test could not tell
    // which of the two the dialog opened in.
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("programs")));
    const CaptureContext context = CaptureContext::standard();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save As" : "Open");
        QString shown;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&shown] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // The folder is read while the dialog is up, and the dialog is then closed without
                // a choice, since only its starting place matters.
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        driver.start(20);
        const QStringList filters{QStringLiteral("Bitmap Files (*.bmp)")};
        (void)(save ? context.chooseSaveFile(nullptr, filters, QString()) : context.chooseOpenFile(nullptr, filters, QString()));
        EXPECT_EQ(shown, dir.filePath("home"));
    }
    // Put back before the temporary folder is removed, so that the process is not left standing in
    // a folder that is gone.
    QDir::setCurrent(started);
    qputenv("HOME", home);
}

// Pictures that state 64 to 256 million pixels in a megabyte or two, and
// run-length bitmaps whose codes set next to none of theirs, opened by Open.
class CaptureBigPictures : public CaptureWindow {
protected:
    // Writes the picture, opens it through the menu and reports either the messages shown or the
    // number of pixels held. Picture and file are dropped again before it returns, so the next one
    // starts without the memory of this one.
    picturetest::Opened openBig(const picturetest::BigPicture& picture)
    {
        picturetest::Opened opened;
        const QString path = home.filePath(picture.name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(picture.bytes) != picture.bytes.size()) {
            // A function that returns a value cannot use ASSERT, so the failure is recorded by
            // hand and an empty result is returned.
            ADD_FAILURE() << "cannot write " << path.toStdString();
            return opened;
        }
        f.close();
        testenv::MessageRecorder messages;
        nextOpen = CaptureContext::FileChoice{path, 1};
        window().mnuOpen_Click();
        // Lets the window resize and draw while it still holds the picture, so that the work of
        // showing it belongs to the opening as well.
        QCoreApplication::processEvents();
        for (const auto& box : messages.shown)
            opened.messages.append(box.text);
        // Pixels are counted only when no message came. After a refusal the window could still
        // show an older picture, whose size would be misleading.
        if (opened.messages.isEmpty())
            opened.pixels = qint64(window().picture().width()) * window().picture().height();
        // Gives the picture's memory back before the next one is opened.
        window().setPicture(QImage());
        QFile::remove(path);
        return opened;
    }
};

TEST_F(CaptureBigPictures, HollowRunLengthPicturesAreRefusedWithoutTheirMemory)
{
    start();
    // The suite's own pixel limit is passed as the bound, so the check follows the program when
    // that limit is changed. The lambda does the opening for one picture at a time.
    picturetest::expectOneCopyWithinBound(picturetest::runLengthPictures(), frmScreenCapture::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

TEST_F(CaptureBigPictures, LargeLegalPicturesAreHeldOnceWithinTheStatedBound)
{
    start();
    // The same measurement with pictures that are in order, so that a limit set too strictly shows
    // up here.
    picturetest::expectOneCopyWithinBound(picturetest::largeLegalPictures(), frmScreenCapture::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

TEST_F(CaptureBigPictures, APngOfAGigabyteInAMegabyteIsHeldOnceOrRefusedInMegapixels)
{
    start();
    // A PNG packs long even runs very tightly, so the size of the file says nothing about the
    // memory its pixels will need.
    picturetest::expectOneCopyWithinBound(picturetest::largestPng(), frmScreenCapture::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

// A picture that comes by Paste or by a drop is a new picture as one opened is: its
// window takes its size, so that the frame scrolls to all of it.
TEST_F(CaptureWindow, APastedOrDroppedPictureIsShownWholeInItsWindow)
{
    const QImage small = patternPicture(64, 64);
    withDefaultPicture(small);
    ASSERT_TRUE(small.save(home.filePath("small.bmp"), "BMP"));
    start();
    const QImage big = patternPicture(200, 150);
    ASSERT_TRUE(big.save(home.filePath("big.png")));
    // Returns to a window too narrow for the big picture. Without this step the window would keep
    // the size from the case before, and the next case would pass without resizing anything.
    const auto backToSmall = [&] {
        nextOpen = CaptureContext::FileChoice{home.filePath("small.bmp"), 1};
        window().mnuOpen_Click();
        ASSERT_EQ(window().picture(), small);
        ASSERT_LT(window().width(), 150);
    };
    // Looks at what the window really draws and not only at the picture it holds. The top left 200
    // by 150 pixels of the drawing must match the picture, so a part that is cut off or covered
    // fails.
    const auto shownWhole = [&](const char* how) {
        EXPECT_EQ(window().picture(), big) << how;
        const QImage drawn = window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(drawn.width(), big.width()) << how;
        ASSERT_GE(drawn.height(), big.height()) << how;
        EXPECT_EQ(drawn.copy(big.rect()), big) << how;
        if (QMdiSubWindow* sub = frame->pictureSubWindow())
            EXPECT_GE(sub->height(), big.height()) << how;
    };

    // The window still shows the small default picture here, so the first case needs no way back.
    QGuiApplication::clipboard()->setImage(big);
    window().mnuPaste_Click();
    shownWhole("pasted");

    backToSmall();
    {
        QMimeData data;
        // Image data and a file address take different paths through the drop handler, so each has
        // a case of its own.
        data.setImageData(big);
        window().Picture2_OLEDragDrop(&data);
    }
    shownWhole("dropped as a picture");

    backToSmall();
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(home.filePath("big.png"))});
        window().Picture2_OLEDragDrop(&data);
    }
    shownWhole("dropped as a file");
}
