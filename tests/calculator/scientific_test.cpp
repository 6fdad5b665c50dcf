// The panel window offscreen: its keys drive the engine, the keyboard goes
// through the window's key preview, and Calc's window takes its start value from
// the clipboard and gives its results back there.
#include "tests/calculator/fakehost.h"

#include "calculator/clipboardhost.h"
#include "calculator/scientific.h"
#include "tests/support/captions.h"

#include "platform/core/twips.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens panels on a settings folder that lives as long as one test, and remembers each window so
// that TearDown can delete it.
class Panel : public ::testing::Test {
protected:
    // The panel takes over the host. Its settings store works on the fixture's folder, so a test
    // can make a second store there and read what the panel saved.
    scientific* open(std::unique_ptr<calculator::CalcHost> host)
    {
        auto* panel = new scientific(std::move(host), platform::SettingsStore(dir.path()));
        windows.append(panel);
        return panel;
    }
    scientific* openFake()
    {
        auto host = std::make_unique<FakeHost>();
        // The bare pointer has to be taken before the move, which leaves the unique_ptr null. It
        // does not own the host and is good only while the panel keeps it.
        fake = host.get();
        return open(std::move(host));
    }
    void TearDown() override
    {
        // A test may already have deleted its window, directly or through the panel's own off key.
        // The QPointer is then null and the delete does nothing.
        for (const QPointer<scientific>& w : windows)
            delete w.data();
    }

    QTemporaryDir dir;
    FakeHost* fake = nullptr;
    QList<QPointer<scientific>> windows;
};

QString display(const scientific& panel)
{
    return panel.label(2)->text();
}

} // namespace

TEST_F(Panel, KeysAndLabelsFollowTheEngine)
{
    scientific* panel = openFake();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral(" Quarn Calc "));
    EXPECT_TRUE(panel->windowFlags() & Qt::Tool);
    EXPECT_EQ(panel->minimumSize(), panel->maximumSize()) << "a fixed window";
    EXPECT_EQ(display(*panel), QStringLiteral("0."));
    // Keys are looked up by their caption here and not by name. The break stops at the first
    // match, so each caption stands for exactly one click.
    for (const char* caption : {"1", "0", "0", "+", "2", "="})
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) {
                b->click();
                break;
            }
    EXPECT_EQ(display(*panel), QStringLiteral(" 102"));
    EXPECT_EQ(panel->Text1()->text(), QStringLiteral(" 102"));
    // The rate in a fresh settings folder works out at 18 %: 102 × 0.18 = 18.36 in label 11, and
    // 102 + 18.36 = 120.36 in label 9.
    EXPECT_EQ(panel->label(9)->text(), QStringLiteral("120.36"));
    EXPECT_EQ(panel->label(11)->text(), QStringLiteral("18.36"));
    // The panel keeps its own hidden list where the host lends none.
    ASSERT_NE(panel->Combo2(), nullptr);
    EXPECT_EQ(panel->Combo2()->currentText(), QStringLiteral(" 102"));
    // This key takes the 102 on display into the data list, which then reports one item and its
    // sum.
    panel->key(QStringLiteral("Command22"))->click();
    EXPECT_TRUE(panel->label(13)->isVisibleTo(panel));
    EXPECT_EQ(panel->label(13)->text(), QStringLiteral("n=1"));
    EXPECT_EQ(panel->label(7)->text(), QStringLiteral("Sum=102"));
    EXPECT_EQ(panel->Combo2()->count(), 1);

    panel->key(QStringLiteral("Command2"), 0)->click();
    panel->key(QStringLiteral("Command1"), 5)->click();
    panel->key(QStringLiteral("Command21"))->click();
    EXPECT_EQ(panel->key(QStringLiteral("Command21"))->text(), QStringLiteral("Set"));
    EXPECT_EQ(panel->key(QStringLiteral("Command21"))->toolTip(),
              QStringLiteral("Tax=Tax%/100 (Fe: Tax% = 10% => Tax=10/100 = 0.1)  "));
    // key() answers null for a key the panel does not carry, so callers that are unsure must check
    // before they click.
    EXPECT_EQ(panel->key(QStringLiteral("Command25")), nullptr) << "the about key is Calc's";
}

