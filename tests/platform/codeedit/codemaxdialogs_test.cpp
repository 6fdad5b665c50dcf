/*
 * Drives the find, replace and editor options dialogs as a user would and checks what the calls
 * hand back. Each call blocks in a modal loop, so a test first schedules its actions with
 * whenDialogShows and only then opens the dialog. The actions run from a timer inside that loop
 * and have to close the dialog before the call can return. Widgets are found by object name and
 * buttons by caption, so renaming either in the dialogs breaks these tests.
 */
#include "platform/codeedit/codemaxdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs `act` on the modal dialog as soon as it is up; a dialog that never comes
// leaves the test failing instead of hanging (the timer then stops).
void whenDialogShows(const char* name, std::function<void(QDialog&)> act)
{
    // Has no parent, so both ways out of the lambda below have to delete it.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, name, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QLatin1String(name)) {
            // Stopped before `act` runs, since `act` may spin the event loop itself, as
            // qWaitForWindowActive does, and another tick would start it a second time on the same
            // dialog.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        } else if (++*tries > 500) {
            // Reached on the 501st tick without a match, about five seconds at 10 ms a tick.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no dialog " << name;
        }
    });
    timer->start(10);
}

// Compares the whole caption, the mnemonic's ampersand included: "Replace &All" matches, "Replace
// All" does not. Null when no button fits.
QPushButton* buttonTitled(QDialog& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(CodeMaxStandardDialogs, ReplaceTellsWhichButtonWasPressed)
{
    CodeMaxStandardDialogs dialogs;
    const struct {
        const char* button;
        CodeMaxReplace::Action action;
    } rows[] = {{"&Replace", CodeMaxReplace::Action::ReplaceNext}, {"Replace &All", CodeMaxReplace::Action::ReplaceAll}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        whenDialogShows("dlgReplace", [&](QDialog& d) {
            d.findChild<QLineEdit*>("txtFind")->setText("old");
            d.findChild<QLineEdit*>("txtReplace")->setText("new");
            d.findChild<QCheckBox*>("chkMatchCase")->setChecked(true);
            QPushButton* b = buttonTitled(d, row.button);
            ASSERT_NE(b, nullptr);
            b->click();
        });
        // Blocks until the scheduled click ends the dialog, which is why the lambda may hold `row`
        // by reference.
        const auto r = dialogs.askReplace(nullptr, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->find.text, "old");
        EXPECT_EQ(r->replaceWith, "new");
        EXPECT_TRUE(r->find.matchCase);
        EXPECT_EQ(r->action, row.action);
    }
    whenDialogShows("dlgReplace", [](QDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs.askReplace(nullptr, {}).has_value());
}

// A user types the find text, Tab, the replacement and Replace All: both texts
// land where the rows say, so Replace All never replaces with nothing.
TEST(CodeMaxStandardDialogs, TabGoesFromTheFindTextToTheReplacement)
{
    CodeMaxStandardDialogs dialogs;
    whenDialogShows("dlgReplace", [](QDialog& d) {
        // A check that fails still closes the dialog, so the test ends.
        const auto closeAnyway = qScopeGuard([&d] {
            if (d.isVisible())
                d.reject();
        });
        // Without an active window no widget has the focus, and the typed keys would have nowhere
        // to go.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QWidget* first = QApplication::focusWidget();
        ASSERT_EQ(first, d.findChild<QLineEdit*>("txtFind"));
        QTest::keyClicks(first, "msgstr");
        QTest::keyClick(first, Qt::Key_Tab);
        // Asked of the application rather than found by name, so the second text goes wherever Tab
        // really led.
        QWidget* second = QApplication::focusWidget();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->objectName(), "txtReplace");
        QTest::keyClicks(second, "msgid");
        QPushButton* all = buttonTitled(d, "Replace &All");
        ASSERT_NE(all, nullptr);
        all->click();
    });
    const auto r = dialogs.askReplace(nullptr, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->find.text, "msgstr");
    EXPECT_EQ(r->replaceWith, "msgid");
    EXPECT_EQ(r->action, CodeMaxReplace::Action::ReplaceAll);
}

TEST(CodeMaxStandardDialogs, FindStartsFromTheLastSearch)
{
    CodeMaxStandardDialogs dialogs;
    whenDialogShows("dlgFind", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("txtFind")->text(), "last");
        EXPECT_TRUE(d.findChild<QCheckBox*>("chkUp")->isChecked());
        d.findChild<QCheckBox*>("chkWholeWord")->setChecked(true);
        d.accept();
    });
    // The last flag asks for a backward search and shows as chkUp; the lambda changes only the
    // whole word switch, so the result mixes passed and edited values.
    const auto f = dialogs.askFind(nullptr, {"last", false, false, true});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text, "last");
    EXPECT_TRUE(f->wholeWord);
    EXPECT_TRUE(f->backwards);
}

TEST(CodeMaxStandardDialogs, OptionsChangeOnlyWhenAccepted)
{
    CodeMaxStandardDialogs dialogs;
    CodeMaxOptions options;
    options.colors.fill(-1);
    options.colors[4] = 255;
    const CodeMaxOptions before = options;

    whenDialogShows("dlgEditorOptions", [](QDialog& d) {
        d.findChild<QCheckBox*>("chkNumberLines")->setChecked(false);
        d.findChild<QSpinBox*>("spnFirstLine")->setValue(10);
        d.findChild<QComboBox*>("cboNumberStyle")->setCurrentIndex(2);
        d.reject();
    });
    // The fields were edited before the dialog was rejected, so equality here shows that the edits
    // never reached the caller's struct.
    EXPECT_FALSE(dialogs.editOptions(nullptr, options));
    EXPECT_EQ(options, before);

    whenDialogShows("dlgEditorOptions", [](QDialog& d) {
        d.findChild<QCheckBox*>("chkNumberLines")->setChecked(false);
        d.findChild<QCheckBox*>("chkLeftMargin")->setChecked(true);
        d.findChild<QSpinBox*>("spnFirstLine")->setValue(10);
        d.findChild<QComboBox*>("cboNumberStyle")->setCurrentIndex(2);
        auto* list = d.findChild<QListWidget*>("lstColors");
        // Row 4 of the list stands for colors[4]; the button then acts on the selected row and
        // turns its 255 into -1.
        list->setCurrentRow(4);
        d.findChild<QPushButton*>("cmdOwnColor")->click();
        d.accept();
    });
    EXPECT_TRUE(dialogs.editOptions(nullptr, options));
    EXPECT_FALSE(options.NumberLines);
    EXPECT_TRUE(options.ShowLeftMargin);
    EXPECT_EQ(options.FirstLineNumber, 10);
    EXPECT_EQ(options.NumberStyle, 2);
    EXPECT_EQ(options.colors[4], -1);
    EXPECT_EQ(options.Font, before.Font);
}
