// The calculator panel in Orbisk: the frame's value box opens and hides it, its
// start value is the active document's selection, and its results and report go
// into that document.
#include "tests/shell/document/framewithdocuments.h"
#include "tests/shell/fakechildren.h"
#include "tests/support/testenv.h"

#include "calculator/scientific.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Drives the frame's calculator panel against open document windows. The tests open the panel
// mostly through Combo2_DropDown, feed captions to its engine, and then read the outcome from the
// panel's labels, the value box, the clipboard, the status line or the document's text. One panel
// lives on the frame at a time, so calls depend on what went before: a drop-down loads it, hides
// it or shows it again, and after a close the deferred delete has to be delivered before the panel
// counts as gone.
class FrameCalculator : public FrameWithDocumentsFixture {
protected:
    // Goes straight to the engine, without clicking buttons. A refused caption is reported by name
    // and the remaining ones are still pressed, so later failures may follow from the first. The
    // panel must already be loaded.
    void press(const QStringList& captions)
    {
        for (const QString& caption : captions)
            EXPECT_TRUE(frame->calculatorPanel()->engine().press(caption)) << caption.toStdString();
    }
    QString display() { return frame->calculatorPanel()->label(2)->text(); }

};

TEST_F(FrameCalculator, ValueBoxDropDownOpensHidesAndReopensThePanel)
{
    frmDocument* doc = newDocument(QString());
    EXPECT_TRUE(frame->Toolbar2()->isVisible()) << "the band shows with a document window";
    EXPECT_FALSE(frame->calculatorLoaded());
    // The clipboard and the list are filled first, so that finding them empty later shows that
    // loading the panel cleared them.
    QApplication::clipboard()->setText(QStringLiteral("something"));
    frame->Combo2()->addItem(QStringLiteral("old"));

    // The first drop-down loads the panel, owned by the frame.
    frame->Combo2()->showPopup();
    frame->Combo2()->hidePopup();
    ASSERT_TRUE(frame->calculatorLoaded());
    // The guarded pointer turns null when the panel is destroyed, so the check after "OFF" never
    // touches a deleted object.
    QPointer<scientific> panel = frame->calculatorPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), frame.get());
    // Placed 3375 twips right of and 1390 twips below the frame's corner.
    const double dpi = platform::logicalDpi(frame.get());
    // The offset is added in twips and the sum converted once. At 96 dpi a pixel is 15 twips: 3375
    // twips make 225 pixels, but 1390 make about 92.67, so the order of rounding can matter.
    EXPECT_EQ(panel->pos(), QPoint(platform::twipsToPixels(platform::pixelsToTwips(frame->x(), dpi) + 3375, dpi),
                                   platform::twipsToPixels(platform::pixelsToTwips(frame->y(), dpi) + 1390, dpi)));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "the load empties the clipboard";
    EXPECT_EQ(frame->Combo2()->count(), 0) << "and the value box's list";

    press({QStringLiteral("4"), QStringLiteral("2")});
    EXPECT_EQ(frame->Combo2()->currentText(), QStringLiteral(" 42")) << "the box follows the entry";

    // The second hides it; the focus goes back to the document.
    frame->Combo2_DropDown();
    EXPECT_FALSE(panel->isVisible());
    // The focus may sit on the document window itself or on a widget inside it; both count.
    EXPECT_TRUE(frame->focusWidget() == doc || doc->isAncestorOf(frame->focusWidget()));
    // Shown again, it kept its state.
    frame->Combo2_DropDown();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(display(), QStringLiteral(" 42"));

    // "OFF" unloads it; the next drop-down loads it afresh.
    panel->key(QStringLiteral("Command13"))->click();
    // A deferred delete normally waits for an event loop, which the test does not run, so it is
    // delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(frame->calculatorLoaded());
    frame->Combo2_DropDown();
    EXPECT_TRUE(frame->calculatorPanel()->isVisible());
    EXPECT_EQ(display(), QStringLiteral("0."));
}

