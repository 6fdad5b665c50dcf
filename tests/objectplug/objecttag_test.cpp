/*
 * Checks the HTML that is built for embedding an ActiveX control, first as plain text and then
 * through the window that collects its parts. The table test passes field values straight to the
 * builder and compares whole strings, so attribute order, spacing and line ends all count. The
 * window tests fill the boxes, click the buttons, and read the result from the clipboard and from
 * a text box below the visible area. The last tests show the window and check its captions and the
 * hints in its empty lists.
 */
#include "objectplug/frmactivex.h"
#include "objectplug/objecttag.h"
#include "tests/support/captions.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Ends each expected tag. The line break is CR LF, so a builder that wrote a bare LF would fail
// every row.
const QString Tail = QStringLiteral(" > \r\n</object></p>");

TEST(ObjectTag, FieldTable)
{
    struct Row {
        const char* name;
        ObjectTag::Fields fields;
        QString tag;
    };
    // Gives each row the same class id and name and changes only what the row is about; fields
    // left alone keep the start values of Fields, which add no size, codebase, data or align
    // attribute.
    const auto f = [](auto change) {
        ObjectTag::Fields fields;
        fields.classId = QStringLiteral("ID");
        fields.name = QStringLiteral("Slider1");
        change(fields);
        return fields;
    };
    const QString head = QStringLiteral("<p><object classid=\"clsid:ID\"");
    // Sizes are compared and written as typed, with a percent sign added: "50" gives 50%, "100%"
    // gives 100%%, and an empty box gives a lone %. Class id and id are written even when empty. A
    // double quote becomes &quot;, otherwise it would end the attribute value early and the rest
    // would read as further attributes.
    const Row rows[] = {
        {"start values leave sizes and alignment out", f([](auto&) {}), head + " id=\"Slider1\"" + Tail},
        {"Width box gives the width", f([](auto& x) { x.width = "50"; }), head + " width=\"50%\" id=\"Slider1\"" + Tail},
        {"Height box gives the height", f([](auto& x) { x.height = "50"; }), head + " height=\"50%\" id=\"Slider1\"" + Tail},
        {"both sizes, width first", f([](auto& x) { x.width = "30"; x.height = "40"; }),
         head + " width=\"30%\" height=\"40%\" id=\"Slider1\"" + Tail},
        {"' 100' differs", f([](auto& x) { x.width = " 100"; }), head + " width=\" 100%\" id=\"Slider1\"" + Tail},
        {"'100%' differs", f([](auto& x) { x.height = "100%"; }), head + " height=\"100%%\" id=\"Slider1\"" + Tail},
        {"empty size box", f([](auto& x) { x.width = ""; }), head + " width=\"%\" id=\"Slider1\"" + Tail},
        {"code base and data as typed", f([](auto& x) { x.codeBase = " "; x.dataFile = "a.dat"; }),
         head + " id=\"Slider1\" codebase=\" \" data=\"a.dat\"" + Tail},
        {"alignment picked", f([](auto& x) { x.alignment = "middle"; }), head + " id=\"Slider1\" align=\"middle\"" + Tail},
        {"'default' in other case is written", f([](auto& x) { x.alignment = "default"; }),
         head + " id=\"Slider1\" align=\"default\"" + Tail},
        {"empty alignment is an empty value", f([](auto& x) { x.alignment = ""; }), head + " id=\"Slider1\" align=\"\"" + Tail},
        {"nothing picked", ObjectTag::Fields{}, "<p><object classid=\"clsid:\" id=\"\"" + Tail},
        {"braces typed stay at Build", f([](auto& x) { x.classId = "{AB}"; }),
         "<p><object classid=\"clsid:{AB}\" id=\"Slider1\"" + Tail},
        {"a double quote stays inside its value", f([](auto& x) { x.name = "a\"b"; x.codeBase = "x\" onload=\"y"; }),
         head + " id=\"a&quot;b\" codebase=\"x&quot; onload=&quot;y\"" + Tail},
        {"everything", f([](auto& x) {
             // With everything set, the order is classid, width, height, id, codebase, data,
             // align, whatever order the fields were assigned in.
             x.width = "80"; x.height = "60"; x.codeBase = "http://host/a.cab"; x.dataFile = "d.txt"; x.alignment = "absbottom"; }),
         head + " width=\"80%\" height=\"60%\" id=\"Slider1\" codebase=\"http://host/a.cab\" data=\"d.txt\" align=\"absbottom\"" + Tail},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ObjectTag::Build(row.fields), row.tag);
    }
    // Braces go wherever they stand, not just at the ends: the one before the x is dropped too.
    // Build itself keeps them, as the "{AB}" row shows, so a caller has to strip them first.
    EXPECT_EQ(ObjectTag::withoutBraces(QStringLiteral("{8B21-77}x}")), QStringLiteral("8B21-77x"));
}

