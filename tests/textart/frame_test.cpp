#include "textart/frmglyphora.h"
#include "textart/mdiform1.h"
#include "textart/module1.h"

#include "imaging/picturefile.h"
#include "platform/core/folders.h"
#include "tests/picture/bigpictures.h"
#include "tests/picture/cutpictures.h"
#include "tests/support/captions.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using textart::MDIForm1;
namespace Module1 = textart::Module1;

QString tempBmp()
{
    return platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"));
}

QImage loadedPicture()
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 400; x += 7)
        image.setPixel(x, 150, qRgb(200, 0, 0)); // something to tell the loaded picture by
    return image;
}

class GlyphoraFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(platform::Folders::suiteRoot()).mkpath(QStringLiteral("Temp"));
        QFile::remove(platform::Folders::suitePath(QStringLiteral("Temp")));
        ASSERT_TRUE(Module1::writeBmp(loadedPicture(), platform::FileWriter::OwnName(tempBmp()), nullptr));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }

    MDIForm1& open(const QString& install = QString())
    {
        frame = std::make_unique<MDIForm1>(install.isEmpty() ? installDir.path() : install);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->findChild<QComboBox*>(QStringLiteral("cboFontName1"))->setCurrentText(QStringLiteral("DejaVu Sans"));
        return *frame;
    }
    TextCanvas& canvas() { return frame->canvasWindow()->canvas(); }
    void trigger(const char* key) { frame->findChild<QAction*>(QLatin1String(key))->trigger(); }
    void render(const QString& text)
    {
        frame->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(text);
        QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("cmd1Color3D")), Qt::LeftButton);
    }
    QString colourText() { return frame->findChild<QLabel*>(QStringLiteral("lblTextColor1"))->text(); }

    QTemporaryDir installDir;
    std::unique_ptr<MDIForm1> frame;
};

TEST_F(GlyphoraFrame, StartUpValues)
{
    MDIForm1& f = open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quarn Filter Glyphora v1.02"));
    EXPECT_EQ(colourText(), QStringLiteral("RGB(0, 64, 128)  Hex: #004080"));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("picColor"))->palette().color(QPalette::Window), QColor(0, 0, 255));
    const QLabel* sample = f.findChild<QLabel*>(QStringLiteral("lblTextSample1"));
    EXPECT_EQ(sample->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(sample->text(), QStringLiteral("Ab"));
    EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("txtFontSize1"))->currentText(), QStringLiteral("24"));
    EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("txtFontSize1"))->count(), 94);
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("Insert text"));
    EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("icb1Color3D"))->currentText(), QStringLiteral("Up Left"));
    EXPECT_EQ(canvas().picture(), loadedPicture());
    // The canvas window fits the picture at 15.2 twips a pixel.
    EXPECT_EQ(f.canvasWindow()->size(), QSize(405, 203));
    // A render before any colour choice draws in (0, 64, 128), not the swatch's blue.
    EXPECT_EQ(f.currentSettings().colourText.right(6), QStringLiteral("004080"));
}

// A handed-over picture larger than the frame, even a maximized one: the frame
// scrolls to its far corner, and the corner's marker is drawn there.
TEST_F(GlyphoraFrame, ScrollsToTheCornerOfAPictureLargerThanItself)
{
    const QRgb marker = qRgb(0, 200, 40);
    QImage picture(1280, 1024, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 1024 - 8; y < 1024; ++y)
        for (int x = 1280 - 8; x < 1280; ++x)
            picture.setPixel(x, y, marker);
    ASSERT_TRUE(Module1::writeBmp(picture, platform::FileWriter::OwnName(tempBmp()), nullptr));
    MDIForm1& f = open();
    f.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isMaximized(); }, 60000));
    ASSERT_EQ(canvas().picture(), picture);
    auto* area = f.findChild<QMdiArea*>(QStringLiteral("MDIClient"));
    ASSERT_NE(area, nullptr);
    QCoreApplication::processEvents();
    ASSERT_LT(area->viewport()->height(), 1024) << "the screen is large enough to show the whole picture";
    QWidget* picX = f.canvasWindow()->picX();
    const auto cornerOnFrame = [&] { return picX->mapTo(&f, QPoint(1280 - 4, 1024 - 4)); };
    const QRect viewport(area->viewport()->mapTo(&f, QPoint(0, 0)), area->viewport()->size());
    EXPECT_FALSE(viewport.contains(cornerOnFrame()));
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        EXPECT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
    }
    QCoreApplication::processEvents();
    const QPoint corner = cornerOnFrame();
    ASSERT_TRUE(viewport.contains(corner)) << corner.x() << ", " << corner.y();
    EXPECT_EQ(f.grab().toImage().pixel(corner), marker);
}

