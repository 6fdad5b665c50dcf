// The user's whole way through Stylumen on real sheets: the line the class list
// highlights is the rule the fields show, whatever moved it, and what Save writes is
// what the window shows.
#include "stylesheet/frmstylumenor.h"

#include "tests/support/testenv.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class UserPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<frmStylumenor>(install.path());
        window->saveDialog = [this](QWidget*) { return saveAnswer; };
        window->openDialog = [this](QWidget*) { return openAnswer; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window->model().ruleChanged = window->model().fileChanged = false;
        window.reset();
    }
    void trigger(const char* name) { window->findChild<QAction*>(QLatin1String(name))->trigger(); }
    QListWidget* list() { return window->findChild<QListWidget*>(QStringLiteral("lsvClasses")); }
    QLineEdit* line(const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); }
    bool pagesEnabled() { return window->findChild<QTabWidget*>(QStringLiteral("tabMain"))->widget(0)->isEnabled(); }
    QString copyOf(const QString& from, const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(from, path)) << from.toStdString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    QString writeSheet(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void clickLine(int row)
    {
        QListWidgetItem* item = list()->item(row);
        list()->scrollToItem(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    }
    // The highlighted line, the current line, the rule the edits go into and the
    // fields all name one rule.
    void expectInStep(const std::string& step)
    {
        SCOPED_TRACE(step);
        QListWidgetItem* current = list()->currentItem();
        const QList<QListWidgetItem*> selected = list()->selectedItems();
        if (!current) {
            EXPECT_TRUE(selected.isEmpty());
            EXPECT_TRUE(window->model().currentKey.isEmpty());
            return;
        }
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first(), current);
        const QString key = current->data(Qt::UserRole).toString();
        EXPECT_EQ(window->model().currentKey, key);
        const ClassEntry* entry = window->model().entry(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(current->text(), entry->name);
        if (window->model().ruleChanged)
            return; // the fields hold the user's edit of it
        PropertyFields shown;
        StyleSheetModel::ShowRule(entry->body, shown);
        EXPECT_EQ(window->fields(), shown);
    }

    QTemporaryDir install;
    QTemporaryDir dir;
    QString saveAnswer;
    QString openAnswer;
    std::unique_ptr<frmStylumenor> window;
};

// Every way of moving the list on a real sheet of hundreds of rules keeps the
// highlight, the fields and the rule edited together; the edits made on the way
// are what Save writes, and the saved sheet opened and saved unedited is the same file.
TEST_F(UserPaths, MovingOverARealSheetAndSavingTwice)
{
    const QString path = copyOf(QStringLiteral("/usr/share/sphinx_rtd_theme/static/css/theme.css"), "theme.css");
    openAnswer = path;
    trigger("mnuOpen");
    ASSERT_GT(list()->count(), 300);
    list()->setFocus();
    expectInStep("opened");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {{Qt::Key_Down, {}},          {Qt::Key_PageDown, {}},   {Qt::Key_End, {}},
                 {Qt::Key_PageUp, {}},        {Qt::Key_Up, {}},         {Qt::Key_Home, {}},
                 {Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Down, Qt::ControlModifier},
                 {Qt::Key_Space, Qt::ControlModifier}, {Qt::Key_Up, Qt::ShiftModifier},
                 {Qt::Key_PageDown, Qt::ShiftModifier}, {Qt::Key_W, {}}, {Qt::Key_I, {}}};
    QLineEdit* colour = line("cColor");
    QLineEdit* size = line("cFontSize");
    int n = 0;
    for (const auto& move : moves) {
        list()->setFocus();
        QTest::keyClick(list(), move.key, move.modifiers);
        expectInStep("key " + std::to_string(n));
        // An edit in the rule now shown, taken along by the next move.
        if (pagesEnabled() && n % 2 == 0) {
            size->setFocus();
            size->selectAll();
            QTest::keyClicks(size, QStringLiteral("1%1px").arg(n));
        }
        ++n;
    }
    // Clicks, Ctrl+click on the line shown.
    clickLine(5);
    expectInStep("click");
    colour->setFocus();
    colour->selectAll();
    QTest::keyClicks(colour, QStringLiteral("rebeccapurple"));
    const QPoint at = list()->visualItemRect(list()->item(5)).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    expectInStep("ctrl click");
    EXPECT_EQ(colour->text(), QStringLiteral("rebeccapurple"));
    // Remove, Add and a rename by F2.
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        clickLine(7);
        trigger("mnuRemove");
    }
    expectInStep("removed");
    trigger("mnuAdd");
    for (QLineEdit* e : list()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            QTest::keyClick(e, Qt::Key_Escape);
    expectInStep("added");
    clickLine(9);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : list()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral(".renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the name once the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }));
    expectInStep("renamed");
    EXPECT_EQ(list()->currentItem()->text(), QStringLiteral(".renamed")) << list()->currentItem()->text().toStdString() << " row " << list()->currentRow() << " editor " << editor->isVisible() << editor->text().toStdString();
    colour->setFocus();
    colour->selectAll();
    QTest::keyClicks(colour, QStringLiteral("#0f08"));

    // What the window holds is what Save writes.
    ASSERT_TRUE(window->mnuSave_Click());
    const QByteArray first = bytesOf(path);
    const QString sheetText = window->model().sheetText();
    EXPECT_FALSE(window->model().ruleChanged);
    {
        StyleSheetModel again;
        PropertyFields ignored;
        ASSERT_TRUE(again.LoadStylesheet(path, ignored).read);
        EXPECT_EQ(again.sheetText(), sheetText);
    }
    // Opened again and saved unedited: the same bytes; and again.
    for (int round = 0; round < 2; ++round) {
        openAnswer = path;
        trigger("mnuOpen");
        expectInStep("reopened");
        clickLine(3);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_End);
        expectInStep("end");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(bytesOf(path), first) << "round " << round;
    }
}

// A sheet of statements and no rule, opened after a sheet of rules, shows no rule:
// the fields and swatches are empty, not the rule of the sheet before.
TEST_F(UserPaths, ASheetWithoutRulesShowsNoneOfTheSheetBefore)
{
    openAnswer = writeSheet("rules.css", "p.a { color: red; font-size: 12px; background-color: blue }\r\n");
    trigger("mnuOpen");
    ASSERT_EQ(line("cColor")->text(), QStringLiteral("red"));
    for (const QByteArray& bytes : {QByteArray("@import url(rules.css);\r\n"), QByteArray("/* nothing yet */\n"),
                                    QByteArray()}) {
        openAnswer = writeSheet("rules.css", "p.a { color: red; font-size: 12px; background-color: blue }\r\n");
        trigger("mnuOpen");
        ASSERT_EQ(line("cColor")->text(), QStringLiteral("red"));
        openAnswer = writeSheet("empty.css", bytes);
        trigger("mnuOpen");
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(list()->count(), 0);
        EXPECT_FALSE(pagesEnabled());
        PropertyFields empty;
        StyleSheetModel::ClearProperties(empty);
        EXPECT_EQ(window->fields(), empty);
        EXPECT_EQ(window->findChild<QToolButton*>(QStringLiteral("imgPaleteF"))->palette().color(QPalette::Button),
                  frmStylumenor::paletteColour(QString()));
        expectInStep("empty sheet");
        // Nothing was edited: Open, New and closing ask nothing.
        trigger("mnuNew");
    }
}

// Unsaved edits the user chose not to save are gone with the sheet: the sheet New
// or Open then shows was not edited, and New, Open and closing ask nothing about it.
TEST_F(UserPaths, EditsLeftUnsavedAreNotAskedAboutAgain)
{
    const QByteArray bytes = "p.a { color: red; font-size: 12px }\r\nh1 { margin: 0 }\r\n";
    const struct {
        const char* command;
        bool openEmpty;
    } rows[] = {{"mnuNew", false}, {"mnuOpen", false}, {"mnuOpen", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + (row.openEmpty ? " empty" : ""));
        openAnswer = writeSheet("a.css", bytes);
        trigger("mnuOpen");
        QLineEdit* size = line("cFontSize");
        size->setFocus();
        QTest::keyClicks(size, QStringLiteral("0"));
        openAnswer = writeSheet("b.css", row.openEmpty ? QByteArray() : QByteArray("div { color: blue }\r\n"));
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            trigger(row.command);
            EXPECT_EQ(no.shown.size(), 1);
        }
        EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("a.css"))), bytes);
        EXPECT_FALSE(window->model().ruleChanged);
        EXPECT_FALSE(window->model().fileChanged);
        expectInStep("after the command");
        // Nothing to ask about: an unexpected question fails the test.
        trigger("mnuNew");
    }
}

