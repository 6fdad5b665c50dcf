// The frame's document band: each toolbar key acts on the active document, the
// style buttons show the selection's state, the font boxes and the colour button
// format it, and the symbol and date dialogs insert into it.
#include "tests/shell/childgeometry.h"
#include "tests/shell/document/framewithdocuments.h"
#include "tests/shell/fakechildren.h"
#include "tests/shell/waitfor.h"
#include "tests/support/testenv.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "picture/form1.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QTableView>
#include <QCalendarWidget>
#include <QApplication>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Adds real mouse clicks to the fixture, for a control whose left and right buttons act
// differently. The other tests call the frame's handlers or trigger its actions directly.
class DocumentBand : public FrameWithDocumentsFixture {
protected:
    void click(QWidget* w, Qt::MouseButton button)
    {
        // The buttons argument is the state after the event: the button is held during the press
        // and none is held at the release. sendEvent delivers at once and does not take ownership,
        // so events on the stack will do and the handlers have run when click returns.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
};

TEST_F(DocumentBand, HasEveryKeyWithItsTooltipAndShowsWithDocuments)
{
    // The names are compared in toolbar order and to the letter: "Preview" and "preview" are two
    // different keys. The same names select the action in tbToolBar_ButtonClick. A separator is an
    // action too, so adding an unnamed one would put an empty name into the list.
    const QStringList keys = {"New",    "Ie",          "Open",   "Save",       "Print",  "Preview", "Cut",
                              "Copy",   "Paste",       "Bold",   "Italic",     "Underline", "Bulet",
                              "Align Left", "Center",  "Align Right", "Find",  "Color",  "Font",    "clock",
                              "preview", "Camera",     "Excel",  "Drawing",    "SendMail"};
    QStringList got;
    for (QAction* a : frame->tbToolBar()->actions())
        got.append(a->objectName());
    EXPECT_EQ(got, keys);
    EXPECT_EQ(frame->documentButton("Preview")->toolTip(), "Print Preview using MS Word ");
    EXPECT_EQ(frame->documentButton("preview")->toolTip(), "Insert symbols from symbols table");
    EXPECT_EQ(frame->documentButton("Print")->toolTip(), "Pint Document");

    EXPECT_FALSE(frame->cbrDocument()->isVisible());
    frmDocument* doc = newDocument("text");
    EXPECT_TRUE(frame->cbrDocument()->isVisible());
    // The window's View items for the bars are back and flip them.
    QAction* viewToolbar = doc->findChild<QAction*>("mnuViewToolbar");
    ASSERT_TRUE(viewToolbar);
    EXPECT_TRUE(viewToolbar->isVisible());
    viewToolbar->trigger();
    EXPECT_FALSE(frame->cbrDocument()->isVisible());
    viewToolbar->trigger();
    EXPECT_TRUE(frame->cbrDocument()->isVisible());
    // Boxes reachable by their names for the window's format mirroring.
    EXPECT_TRUE(frame->findChild<QComboBox*>("list1"));
    EXPECT_TRUE(frame->findChild<QComboBox*>("list2"));
    // The sizes carry a leading blank, which a test has to include when it sets the box, as in "
    // 12".
    EXPECT_EQ(frame->list2()->itemText(0), " 5");
    EXPECT_EQ(frame->list2()->itemText(frame->list2()->count() - 1), " 72");
}

TEST_F(DocumentBand, FormatKeysActOnTheActiveDocument)
{
    frmDocument* doc = newDocument("one two");
    platform::RichTextBox* text = doc->rtfText();
    struct Case {
        const char* key;
        std::function<bool()> holds;
    };
    // The order matters for alignment: "Align Left" comes last, so it has to bring the paragraph
    // back from the right, and it leaves the left alignment that the checks further down expect.
    // The other styles stay on "one".
    const Case cases[] = {
        {"Bold", [&] { return text->SelBold() == true; }},
        {"Italic", [&] { return text->SelItalic() == true; }},
        {"Underline", [&] { return text->SelUnderline() == true; }},
        {"Bulet", [&] { return text->SelBullet() == true; }},
        {"Center", [&] { return text->SelAlignment() == 2; }},
        {"Align Right", [&] { return text->SelAlignment() == 1; }},
        {"Align Left", [&] { return text->SelAlignment() == 0; }},
    };
    for (const Case& c : cases) {
        text->select(0, 3);
        frame->tbToolBar_ButtonClick(c.key);
        EXPECT_TRUE(c.holds()) << c.key;
    }
    // A second press takes the style off and releases the button.
    text->select(0, 3);
    EXPECT_TRUE(frame->documentButton("Bold")->isChecked());
    // Triggering the action takes the path of a user's press, through its checked state and the
    // handler. Two presses leave "one" bold again for the selection checks that follow.
    frame->documentButton("Bold")->trigger();
    EXPECT_EQ(text->SelBold(), false);
    EXPECT_FALSE(frame->documentButton("Bold")->isChecked());
    frame->documentButton("Bold")->trigger();
    EXPECT_TRUE(frame->documentButton("Bold")->isChecked());

    // Moving the selection shows its format on the band.
    text->select(4, 3);
    // "two" was never selected while a key was pressed, so it is not bold. Alignment belongs to
    // the paragraph that both words share, so it reads the same for either.
    EXPECT_FALSE(frame->documentButton("Bold")->isChecked());
    EXPECT_FALSE(frame->documentButton("Center")->isChecked());
    text->select(0, 3);
    EXPECT_TRUE(frame->documentButton("Bold")->isChecked());
    EXPECT_TRUE(frame->documentButton("Align Left")->isChecked());
    text->setSelFontName(QStringLiteral("Courier New"));
    // The selection leaves the word and returns, because the band shows a format when the
    // selection moves; the box is then read after such a move.
    text->select(4, 0);
    text->select(0, 3);
    EXPECT_EQ(frame->list1()->currentText(), QStringLiteral("Courier New"));
    EXPECT_TRUE(frame->documentButton("Cut")->isEnabled());
    // Setting the start collapses the selection, and with nothing selected there is nothing to
    // cut.
    text->setSelStart(1);
    EXPECT_FALSE(frame->documentButton("Cut")->isEnabled());
}

TEST_F(DocumentBand, CommandKeysCallTheDocumentAndFailuresAreReported)
{
    frmDocument* doc = newDocument("alpha beta");
    doc->rtfText()->select(0, 5);
    // Cut leaves the caret at 0, where "alpha" stood, so Paste puts the text back as it was.
    frame->tbToolBar_ButtonClick("Cut");
    EXPECT_EQ(doc->rtfText()->Text(), " beta");
    frame->tbToolBar_ButtonClick("Paste");
    EXPECT_EQ(doc->rtfText()->Text(), "alpha beta");
    const int before = int(frame->children().size());
    frame->tbToolBar_ButtonClick("New");
    EXPECT_EQ(int(frame->children().size()), before + 1);

    // "Camera" shows the frame's one picture editor.
    EXPECT_EQ(frame->pictureEditor(), nullptr);
    // The editor is created on the first press. The second must find it again, which the count of
    // one Form1 under the frame proves.
    frame->tbToolBar_ButtonClick("Camera");
    ASSERT_NE(frame->pictureEditor(), nullptr);
    EXPECT_TRUE(frame->pictureEditor()->isVisible());
    frame->tbToolBar_ButtonClick("Camera");
    EXPECT_EQ(frame->findChildren<picture::Form1*>().size(), 1);
    // All documents, including the one that "New" opened, are tagged as not changed before the
    // first window is closed. The cast skips children of another kind.
    for (shell::ChildWindow* child : frame->children())
        if (auto* d = dynamic_cast<frmDocument*>(child))
            d->rtfText()->setTag(QStringLiteral("Documnt not changed"));
    for (shell::ChildWindow* child : frame->children())
        frame->subWindow(child)->close();
    // Objects released with deleteLater go when the event loop runs, and none runs here. Sending
    // the deferred deletes by hand removes the closed windows before the frame is asked for its
    // active child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->activeChild(), nullptr);
    // With no child left the key must not fail on a missing document; the frame reports it in the
    // status text instead.
    frame->tbToolBar_ButtonClick("Bold");
    EXPECT_TRUE(frame->statusText().contains("doesn't support")) << frame->statusText().toStdString();
}

TEST_F(DocumentBand, FontBoxesRememberTheFontAndGoReappliesIt)
{
    frmDocument* doc = newDocument("one two");
    platform::RichTextBox* text = doc->rtfText();
    text->select(0, 3);
    frame->list2()->setCurrentText(" 12");
    frame->list2_Click();
    EXPECT_EQ(text->SelFontSize(), 12.0);
    // Only the size has been picked so far, so the font part of the tooltip is left open. After
    // list1_Click the whole text is compared.
    EXPECT_TRUE(frame->OKButton()->toolTip().endsWith(" Size:  12")) << frame->OKButton()->toolTip().toStdString();
    frame->list1()->setCurrentText("Courier New");
    frame->list1_Click();
    EXPECT_EQ(frame->OKButton()->property("Tag").toString(), "Courier New");
    EXPECT_EQ(frame->OKButton()->toolTip(), "Last Select: Courier New Size:  12");

    // Neither pick was applied to "two", so the font and size it shows afterwards must come from
    // OKButton_Click.
    text->select(4, 3);
    frame->OKButton_Click();
    EXPECT_EQ(text->SelFontName(), "Courier New");
    EXPECT_EQ(text->SelFontSize(), 12.0);

    // The boxes' texts are stored at shut-down and restored at the next start.
    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
    frame->subWindow(doc)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The boxes follow the selection while a document is open. They are set again once it has
    // gone, so that the stored texts are known.
    frame->list1()->setCurrentText("Courier New");
    frame->list2()->setCurrentText(" 12");
    frame->close();
    // The old frame must be gone before the new one is built. Assigning straight away would
    // construct the new frame first and destroy the old one after it. Both use the same settings
    // folder, which is how the texts get across.
    frame.reset();
    frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                      platform::Launcher(installDir.path()), &documents);
    frame->MDIForm_Load(QString());
    EXPECT_EQ(frame->list1()->currentText(), "Courier New");
    EXPECT_EQ(frame->list2()->currentText(), " 12");
}