// A picture the picture editor holds is one Glyphora takes over: more pixels than
// the image reader allows by default.
TEST_F(GlyphoraFrame, TakesOverAPictureAsLargeAsTheEditorHolds)
{
    // 8200 x 8200 at 24 bits, written row by row: blue, with a red bottom-right pixel.
    constexpr int side = 8200;
    constexpr int rowBytes = side * 3;
    const auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * i)));
        return out;
    };
    QFile f(tempBmp());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM" + le(54 + quint32(rowBytes) * side, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(side, 4) + le(side, 4)
            + le(1, 2) + le(24, 2) + le(0, 4) + le(quint32(rowBytes) * side, 4) + le(2835, 4) + le(2835, 4) + le(0, 4)
            + le(0, 4));
    QByteArray row;
    for (int x = 0; x < side; ++x)
        row.append("\xff\x80\x00", 3);
    QByteArray bottom = row;
    bottom.replace(rowBytes - 3, 3, QByteArray("\x00\x00\xff", 3));
    ASSERT_EQ(f.write(bottom), rowBytes); // rows run bottom up
    for (int y = 1; y < side; ++y)
        ASSERT_EQ(f.write(row), rowBytes);
    f.close();
    open();
    ASSERT_EQ(canvas().picture().size(), QSize(side, side));
    EXPECT_EQ(canvas().picture().pixel(side - 1, side - 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas().picture().pixel(0, 0), qRgb(0, 128, 255));
}

TEST_F(GlyphoraFrame, StartsWithArialOrAnInstalledSansSerifSelected)
{
    frame = std::make_unique<MDIForm1>(installDir.path());
    const QComboBox* fonts = frame->findChild<QComboBox*>(QStringLiteral("cboFontName1"));
    const QString family = fonts->currentText();
    ASSERT_FALSE(family.isEmpty()) << "the font box starts with a font selected";
    EXPECT_GE(fonts->currentIndex(), 0);
    const QStringList installed = QFontDatabase::families();
    EXPECT_TRUE(installed.contains(family)) << family.toStdString();
    if (installed.contains(QStringLiteral("Arial")))
        EXPECT_EQ(family, QStringLiteral("Arial"));
    else
        EXPECT_FALSE(QFontDatabase::isFixedPitch(family)) << family.toStdString();
    EXPECT_EQ(QFontInfo(frame->findChild<QLabel*>(QStringLiteral("lblTextSample1"))->font()).family(), family)
        << "the sample shows the font the box shows";
}

