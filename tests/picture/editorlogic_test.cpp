/*
 * Checks the picture editor's logic piece by piece, without opening its window: backup numbering,
 * the canvas with its stored and working pictures, window layout, tool geometry, paper sizes,
 * texts and pages, and the selection. Each test builds its own objects and feeds them calls in the
 * order an editing session would, so the expected numbers depend on that order. Files are written
 * to temporary folders that vanish with the test; the last test reads pictures from the source
 * tree instead. The rules on file names are checked while compiling, before any test runs.
 */
#include "picture/editorcanvas.h"
#include "picture/editorlayout.h"
#include "picture/editortexts.h"
#include "picture/jpegpass.h"
#include "picture/papersize.h"
#include "picture/selectionstate.h"
#include "picture/toolgeometry.h"
#include "picture/undopictures.h"

#include "platform/core/filewriter.h"

#include "tests/imaging/picture_testutil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace picture;

namespace {

// Whose name the editor writes under is part of the name's type: the user's picture
// takes the user's name, a hand-over or preview file only one of the editor's own, and
// a bare path neither.
using platform::FileWriter::OwnName;
using platform::FileWriter::UsersName;
// Each concept asks whether one call compiles for a given name type. Nothing in the requires
// expression runs, and a call that does not fit makes the concept false instead of stopping the
// build, which is what lets the assertions below check refusals as well.
template <typename Name>
concept SavedWorking = requires(const EditorCanvas& c, const Name& n) { c.saveWorking(n); };
template <typename Name>
concept Bitmap = requires(const Name& n) { EditorCanvas::writeBitmap(QImage(), n); };
template <typename Name>
concept SavedHandOver = requires(const EditorCanvas& c, const Name& n) { c.saveHandOver(n); };
template <typename Name>
concept HandedOver = requires(EditorCanvas& c, const Name& n) { c.handOver(n); };
template <typename Name>
concept JpegPreview = requires(JpegPass& p, const Name& n) { p.start(QImage(), 75, n); };
// QString is tested beside both name types because an implicit conversion from a bare path would
// quietly reopen every one of these calls. Adding such a conversion, or an overload taking a path,
// stops the build here.
static_assert(SavedWorking<UsersName> && !SavedWorking<OwnName> && !SavedWorking<QString>);
static_assert(Bitmap<UsersName> && !Bitmap<OwnName> && !Bitmap<QString>);
static_assert(!SavedHandOver<UsersName> && SavedHandOver<OwnName> && !SavedHandOver<QString>);
static_assert(!HandedOver<UsersName> && HandedOver<OwnName> && !HandedOver<QString>);
static_assert(!JpegPreview<UsersName> && JpegPreview<OwnName> && !JpegPreview<QString>);

// A load-and-commit pair, as every stroke makes it.
std::optional<int> pair(UndoPictures& undo)
{
    // The two calls stand in separate statements because the first one changes the mark that the
    // second one reads. At most one of them may answer with a backup number, and that number, if
    // there is one, is handed back.
    const auto first = undo.onChange();
    const auto second = undo.onChange();
    EXPECT_FALSE(first.has_value() && second.has_value());
    return first ? first : second;
}

} // namespace

TEST(UndoPictures, MarkDecidesWhichChangeIsBackedUp)
{
    UndoPictures undo;
    // Mark "3" covers exactly one pair: both of its changes pass without a backup, and the mark is
    // then ready for the next pair to be backed up as number 1.
    undo.setMark("3");
    EXPECT_FALSE(pair(undo).has_value()); // the window's own load
    EXPECT_EQ(undo.counter(), 0);
    EXPECT_FALSE(undo.ghostShown()); // no backups from before the window to offer

    EXPECT_EQ(pair(undo), std::optional<int>(1));
    // The backup moves the mark on and the pair's second change brings it back to "0", so every
    // ordinary pair starts and ends on the same mark.
    EXPECT_EQ(undo.mark(), "0");
    EXPECT_FALSE(undo.ghostShown());
    EXPECT_TRUE(undo.stuckShown());

    // A single change after a pair is backed up; one with mark "1" only turns it to "0".
    EXPECT_EQ(undo.onChange(), std::optional<int>(2));
    EXPECT_FALSE(undo.onChange().has_value());
    undo.setMark("x"); // not a number counts as "0"
    EXPECT_EQ(undo.onChange(), std::optional<int>(3));
    undo.setMark("7"); // any other number is left alone
    EXPECT_FALSE(undo.onChange().has_value());
    EXPECT_EQ(undo.mark(), "7");
}