TEST_F(Panel, KeyboardGoesThroughTheKeyPreviewAndEnterPressesTheFocusedKey)
{
    scientific* panel = openFake();
    panel->show();
    panel->activateWindow();
    // An entry that accepted the focus would be a second receiver of typed characters, beside the
    // keys.
    EXPECT_EQ(panel->Text1()->focusPolicy(), Qt::NoFocus);
    QPushButton* seven = panel->key(QStringLiteral("Command1"), 7);
    seven->setFocus();
    // The characters go to the key "7", yet none of them is a 7: what reaches the display can only
    // have come through the window's preview.
    QTest::keyClicks(seven, QStringLiteral("12+33"));
    EXPECT_EQ(display(*panel), QStringLiteral(" 33"));
    // "<--" drops a digit and gives the focus to "=": Enter then presses it.
    panel->key(QStringLiteral("Command11"))->click();
    // With the last 3 dropped the pending sum is 12 + 3, hence the 15 after Enter.
    QPushButton* equals = panel->key(QStringLiteral("Command2"), 4);
    EXPECT_EQ(panel->focusWidget(), equals);
    QTest::keyClick(equals, Qt::Key_Return);
    EXPECT_EQ(display(*panel), QStringLiteral(" 15"));
    // The letter brings the display back to 0, so that the 7 pressed next starts a number of its
    // own.
    QTest::keyClicks(equals, QStringLiteral("d"));
    EXPECT_EQ(display(*panel), QStringLiteral(" 0"));
    // The space bar presses the focused key too.
    seven->setFocus();
    QTest::keyClick(seven, Qt::Key_Space);
    EXPECT_EQ(display(*panel), QStringLiteral(" 7"));
    // A character sent to the window itself is previewed alike.
    QTest::keyClicks(panel, QStringLiteral("*2="));
    EXPECT_EQ(display(*panel), QStringLiteral(" 14"));
}