TEST_F(DocumentBand, ColourButtonColoursBlackUntilAColourIsChosen)
{
    frmDocument* doc = newDocument("red text");
    platform::RichTextBox* text = doc->rtfText();
    text->select(0, 3);
    // A colour other than black comes first, so that 0 after the click shows that the button
    // acted.
    text->setSelColor(0x0000FF);
    click(frame->cmdColor1(), Qt::LeftButton);
    EXPECT_EQ(text->SelColor(), 0);
    frame->setTextColour(0x00FF00);
    click(frame->cmdColor1(), Qt::LeftButton);
    EXPECT_EQ(text->SelColor(), 0x00FF00);
    // A right click forgets the chosen colour, and the next left click colours black again.
    click(frame->cmdColor1(), Qt::RightButton);
    EXPECT_FALSE(frame->textColour().has_value());
    click(frame->cmdColor1(), Qt::LeftButton);
    EXPECT_EQ(text->SelColor(), 0);
}

TEST_F(DocumentBand, SymbolAndDateDialogsInsertIntoTheActiveDocument)
{
    frmDocument* doc = newDocument("abc");
    platform::RichTextBox* text = doc->rtfText();
    // The "b" is selected, so the symbol replaces it and the text stays three characters long.
    text->select(1, 1);
    frame->tbToolBar_ButtonClick("preview");
    frmSymbols* symbols = frame->symbolDialog();
    ASSERT_TRUE(symbols);
    symbols->txtInsert()->setText(QString(QChar(0xA9)));
    // Taking the box's first font keeps the test independent of the fonts a machine has.
    symbols->cboFonts()->setCurrentText(symbols->cboFonts()->itemText(0));
    symbols->cmdInsert_Click();
    EXPECT_EQ(text->Text(), QString("a") + QChar(0xA9) + "c");
    EXPECT_TRUE(symbols->isVisible());
    // A second press brings the same window back.
    frame->tbToolBar_ButtonClick("preview");
    EXPECT_EQ(frame->symbolDialog(), symbols);

    frame->tbToolBar_ButtonClick("clock");
    Form3* dates = frame->dateDialog();
    ASSERT_TRUE(dates);
    // The caret goes to the start with nothing selected, so the date is inserted before the text
    // and replaces none of it.
    text->setSelStart(0);
    dates->lstDates()->setCurrentRow(9);
    // The expected text is read from the list before the double click, so the test does not depend
    // on the clock or on the format of that row.
    const QString time = dates->lstDates()->item(9)->text();
    dates->lstDates_DblClick();
    EXPECT_EQ(text->Text(), time + QString("a") + QChar(0xA9) + "c");
    EXPECT_TRUE(dates->isVisible());
}

