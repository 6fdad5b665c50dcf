/*
 * Checks the insert-table dialog from its size grid and colour choices through to the commands it
 * sends. The dialog reads its starting colours from an InsertTableTarget and sends its commands to
 * the same object, so the fake records calls in order and keeps the last parameter record.
 * Messages go through a process-wide hook that a scoped recorder sets and clears. Two further
 * tests look at the shown dialog itself, one at caption widths and one at the pixels drawn for the
 * grid.
 */
#include "htmleditor/dialogs/inserttabledlg.h"

#include "platform/widgets/messagebox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace htmleditor;

namespace {

struct FakeTarget : InsertTableTarget {
    QString background = "#00FF00";
    QString tag;
    QColor colour = Qt::red;
    QStringList calls;
    InsertTableParam param;
    QString pageBackground() const override { return background; }
    QString backColourTag() const override { return tag; }
    QColor backColour() const override { return colour; }
    void setModeWord(const QString& word) override { calls << "mode " + word; }
    void clearClipboard() override { calls << "clear clipboard"; }
    void execCommand(int command, int option, InsertTableParam* p) override
    {
        // Recorded as command/option, so 5022/2 means command 5022 sent with option 2.
        calls << QStringLiteral("%1/%2").arg(command).arg(option);
        // Copies the record so that it can be examined after the dialog's handler has returned. A
        // command sent without a record leaves the previous copy alone.
        if (p)
            param = *p;
    }
    void focusMainWindow() override { calls << "focus"; }
};

// Collects message texts and answers Ok to each. The hook captures this object's address, so the
// destructor must clear it before the object goes away.
struct MessageRecorder {
    QStringList texts;
    MessageRecorder()
    {
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            texts << r.text;
            return platform::MsgAnswer::Ok;
        });
    }
    ~MessageRecorder() { platform::setMessageHook({}); }
};

// Counts the lit cells of the five by five grid; rows and columns start at 1.
int litCount(const InsertTableDlg& dialog)
{
    int lit = 0;
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            lit += dialog.isLit(r, c) ? 1 : 0;
    return lit;
}

} // namespace

TEST(InsertTableDlg, GridAndBackColour)
{
    FakeTarget target;
    InsertTableDlg dialog(target);
    // Buttons are numbered row by row, five to a row: Command9 is row 2, column 4, since 5 + 4 =
    // 9, and Command12 is row 3, column 2, since 10 + 2 = 12. The tool tips are compared with
    // their exact spacing.
    EXPECT_EQ(dialog.findChild<QPushButton*>("Command9")->toolTip(), "2 X  4");
    EXPECT_EQ(dialog.findChild<QPushButton*>("Command12")->toolTip(), "3 X 2");
    EXPECT_EQ(litCount(dialog), 1);

    dialog.gridPick(3, 4);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Rows")->text(), "3");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Cols")->text(), "4");
    // Picking row 3, column 4 lights the whole rectangle from the first cell, 3 x 4 = 12 cells.
    EXPECT_EQ(litCount(dialog), 12);
    EXPECT_EQ(dialog.cellColour(3, 4), QColor(Qt::red));

    // A right press: no back colour, the lit cells show the page's background.
    dialog.cmdBackColor_MouseDown(Qt::RightButton);
    EXPECT_EQ(dialog.cellColour(1, 1), QColor(0, 255, 0));
    EXPECT_TRUE(dialog.values().backColorTag.isEmpty());
    dialog.gridPick(1, 1);
    EXPECT_EQ(litCount(dialog), 1);

    // A light colour chosen before the border colour is still written.
    QColor next(0x11, 0x11, 0x11);
    // The chooser captures next by reference, so changing that variable changes the answer of the
    // following click. An invalid colour stands for a cancelled choice.
    dialog.setColourChooser([&](QWidget*, const QColor&) { return next; });
    dialog.cmdBorderColorLight_Click();
    next = QColor(0x22, 0x22, 0x22);
    dialog.cmdBorderColor_Click();
    EXPECT_EQ(dialog.values().borderColorLightTag, "#111111");
    EXPECT_EQ(dialog.values().borderColorTag, " borderColor=#222222");
    next = QColor(); // cancelled: nothing changes
    dialog.cmdBorferColorDark_Click();
    EXPECT_TRUE(dialog.values().borderColorDarkTag.isEmpty());

    // The previews follow the border and spacing boxes.
    dialog.findChild<QLineEdit*>("Text3")->setText("4.5");
    // 4.5 gives an outline of 4, which agrees with the rounding of halves to the even number seen
    // in the insert test.
    EXPECT_EQ(dialog.outlineWidth(), 4);
    dialog.findChild<QLineEdit*>("Text5")->setText("3");
    EXPECT_EQ(dialog.cellTwips().width, 329);
    EXPECT_EQ(dialog.cellTwips().height, 299);
}

