// The insert symbol and insert date and time dialogs against a recording target.
#include "insertdialogs/datetext.h"
#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "insertdialogs/inserttarget.h"
#include "tests/support/captions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <memory>

#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Stands in for the host application behind the dialogs: it keeps what they send as joined
// strings, so a test can compare a whole call, and its order among others, with one list. The
// public fields are set before a dialog is built, as the symbol window takes its font from here on
// opening.
struct RecordingTarget : InsertTarget {
    QString font = QStringLiteral("Courier New");
    bool refuse = false;
    QStringList inserted; // "font|text"
    QStringList errors;   // "message|context"
    QStringList assistant;

    QString startFont() const override { return font; }
    bool insertText(const QString& text, const QString& f, QString* error) override
    {
        // A refusal fills the error text and returns before anything is recorded, so a refused
        // insert leaves the inserted list as it was.
        if (refuse) {
            *error = QStringLiteral("No document window is active.");
            return false;
        }
        inserted.append(f + QLatin1Char('|') + text);
        return true;
    }
    void reportError(const QString& message, const QString& context) override
    {
        errors.append(message + QLatin1Char('|') + context);
    }
    void playAssistant(const QString& animation) override { assistant.append(animation); }
    // Goes into the same list as the animations, so one comparison shows both that the assistant
    // was stopped and that it happened after it was started.
    void stopAssistant() override { assistant.append(QStringLiteral("Stop")); }
};

// 1999-12-31 (a Friday) at 14:05:09.
QDateTime fixedClock()
{
    // Handed to the date dialog as its clock, so the results don't depend on the day of the run.
    // An hour past noon tells 24-hour from 12-hour output, and the single digits 5 and 9 show
    // whether minutes and seconds are padded with a zero.
    return QDateTime(QDate(1999, 12, 31), QTime(14, 5, 9));
}

int distinctRows(const frmSymbols& dialog)
{
    // Cells in one row share the same y, so the size of a set of y values is the number of rows in
    // use. Hidden cells are left out because they may still hold a position from an earlier
    // layout.
    QSet<int> tops;
    for (int i = 1; i <= dialog.cellCount(); ++i)
        if (dialog.lblsymbols(i)->isVisibleTo(&dialog))
            tops.insert(dialog.lblsymbols(i)->y());
    return int(tops.size());
}

int visibleCells(const frmSymbols& dialog)
{
    int n = 0;
    // Uses isVisibleTo rather than isVisible: the latter is false for a child whose window was not
    // shown, and some tests count cells without showing the dialog. Cells count from 1.
    for (int i = 1; i <= dialog.cellCount(); ++i)
        n += dialog.lblsymbols(i)->isVisibleTo(&dialog) ? 1 : 0;
    return n;
}

} // namespace

TEST(DateText, TheThirteenEntriesForAFixedClockAndLocale)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QStringList got = DateText::entries(QDate(1999, 12, 31), QTime(14, 5, 9), uk);
    // 14:05 is past noon, so the two 12-hour entries read 02:05 followed by the locale's own pm
    // text, whose spelling can differ between versions of the locale data.
    const QString am = uk.pmText();
    const QStringList expected = {
        "31/12/99",
        "31 December 1999",
        "31 December, 1999",
        "December 31, 1999",
        "31/Dec/99",
        "December, 99",
        "Dec/99",
        "31/12/99 14:05",
        "31/12/99 14:05:09",
        "14:05",
        "14:05:09",
        "02:05 " + am,
        "02:05:09 " + am,
    };
    // Stops the test on a wrong count, since the loop below reads thirteen entries by index.
    ASSERT_EQ(got.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(got.at(i), expected.at(i)) << "entry " << i;
}

TEST(DateText, SeparatorsAndNamesFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime at(QDate(2024, 3, 7), QTime(9, 30, 0));
    // The slash in a pattern stands for the locale's date separator, which is a dot in German.
    // With the day and month padded, 7 March 2024 gives 07.03.24.
    EXPECT_EQ(DateText::format(at, "dd/mm/yy", german), "07.03.24");
    EXPECT_EQ(DateText::format(at, "dd mmmm yyyy", german), "07 März 2024");
    // Morning, and midnight and noon on the 12-hour clock.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // After an hour field, mm means minutes and not the month. Hour 0 is written as 12, and AMPM
    // takes the locale's text, while the lower-case am/pm in the next check gives a plain "pm".
    EXPECT_EQ(DateText::format(QDateTime(QDate(2024, 1, 1), QTime(0, 15)), "hh:mm AMPM", us), "12:15 " + us.amText());
    EXPECT_EQ(DateText::format(QDateTime(QDate(2024, 1, 1), QTime(12, 0)), "h:mm am/pm", us), "12:00 pm");
    // Custom patterns: minutes before seconds, quoted text, other characters copied.
    EXPECT_EQ(DateText::format(at, "mm:ss", us), "30:00");
    // The quotes are dropped and the word between them is kept, so its d, a and y are not read as
    // date fields. A single d is not padded: 7, not 07.
    EXPECT_EQ(DateText::format(at, "\"day\" d, dddd!", us), "day 7, Thursday!");
    EXPECT_EQ(DateText::format(at, "", us), "");
}