TEST(UndoPictures, ListShowsTheTwentyNewestAndCapsAtFifty)
{
    UndoPictures undo;
    for (int i = 0; i < 25; ++i)
        pair(undo);
    // The list has 20 entries with the newest last, so entry n shows backup counter - 20 + n: with
    // 25 backups, entry 1 is 25 - 20 + 1 = 6 and entry 20 is 25.
    EXPECT_EQ(undo.counter(), 25);
    EXPECT_EQ(undo.entryCaption(1), "Backup 6");
    EXPECT_EQ(undo.entryCaption(20), "Backup 25");
    EXPECT_EQ(undo.entryBackup(20), std::optional<int>(25));

    // These 26 pairs bring the total to 51, one past the cap. The counter stays at 50, and the
    // list covers 31 to 50.
    for (int i = 25; i < 51; ++i)
        pair(undo);
    EXPECT_EQ(undo.counter(), 50);
    EXPECT_EQ(undo.entryCaption(1), "Backup 31");
    EXPECT_EQ(undo.entryCaption(20), "Backup 50");
    EXPECT_EQ(pair(undo), std::optional<int>(50)); // overwrites Undo50
    EXPECT_EQ(UndoPictures::fileName(50), "Undo50.bmp");
}

TEST(UndoPictures, UndoStepsDownToTheRestore)
{
    UndoPictures undo;
    for (int i = 0; i < 3; ++i)
        pair(undo);
    // A step answers with the number below the counter: 3 gives 2, then 2 gives 1. From 1 there is
    // no lower backup, so the third step answers with none.
    EXPECT_EQ(undo.undoStep(), std::optional<int>(2));
    EXPECT_EQ(undo.undoStep(), std::optional<int>(1));
    // Loading a backup raises changes of its own. Mark "3" lets that pair pass, as it does for the
    // window's first load; without it each undo would add a new backup.
    EXPECT_EQ(undo.mark(), "3");
    EXPECT_FALSE(undo.undoStep().has_value()); // restore of the picture file
    EXPECT_EQ(undo.counter(), 0);
    EXPECT_FALSE(pair(undo).has_value()); // the restore's pair makes no backup
    EXPECT_FALSE(undo.undoStep().has_value());
    EXPECT_EQ(undo.counter(), 0);
    // Undo leaves the list: entry 3 still loads backup 3.
    EXPECT_EQ(undo.entryBackup(3), std::optional<int>(3));
}

TEST(UndoPictures, GhostEntriesNameTheirOwnNumbers)
{
    UndoPictures undo;
    // With no backup made, an entry has nothing to load. Once the ghost entries are shown, each
    // caption takes the entry's own position as its number, not one counted back from the newest.
    EXPECT_FALSE(undo.entryBackup(5).has_value());
    undo.showGhostEntries();
    EXPECT_EQ(undo.entryCaption(5), "Backup 5");
    EXPECT_EQ(undo.entryCaption(20), "Backup 20");
    EXPECT_FALSE(undo.ghostShown());
}

