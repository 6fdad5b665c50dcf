/*
 * Checks the date texts and the dialog that inserts them, at a fixed moment. The first tests call
 * DateForms directly with a locale; the later ones drive frmDate through a fake host that records
 * insertions. The chosen row passes through OK into the host's editor, replacing a selection if
 * there is one and gaining a line break.
 */
#include "notepad/commands/dateforms.h"
#include "notepad/commands/frmdate.h"
#include "notepad/commands/notepadcommands.h"

#include "tests/notepad/commands/fakehost.h"

#include "platform/widgets/windowplacement.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// Day 12 needs no padding but month 4 and hour 9 do, so at this moment rows 0 and 1 read alike,
// while the time in row 5 has a leading zero that row 6 lacks.
const QDateTime kMoment(QDate(2005, 4, 12), QTime(9, 5, 7));

TEST(DateForms, EightFormsAtAFixedClock)
{
    struct Row {
        const char* locale;
        QStringList listed;
    } rows[] = {
        {"en_GB",
         {"12/04/05", "12/04/05", "12/04/2005", "2005-04-12", "Tuesday, 12 April 2005", "09:05:07-(24 hr)", "9:05:07",
          "12/04/2005 09:05:07"}},
        {"de_DE",
         {"12.04.05", "12.04.05", "12.04.2005", "2005-04-12", "Dienstag, 12 April 2005", "09:05:07-(24 hr)", "9:05:07",
          "12.04.05 09:05:07"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        const QLocale locale(QString::fromLatin1(row.locale));
        EXPECT_EQ(DateForms::listTexts(kMoment, locale), row.listed);
    }
}

TEST(DateForms, DaysAndHoursBelowTenDifferOnlyInTheShortForms)
{
    const QLocale locale("en_GB");
    // Day 3 separates row 0 (03/11/26) from row 1 (3/11/26). Hour 21 has two digits and cannot
    // show whether row 6 pads, so the last check returns to kMoment.
    const QDateTime late(QDate(2026, 11, 3), QTime(21, 45, 0));
    EXPECT_EQ(DateForms::listText(0, late, locale), "03/11/26");
    EXPECT_EQ(DateForms::listText(1, late, locale), "3/11/26");
    EXPECT_EQ(DateForms::listText(6, late, locale), "21:45:00");
    EXPECT_EQ(DateForms::listText(6, kMoment, locale), "9:05:07");
}

TEST(DateForms, InsertedTextDropsTheSuffixAndTrims)
{
    const QLocale locale("en_GB");
    EXPECT_EQ(DateForms::insertedText(5, kMoment, locale), "09:05:07");
    // Row 5 is left out because it loses its suffix, row 7 because it is compared after trimming.
    for (int i : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(DateForms::insertedText(i, kMoment, locale), DateForms::listText(i, kMoment, locale));
    EXPECT_EQ(DateForms::insertedText(7, kMoment, locale), DateForms::listText(7, kMoment, locale).trimmed());
    // Valid rows run from 0 to 7; one past the end gives empty text.
    EXPECT_TRUE(DateForms::listText(8, kMoment, locale).isEmpty());
}

struct DateFixture : ::testing::Test {
    FakeHost host;
    QDateTime now = kMoment;
    frmDate* open()
    {
        // The lambda reads the fixture's clock when called, so a test can change now while the
        // dialog is open.
        auto* d = new frmDate(host, [this] { return now; }, QLocale("en_GB"), host.mainWindow());
        d->show();
        return d;
    }
};

TEST_F(DateFixture, OkAtOnceInsertsTheFirstFormAndALineBreak)
{
    host.editor()->setText("ab");
    host.editor()->setSelStart(1);
    frmDate* d = open();
    EXPECT_EQ(d->List1->count(), 8);
    EXPECT_EQ(d->List1->currentRow(), 0);
    QPointer<frmDate> guard(d);
    d->cmdOK->click();
    ASSERT_EQ(host.insertions.size(), 1);
    EXPECT_EQ(host.insertions.first().inserted, "12/04/05\r\n");
    EXPECT_TRUE(host.insertions.first().update);
    EXPECT_EQ(host.editor()->Text(), "a12/04/05\r\nb");
    // No event loop runs here, so the queued deletion is delivered by hand; the QPointer turns
    // null once the dialog is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DateFixture, TheTimeFormInsertsWithoutItsSuffixAndASelectionComesBackOnUndo)
{
    host.editor()->setText("old text");
    host.editor()->select(0, 3);
    frmDate* d = open();
    d->List1->setCurrentRow(5);
    d->cmdOK->click();
    EXPECT_EQ(host.editor()->Text(), "09:05:07\r\n text");
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(host.editor()->Text(), "old text");
}

TEST_F(DateFixture, OkInsertsTheMomentOfOkNotTheOneShown)
{
    frmDate* d = open();
    EXPECT_EQ(d->List1->item(3)->text(), "2005-04-12");
    // Midnight passes while the list still shows 2005-04-12; OK must format the new day.
    now = QDateTime(QDate(2005, 4, 13), QTime(0, 0, 1));
    d->List1->setCurrentRow(3);
    d->cmdOK->click();
    ASSERT_EQ(host.insertions.size(), 1);
    EXPECT_EQ(host.insertions.first().inserted, "2005-04-13\r\n");
}

TEST_F(DateFixture, CancelAndTheCloseBoxInsertNothing)
{
    open()->cmdCancel->click();
    open()->close();
    EXPECT_TRUE(host.insertions.isEmpty());
}

TEST_F(DateFixture, TheEditMenuCommandKeepsAnAlwaysOnTopWindowOnTop)
{
    host.onTop = true;
    platform::setTopmost(host.mainWindow(), true);
    NotepadCommands commands(host);
    commands.clock = [this] { return now; };
    commands.mnuEditDate_Click();
    ASSERT_NE(commands.dateDialog(), nullptr);
    EXPECT_TRUE(platform::isTopmost(commands.dateDialog()));
    EXPECT_TRUE(platform::isTopmost(host.mainWindow()));
    commands.dateDialog()->close();
}

} // namespace