TEST_F(Panel, OffUnloadsTheWindow)
{
    scientific* panel = openFake();
    panel->show();
    // The QPointer turns null once the window is destroyed, which makes the deletion visible
    // without touching freed memory.
    QPointer<scientific> alive(panel);
    panel->key(QStringLiteral("Command13"))->click();
    // A deferred deletion waits for an event loop, and none runs in this test. Delivering the
    // posted event by hand lets it happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// Every key of the panel, in each program that carries it, draws its caption
// inside its face (the keys' designed widths were measured with other fonts).
TEST_F(Panel, EveryKeyDrawsItsCaptionWhole)
{
    for (const calculator::PanelKind kind :
         {calculator::PanelKind::Shell, calculator::PanelKind::HtmlEditor, calculator::PanelKind::Program}) {
        SCOPED_TRACE(int(kind));
        auto host = std::make_unique<FakeHost>();
        // The kind is set here because the host moves into the panel on the next line and the
        // local pointer is null from then on.
        host->panelKind = kind;
        scientific* panel = open(std::move(host));
        panel->show();
        // Comparing the joined texts with an empty string makes a failure print the captions that
        // were cut, and not just their number.
        EXPECT_EQ(testenv::cutCaptions(panel).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// ---- Calc ----

class CalcProgram : public Panel {
protected:
    // ProgramHost works on the application's clipboard, which all tests in the process share. A
    // test that depends on the start value therefore fills or clears it before calling this.
    scientific* start() { return open(std::make_unique<calculator::ProgramHost>()); }
};

TEST_F(CalcProgram, StartValueComesFromTheClipboardWhichStaysAsItWas)
{
    QClipboard* clipboard = QApplication::clipboard();
    struct Row {
        const char* text; // null: a picture
        const char* display;
    };
    // Only a number above zero is taken over: "7abc" is read as 7, while -5, 0, an empty text and
    // a picture leave the display at its resting "0.".
    for (const Row& row : {Row{"7abc", "7"}, Row{"-5", "0."}, Row{"", "0."}, Row{"0", "0."}, Row{nullptr, "0."}}) {
        SCOPED_TRACE(row.text ? row.text : "picture");
        if (row.text) {
            clipboard->setText(QString::fromLatin1(row.text));
        } else {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            clipboard->setImage(picture);
        }
        scientific* calc = start();
        EXPECT_EQ(display(*calc), QString::fromLatin1(row.display));
        EXPECT_EQ(calc->Text1()->text(), QString::fromLatin1(row.display));
        if (row.text)
            EXPECT_EQ(clipboard->text(), QString::fromLatin1(row.text)) << "starting Calc keeps the clipboard";
        else
            EXPECT_TRUE(clipboard->mimeData()->hasImage());
        // Each row needs a fresh start, as the clipboard is read when the window is made. The
        // fixture's QPointer goes null here, so TearDown does not delete the window twice.
        delete calc;
    }
}

TEST_F(CalcProgram, WindowDifferencesAndTheAboutPicture)
{
    QApplication::clipboard()->clear();
    scientific* calc = start();
    calc->show();
    EXPECT_EQ(calc->windowTitle(), QStringLiteral(" Quarn Calculator"));
    const QRect screen = calc->screen()->availableGeometry();
    // manhattanLength adds the horizontal and the vertical offset, so the 8 pixels are the
    // allowance for both together.
    EXPECT_LE((calc->frameGeometry().center() - screen.center()).manhattanLength(), 8) << "centred on the screen";
    QLabel* picture = calc->Image1();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(195, 92));
    EXPECT_FALSE(picture->isVisibleTo(calc));
    QPushButton* about = calc->key(QStringLiteral("Command25"));
    ASSERT_NE(about, nullptr);
    about->click();
    EXPECT_TRUE(picture->isVisibleTo(calc));
    EXPECT_EQ(calc->label(6)->text(), QStringLiteral("Velmora 1.04 Vantix"));
    // The key works as a toggle for the picture, but the text it put into label 6 stays after the
    // picture is hidden.
    about->click();
    EXPECT_FALSE(picture->isVisibleTo(calc));
    EXPECT_EQ(calc->label(6)->text(), QStringLiteral("Velmora 1.04 Vantix"));
    about->click();
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_FALSE(picture->isVisibleTo(calc)) << "a click on the picture hides it";
}

// The program's window is as wide as its title needs in the window manager's bar
// (" Quarn Calculator" was cut to "Quarn... ulator").
TEST_F(CalcProgram, TheWindowIsAsWideAsItsTitle)
{
    scientific* calc = start();
    calc->show();
    EXPECT_GE(calc->width(), platform::titleBarWidth(calc, calc->windowTitle()));
    EXPECT_EQ(calc->minimumSize(), calc->maximumSize()) << "the window keeps a fixed size";
}

TEST_F(CalcProgram, EveryCaptionCanBeReadInFull)
{
    scientific* calc = start();
    calc->show();
    for (QLabel* label : calc->findChildren<QLabel*>()) {
        // Hidden and blank labels have nothing to read, and texts of several lines are left out of
        // this check.
        if (!label->isVisibleTo(calc) || label->text().trimmed().isEmpty() || label->text().contains(QLatin1Char('\n')))
            continue;
        testenv::expectCaptionReadable(label);
    }
}

TEST_F(CalcProgram, ResultsAndReportGoOntoTheClipboardAndFactorsUnderItsOwnName)
{
    QApplication::clipboard()->setText(QStringLiteral("12.5"));
    scientific* calc = start();
    calculator::CalcEngine& e = calc->engine();
    EXPECT_EQ(display(*calc), QStringLiteral("12.5"));
    e.press(QStringLiteral("<Send Value>"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12.5"));
    // 12.5 plus 18 % is 14.75. Only the clipboard gets that result: the Data key below still takes
    // 12.5, as the first line of the report shows.
    e.press(QStringLiteral("<Rate>"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("14.75"));

    e.press(QStringLiteral("Data"));
    e.press(QStringLiteral("7"));
    e.press(QStringLiteral("Data"));
    e.press(QStringLiteral("Stat Report"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("    12.5\r\n     7\r\n ----------------\r\n SUM=19.5\r\n AVE=9.75\r\n"));
    // The report also empties the data list, so the next series starts from nothing.
    EXPECT_EQ(calc->Combo2()->count(), 0);

    // The 2 is stored as the new factor. It is written in the signed form, which explains the
    // leading blank in the value read back.
    e.press(QStringLiteral("2"));
    e.press(QStringLiteral("Tax"));
    e.press(QStringLiteral("Command21"), -1);
    EXPECT_EQ(platform::SettingsStore(dir.path()).value(QStringLiteral("Numbrel"), QStringLiteral("Settings"),
                                                         QStringLiteral("Tax")),
              QStringLiteral(" 2"));
}

// Widened to its title, the window shows nothing past its panel: the entry and the data
// box the panel keeps out of sight stay out of sight.
TEST_F(CalcProgram, TheWidenedWindowShowsNothingPastItsPanel)
{
    QApplication::clipboard()->clear();
    scientific* calc = start();
    calc->show();
    // The panel's design width is 3075 twips, which is 205 pixels at 96 dpi. The height of 10
    // plays no part.
    const int panelWidth = platform::twipsToPixels(QRect(0, 0, 3075, 10), platform::logicalDpi(calc)).width();
    // If the window were no wider than its panel, the loops below would look at no pixels and the
    // test would pass without checking anything.
    ASSERT_GT(calc->width(), panelWidth + 4) << "the window is not widened here";
    const QImage shot = calc->grab().toImage();
    const QColor background = calc->palette().color(calc->backgroundRole());
    qsizetype other = 0;
    for (int y = 0; y < shot.height(); ++y) {
        // Starting two pixels further right keeps the panel's own edge out of the count.
        for (int x = panelWidth + 2; x < shot.width(); ++x)
            other += shot.pixelColor(x, y) != background;
    }
    EXPECT_EQ(other, 0) << "pixels past the panel that are not the window's background";
}