TEST_F(GlyphoraFrame, ColourDialogChoicesAndCancel)
{
    MDIForm1& f = open();
    QList<QColor> starts;
    QList<std::optional<QColor>> answers = {QColor(10, 11, 12), QColor(255, 255, 255), std::nullopt};
    f.chooseColour = [&](const QColor& start, QWidget*) {
        starts.append(start);
        return answers.takeFirst();
    };
    auto* button = f.findChild<QWidget*>(QStringLiteral("cmdTextColor1"));
    const QLabel* sample = f.findChild<QLabel*>(QStringLiteral("lblTextSample1"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(colourText(), QStringLiteral("RGB(10, 11, 12)  Hex: #0A0B0C"));
    EXPECT_EQ(sample->palette().color(QPalette::Window), QColor(Qt::white));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(colourText(), QStringLiteral("RGB(255, 255, 255)  Hex: #FFFFFF"));
    EXPECT_EQ(sample->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(sample->palette().color(QPalette::Window), QColor(0, 0, 255));

    // Cancel changes nothing and shows nothing (any box would fail the test).
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(colourText(), QStringLiteral("RGB(255, 255, 255)  Hex: #FFFFFF"));
    // The dialog opens at the colour the swatch shows, the text's current colour.
    EXPECT_EQ(starts, (QList<QColor>{QColor(0, 0, 255), QColor(10, 11, 12), QColor(255, 255, 255)}));
}

TEST_F(GlyphoraFrame, OkWhileFloatingHandsOverTheMergedPictureWithoutTheFrame)
{
    MDIForm1& f = open();
    render(QStringLiteral("Ok"));
    ASSERT_TRUE(canvas().floating());
    const QImage merged = [&] {
        TextCanvas copy = canvas();
        copy.NewTextDone();
        return copy.picture();
    }();
    ASSERT_NE(merged, loadedPicture());
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    QString error;
    const QImage file = Module1::readPicture(tempBmp(), &error).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(file, merged);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), merged);
    EXPECT_FALSE(f.isVisible());
    // A 24-bit Windows bitmap.
    QFile bmp(tempBmp());
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray head = bmp.read(30);
    EXPECT_TRUE(head.startsWith("BM"));
    EXPECT_EQ(static_cast<unsigned char>(head[28]), 24);
}

TEST_F(GlyphoraFrame, OkThatCannotWriteSaysSoAndStaysOpen)
{
    MDIForm1& f = open();
    // A file where the working folder Temp belongs: the folder cannot be made.
    const QString temp = platform::Folders::suitePath(QStringLiteral("Temp"));
    QDir(temp).removeRecursively();
    QFile blocker(temp);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testenv::MessageRecorder boxes;
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Glyphora"));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("default.bmp")));
    EXPECT_TRUE(f.isVisible());
    QFile::remove(temp);
}

TEST_F(GlyphoraFrame, UndoAfterSeveralMergesReturnsTheLoadedPicture)
{
    open();
    for (const char* text : {"one", "two", "three"}) {
        render(QString::fromLatin1(text));
        canvas().NewTextDone();
    }
    ASSERT_NE(canvas().picture(), loadedPicture());
    trigger("Undo");
    EXPECT_EQ(canvas().picture(), loadedPicture());
}

TEST_F(GlyphoraFrame, PasteTakesPicturesOnly)
{
    open();
    QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
    trigger("Paste"); // no box, no change
    EXPECT_EQ(canvas().picture(), loadedPicture());

    QImage pasted(120, 80, QImage::Format_RGB32);
    pasted.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(pasted);
    trigger("Paste");
    EXPECT_EQ(canvas().picture(), pasted);
    EXPECT_EQ(frame->canvasWindow()->size(), QSize(122, 81));

    // Clear parts of a picture (a logo copied from a web page) land on white.
    QImage logo(40, 30, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    logo.setPixel(20, 15, qRgb(255, 0, 0));
    QGuiApplication::clipboard()->setImage(logo);
    trigger("Paste");
    ASSERT_EQ(canvas().picture().size(), QSize(40, 30));
    EXPECT_EQ(canvas().picture().pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(canvas().picture().pixel(20, 15), qRgb(255, 0, 0));
}

// A picture on the clipboard that the toolkit's own reader gives up on (beyond its
// memory limit, as another program's 16000 x 16000 picture is) is read by the suite's
// reader; where that one cannot take it either, the paste says why and the picture
// stays. The rows stand in for what the desktop's clipboard hands over: the bytes
// under the picture's type, no picture made of them.
TEST_F(GlyphoraFrame, APastedPictureTooLargeIsSaidNotIgnored)
{
    using picturetest::detail::be32;
    using picturetest::detail::pngChunk;
    open();
    const auto png = [](quint32 side, const QByteArray& rows) {
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += pngChunk("IHDR", be32(side) + be32(side) + QByteArray::fromHex("0806000000"));
        return bytes + pngChunk("IDAT", rows) + pngChunk("IEND", {});
    };
    const QByteArray someRows = qCompress(QByteArray(1 << 12, '\0'), 9).mid(4);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } rows[] = {
        {"beyond the suite's limit", png(20000, someRows), "20000"},
        {"within it, its rows cut short", png(16000, someRows), "cannot be read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-qt-image"), row.bytes);
        data->setData(QStringLiteral("image/png"), row.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
        ASSERT_TRUE(QGuiApplication::clipboard()->image().isNull());
        testenv::MessageRecorder boxes;
        trigger("Paste");
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String(row.said))) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(canvas().picture(), loadedPicture());
    }

    // A picture the toolkit's reader leaves, that the suite's takes, is pasted.
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(qRgb(9, 8, 7));
    QByteArray smallPng;
    QBuffer buffer(&smallPng);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-qt-image"), smallPng);
    data->setData(QStringLiteral("image/png"), smallPng);
    QGuiApplication::clipboard()->setMimeData(data);
    testenv::MessageRecorder none;
    trigger("Paste");
    EXPECT_TRUE(none.shown.isEmpty());
    EXPECT_EQ(canvas().picture(), small);
}