TEST(EditorCanvas, CommitAndLoadRaiseOneChangeEach)
{
    EditorCanvas canvas;
    int changes = 0;
    QObject::connect(&canvas, &EditorCanvas::changed, [&] { ++changes; });
    // This is the first of the two changes counted below; commit raises the second. Drawing on the
    // working picture raises none, so code that draws must commit before listeners hear of it.
    canvas.setStoredPicture(EditorCanvas::blank(40, 30));
    canvas.working().setPixel(3, 4, qRgb(255, 0, 0));
    // The stored picture must not share pixels with the working one: a stroke stays out of it
    // until commit copies it over.
    EXPECT_NE(canvas.stored().pixel(3, 4), qRgb(255, 0, 0));
    canvas.commit();
    EXPECT_EQ(canvas.stored().pixel(3, 4), qRgb(255, 0, 0));
    EXPECT_EQ(changes, 2);

    QTemporaryDir dir;
    const QString bmp = dir.filePath("a.bmp");
    ASSERT_TRUE(canvas.saveWorking(platform::FileWriter::UsersName(bmp)));
    // A second canvas proves that the picture came from the file, and that loading fills the
    // working picture as well as the stored one.
    EditorCanvas other;
    ASSERT_TRUE(other.loadStored(bmp));
    EXPECT_EQ(other.size(), QSize(40, 30));
    EXPECT_EQ(other.working().pixel(3, 4), qRgb(255, 0, 0));
}