// A sheet in the charset its @charset rule names: one rule edited and saved, then
// opened again, a line clicked, and saved unedited twice, is the same file each time;
// the rule nobody edited keeps its bytes as read (a NEC code, an NEC-selected IBM
// code) in every save.
TEST_F(UserPaths, ACharsetSheetEditedThenSavedUneditedKeepsItsBytes)
{
    const struct {
        const char* charset;
        QByteArray font; // "①纊" as the file spells it
        QByteArray lead; // "メイリオ"
    } rows[] = {
        {"Shift_JIS", QByteArray("\x87\x40\xed\x40"), QByteArray("\x83\x81\x83\x43\x83\x8a\x83\x49")},
        {"windows-31j", QByteArray("\x87\x40\xed\x40"), QByteArray("\x83\x81\x83\x43\x83\x8a\x83\x49")},
        {"ISO-2022-JP", QByteArray("\x1b$B-!\x1b(B"), QByteArray("\x1b$B%a%$%j%*\x1b(B")},
        {"windows-1252", QByteArray("\xe9\xa0\x80"), QByteArray("caf\xe9")},
        {"UTF-8", QByteArray("\xe2\x91\xa0\xe7\xba\x8a"), QByteArray("\xe3\x83\xa1\xe3\x82\xa4")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        const QByteArray c0 = "p.c0 {font-family:\"" + row.font + "\"; color:#000}";
        const QByteArray bytes = "@charset \"" + QByteArray(row.charset) + "\";\r\n" + c0
                                 + "\r\np.lead {font-family:\"" + row.lead + "\"; margin:0}  \r\n";
        const QString path = writeSheet("jp.css", bytes);
        openAnswer = path;
        trigger("mnuOpen");
        ASSERT_EQ(list()->count(), 2);
        clickLine(1);
        QLineEdit* size = line("cFontSize");
        size->setFocus();
        QTest::keyClicks(size, QStringLiteral("12px"));
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray first = bytesOf(path);
        EXPECT_TRUE(first.contains("font-family:\"" + row.font + "\"")) << first.toHex(' ').toStdString();
        EXPECT_TRUE(first.contains("font-size: 12px")) << first.toStdString();
        for (int round = 0; round < 2; ++round) {
            trigger("mnuOpen");
            expectInStep("reopened");
            clickLine(1);
            expectInStep("clicked");
            ASSERT_TRUE(window->mnuSave_Click());
            EXPECT_EQ(bytesOf(path), first) << round;
        }
        trigger("mnuNew");
    }
}

// The rename editor and the list's own keys: Tab out of a name, a name refused as
// another class's, Delete answered No, a click below the last line.
TEST_F(UserPaths, RenamingAndRemovingKeepTheHighlightOnTheRuleShown)
{
    openAnswer = writeSheet("r.css", "p.a { color: red }\r\np.b { color: blue }\r\np.c { color: green }\r\n"
                                     "p.d { color: navy }\r\n");
    trigger("mnuOpen");
    const auto openEditor = [this]() -> QLineEdit* {
        for (QLineEdit* e : list()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    clickLine(1);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_F2);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("p.bb"));
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }));
    expectInStep("tab");
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("p.bb"));
    if (QLineEdit* next = openEditor())
        QTest::keyClick(next, Qt::Key_Escape);
    QTest::qWait(0);
    expectInStep("escape");
    // A name another class has: refused, said, and the editor opens again on that line.
    clickLine(2);
    QTest::keyClick(list(), Qt::Key_F2);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("p.a"));
    {
        testenv::MessageRecorder ok;
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ok.shown.isEmpty(); }));
        QTest::qWait(20);
    }
    expectInStep("refused");
    EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("p.c"));
    if (QLineEdit* again = openEditor())
        QTest::keyClick(again, Qt::Key_Escape);
    QTest::qWait(0);
    // Delete answered No keeps the line and its edit.
    QLineEdit* colour = line("cColor");
    colour->setFocus();
    colour->selectAll();
    QTest::keyClicks(colour, QStringLiteral("teal"));
    list()->setFocus();
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        QTest::keyClick(list(), Qt::Key_Delete);
        EXPECT_EQ(no.shown.size(), 1);
    }
    expectInStep("delete no");
    EXPECT_EQ(colour->text(), QStringLiteral("teal"));
    // A click below the last line.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(5, list()->viewport()->height() - 3));
    expectInStep("below");
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(5, list()->viewport()->height() - 3));
    expectInStep("ctrl below");
    EXPECT_EQ(colour->text(), QStringLiteral("teal"));
    clickLine(0);
    EXPECT_EQ(window->model().entry(QStringLiteral("p.c"))->body, QStringLiteral("color: teal"));
    trigger("mnuSave");
}

// A minified sheet writes "!important" right after the colour: the swatches paint the
// colour a browser paints, as they do with a blank before it.
TEST_F(UserPaths, SwatchesPaintAnImportantColour)
{
    const struct {
        const char* rule;
        QColor fore;
        QColor back;
    } rows[] = {
        {"p{color:#fff!important;background-color:navy!important}", QColor(255, 255, 255), QColor(0, 0, 128)},
        {"p{color:Red ! important;background-color:#0f0 !IMPORTANT}", QColor(255, 0, 0), QColor(0, 255, 0)},
        {"p{color:#11223380!important;background-color:gold}", QColor(0x11, 0x22, 0x33), QColor(255, 215, 0)},
    };
    const auto face = [this](const char* name) {
        return window->findChild<QToolButton*>(QLatin1String(name))->palette().color(QPalette::Button);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        openAnswer = writeSheet("min.css", row.rule);
        trigger("mnuOpen");
        EXPECT_EQ(face("imgPaleteF"), row.fore);
        EXPECT_EQ(face("imgPaleteB"), row.back);
    }
}

} // namespace