TEST_F(GlyphoraFrame, SaveAndCopyWriteTheLayerWithoutTheFrameAndSaveStartsCapture)
{
    ASSERT_TRUE(testenv::installRecorder(installDir.path(), QStringLiteral("capture")));
    const QString record = installDir.filePath(QStringLiteral("record.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    open();
    render(QStringLiteral("Save"));
    ASSERT_TRUE(canvas().floating());
    ASSERT_NE(canvas().image(), canvas().picture());
    trigger("Save");
    const QList<QStringList> starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts[0].isEmpty());
    QString error;
    EXPECT_EQ(Module1::readPicture(tempBmp(), &error).convertToFormat(QImage::Format_RGB32), canvas().picture());

    trigger("Copy");
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), canvas().picture());
    EXPECT_TRUE(canvas().floating());
    EXPECT_NE(canvas().image(), canvas().picture()); // the frame stays on screen

    trigger("Preview");
    EXPECT_EQ(Module1::readPicture(platform::Folders::suitePath(QStringLiteral("Temp.bmp")), &error)
                  .convertToFormat(QImage::Format_RGB32),
              canvas().picture());
}

TEST_F(GlyphoraFrame, SaveWithoutCaptureShowsTheFailure)
{
    open();
    testenv::MessageRecorder boxes;
    trigger("Save");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Velmora Vantix"));
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_TRUE(QFile::exists(tempBmp())); // the file is written all the same
}

// A hand-over that could not be written is said, and capture is not started on it
// (no capture is installed here: a start would say so instead).
TEST_F(GlyphoraFrame, SaveWhoseHandOverFailsSaysWhyAndStartsNothing)
{
    open();
    render(QStringLiteral("Save"));
    ASSERT_TRUE(QFile::remove(tempBmp()));
    ASSERT_TRUE(QDir().mkpath(tempBmp()));
    testenv::MessageRecorder boxes;
    trigger("Save");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("default.bmp"))) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(tempBmp()).isDir());
    EXPECT_TRUE(QDir(tempBmp()).removeRecursively());
}

TEST_F(GlyphoraFrame, BadHandedOverPicturesAreRefusedWithTheActivationBox)
{
    struct Row {
        const char* name;
        QByteArray bytes; // empty: no file
    };
    QByteArray truncated;
    {
        QFile f(tempBmp());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        truncated = f.read(100);
    }
    // A header claiming 60000 x 60000 pixels at 24 bits.
    QByteArray huge = truncated.left(54);
    const auto put32 = [&huge](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(18, 60000);
    put32(22, 60000);
    const Row rows[] = {{"truncated", truncated}, {"huge", huge}, {"not a picture", "hello"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(tempBmp());
        if (!row.bytes.isEmpty()) {
            QFile f(tempBmp());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.bytes);
        }
        testenv::MessageRecorder boxes;
        open();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Glyphora"));
        EXPECT_EQ(canvas().picture().isNull() ? QSize(320, 240) : canvas().canvasSize(), QSize(320, 240));
        frame.reset();
    }
}

// Started on its own, with no picture handed over, Glyphora shows its blank
// canvas and no box; OK on that canvas leaves no hand-over file behind.
TEST_F(GlyphoraFrame, StartedWithNothingHandedOverItShowsABlankCanvas)
{
    QFile::remove(tempBmp());
    testenv::MessageRecorder boxes;
    MDIForm1& f = open();
    for (const auto& box : boxes.shown)
        ADD_FAILURE() << "a box: " << box.text.toStdString();
    EXPECT_EQ(canvas().canvasSize(), QSize(320, 240));
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(QFile::exists(tempBmp()));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(GlyphoraFrame, CutHandedOverPicturesOfEveryTypeAreRefused)
{
    for (const auto& cut : picturetest::cutPictureFiles()) {
        SCOPED_TRACE(cut.name.toStdString());
        {
            QFile f(tempBmp());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(cut.bytes);
        }
        testenv::MessageRecorder boxes;
        open();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(tempBmp())));
        EXPECT_EQ(canvas().picture().isNull() ? QSize(320, 240) : canvas().canvasSize(), QSize(320, 240));
        frame.reset();
    }
    // Whole, each type is taken.
    for (const auto& whole : picturetest::wholePictureFiles()) {
        SCOPED_TRACE(whole.name.toStdString());
        {
            QFile f(tempBmp());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(whole.bytes);
        }
        open();
        EXPECT_EQ(canvas().canvasSize(), whole.size);
        frame.reset();
    }
}