class CobbletonWindow : public ::testing::Test {
protected:
    frmActiveX window;
    // Looks a widget up by object name and type. A renamed widget or a changed type gives null,
    // which the tests dereference unchecked.
    template <typename T>
    T* child(const char* name) { return window.findChild<T*>(QLatin1String(name)); }
};

TEST_F(CobbletonWindow, StartState)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Add ActiveX Control (OCX)"));
    EXPECT_EQ(child<QListWidget>("List2")->count(), 0);
    EXPECT_EQ(child<QListWidget>("List1")->count(), 0);
    EXPECT_EQ(child<QLineEdit>("TextW")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QLineEdit>("TextH")->text(), QStringLiteral("100"));
    QComboBox* align = child<QComboBox>("ComboAlignment");
    // The box starts on the text "Default" although its first item is "top", so the start text is
    // not simply the first entry.
    EXPECT_EQ(align->currentText(), QStringLiteral("Default"));
    QStringList items;
    for (int i = 0; i < align->count(); ++i)
        items << align->itemText(i);
    EXPECT_EQ(items, ObjectTag::alignments());
    EXPECT_EQ(items.first(), QStringLiteral("top"));
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("Text1"));
    // Text1 lies below the client area.
    EXPECT_GE(child<QPlainTextEdit>("Text1")->y(), window.height());
}

TEST_F(CobbletonWindow, EachBuildReplacesText1AndTheClipboard)
{
    child<QLineEdit>("TextID")->setText(QStringLiteral("AAAA-1"));
    child<QLineEdit>("TextName")->setText(QStringLiteral("Calendar1"));
    // TextW keeps its start value of 100, which is why only a height appears in the expected tag.
    child<QLineEdit>("TextH")->setText(QStringLiteral("50"));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    const QString first = QStringLiteral("<p><object classid=\"clsid:AAAA-1\" height=\"50%\" id=\"Calendar1\"") + Tail;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), first);
    // The clipboard keeps CR LF, but the text box reads its line ends back as a single LF, so the
    // two expected strings differ.
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("<p><object classid=\"clsid:AAAA-1\" height=\"50%\" id=\"Calendar1\" > \n</object></p>"));

    QComboBox* align = child<QComboBox>("ComboAlignment");
    align->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("<p><object classid=\"clsid:AAAA-1\" height=\"50%\" id=\"Calendar1\" align=\"middle\"") + Tail);
    // Only typing "Default" again leaves the attribute out.
    align->setEditText(QStringLiteral("Default"));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    // Equal to the first result again: nothing from the build with an alignment is carried over.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), first);
}

TEST_F(CobbletonWindow, ExitClosesTheWindow)
{
    window.show();
    // The window has to be on screen before the click, or the check for a hidden window would pass
    // without the button doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

} // namespace

namespace {

TEST_F(CobbletonWindow, EveryCaptionCanBeReadInFull)
{
    window.show();
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Labels without visible text have no caption to measure.
        if (label->text().trimmed().isEmpty())
            continue;
        testenv::expectCaptionReadable(label);
    }
}

// The lists stay empty here (no control libraries to read), so each says so and
// points to the boxes that are typed instead.
TEST_F(CobbletonWindow, EmptyListsShowWhyTheyAreEmpty)
{
    window.show();
    for (const char* name : {"List1", "List2"}) {
        SCOPED_TRACE(name);
        QListWidget* list = child<QListWidget>(name);
        // An item would also paint pixels, so the count below proves a hint only while the list is
        // empty.
        ASSERT_EQ(list->count(), 0);
        const QImage drawn = list->viewport()->grab().toImage();
        // Any pixel that differs from the palette's base colour counts as ink; more than 50 are
        // required, so a few stray pixels do not pass for a hint.
        const QRgb base = list->palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += drawn.pixel(x, y) != base;
        EXPECT_GT(inked, 50) << "an empty list draws a hint";
    }
}

} // namespace