TEST(Form3, ListsTodayAndRebuildsForAClickedDay)
{
    RecordingTarget target;
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    Form3 dialog(target, Form3::Style::shell(), nullptr, fixedClock, uk);
    ASSERT_EQ(dialog.lstDates()->count(), 13);
    EXPECT_EQ(dialog.lstDates()->item(0)->text(), "31/12/99");
    EXPECT_EQ(dialog.lstDates()->selectedItems().size(), 0);
    EXPECT_EQ(dialog.MonthView1()->selectedDate(), QDate(1999, 12, 31));

    // Picks a leap day by calling the click handler directly. Just the date part changes: entry 8
    // joins the new date to the clock's 14:05:09, and entry 10, which has no date, stays the same.
    dialog.MonthView1_DateClick(QDate(2000, 2, 29));
    EXPECT_EQ(dialog.lstDates()->item(0)->text(), "29/02/00");
    EXPECT_EQ(dialog.lstDates()->item(8)->text(), "29/02/00 14:05:09");
    EXPECT_EQ(dialog.lstDates()->item(10)->text(), "14:05:09");
}

TEST(Form3, InsertsTheChosenEntryAndClosesAfterInsertOnly)
{
    RecordingTarget target;
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    // Made on the heap and watched through a QPointer because the dialog deletes itself when it
    // closes, after which the pointer reads as null.
    QPointer<Form3> dialog = new Form3(target, Form3::Style::shell(), nullptr, fixedClock, uk);
    dialog->show();

    // No entry chosen: an empty text reaches the target.
    dialog->lstDates()->setCurrentRow(1);
    dialog->lstDates_DblClick();
    // Nothing stands before the bar because the date dialog passes an empty font name.
    EXPECT_EQ(target.inserted, QStringList({"|31 December 1999"}));
    EXPECT_TRUE(dialog->isVisible()); // the shell's dialog stays open on a double click
    // An entry dragged into a document carries its text.
    QAbstractItemModel* model = dialog->lstDates()->model();
    // The caller owns the object that mimeData returns, so it goes into a unique_ptr.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(3, 0)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->text(), "December 31, 1999");

    dialog->lstDates()->setCurrentRow(9);
    QTest::keyClick(dialog->lstDates(), Qt::Key_Escape); // Esc does nothing
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->lstDates(), Qt::Key_Return); // Enter presses Insert
    // Closing leaves a deferred delete in the event queue. It is sent by hand here, as no event
    // loop is running to carry it out before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(target.inserted.last(), "|14:05");
}

TEST(Form3, CustomPatternSampleIsOneKeyBehindAndItsInsertReportsFailure)
{
    RecordingTarget target;
    // Makes the insert at the end of the test fail, so that the dialog has an error to report.
    target.refuse = true;
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    QPointer<Form3> dialog = new Form3(target, Form3::Style::shell(), nullptr, fixedClock, uk);
    dialog->show();
    const int narrow = dialog->width();
    dialog->findChild<QPushButton*>("cmdCustom")->click();
    EXPECT_GT(dialog->width(), narrow);

    QTest::keyClicks(dialog->txtCustom(), "dd/m");
    // The sample is refreshed with the pattern as it was before the key takes effect. After the
    // fourth key it still shows "dd/", which is 31/; the mouse click then reads the full "dd/m"
    // and gives 31/12.
    EXPECT_EQ(dialog->lblSample()->text(), "31/"); // "dd/" before the last key
    QTest::mouseClick(dialog->txtCustom(), Qt::LeftButton);
    EXPECT_EQ(dialog->lblSample()->text(), "31/12");

    dialog->cmdInsCusFor_Click();
    // The message is the target's own refusal text, passed back unchanged, and the part after the
    // bar is the context the dialog adds.
    EXPECT_EQ(target.errors, QStringList({"No document window is active.|Velmora : date & time v1.04 Vantix"}));
}

