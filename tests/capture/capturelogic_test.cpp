/*
 * Checks the capture functions by their return values, with no window or screen involved. Several
 * tests run a table of cases and name the failing one in their message. The geometry test goes
 * through a settings store in a temporary folder, and the office test parses the generated XML and
 * decodes the picture out of it.
 */
#include "capture/capturelogic.h"

#include "platform/core/settingsstore.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace CaptureLogic;

TEST(CaptureLogic, DelayBoxText)
{
    // The leading number is read and written back in its plain form: the comma ends "2,5" at 2,
    // ".5" gains its zero, "1.50" loses its last one, and a text without a number becomes 0. A
    // minus sign survives here; the wait below treats such a delay as none.
    const std::pair<const char*, const char*> cases[] = {
        {"0.2", "0.2"}, {"2,5", "2"}, {".5", "0.5"}, {"abc", "0"}, {"1.50", "1.5"},
        {"3 sec", "3"}, {"-1", "-1"}, {"", "0"}, {" 4", "4"}, {"7.", "7"},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(normalizedDelayText(QString::fromLatin1(typed)), QString::fromLatin1(shown)) << typed;
}

TEST(CaptureLogic, WaitUntilTheClockSecondPassesTheDelay)
{
    const QDate day(2026, 1, 2);
    struct Case {
        const char* delay;
        QTime now;
        int ms;
    };
    // The delay is rounded to whole seconds, and the wait ends when the clock's second has moved
    // on by more than that. Starting at 12:00:00.500 with 5, this is 12:00:06, so 5500 ms. A delay
    // of 0.2 rounds to 0 but still waits for the next second, unlike 0 itself.
    const Case cases[] = {
        {"0.2", QTime(12, 0, 0, 990), 10},      // the next tick of the second
        {"0.2", QTime(12, 0, 0, 0), 1000},
        {"5", QTime(12, 0, 0, 500), 5500},       // between 5 and 6 seconds
        {"5", QTime(12, 0, 0, 0), 6000},
        {"0", QTime(12, 0, 0, 500), 0},
        {"-3", QTime(12, 0, 0, 500), 0},
        {"abc", QTime(12, 0, 0, 500), 0},
        {"1.6", QTime(12, 0, 0, 250), 2750},     // rounded to 2 s
        {"3600", QTime(12, 0, 0, 0), 31000},     // no more than the spinner's 30 s
        {"1e300", QTime(12, 0, 0, 0), 31000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waitMilliseconds(QDateTime(day, c.now), QString::fromLatin1(c.delay)), c.ms) << c.delay;
}

TEST(CaptureLogic, StoredPlaceDefaultsAndPullBack)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    const QRect current(1, 2, 3, 4);
    // An empty store gives fixed defaults and not the current geometry.
    EXPECT_EQ(storedGeometryTwips(store, current), QRect(1500, 1500, 5565, 3510));
    store.setValue("capture", "Settings", "PaintLeft", "2400");
    store.setValue("capture", "Settings", "PaintTop", "left");     // not a number: keeps the coordinate
    store.setValue("capture", "Settings", "PaintWidth", "6000.4");
    // Each coordinate is settled on its own: the unreadable top falls back to the current 2, the
    // width is rounded to 6000, and the height, never stored, keeps its default of 3510.
    EXPECT_EQ(storedGeometryTwips(store, current), QRect(2400, 2, 6000, 3510));

    storeGeometryTwips(store, QRect(10, 20, 300, 400));
    EXPECT_EQ(store.value("capture", "Settings", "PaintHeight"), "400");
    EXPECT_EQ(storedGeometryTwips(store, current), QRect(10, 20, 300, 400));

    // At 15 twips per pixel this is a screen of 1024 × 768 pixels.
    const QSize screen(15360, 11520);
    // A window that starts beyond the right or lower edge is put 2000 twips inside it: 15360 -
    // 2000 = 13360. Places off the left or upper edge are left alone.
    EXPECT_EQ(pulledBack(QRect(15361, 100, 5, 5), screen), QRect(13360, 100, 5, 5));
    EXPECT_EQ(pulledBack(QRect(15360, 100, 5, 5), screen), QRect(15360, 100, 5, 5)); // equal stays
    EXPECT_EQ(pulledBack(QRect(100, 11600, 5, 5), screen), QRect(100, 9520, 5, 5));
    EXPECT_EQ(pulledBack(QRect(-9000, -9000, 5, 5), screen), QRect(-9000, -9000, 5, 5));
}

TEST(CaptureLogic, ExtensionRule)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"shot", "jpg", "shot.jpg"},
        {"shot.png", "gif", "shot.gif"},
        {"shot.", "bmp", "shot.bmp"},
        {"/tmp/my.pics/shot", "jpg", "/tmp/my.pics/shot.jpg"}, // a dot in a folder is no extension
        {"/tmp/my.pics/shot.old.bmp", "jpg", "/tmp/my.pics/shot.old.jpg"},
        {"/tmp/pics/shot", "gif", "/tmp/pics/shot.gif"},
    };
    for (const auto& [path, extension, expected] : cases)
        EXPECT_EQ(savePath(QString::fromLatin1(path), QString::fromLatin1(extension)), QString::fromLatin1(expected))
            << path;
}