TEST_F(GlyphoraFrame, AHandedOverPipeIsRefusedAtOnce)
{
    // The hand-over file made each kind of name that is no regular file in turn.
    QTemporaryDir elsewhere;
    testenv::UnwrittenPipe pipe(elsewhere.filePath(QStringLiteral("pipe.bmp")));
    ASSERT_TRUE(pipe.made());
    const struct {
        const char* kind;
        std::function<bool(const QString&)> make;
    } kinds[] = {
        {"pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"link to a pipe", [&](const QString& at) { return QFile::link(pipe.path(), at); }},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }},
        {"socket", [](const QString& at) { return testenv::makeSocket(at); }},
        {"link to a device", [](const QString& at) { return QFile::link(QStringLiteral("/dev/zero"), at); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        QFile::remove(tempBmp());
        ASSERT_TRUE(kind.make(tempBmp()));
        testenv::MessageRecorder boxes;
        // The pipe a waiting reader would wait on (the one made, or the link's) is
        // watched; the name is there already, so the watcher makes nothing.
        testenv::UnwrittenPipe watched(QFileInfo(tempBmp()).isSymLink() ? pipe.path() : tempBmp());
        EXPECT_TRUE(watched.endsWithoutAWriter([&] { open(); }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(tempBmp())));
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a regular file"))) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(testenv::eventLoopTurns());
        frame.reset();
        QDir(tempBmp()).removeRecursively();
        QFile::remove(tempBmp());
    }
}

TEST_F(GlyphoraFrame, AnUnreadHandOverFileIsKeptUnlessTheUserMadeAPicture)
{
    ASSERT_TRUE(testenv::installRecorder(installDir.path(), QStringLiteral("capture")));
    qputenv("VELMORA_RECORD_FILE", installDir.filePath(QStringLiteral("record.txt")).toUtf8());
    QByteArray cut;
    {
        QFile f(tempBmp());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        cut = f.read(100);
    }
    const auto writeCut = [&] {
        QFile f(tempBmp());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cut);
    };
    const auto fileBytes = [] {
        QFile f(tempBmp());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // OK, Save and Copy on the empty canvas it opened on keep the file, and say
    // nothing more than that it could not be read; OK closes.
    for (const char* action : {"OK", "Save", "Copy"}) {
        SCOPED_TRACE(action);
        writeCut();
        testenv::MessageRecorder boxes;
        MDIForm1& f = open();
        ASSERT_EQ(boxes.shown.size(), 1); // the file could not be read
        if (QLatin1String(action) == QLatin1String("OK"))
            QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        else
            trigger(action);
        EXPECT_EQ(fileBytes(), cut);
        for (qsizetype i = 1; i < boxes.shown.size(); ++i)
            ADD_FAILURE() << "a box: " << boxes.shown[i].text.toStdString();
        if (QLatin1String(action) == QLatin1String("OK"))
            EXPECT_FALSE(f.isVisible());
        frame.reset();
    }
    // Text made on it is a picture of the user's: OK hands it over.
    writeCut();
    testenv::MessageRecorder boxes;
    MDIForm1& f = open();
    render(QStringLiteral("made"));
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    QString error;
    const QImage written = Module1::readPicture(tempBmp(), &error);
    ASSERT_FALSE(written.isNull()) << error.toStdString();
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), canvas().picture());
    EXPECT_FALSE(f.isVisible());
}

// Scrolled to the far corner of a large picture, the frame shows the picture's
// edges there, with no more than a thin margin past them.
TEST_F(GlyphoraFrame, TheFarCornerOfALargePictureShowsNoWideBandPastIt)
{
    const QRgb edge = qRgb(0, 200, 40);
    QImage picture(3000, 2400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (x >= picture.width() - 16 || y >= picture.height() - 16)
                picture.setPixel(x, y, edge);
    ASSERT_TRUE(Module1::writeBmp(picture, platform::FileWriter::OwnName(tempBmp()), nullptr));
    MDIForm1& f = open();
    auto* area = f.findChild<QMdiArea*>(QStringLiteral("MDIClient"));
    ASSERT_NE(area, nullptr);
    QCoreApplication::processEvents();
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QRect viewport(area->viewport()->mapTo(&f, QPoint(0, 0)), area->viewport()->size());
    const QImage shown = f.grab().toImage();
    // 10 px in from the viewport's right and bottom edges lies the picture's edge band.
    EXPECT_EQ(shown.pixel(viewport.right() - 10, viewport.center().y()), edge);
    EXPECT_EQ(shown.pixel(viewport.center().x(), viewport.bottom() - 10), edge);
}

// Every caption and the texts of the boxes show whole: the font-size box its
// numbers, the widest ("99") included.
TEST_F(GlyphoraFrame, CaptionsAndBoxTextsShowWhole)
{
    MDIForm1& f = open();
    auto* size = f.findChild<QComboBox*>(QStringLiteral("txtFontSize1"));
    for (const QString& number : {QStringLiteral("24"), QStringLiteral("99"), QStringLiteral("88")}) {
        size->setCurrentText(number);
        QCoreApplication::processEvents();
        EXPECT_EQ(testenv::cutComboText(size), QString());
    }
    for (QComboBox* box : f.findChildren<QComboBox*>())
        if (box != size && box->isVisible())
            EXPECT_EQ(testenv::cutComboText(box), QString());
    // The text sample shows the chosen font at its size in a box of its own,
    // cut at that box on purpose as a large size would be.
    QStringList cut = testenv::cutCaptions(&f, testenv::TextBoxes::Checked);
    cut.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("lblTextSample1:")); });
    EXPECT_EQ(cut, QStringList());
}

} // namespace