TEST(EditorCanvas, CommitChangedCopiesTheChangedRectangleOnly)
{
    struct Row {
        const char* name;
        QList<QPoint> drawn;
        QRect expected;
    };
    // The expected rectangle is the smallest one around all drawn points, whatever their order: x
    // from 5 to 30 and y from 2 to 20 in the last row. A QRect made from two points includes both
    // corners.
    const Row rows[] = {
        {"nothing drawn", {}, QRect()},
        {"one pixel", {{3, 4}}, QRect(3, 4, 1, 1)},
        {"first and last pixel", {{0, 0}, {39, 29}}, QRect(0, 0, 40, 30)},
        {"right to left", {{30, 2}, {5, 20}, {17, 11}}, QRect(QPoint(5, 2), QPoint(30, 20))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCanvas canvas;
        canvas.setStoredPicture(EditorCanvas::blank(40, 30));
        // Counting starts after the first picture is set, so the one change expected below is
        // commitChanged's own. It is raised even when nothing was drawn and the rectangle is null.
        int changes = 0;
        QObject::connect(&canvas, &EditorCanvas::changed, [&] { ++changes; });
        for (const QPoint& at : row.drawn)
            canvas.working().setPixel(at, qRgb(255, 0, 0));
        EXPECT_EQ(canvas.commitChanged(), row.expected);
        // Comparing the whole pictures catches a rectangle that is too small: a drawn pixel left
        // outside it would still differ here.
        EXPECT_EQ(canvas.stored(), canvas.working());
        EXPECT_EQ(changes, 1);
    }
}

// The bitmap streamed into the user's file is byte for byte the one the image
// writer makes, whatever the row padding, and reads back as the picture.
TEST(EditorCanvas, AStreamedBitmapIsTheImageWritersOwn)
{
    QTemporaryDir dir;
    // At three bytes a pixel, widths of 1, 3, 257 and 640 need 1, 3, 1 and 0 bytes to fill a row
    // up to a multiple of four.
    for (const QSize size : {QSize(1, 1), QSize(3, 130), QSize(257, 65), QSize(640, 2)}) {
        SCOPED_TRACE(size.width());
        // The comparison at the end of the loop takes the format into account as well as the
        // pixels, so the source is brought to RGB32, the format the picture is expected to be read
        // back in.
        const QImage picture = picturetest::noisyGradient(size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
        // Both names are used again for each size. The last bitmap is far smaller than the one
        // before it, so bytes left over from the longer file would show up in the comparison.
        const QString mine = dir.filePath("mine.bmp");
        const QString theirs = dir.filePath("theirs.bmp");
        ASSERT_TRUE(picture::EditorCanvas::writeBitmap(picture, platform::FileWriter::UsersName(mine)));
        ASSERT_TRUE(picture.save(theirs, "BMP"));
        EXPECT_EQ(picturetest::readAll(mine), picturetest::readAll(theirs));
        EXPECT_TRUE(picture::EditorCanvas::readPicture(mine) == picture);
    }
}

TEST(EditorCanvas, UnreadablePicturesChangeNothing)
{
    QTemporaryDir dir;
    EditorCanvas canvas;
    canvas.setStoredPicture(EditorCanvas::blank(10, 10));
    int changes = 0;
    QObject::connect(&canvas, &EditorCanvas::changed, [&] { ++changes; });

    QImage full(64, 64, QImage::Format_RGB32);
    full.fill(Qt::blue);
    ASSERT_TRUE(full.save(dir.filePath("full.png")));
    const QByteArray bytes = picturetest::readAll(dir.filePath("full.png"));
    // Half of a PNG still starts with a valid signature, so this file passes for a picture until
    // its data runs out. The text file fails on its content, and the third name below does not
    // exist.
    ASSERT_TRUE(picturetest::writeAll(dir.filePath("cut.png"), bytes.left(bytes.size() / 2)));
    ASSERT_TRUE(picturetest::writeAll(dir.filePath("text.bmp"), "not a picture"));

    for (const char* name : {"cut.png", "text.bmp", "missing.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(canvas.loadStored(dir.filePath(name)));
    }
    // A failed load must leave both the picture and its listeners alone: the canvas keeps its 10 x
    // 10 size and no change is raised.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(canvas.size(), QSize(10, 10));
    // 100000 x 100000 is ten thousand million pixels. Such a request answers with a null picture,
    // so callers have to test for that before drawing.
    EXPECT_TRUE(EditorCanvas::blank(100000, 100000).isNull());
}

TEST(EditorCanvas, PicturesOfTensOfMegapixelsRead)
{
    // 6000 x 6000 (a camera photo or a capture of large screens) takes more
    // memory than the image reader allows by default, yet stays under the
    // editor's own cap.
    QTemporaryDir dir;
    // At four bytes a pixel this picture takes 144,000,000 bytes, about 137 MB.
    QImage large(6000, 6000, QImage::Format_RGB32);
    ASSERT_FALSE(large.isNull());
    large.fill(qRgb(0, 128, 255));
    ASSERT_TRUE(large.save(dir.filePath("large.png")));
    // The source is let go before reading, so that two pictures of this size are not held at once.
    large = QImage();
    const QImage read = EditorCanvas::readPicture(dir.filePath("large.png"));
    ASSERT_EQ(read.size(), QSize(6000, 6000));
    // The last pixel of the last row shows that the picture was decoded to its end.
    EXPECT_EQ(read.pixel(5999, 5999), qRgb(0, 128, 255));
}

TEST(EditorCanvas, TransparencyLandsOnWhite)
{
    QTemporaryDir dir;
    QImage clear(4, 4, QImage::Format_ARGB32);
    // Transparent pixels have zero in their colour bytes too, so merely dropping the alpha would
    // turn them black. White shows that the picture was laid over a white ground.
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(dir.filePath("clear.png")));
    const QImage read = EditorCanvas::readPicture(dir.filePath("clear.png"));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(EditorLayout, ScrollBarsFollowTheCanvas)
{
    struct Case {
        QSize canvas;
        bool hBarBefore;
        bool v, h;
    };
    // Inner 600 x 400 gives a viewport of 525 x 346.
    const Case cases[] = {
        {{100, 100}, false, false, false},
        {{100, 346}, false, true, false},  // exactly as high: shown
        {{100, 330}, false, false, false}, // up to 20 less: only with the other bar
        {{100, 330}, true, true, false},
        {{900, 900}, false, true, true},
        {{510, 900}, false, true, true},   // width + 20 >= viewport with the vertical bar
    };
    // hBarShown carries the previous layout's state into this one: a canvas 330 high fits in 346
    // alone, but not with 20 more for a horizontal bar already there (350). A canvas 510 wide
    // likewise needs its bar once the vertical one takes 20, as 530 is over 525.
    for (const Case& c : cases) {
        EditorLayoutInput in;
        in.inner = {600, 400};
        in.canvas = c.canvas;
        in.hBarShown = c.hBarBefore;
        const EditorLayoutResult r = layoutEditor(in);
        SCOPED_TRACE(c.canvas.width() * 10000 + c.canvas.height());
        EXPECT_EQ(r.viewport, QSize(525, 346));
        EXPECT_EQ(r.vBarShown, c.v);
        EXPECT_EQ(r.hBarShown, c.h);
        EXPECT_EQ(r.cornerShown, c.v && c.h);
        // Bar positions are checked even in the cases where the bars are hidden. A bar is 16 thick
        // with a gap of 4, so its length is the viewport's less 4, or less 20 when the other bar
        // is shown: 521 or 505 across, 342 or 326 down.
        EXPECT_EQ(r.hBar.top(), 346 - 16 - 4);
        EXPECT_EQ(r.vBar.left(), 525 - 16 - 4);
        EXPECT_EQ(r.hBar.width(), c.v ? 505 : 521);
        EXPECT_EQ(r.vBar.height(), c.h ? 326 : 342);
        EXPECT_EQ(r.panelLeft, 528);
        EXPECT_EQ(r.rowTop, 27 + 346 + 5);
        EXPECT_EQ(r.listTop, 27 + 346 + 3);
        EXPECT_EQ(r.bandWidth, 597);
    }
    // A canvas wider than the viewport gives the plain difference, 900 - 525 = 375. The narrower
    // ones gain the 20 of a bar: 510 - 525 + 20 = 5 and 100 - 525 + 20 = -405, so the result can
    // be negative.
    EXPECT_EQ(scrollMaximum(900, 525), 375);
    EXPECT_EQ(scrollMaximum(510, 525), 5);
    EXPECT_EQ(scrollMaximum(100, 525), -405);
}

TEST(EditorLayout, SmallWindowKeepsTheLastViewport)
{
    EditorLayoutInput in;
    // Taking off the 75 and 54 that surround the viewport would leave -15 x -14 here, so the size
    // passed in from the previous layout is kept.
    in.inner = {60, 40};
    in.viewport = {200, 100};
    const EditorLayoutResult r = layoutEditor(in);
    EXPECT_EQ(r.viewport, QSize(200, 100));
}

TEST(ToolGeometry, PreviewsGrowOnlyRightAndDown)
{
    const QRect last(10, 10, 30, 20);
    // Each direction is decided by itself. Dragging left of the start keeps the last width of 30
    // while the height still follows the pointer, and a pointer on the start itself gives an empty
    // box, not the last one.
    EXPECT_EQ(dragBox({10, 10}, {50, 40}, last), QRect(10, 10, 40, 30));
    EXPECT_EQ(dragBox({10, 10}, {5, 40}, last), QRect(10, 10, 30, 30));
    EXPECT_EQ(dragBox({10, 10}, {5, 2}, last), QRect(10, 10, 30, 20));
    EXPECT_EQ(dragBox({10, 10}, {10, 10}, last), QRect(10, 10, 0, 0));
}

TEST(ToolGeometry, ModifierShapesDrawTheirPreviewSquare)
{
    EXPECT_EQ(previewForm(ToolRectangle, true), PreviewForm::Square);
    EXPECT_EQ(previewForm(ToolOval, false), PreviewForm::Oval);
    EXPECT_EQ(previewForm(ToolRoundRect, true), PreviewForm::RoundSquare);
    EXPECT_EQ(previewForm(ToolText, true), PreviewForm::Square);
    const QRect box(10, 20, 60, 20);
    // The square's side is the shorter one, 20, and it is centred along the longer: 10 + (60 - 20)
    // / 2 = 30. Preview and release must agree on it, or the shape would jump when the button is
    // let go.
    EXPECT_EQ(centredSquare(box), QRect(30, 20, 20, 20));
    EXPECT_EQ(shapeOnRelease(box, true), centredSquare(box));
    EXPECT_EQ(shapeOnRelease(box, false), box);
    // The corner is a quarter of each side with the fraction dropped: 43 / 4 gives 10 and 9 / 4
    // gives 2.
    EXPECT_EQ(roundCorner(QRect(0, 0, 43, 9)), QPoint(10, 2));
}

TEST(ToolGeometry, SprayEraserAndTextBox)
{
    // The second argument is a fraction from 0 up to but not including 1. For size 3 it spreads
    // over 30 whole offsets, -15 to 14, so 15 itself is not reached.
    EXPECT_EQ(sprayOffset(3, 0.0), -15);
    EXPECT_EQ(sprayOffset(3, 0.99999), 14);
    // The pointer sits at the box's lower left corner. Both corner points belong to the box, which
    // makes it 13 x 9 pixels.
    EXPECT_EQ(eraserBox({100, 50}), QRect(QPoint(100, 42), QPoint(112, 50)));
    EXPECT_TRUE(textBoxWidens(16.2, 1, 9));  // 1 x 9 x 0.8 + 9 = 16.2
    EXPECT_FALSE(textBoxWidens(16.3, 1, 9));
}

TEST(ToolGeometry, FloodFillStaysInsideItsRegion)
{
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 40; ++y)
        image.setPixel(25, y, qRgb(0, 0, 0)); // a wall
    // The answer is the number of pixels changed: columns 0 to 24 left of the wall, 25 x 40 =
    // 1000. The wall runs the full height, so the fill has no way round it.
    EXPECT_EQ(floodFill(image, {3, 3}, qRgb(255, 0, 0)), 25 * 40);
    EXPECT_EQ(image.pixel(24, 39), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(26, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(25, 5), qRgb(0, 0, 0));
    // Filling a region with the colour it already has must stop at once with 0, since filled
    // pixels could not be told from those still to fill. A start outside the picture also changes
    // nothing.
    EXPECT_EQ(floodFill(image, {3, 3}, qRgb(255, 0, 0)), 0); // its own colour
    EXPECT_EQ(floodFill(image, {-1, 3}, qRgb(0, 255, 0)), 0);

    // A large open area fills without deep recursion.
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::white);
    EXPECT_EQ(floodFill(big, {1500, 1000}, qRgb(1, 2, 3)), 3000LL * 2000);
}

TEST(PaperSize, AspectKeptForChoicesAndTyping)
{
    PaperSize size({400, 300});
    size.setKeepAspect(true);
    // With the aspect kept, the width leads and the height follows at 300 / 400: 640 gives 480,
    // and 1280 gives 960 instead of the 1024 passed in.
    size.choose(0, {1280, 1024});
    EXPECT_EQ(size.proposed(), QSize(640, 480));
    size.choose(3, {1280, 1024});
    EXPECT_EQ(size.proposed(), QSize(1280, 960));

    // An edit answers with the text for the other field, here 100 x 0.75 = 75. An empty or zero
    // entry is put back as "1", so neither side of the paper can become 0.
    PaperSize::Edit edit = size.widthEdited("100");
    EXPECT_EQ(edit.otherText, "75");
    EXPECT_EQ(size.proposed(), QSize(100, 75));
    edit = size.widthEdited("");
    EXPECT_EQ(edit.ownText, "1");
    EXPECT_EQ(edit.otherText, "1"); // 0.75 rounds to 1
    edit = size.heightEdited("0");
    EXPECT_EQ(edit.ownText, "1");

    PaperSize wide({1000, 10});
    wide.setKeepAspect(true);
    EXPECT_EQ(wide.widthEdited("40").otherText, "1"); // 0.4 rounds to 0, becomes 1
}

TEST(PaperSize, ChoicesAndPercentWithoutAspect)
{
    PaperSize size({401, 301});
    size.choose(4, {});
    EXPECT_EQ(size.proposed(), QSize(200, 150)); // 200.5 and 150.5 round to even
    size.choose(5, {});
    EXPECT_EQ(size.proposed(), QSize(802, 602));
    // The percentage is taken of the original 401 x 301, not of the doubled size proposed just
    // before, which would have given 401 x 301 again. Text that is not a number leaves the
    // proposal as it was.
    size.percent("50");
    EXPECT_EQ(size.proposed(), QSize(200, 150));
    size.percent("x");
    EXPECT_EQ(size.proposed(), QSize(200, 150));
    EXPECT_TRUE(PaperSize::unchanged({401, 301}, {401, 301}));
    // Halves go to the even neighbour, so 2.5 goes down and 3.5 goes up; ordinary rounding would
    // give 3 for the first.
    EXPECT_EQ(PaperSize::roundEven(2.5), 2);
    EXPECT_EQ(PaperSize::roundEven(3.5), 4);
}

TEST(EditorTexts, ColoursAndPaths)
{
    // A colour number holds red in its lowest byte, so 255 is pure red, while the HTML text puts
    // red first.
    EXPECT_EQ(colorToHtml(255), "#FF0000");
    EXPECT_EQ(colorToHtml(0), "#000000");
    EXPECT_EQ(colorToHtml(colourNumber(0x12, 0x34, 0x56)), "#123456");
    EXPECT_EQ(fileNameOf("/pics/a.jpg"), "a.jpg");
    // The folder keeps its closing slash, so a file name can be appended directly; a bare name
    // gives an empty folder.
    EXPECT_EQ(folderOf("/pics/a.jpg"), "/pics/");
    EXPECT_EQ(folderOf("a.jpg"), "");
    EXPECT_EQ(pathWithType("/pics/photo", "jpg"), "/pics/photo.jpg");
    EXPECT_EQ(pathWithType("/pics/photo.bmp", "jpg"), "/pics/photo.jpg");
    // A dot in a folder's name does not count as the start of a type, so the type is added to the
    // file name and the folder stays whole.
    EXPECT_EQ(pathWithType("/my.pics/photo", "jpg"), "/my.pics/photo.jpg");
    EXPECT_TRUE(saveWritesInPlace("/pics/a.BmP"));
    EXPECT_FALSE(saveWritesInPlace("/pics/a.jpg"));
}

TEST(EditorTexts, SaveAsProposalByTag)
{
    struct Case {
        const char* tag;
        const char* path;
        int index;
    };
    // The filter index has to match the proposed type: 1 for jpg, 2 for gif and 3 for bmp. The web
    // page tag proposes a jpg, the type of the picture and not of the page.
    const Case cases[] = {{"GIF", "/pics/a.gif", 2}, {"IMG", "/pics/a.bmp", 3}, {"PIC", "/pics/a.jpg", 1},
                          {"HTM", "/pics/a.jpg", 1}, {"JPG", "/pics/a.jpg", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const SaveAsProposal p = saveAsProposal("/pics/a.png", c.tag);
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.filterIndex, c.index);
    }
}

TEST(EditorTexts, ActionButtonFollowsTheList)
{
    EXPECT_EQ(actionItems().size(), 7);
    EXPECT_EQ(actionItems().at(2), "Set this Picrure as Backround");
    // The second argument is the JPEG quality. It appears in the JPG caption, while the bitmap's
    // caption leaves it out. The tag is the kind of text that saveAsProposal takes above.
    const ActionButton jpg = actionFor(3, 75);
    EXPECT_EQ(jpg.caption, "Save as JPG Picture quality 75%");
    EXPECT_EQ(jpg.tag, "JPG");
    EXPECT_EQ(actionFor(5, 100).caption, "Save picture as Bitmap BMP Picture true color");
    EXPECT_EQ(actionFor(6, 100).tag, "HTM");
}

TEST(EditorTexts, PagesByteForByte)
{
    EXPECT_EQ(previewPage("/pics/a.gif"),
              QByteArray("<HTML>\r\n<HEAD>\r\n<META NAME=\"GENERATOR\"Content=\" Lumbrae v1.03\">\r\n"
                         "<TITLE>Untitled</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
                         "<P align=center><IMG  hspace=0 src=\"/pics/a.gif\" align=baseline\r\n"
                         "border=0></P>\r\n</BODY></HTML>\r\n"));
    // An empty link leaves out the anchor altogether, and the third argument becomes the border
    // width. Lines end in CR LF, and spacing counts, because the whole page is compared.
    EXPECT_EQ(webPage("/pics/a.gif", "", "0"),
              QByteArray("<HTML><HEAD></HEAD>\r\n<BODY>\r\n<P align=center><img alt=\"\" hspace=0 "
                         "src=\"/pics/a.gif\"align=baseline border=0 ></P></BODY>\r\n</HTML>\r\n"));
    EXPECT_EQ(webPage("/pics/a.gif", "http://www.x.org", "2"),
              QByteArray("<HTML><HEAD></HEAD>\r\n<BODY>\r\n<P align=center><a href=\"http://www.x.org\">"
                         "<img alt=\"\" hspace=0 src=\"/pics/a.gif\"align=baseline border=2 ></a>\r\n"
                         "</P></BODY>\r\n</HTML>\r\n"));
    // Markup in a path or link is escaped.
    const QByteArray hostile = webPage("/p/\"><script>.gif", "a\"b", "0");
    EXPECT_FALSE(hostile.contains("<script>"));
    EXPECT_TRUE(hostile.contains("&quot;&gt;&lt;script&gt;"));
    EXPECT_TRUE(previewPage("/p/a&b.gif").contains("a&amp;b.gif"));
}

TEST(EditorTexts, PagesFindPicturesWhoseNamesHoldUrlCharacters)
{
    // The browser reads src as an address: "#", "?" and "%" in a file name must
    // not turn into a fragment, a query or an escape.
    const QUrl pageUrl = QUrl::fromLocalFile(QStringLiteral("/suite/Temp/Preview.html"));
    // The last name really contains "%25". If its percent sign were not escaped, the address would
    // decode to "100% & more.jpg", a different file.
    for (const QString& path : {QStringLiteral("/pics/a.gif"), QStringLiteral("/pics/photo #1.gif"),
                               QStringLiteral("/pics/why?.bmp"), QStringLiteral("/pics/100%25 & more.jpg")}) {
        for (const QByteArray& page : {previewPage(path), webPage(path, QString(), QStringLiteral("0"))}) {
            const QRegularExpressionMatch src = QRegularExpression(QStringLiteral("src=\"([^\"]*)\""))
                                                    .match(QString::fromUtf8(page));
            ASSERT_TRUE(src.hasMatch()) << page.constData();
            // The address is taken apart in the order a browser would: the HTML escape is undone
            // first, then the address is resolved against the page's own and its percent escapes
            // decoded. The ampersand is the one character in these paths that needs an HTML
            // escape.
            QString address = src.captured(1);
            address.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            EXPECT_EQ(pageUrl.resolved(QUrl(address)).toLocalFile(), path) << address.toStdString();
        }
    }
}

TEST(SelectionState, CommitPaintsOnlyPlacedSelectionsThatHoldPixels)
{
    SelectionState s;
    s.box = QRect(0, 0, 10, 10);
    EXPECT_FALSE(s.commitPaints()); // never dragged
    s.placement = "Select ON";
    EXPECT_TRUE(s.commitPaints());
    s.box = QRect(0, 0, 9, 1); // a pasted icon however small
    EXPECT_TRUE(s.commitPaints());
    s.box = QRect(5, 5, 0, 0); // a click that selected nothing
    EXPECT_FALSE(s.commitPaints());
    // The box is large and already placed, so the armed crop mode alone is what keeps the commit
    // from painting.
    s.box = QRect(0, 0, 40, 40);
    s.mode = SelectionState::Mode::CropArmed;
    EXPECT_FALSE(s.commitPaints());

    s.mode = SelectionState::Mode::Move;
    s.liftMark = "/a.bmp";
    // The lifted area is repainted in move mode, and just for the picture whose path was marked
    // when lifting; after a switch to another picture, or in copy mode, the source area stays as
    // it is.
    EXPECT_TRUE(s.repaintsLiftArea("/a.bmp"));
    EXPECT_FALSE(s.repaintsLiftArea("/b.bmp"));
    s.mode = SelectionState::Mode::Copy;
    EXPECT_FALSE(s.repaintsLiftArea("/a.bmp"));
}

TEST(EditorCanvas, ShippedPointerAndGalleryPicturesRead)
{
    for (const char* name : {"selectarea", "NormDraw", "Erase", "FillRgn", "Brush2", "Sprey", "pinp", "rect", "Circle",
                             "rect2", "Text"}) {
        SCOPED_TRACE(name);
        // The source folder is joined to the path while compiling, so the pictures are found
        // whatever folder the test is started from.
        const QImage cursor =
            EditorCanvas::readPicture(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Help/%1.cur").arg(name));
        EXPECT_EQ(cursor.size(), QSize(32, 32));
    }
    EXPECT_EQ(EditorCanvas::readPicture(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Database/Gallery/Meadow.bmp"))
                  .size(),
              QSize(64, 48));
}