TEST(CaptureLogic, RubberBandAndPrintedPart)
{
    // The two points may come in either order. A side is the plain difference of the coordinates,
    // 300 - 100 = 200, but at least 1, so a click still selects one pixel.
    EXPECT_EQ(bandRect({300, 200}, {100, 50}), QRect(100, 50, 200, 150));
    EXPECT_EQ(bandRect({100, 50}, {300, 200}), QRect(100, 50, 200, 150));
    EXPECT_EQ(bandRect({7, 9}, {7, 9}), QRect(7, 9, 1, 1));
    EXPECT_EQ(bandRect({5, 10}, {50, 10}), QRect(5, 10, 45, 1));
    EXPECT_EQ(bandRect({5, -3}, {-2, 4}), QRect(-2, -3, 7, 7));

    // The print window is the screen plus 150 × 300 twips (10 × 20 pixels at 96 dpi).
    EXPECT_EQ(printedPart({2000, 100}, {1024, 768}, 96), QRect(0, 0, 1034, 100));
    // Each side is limited separately: 5000 rows stop at 768 + 20 = 788, while the 50 columns stay
    // whole.
    EXPECT_EQ(printedPart({50, 5000}, {1024, 768}, 96), QRect(0, 0, 50, 788));
    EXPECT_EQ(printedPart({50, 60}, {1024, 768}, 96), QRect(0, 0, 50, 60));
}

TEST(CaptureLogic, OfficeFilesHoldThePicture)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // One odd pixel in the corner would give away a picture that was mirrored or turned.
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    struct Case {
        OfficeKind kind;
        const char* module;
        const char* container; // the element the picture sits in
    };
    const Case cases[] = {
        {OfficeKind::Text, "--writer", "p"},
        {OfficeKind::Spreadsheet, "--calc", "table-cell"},
        {OfficeKind::Presentation, "--impress", "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(officeModuleArgument(c.kind), QString::fromLatin1(c.module));
        QXmlStreamReader xml(flatOdf(c.kind, picture));
        // Holds the names of the elements that are open at the moment, the innermost last.
        QStringList path;
        QString frameParent;
        QByteArray data;
        int pages = 0;
        int cells = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                // The frame itself is not on the path yet, so the last name there is its parent.
                if (xml.name() == QLatin1String("frame"))
                    frameParent = path.value(path.size() - 1);
                if (xml.name() == QLatin1String("page"))
                    ++pages;
                if (xml.name() == QLatin1String("table-cell"))
                    ++cells;
                // readElementText also consumes the end tag. The element must stay off the path,
                // because no end event would come to remove it.
                if (xml.name() == QLatin1String("binary-data"))
                    data = QByteArray::fromBase64(xml.readElementText().toLatin1());
                else
                    path.append(xml.name().toString());
            } else if (xml.isEndElement() && !path.isEmpty()) {
                path.removeLast();
            }
        }
        // The loop also ends when the XML is malformed, so this is checked before the collected
        // values are compared.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(frameParent, QString::fromLatin1(c.container));
        // PNG loses nothing, so the pixels must match exactly. The conversion is needed because
        // images of different formats do not compare as equal.
        EXPECT_EQ(QImage::fromData(data, "PNG").convertToFormat(QImage::Format_RGB32), picture);
        if (c.kind == OfficeKind::Presentation) {
            EXPECT_EQ(pages, 1);
        }
        if (c.kind == OfficeKind::Spreadsheet) {
            EXPECT_EQ(cells, 1); // cell A1
        }
    }
}