TEST(InsertTableDlg, ButtonFaceMeansNoColour)
{
    FakeTarget target;
    target.tag = "buttonface";
    target.background.clear(); // unset: shown as the page shows it, white
    InsertTableDlg dialog(target);
    EXPECT_EQ(dialog.values().backColorTag, "");
    // With the word buttonface as the tag, the cell attributes carry no bgColor at all.
    EXPECT_EQ(wizards::insertTableCellAttrs(dialog.values()), " valign=top ");
}

TEST(InsertTableDlg, InsertRunsCutInsertPaste)
{
    MessageRecorder messages;
    FakeTarget target;
    InsertTableDlg dialog(target);
    dialog.show();
    // The last pair is wrong in both boxes yet adds one message, about the rows, because the rows
    // are checked first and the check stops there.
    for (auto [rows, cols] : {std::pair{"", "3"}, {"2", "0"}, {"x", "y"}}) {
        dialog.findChild<QLineEdit*>("Rows")->setText(rows);
        dialog.findChild<QLineEdit*>("Cols")->setText(cols);
        dialog.OkCmd_Click();
    }
    EXPECT_EQ(messages.texts, (QStringList{"Please specify a positive integer for the number of table rows.",
                                           "Please specify a positive integer for the number of table columns.",
                                           "Please specify a positive integer for the number of table rows."}));
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    // Halves go to the even neighbour: 2.5 becomes 2 rows and 3.5 becomes 4 columns.
    dialog.findChild<QLineEdit*>("Rows")->setText("2.5");
    dialog.findChild<QLineEdit*>("Cols")->setText("3.5");
    dialog.findChild<QRadioButton*>("Option1_1")->setChecked(true);
    dialog.findChild<QLineEdit*>("Text6")->setText("80");
    dialog.OkCmd_Click();
    // The order matters: the clipboard is emptied, the selection is cut (5003), the table is
    // inserted without a prompt (5022 with option 2), and what was cut is pasted back (5032).
    EXPECT_EQ(target.calls, (QStringList{"clear clipboard", "mode Insert", "5003/0", "5022/2", "5032/0"}));
    EXPECT_EQ(target.param.NumRows, 2);
    EXPECT_EQ(target.param.NumCols, 4);
    EXPECT_EQ(target.param.TableAttrs,
              " align=center border=2 bgColor=#FF0000 cellpadding=1 cellspacing=1 width=80%");
    EXPECT_EQ(target.param.CellAttrs, " valign=top  bgColor=#FF0000");
    EXPECT_FALSE(dialog.isVisible());
}

// Every caption of the dialog is drawn whole at the default font: no button, box or
// label is narrower than its text needs.
TEST(InsertTableDlg, CaptionsAreNotCut)
{
    FakeTarget target;
    InsertTableDlg dialog(target);
    dialog.show();
    QStringList cut;
    // Buttons whose names start with Command are passed over, which takes the numbered grid cells
    // out of the check. Hidden widgets and empty texts are skipped too.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !w->objectName().startsWith(QLatin1String("Command")))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        if (text.isEmpty() || !w->isVisible())
            continue;
        if (w->width() < w->sizeHint().width())
            cut << text;
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

// The size grid as the dialog draws it: picked cells in the back colour, the
// others in the window's background.
TEST(InsertTableDlg, GridCellsAreDrawnInTheirColours)
{
    FakeTarget target;
    InsertTableDlg dialog(target);
    dialog.show();
    dialog.gridPick(2, 3);
    const QImage drawn = dialog.grab().toImage();
    const auto centre = [&](int number) {
        auto* cell = dialog.findChild<QPushButton*>(QStringLiteral("Command%1").arg(number));
        // The cell's centre is mapped to the dialog's coordinates because the grabbed picture
        // covers the whole dialog.
        const QPoint at = cell->mapTo(&dialog, cell->rect().center());
        return drawn.pixelColor(at);
    };
    // After a pick of row 2, column 3, buttons 1, 3, 6 and 8 are the corners of the lit area.
    // Buttons 4, 11 and 25 lie to its right, below it and in the far corner.
    for (int number : {1, 3, 6, 8})
        EXPECT_EQ(centre(number), QColor(Qt::red)) << number;
    for (int number : {4, 11, 25})
        EXPECT_EQ(centre(number), dialog.cellColour(5, 5)) << number;
    // Without this the unlit comparison would also pass if the whole grid were red.
    EXPECT_NE(dialog.cellColour(5, 5), QColor(Qt::red));
}