namespace {

// The canvas lies in a sub-window of the frame, and holds the keyboard at start:
// Tab goes on from it through the frame's controls and comes back round to it,
// forwards and backwards, instead of staying on the canvas alone.
TEST_F(GlyphoraFrame, TabGoesFromTheCanvasThroughTheFramesControls)
{
    MDIForm1& f = open();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &f; }));
    QWidget* picture = f.findChild<QWidget*>(QStringLiteral("picX"));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picture; })) << "the canvas holds no focus at start";
    for (const Qt::KeyboardModifier way : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(way == Qt::NoModifier ? "Tab" : "Shift+Tab");
        picture->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        bool backOnCanvas = false;
        for (int press = 0; press < 30 && !backOnCanvas; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, way);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            backOnCanvas = now == picture;
            if (!backOnCanvas)
                visited << now->objectName();
        }
        EXPECT_TRUE(backOnCanvas) << "Tab did not come back to the canvas: " << visited.join(u',').toStdString();
        EXPECT_TRUE(visited.contains(QStringLiteral("Text1"))) << visited.join(u',').toStdString();
        EXPECT_TRUE(visited.contains(QStringLiteral("cmdOk"))) << visited.join(u',').toStdString();
    }
}

} // namespace

// Pictures that state 64 to 256 million pixels in a megabyte or two, and
// run-length bitmaps whose codes set next to none of theirs, handed over.
class GlyphoraBigPictures : public GlyphoraFrame {
protected:
    picturetest::Opened openHandedOver(const picturetest::BigPicture& picture)
    {
        picturetest::Opened opened;
        QFile f(tempBmp());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(picture.bytes) != picture.bytes.size()) {
            ADD_FAILURE() << "cannot write " << tempBmp().toStdString();
            return opened;
        }
        f.close();
        testenv::MessageRecorder boxes;
        open();
        for (const auto& box : boxes.shown)
            opened.messages.append(box.text);
        if (opened.messages.isEmpty())
            opened.pixels = qint64(canvas().canvasSize().width()) * canvas().canvasSize().height();
        frame.reset();
        return opened;
    }
};

TEST_F(GlyphoraBigPictures, HollowRunLengthPicturesAreRefusedWithoutTheirMemory)
{
    picturetest::expectOneCopyWithinBound(picturetest::runLengthPictures(), Module1::kMostPixels,
                                          [&](const auto& picture) { return openHandedOver(picture); });
}

TEST_F(GlyphoraBigPictures, LargeLegalPicturesAreHeldOnceWithinTheStatedBound)
{
    picturetest::expectOneCopyWithinBound(picturetest::largeLegalPictures(), Module1::kMostPixels,
                                          [&](const auto& picture) { return openHandedOver(picture); });
}

TEST_F(GlyphoraBigPictures, APngOfAGigabyteInAMegabyteIsHeldOnceOrRefusedInMegapixels)
{
    picturetest::expectOneCopyWithinBound(picturetest::largestPng(), Module1::kMostPixels,
                                          [&](const auto& picture) { return openHandedOver(picture); });
}