TEST_F(DocumentBand, DateDialogShowsEveryControlWholeAlsoWithItsCustomPane)
{
    (void)newDocument("abc");
    frame->tbToolBar_ButtonClick("clock");
    Form3* dates = frame->dateDialog();
    ASSERT_TRUE(dates);
    // Sizes are measured once the window is on screen, since a layout may still change before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dates));
    EXPECT_TRUE(childgeometry::contentFits(*dates));
    // The calendar shows all seven day columns: Saturday's is as wide as Sunday's.
    auto* calendar = dates->findChild<QCalendarWidget*>(QStringLiteral("MonthView1"));
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_TRUE(days);
    const int saturday = days->model()->columnCount() - 1;
    // The position is relative to the viewport, so position plus width is the right edge of the
    // last column, and the viewport must reach at least that far.
    EXPECT_GE(days->viewport()->width(), days->columnViewportPosition(saturday) + days->columnWidth(saturday));
    // The custom pane brings in more controls, so the fit is measured a second time with it open.
    dates->findChild<QPushButton*>(QStringLiteral("cmdCustom"))->click();
    EXPECT_TRUE(childgeometry::contentFits(*dates));
    dates->close();
}

TEST_F(DocumentBand, SymbolAndFindDialogsShowEveryControlWhole)
{
    (void)newDocument("abc");
    frame->tbToolBar_ButtonClick("preview");
    frmSymbols* symbols = frame->symbolDialog();
    ASSERT_TRUE(symbols);
    EXPECT_TRUE(childgeometry::contentFits(*symbols));
    symbols->close();
    frame->tbToolBar_ButtonClick("Find");
    // The dialog is looked up by class name among the top-level windows, as the frame is not asked
    // for it here. The pointer is set when a visible one turns up, and the assertion ends the test
    // if none does, so the lines below never use a null pointer.
    QDialog* find = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("frmFind") && w->isVisible())
                find = qobject_cast<QDialog*>(w);
        return find != nullptr;
    }));
    EXPECT_TRUE(childgeometry::contentFits(*find));
    find->close();
}

} // namespace