TEST(frmSymbols, FirstFillLaysOutTwelveRowsOfNineteenAndScrollsByRows)
{
    RecordingTarget target;
    frmSymbols dialog(target, frmSymbols::Style::shell());
    // The cells cover character codes 33 to 255, so cell i shows code i + 32 while unscrolled. At
    // 19 to a row, 223 cells fill 11 rows (209 cells) and put 14 in a twelfth.
    EXPECT_EQ(dialog.cellCount(), 223);
    EXPECT_EQ(dialog.ColumnsPerRow(), 19);
    EXPECT_EQ(distinctRows(dialog), 12);
    EXPECT_EQ(dialog.VScroll1()->minimum(), 0);
    EXPECT_EQ(dialog.VScroll1()->maximum(), 3);
    EXPECT_EQ(dialog.fillCount(), 1); // setting the range at load did not refill
    EXPECT_EQ(dialog.lblsymbols(1)->text(), "!");
    EXPECT_EQ(dialog.lblsymbols(223)->text(), QString(QChar(0xFF)));
    EXPECT_EQ(dialog.lblsymbols(128 - 32)->text(), QString(QChar(0x20AC))); // 128 is the euro sign
    EXPECT_EQ(dialog.windowTitle(), "Insert symbol from Courier New");
    EXPECT_EQ(target.assistant, QStringList({"Processing"}));

    // A scroll step is one row, so 3 steps skip 3 x 19 = 57 codes: cell 1 moves from code 33 to
    // 90, and 223 - 57 = 166 cells stay visible, in 9 rows.
    dialog.VScroll1()->setValue(3);
    EXPECT_EQ(dialog.lblsymbols(1)->text(), "Z"); // code 90 at the top left
    EXPECT_EQ(visibleCells(dialog), 166);
    EXPECT_EQ(distinctRows(dialog), 9);
    EXPECT_EQ(dialog.lblsymbols(1)->font().family(), dialog.lblsymbols(0)->font().family());
    dialog.VScroll1()->setValue(0);
    EXPECT_EQ(dialog.lblsymbols(1)->text(), "!");
    EXPECT_EQ(visibleCells(dialog), 223);
}