TEST_F(FrameCalculator, TheActiveDocumentsSelectionIsTheStartValue)
{
    struct Row {
        const char* text;
        int start;
        int length;
        bool browserActive;
        const char* display;
    };
    // Position 6, length 4 selects "12.5". The same selection gives "0." once a browser window is
    // active; a selected "0" and the word "Price" also leave "0.".
    const Row rows[] = {
        {"Price 12.5 kg", 6, 4, false, "12.5"},
        {"Price 12.5 kg", 6, 4, true, "0."},
        {"Price 0 kg", 6, 1, false, "0."},
        {"Price kg", 0, 5, false, "0."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        frmDocument* doc = newDocument(QString::fromLatin1(row.text));
        doc->rtfText()->select(row.start, row.length);
        if (row.browserActive)
            frame->showChild(browsers.browsers.first());
        frame->Combo2_DropDown();
        EXPECT_EQ(display(), QString::fromLatin1(row.display));
        // The panel has to be gone before the next row, whose drop-down would otherwise hide it
        // instead of loading it with a new start value.
        frame->calculatorPanel()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrameCalculator, ResultsAndTheReportGoIntoTheActiveDocument)
{
    frmDocument* doc = newDocument(QStringLiteral("Total: "));
    // An empty selection after the seven characters of "Total: " makes the result append. The
    // result brings its own leading space, hence two spaces in "Total:  42".
    doc->rtfText()->select(7, 0);
    frame->Combo2_DropDown();
    press({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("<Send Value>")});
    EXPECT_EQ(doc->rtfText()->Text(), QStringLiteral("Total:  42"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" 42"));
    EXPECT_EQ(frame->calculatorPanel()->label(6)->text(), QStringLiteral("Clipboard Get Data"));

    doc->rtfText()->setText(QString());
    // "AC" comes first because the 42 is still entered. The two data values then give the sum 5 +
    // 7 = 12 and the average 12 / 2 = 6.
    press({QStringLiteral("AC"), QStringLiteral("5"), QStringLiteral("Data"), QStringLiteral("7"),
           QStringLiteral("Data"), QStringLiteral("Stat Report")});
    const QString dashes = QStringLiteral(" ") + QString(32, QLatin1Char('-'));
    EXPECT_EQ(doc->rtfText()->Text(), QStringLiteral("         5\r\n         7\r\n") + dashes +
                                          QStringLiteral("\r\n SUM=12\r\n AVE=6\r\n"));
    EXPECT_EQ(frame->Combo2()->currentText(), QStringLiteral("Ave=6"));
    EXPECT_EQ(frame->Combo2()->count(), 2) << "Orbisk keeps the list";

    // "GO" writes the box's text over the selection.
    doc->rtfText()->setText(QStringLiteral("abc"));
    // Selects only the "b", so "a" and "c" must survive around the inserted text.
    doc->rtfText()->select(1, 1);
    frame->Command1()->click();
    EXPECT_EQ(doc->rtfText()->Text(), QStringLiteral("aAve=6c"));
}

TEST_F(FrameCalculator, WithABrowserActiveTheReportOnlySetsTheAverage)
{
    frmDocument* doc = newDocument(QStringLiteral("unchanged"));
    frame->Combo2_DropDown();
    // The data goes in while the document is still active, leaving only the report and the sending
    // to run under the browser window.
    press({QStringLiteral("5"), QStringLiteral("Data"), QStringLiteral("7"), QStringLiteral("Data")});
    frame->showChild(browsers.browsers.first());
    // Visibility is asked relative to the frame, so the answer does not depend on whether the
    // frame itself is on screen.
    EXPECT_FALSE(frame->Toolbar2()->isVisibleTo(frame.get())) << "a browser window hides the band";
    press({QStringLiteral("Stat Report"), QStringLiteral("<Send Value>")});
    EXPECT_EQ(doc->rtfText()->Text(), QStringLiteral("unchanged"));
    EXPECT_EQ(frame->Combo2()->currentText(), QStringLiteral("Ave=6"));
    frame->Command1()->click();
    EXPECT_EQ(doc->rtfText()->Text(), QStringLiteral("unchanged"));
}

TEST_F(FrameCalculator, MessagesAlsoGoToTheStatusLine)
{
    newDocument(QString());
    frame->Combo2_DropDown();
    press({QStringLiteral("5"), QStringLiteral("/"), QStringLiteral("0"), QStringLiteral("=")});
    EXPECT_EQ(frame->statusText(), QStringLiteral("ILLEGAL DIVIDE 0"));
    EXPECT_EQ(frame->calculatorPanel()->label(6)->text(), QStringLiteral("ILLEGAL DIVIDE 0"));
    // Factors are kept under the frame's name.
    press({QStringLiteral("Tax")});
    frame->calculatorPanel()->engine().press(QStringLiteral("Command21"), -1);
    // A separate store opened on the same directory reads the factor back, which shows it was
    // really written there.
    EXPECT_EQ(platform::SettingsStore(settingsDir.path()).value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                                                 QStringLiteral("Tax")),
              QStringLiteral(" 5"));
}

TEST_F(FrameCalculator, ClosingTheFrameClosesThePanelAlsoWhenHiddenOrWithoutOwner)
{
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned);
        frame->showCalculator(owned ? frame.get() : nullptr);
        QPointer<scientific> panel = frame->calculatorPanel();
        EXPECT_EQ(panel->parentWidget() == nullptr, !owned);
        // The panel is already loaded and showing, so this drop-down hides it; the ownerless pass
        // closes the frame with the panel still open.
        if (owned)
            frame->Combo2_DropDown(); // hidden
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(panel.isNull());
        if (!owned)
            break;
        // GoogleTest runs SetUp once per test, so the second pass needs its own call after the
        // first has closed the frame. The last pass breaks out before this.
        SetUp();
    }
}

} // namespace