// The window opens over the window it was asked from (not where the screen has
// room left), and on the screen when it has no owner.
TEST(frmSymbols, OpensCentredOnItsOwner)
{
    RecordingTarget target;
    QWidget owner;
    owner.setGeometry(120, 90, 760, 560);
    owner.show();
    // Frame geometry is reliable once the window system has placed the window, so both the owner
    // and the dialog are waited for before measuring.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The cast gives both elements the type QWidget*, without which the list's type could not be
    // deduced from a pointer and nullptr.
    for (QWidget* from : {&owner, static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(from ? "owned" : "alone");
        QPointer<frmSymbols> dialog = new frmSymbols(target, frmSymbols::Style{}, from);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QRect over = from ? owner.frameGeometry() : dialog->screen()->availableGeometry();
        const QPoint off = dialog->frameGeometry().center() - over.center();
        // The length is the sum of the horizontal and vertical offsets, so 2 and 2 passes while 3
        // and 2 fails. The slack absorbs rounding of the centres and small shifts in placement.
        EXPECT_LE(off.manhattanLength(), 4) << "centred on " << over.center().x() << "," << over.center().y()
                                            << ", opened at " << dialog->frameGeometry().x() << ","
                                            << dialog->frameGeometry().y();
        // Removes the window before the next pass; the one opened without an owner has no parent
        // to delete it.
        delete dialog;
    }
}

TEST(frmSymbols, ClickingTheMagnifiedCellBuildsTheStringThatIsInserted)
{
    RecordingTarget target;
    QPointer<frmSymbols> dialog = new frmSymbols(target, frmSymbols::Style::shell());
    dialog->show();
    // Cells are addressed by code minus 32, so "A", code 65, is cell 33. Moving over a cell brings
    // up the magnified one, and that is what takes the clicks below.
    dialog->lblsymbols_MouseMove(65 - 32); // "A"
    EXPECT_TRUE(dialog->lblBigDisplay()->isVisible());
    EXPECT_EQ(dialog->lblStatus()->text(), "Special Char 65");
    QTest::mouseClick(dialog->lblBigDisplay(), Qt::LeftButton);
    QTest::mouseDClick(dialog->lblBigDisplay(), Qt::LeftButton); // one more for the second click
    EXPECT_EQ(dialog->txtInsert()->text(), "AA");
    dialog->lblsymbols_MouseMove(169 - 32); // the copyright sign
    QTest::mouseClick(dialog->lblBigDisplay(), Qt::LeftButton);

    // Esc presses Copy; the window stays.
    QApplication::clipboard()->clear();
    // The clipboard was emptied just before, so the text found afterwards must come from this key
    // press.
    QTest::keyClick(dialog->txtInsert(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("AA") + QChar(0xA9));

    // Enter presses nothing.
    QTest::keyClick(dialog->findChild<QPushButton*>("cmdInsert"), Qt::Key_Return);
    EXPECT_TRUE(target.inserted.isEmpty());

    dialog->cmdInsert_Click();
    // The font is the one the target gave at the start, and the string holds the three characters
    // in the order they were clicked.
    EXPECT_EQ(target.inserted, QStringList({QString("Courier New|AA") + QChar(0xA9)}));
    EXPECT_TRUE(dialog->isVisible()); // the shell's window stays open after Insert
    EXPECT_FALSE(dialog->lblBigDisplay()->isVisible());

    dialog->cmdClose_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The list held "Processing" from opening the window; closing it adds "Stop".
    EXPECT_EQ(target.assistant, QStringList({"Processing", "Stop"}));
}

// Insert with nothing in the string box inserts nothing: a page got an empty
// <font face="Arial"></font> from it. The window stays for a string to be made.
TEST(frmSymbols, InsertWithAnEmptyBoxInsertsNothing)
{
    // Runs the same steps for both styles, because an empty insert must leave the window open even
    // in the style that closes after inserting.
    const std::pair<const char*, frmSymbols::Style> styles[] = {{"closes on insert", frmSymbols::Style{}},
                                                                {"stays open", frmSymbols::Style::shell()}};
    for (const auto& [name, style] : styles) {
        SCOPED_TRACE(name);
        RecordingTarget target;
        QPointer<frmSymbols> dialog = new frmSymbols(target, style);
        dialog->show();
        dialog->txtInsert()->clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdInsert"), Qt::LeftButton);
        EXPECT_TRUE(target.inserted.isEmpty()) << target.inserted.join('|').toStdString();
        // Checked before the pointer is used again: had the empty insert closed and deleted the
        // window, the lines below would go through null.
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // A string made then goes in as ever.
        dialog->txtInsert()->setText(QStringLiteral("x"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdInsert"), Qt::LeftButton);
        EXPECT_EQ(target.inserted.size(), 1);
        // In the closing style the window may already be gone. The QPointer is then null, and
        // deleting null does nothing; if a deferred delete is still waiting, Qt drops it along
        // with the object.
        delete dialog;
    }
}

TEST(frmSymbols, AFontWithoutTheGlyphsStillShowsEveryCell)
{
    RecordingTarget target;
    target.font = QStringLiteral("No Such Font Anywhere");
    frmSymbols dialog(target, frmSymbols::Style::shell());
    dialog.show();
    EXPECT_EQ(dialog.cellCount(), 223);
    // Cells are shown by code whether or not the named font exists, so a missing font leaves no
    // gaps in the grid.
    EXPECT_EQ(visibleCells(dialog), 223);
    // A target without a font starts with Arial; the font list is built once.
    RecordingTarget none;
    none.font = QStringLiteral("X");
    frmSymbols fallback(none, frmSymbols::Style::shell());
    EXPECT_EQ(fallback.cboFonts()->currentText(), "Arial");
    fallback.cboFonts_DropDown();
    const int listed = fallback.cboFonts()->count();
    // The extra entry reveals a rebuild: clearing and refilling the list on the second drop-down
    // would lose it, and filling it again on top would add more than one.
    fallback.cboFonts()->addItem("marker");
    fallback.cboFonts_DropDown();
    EXPECT_EQ(fallback.cboFonts()->count(), listed + 1);
}

// The date and symbol dialogs, as Lumbrae and Orbisk open them, draw every caption whole.
TEST(InsertDialogs, CaptionsAreNotCut)
{
    RecordingTarget target;
    for (const bool shell : {false, true}) {
        SCOPED_TRACE(shell ? "Orbisk" : "Lumbrae");
        // No locale is passed, so the date captions are measured in the dialog's default one.
        Form3 date(target, shell ? Form3::Style::shell() : Form3::Style{}, nullptr, fixedClock);
        frmSymbols symbols(target, shell ? frmSymbols::Style::shell() : frmSymbols::Style{});
        for (QWidget* window : {static_cast<QWidget*>(&date), static_cast<QWidget*>(&symbols)}) {
            // Shown before measuring, so that the layout has given the widgets their final sizes.
            window->show();
            const QStringList cut = testenv::cutCaptions(window);
            EXPECT_TRUE(cut.isEmpty()) << window->windowTitle().toStdString() << ": "
                                       << cut.join(QStringLiteral(" | ")).toStdString();
        }
    }
}
