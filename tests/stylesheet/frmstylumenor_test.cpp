#include "stylesheet/fontlists.h"
#include "stylesheet/frmstylumenor.h"
#include "platform/core/fileidentity.h"

#include "tests/support/otherprogram.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QClipboard>
#include <QTabWidget>
#include <QToolButton>
#include <QLabel>
#include <QLayout>
#include <QTabBar>
#include "tests/support/charsetanswers.h"
#include "tests/support/iconv.h"
#include "tests/support/charsetpages.h"

#include <QTemporaryDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

using platform::MsgAnswer;

class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<frmStylumenor>(install.path());
        window->saveDialog = [this](QWidget*) { return saveAnswer; };
        window->openDialog = [this](QWidget*) { return openAnswer; };
    }
    void TearDown() override
    {
        window->model().ruleChanged = window->model().fileChanged = false;
        window.reset();
        qunsetenv("VELMORA_RECORD_FILE");
    }
    void trigger(const char* name) { window->findChild<QAction*>(QLatin1String(name))->trigger(); }
    QListWidget* list() { return window->findChild<QListWidget*>(QStringLiteral("lsvClasses")); }
    bool pagesEnabled() { return window->findChild<QTabWidget*>(QStringLiteral("tabMain"))->widget(0)->isEnabled(); }
    QStringList keys()
    {
        QStringList out;
        for (const ClassEntry& e : window->model().entries())
            out << e.key;
        return out;
    }
    QString writeSheet(const char* name, const QByteArray& text)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray fixture(const char* name, const char* lineEnd)
    {
        QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/fixtures/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll().replace("\r\n", "\n").replace("\n", lineEnd);
    }
    // The rules of a sheet as a CSS parser of its own (tinycss2) reads them: a
    // line for each rule and each declaration, in order, led by the rule's path.
    // With `comments`, the comments between the rules are lines too, in their places.
    static QStringList cssRules(const QString& path, bool comments = false)
    {
        QProcess python;
        QStringList arguments{QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/cssrules.py"), path};
        if (comments)
            arguments.insert(1, QStringLiteral("--comments"));
        python.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            ADD_FAILURE() << "cssrules.py (needs python3-tinycss2) failed: "
                          << python.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A real click on a line of the class list.
    void clickLine(int row)
    {
        QListWidgetItem* item = list()->item(row);
        list()->scrollToItem(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    }
    // Types `text` over all a field holds: the field focused, its text selected, the keys.
    void typeOver(const QString& fieldKey, const char* text)
    {
        QWidget* box = window->field(fieldKey);
        auto* combo = qobject_cast<QComboBox*>(box);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
    }
    int rowOf(const QString& name)
    {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : list()->row(found.first());
    }

    QTemporaryDir install;
    QTemporaryDir dir;
    QString saveAnswer;
    QString openAnswer;
    std::unique_ptr<frmStylumenor> window;
};

TEST_F(Editor, StartState)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarn Web CSS Editor v1.04.6"));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(pagesEnabled());
    EXPECT_EQ(window->findChild<QTabWidget*>(QStringLiteral("tabMain"))->tabText(0), QStringLiteral("Text Forground"));
    for (int i = 0; i < StyleSheetModel::PropertyCount; ++i)
        EXPECT_NE(window->findChild<QWidget*>(StyleSheetModel::fieldName(i)), nullptr) << i;
    EXPECT_FALSE(window->model().ruleChanged);
}

TEST_F(Editor, AddAddAndAddingOverAnExistingClass)
{
    trigger("mnuAdd");
    trigger("mnuAdd");
    EXPECT_EQ(keys(), (QStringList{"class 1", "class 2"}));
    EXPECT_EQ(window->model().entries()[1].name, QStringLiteral(".Class 2"));
    EXPECT_EQ(window->model().currentKey, QStringLiteral("class 2"));
    EXPECT_TRUE(pagesEnabled());
    EXPECT_TRUE(window->model().ruleChanged);

    // After Open the counter is 1 again; a sheet that has "class 1" gets it selected, not a new one.
    window->model().ruleChanged = window->model().fileChanged = false;
    openAnswer = writeSheet("has.css", "class 1 { color: red }\r\nh1 { margin: 0 }\r\n");
    trigger("mnuOpen");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarn CSS Edit: has.css"));
    EXPECT_EQ(window->tagPath(), openAnswer);
    list()->setCurrentRow(1);
    trigger("mnuAdd");
    EXPECT_EQ(keys(), (QStringList{"class 1", "h1"}));
    EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("class 1"));
}

TEST_F(Editor, TypedValuesGoIntoTheAddedClass)
{
    trigger("mnuAdd");
    trigger("mnuAdd");
    list()->setCurrentRow(0);
    emit list()->itemClicked(list()->item(0));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    size->setFocus();
    QTest::keyClicks(size, QStringLiteral("12px"));
    EXPECT_TRUE(window->model().ruleChanged);
    emit list()->itemClicked(list()->item(1));
    EXPECT_EQ(window->model().entries()[0].body, QStringLiteral("font-size: 12px; "));
    EXPECT_TRUE(window->model().fileChanged);
    EXPECT_EQ(size->text(), QString()); // the second class shows its own (empty) rule
}

TEST_F(Editor, RenameClashAndRefusedNames)
{
    trigger("mnuAdd");
    trigger("mnuAdd");
    QListWidgetItem* second = list()->item(1);
    {
        testenv::MessageRecorder boxes;
        second->setText(QStringLiteral("class 1"));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Class already exist."));
        EXPECT_EQ(second->text(), QStringLiteral(".Class 2"));
        EXPECT_EQ(keys(), (QStringList{"class 1", "class 2"}));
        list()->closePersistentEditor(second);
    }
    for (const char* refused : {"", "a{b", "x}"}) {
        second->setText(QLatin1String(refused));
        EXPECT_EQ(second->text(), QStringLiteral(".Class 2")) << refused;
    }
    const bool ruleChanged = window->model().ruleChanged;
    const bool fileChanged = window->model().fileChanged;
    second->setText(QStringLiteral(".big"));
    EXPECT_EQ(keys(), (QStringList{"class 1", ".big"}));
    EXPECT_EQ(window->model().currentKey, QStringLiteral(".big"));
    EXPECT_EQ(window->model().ruleChanged, ruleChanged); // renaming sets no flag
    EXPECT_EQ(window->model().fileChanged, fileChanged);
}

// A name typed for a class is shown as Save writes it and Open reads it back: a
// comment before the name goes before the rule, as in a sheet read, blanks round it
// go, and a name that would read back as something else (a selector list, a
// statement and a rule, a name another rule has) is refused, the old name kept.
TEST_F(Editor, ARenamedClassShowsWhatSaveWritesAndOpenReadsBack)
{
    const struct {
        const char* typed;
        const char* shown; // the renamed line; ".old" when refused
        const char* before; // written on the line before the rule
        bool clash;
    } rows[] = {
        {"/* x */ .a", ".a", "/* x */", false},
        {"/* one */ /* two */ h2.title", "h2.title", "/* one */ /* two */", false},
        {"/* note */ .old", ".old", "/* note */", false},
        {"  .c  ", ".c", "", false},
        {".e /* note */", ".e /* note */", "", false},
        {"/* only a comment */", "/* only a comment */", "", false},
        {".a, .b", ".old", "", false},
        {"@import url(a.css); .d", ".old", "", false},
        {"/* x */ p", ".old", "", true},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto shownNames = [this] {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        window->model().ruleChanged = window->model().fileChanged = false;
        openAnswer = writeSheet("names.css", "p { color: red }\n.old { margin: 0 }\n.next { padding: 1px }\n");
        trigger("mnuOpen");
        ASSERT_EQ(list()->count(), 3);
        clickLine(1);
        trigger("mnuRename");
        auto* editor = list()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(row.typed));
        testenv::MessageRecorder boxes;
        const QPointer<QLineEdit> typedInto = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        // The list takes the name once the editor closes; a clash opens it again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !typedInto || !typedInto->isVisible(); }));
        if (row.clash) {
            ASSERT_TRUE(QTest::qWaitFor([&] {
                auto* again = list()->viewport()->findChild<QLineEdit*>();
                return again && again != typedInto && again->isVisible();
            }));
            list()->closePersistentEditor(list()->item(1));
        }
        EXPECT_EQ(boxes.shown.size(), row.clash ? 1 : 0);
        const QStringList shown = shownNames();
        EXPECT_EQ(shown, (QStringList{"p", QString::fromUtf8(row.shown), ".next"}));
        // The renamed rule keeps its body, and the fields still show it.
        clickLine(1);
        EXPECT_EQ(window->fieldText(QStringLiteral("margin")), QStringLiteral("0"));

        ASSERT_TRUE(window->mnuSave_Click());
        // In the selector's place, the comments typed before it.
        const QByteArray rule = (*row.before ? QByteArray(row.before) + " " : QByteArray()) + row.shown;
        EXPECT_EQ(readAll(openAnswer), "p { color: red }\n" + rule + " { margin: 0 }\n.next { padding: 1px }\n");
        trigger("mnuOpen");
        EXPECT_EQ(shownNames(), shown);
        clickLine(1);
        EXPECT_EQ(window->fieldText(QStringLiteral("margin")), QStringLiteral("0"));
    }
}

TEST_F(Editor, RemovingTheLastClassDisablesThePages)
{
    trigger("mnuAdd");
    list()->setCurrentRow(0);
    {
        testenv::MessageRecorder no(MsgAnswer::No);
        trigger("mnuRemove");
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_EQ(no.shown[0].text, QStringLiteral("Are you sure remove the class '.Class 1'?"));
    }
    EXPECT_EQ(list()->count(), 1);
    testenv::MessageRecorder yes(MsgAnswer::Yes);
    trigger("mnuRemove");
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(pagesEnabled());
    EXPECT_FALSE(window->model().ruleChanged);
}

// Whatever moves the class list's current line (a click, the arrows, Home and End, the
// page keys, a letter typed to find a class, Add, Remove, Rename), the highlighted line is
// the rule the fields show and take edits into, and Rename and Remove act on it: Save
// writes what the window showed.
TEST_F(Editor, TheHighlightedLineIsTheRuleTheFieldsShowAndTakeEditsInto)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    openAnswer = writeSheet("rules.css", "a { color: red }\r\nb { color: blue; margin: 0 }\r\nc { color: green }\r\n"
                                         "d { color: gray }\r\n");
    trigger("mnuOpen");
    ASSERT_EQ(list()->count(), 4);
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    // The line highlighted, the rule the fields show (by its colour), and where edits go.
    const auto expectShown = [&](const char* name, const char* colour) {
        SCOPED_TRACE(name);
        const int row = rowOf(QLatin1String(name));
        ASSERT_GE(row, 0);
        EXPECT_EQ(list()->currentRow(), row);
        const QList<QListWidgetItem*> selected = list()->selectedItems();
        EXPECT_EQ(selected.size(), 1);
        EXPECT_TRUE(selected.size() == 1 && selected.first() == list()->item(row)) << "another line is highlighted";
        EXPECT_EQ(window->widgetText(QStringLiteral("color")), QLatin1String(colour));
        EXPECT_TRUE(size->isEnabled());
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        list()->setFocus();
        QTest::keyClick(list(), k, modifiers);
    };
    const auto typeSize = [&](const char* text) {
        size->setFocus();
        size->selectAll();
        QTest::keyClicks(size, QLatin1String(text));
    };
    expectShown("a", "red");

    key(Qt::Key_Down);
    expectShown("b", "blue");
    typeSize("12px");
    key(Qt::Key_End);
    expectShown("d", "gray");
    EXPECT_EQ(window->model().entry("b")->body, QStringLiteral("font-size: 12px; color: blue; margin: 0"));
    typeSize("13px");
    key(Qt::Key_Home);
    expectShown("a", "red");
    key(Qt::Key_PageDown);
    expectShown("d", "gray");
    EXPECT_EQ(size->text(), QStringLiteral("13px"));
    key(Qt::Key_PageUp);
    expectShown("a", "red");
    // Ctrl with an arrow moves the current line, and the highlight with it.
    key(Qt::Key_Down, Qt::ControlModifier);
    expectShown("b", "blue");
    key(Qt::Key_Up);
    // A letter typed in the list finds the class it begins.
    key(Qt::Key_C);
    expectShown("c", "green");
    typeSize("14px");
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // the next letter starts a new search
    key(Qt::Key_B);
    expectShown("b", "blue");
    EXPECT_EQ(size->text(), QStringLiteral("12px"));

    // F2 renames the highlighted line, the shown rule.
    key(Qt::Key_Up);
    expectShown("a", "red");
    typeSize("15px");
    key(Qt::Key_F2);
    auto* editor = list()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("a2"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->item(0)->text() == QStringLiteral("a2"); }));
    expectShown("a2", "red");
    EXPECT_EQ(keys(), (QStringList{"a2", "b", "c", "d"}));

    // Add stores the highlighted rule's edit and shows the class added, highlighted.
    trigger("mnuAdd");
    if (auto* nameEditor = list()->viewport()->findChild<QLineEdit*>(); nameEditor && nameEditor->isVisible())
        QTest::keyClick(nameEditor, Qt::Key_Escape);
    expectShown(".Class 1", "");
    EXPECT_EQ(window->model().entry("a2")->body, QStringLiteral("font-size: 15px; color: red"));

    // Remove takes the highlighted line away; the line the list moves to is shown.
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    expectShown("c", "green");
    typeSize("99px"); // goes with the class
    {
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        key(Qt::Key_Delete);
        ASSERT_EQ(yes.shown.size(), 1);
        EXPECT_EQ(yes.shown[0].text, QStringLiteral("Are you sure remove the class 'c'?"));
    }
    expectShown("d", "gray");
    EXPECT_EQ(size->text(), QStringLiteral("13px"));
    typeSize("16px");
    // The last line removed: the one before it is shown.
    key(Qt::Key_End);
    {
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        trigger("mnuRemove");
    }
    expectShown("d", "gray");
    EXPECT_EQ(size->text(), QStringLiteral("16px"));

    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer).toStdString(),
              "a2 { font-size: 15px; color: red }\r\nb { font-size: 12px; color: blue; margin: 0 }\r\n"
              "d { font-size: 16px; color: gray }\r\n");

    // Every class removed: none is shown, and the fields take no typing.
    for (int i = 0; i < 3; ++i) {
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        key(Qt::Key_Delete);
    }
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(size->isEnabled());
    EXPECT_FALSE(window->model().ruleChanged);
}

TEST_F(Editor, ClosingAChangedNewSheetWithEachAnswer)
{
    window->show();
    trigger("mnuAdd");
    {
        testenv::MessageRecorder cancel(MsgAnswer::Cancel);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(cancel.shown.size(), 1);
        EXPECT_EQ(cancel.shown[0].text,
                  QStringLiteral("New Stylesheet\r\n\r\nhas been changed. Do you want to save the changes?"));
        EXPECT_EQ(cancel.shown[0].buttons, platform::MsgButtons::YesNoCancel);
    }
    {
        // Yes, then a cancelled save dialog: the close is cancelled too.
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        saveAnswer.clear();
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
    }
    {
        // Yes with a file name writes the sheet, the shown rule's edits included.
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        window->setFieldText(QStringLiteral("color"), QStringLiteral("red"));
        window->model().ruleChanged = true;
        saveAnswer = dir.filePath(QStringLiteral("saved.css"));
        EXPECT_TRUE(window->close());
        EXPECT_EQ(readAll(saveAnswer), QByteArray(".Class 1\r\n\t{\r\n\t\tcolor: red;\r\n\t}\r\n\r\n"));
    }
    window->show();
    trigger("mnuAdd");
    testenv::MessageRecorder no(MsgAnswer::No);
    EXPECT_TRUE(window->close());
}

TEST_F(Editor, OpenAsksWhenFieldEditsArePending)
{
    trigger("mnuAdd");
    window->model().fileChanged = false; // only the shown rule has edits
    openAnswer = writeSheet("b.css", "p { color: blue }");
    testenv::MessageRecorder cancel(MsgAnswer::Cancel);
    trigger("mnuOpen");
    EXPECT_EQ(cancel.shown.size(), 1);
    EXPECT_EQ(keys(), (QStringList{"class 1"}));
}

TEST_F(Editor, OpeningAFileThatCannotBeReadKeepsTheSheet)
{
    openAnswer = writeSheet("a.css", "p { color: blue }");
    trigger("mnuOpen");
    openAnswer = dir.filePath(QStringLiteral("gone.css"));
    testenv::MessageRecorder boxes;
    trigger("mnuOpen");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("gone.css")));
    EXPECT_EQ(keys(), (QStringList{"p"}));
    EXPECT_EQ(window->model().Mfilename, dir.filePath(QStringLiteral("a.css")));
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("blue"));
    EXPECT_TRUE(pagesEnabled());
}

// A program or a picture opened as a sheet is refused with a box naming the file
// and the reason, instead of its bytes shown as classes; the sheet shown stays.
TEST_F(Editor, OpeningAFileThatIsNoTextIsRefusedWithABox)
{
    openAnswer = writeSheet("a.css", "p { color: blue }");
    trigger("mnuOpen");
    const QString binary = dir.filePath(QStringLiteral("program.css"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), binary));
    openAnswer = binary;
    testenv::MessageRecorder boxes;
    trigger("mnuOpen");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(binary)) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a text file"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(keys(), (QStringList{"p"}));
    EXPECT_EQ(window->model().Mfilename, dir.filePath(QStringLiteral("a.css")));
}

// A name that is no regular file is refused at once by Open with a message
// naming it; the sheet shown stays and the window answers.
TEST_F(Editor, OpeningANameThatIsNotARegularFileIsRefusedAtOnce)
{
    const QString kept = writeSheet("a.css", "p { color: blue }");
    openAnswer = kept;
    trigger("mnuOpen");
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.css")));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(dir.path(), QStringLiteral("sheet.css"), pipe)) {
        SCOPED_TRACE(name.toStdString());
        openAnswer = name;
        testenv::MessageRecorder boxes;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { trigger("mnuOpen"); }));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(name)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a regular file"))) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(keys(), (QStringList{"p"}));
        EXPECT_EQ(window->model().Mfilename, kept);
        EXPECT_TRUE(testenv::eventLoopTurns());
    }
}

TEST_F(Editor, RepeatedSelectorsAreRulesOfTheirOwn)
{
    openAnswer = writeSheet("rep.css", "a { color: red } a { color: blue } b {} b {}");
    trigger("mnuOpen"); // nothing is left out, so there is nothing to warn of
    ASSERT_EQ(list()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list()->item(i)->text(), QLatin1String(i < 2 ? "a" : "b")) << i;
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("red"));
    emit list()->itemClicked(list()->item(1));
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("blue"));
    // An edit of the second "a" changes that rule only.
    auto* colour = window->findChild<QLineEdit*>(QStringLiteral("cColor"));
    colour->selectAll();
    QTest::keyClicks(colour, QStringLiteral("green"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), QByteArray("a { color: red } a { color: green } b {} b {}"));
    // A class renamed to a name that a repeated rule still has is refused like any taken name.
    list()->item(3)->setText(QStringLiteral("c"));
    EXPECT_EQ(keys().at(3), QStringLiteral("c"));
    testenv::MessageRecorder boxes;
    list()->item(3)->setText(QStringLiteral("a"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Class already exist."));
    EXPECT_EQ(list()->item(3)->text(), QStringLiteral("c"));
    list()->closePersistentEditor(list()->item(3));
}

TEST_F(Editor, ViewSourceStartsCorvelloWithTheTagPath)
{
    ASSERT_TRUE(testenv::installRecorder(install.path(), QStringLiteral("Corvello")));
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    // Without a Tag path and a cancelled save dialog: started without an argument.
    trigger("mnuFilePreview");
    // With a Tag path after Open.
    openAnswer = writeSheet("with space.css", "p {}");
    trigger("mnuOpen");
    trigger("mnuFilePreview");
    const QList<QStringList> starts = testenv::waitForStarts(record, 2);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_TRUE(starts[0].isEmpty());
    EXPECT_EQ(starts[1], QStringList{openAnswer});
    // New empties the Tag path.
    trigger("mnuNew");
    EXPECT_TRUE(window->tagPath().isEmpty());
}

TEST_F(Editor, ViewSourceWithoutCorvelloShowsTheFailure)
{
    testenv::MessageRecorder boxes;
    trigger("mnuFilePreview");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Velmora v1.04 Vantix  "));
}

TEST_F(Editor, FailedSaveSaysSoAndKeepsTheFlags)
{
    trigger("mnuAdd");
    writeSheet("plain", "x");
    saveAnswer = dir.filePath(QStringLiteral("plain/x.css"));
    testenv::MessageRecorder boxes;
    EXPECT_FALSE(window->mnuSaveAs_Click());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("x.css")));
    EXPECT_TRUE(window->model().fileChanged);
}

TEST_F(Editor, SaveAsOntoAPipeIsRefusedAndThePipeStays)
{
    trigger("mnuAdd");
    const QString fifo = dir.filePath(QStringLiteral("pipe.css"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    saveAnswer = fifo;
    testenv::MessageRecorder boxes;
    EXPECT_FALSE(window->mnuSaveAs_Click());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(fifo)) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not a regular file")));
    EXPECT_TRUE(window->model().fileChanged);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Editor, SavingACharacterTheFileCannotHoldAsksBeforeUtf8)
{
    openAnswer = writeSheet("cp.css", "p.caf\xe9 { color: red }");
    trigger("mnuOpen");
    window->setFieldText(QStringLiteral("color"), QStringLiteral("\u2192"));
    window->model().ruleChanged = true;
    // It declares no charset: Windows-1252 is a guess, confirmed once.
    testenv::CharsetAnswers confirmed({QByteArray("windows-1252")});
    {
        testenv::MessageRecorder no(MsgAnswer::No);
        EXPECT_FALSE(window->mnuSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_EQ(no.shown[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(readAll(openAnswer), QByteArray("p.caf\xe9 { color: red }"));
        EXPECT_TRUE(window->model().fileChanged);
    }
    testenv::MessageRecorder yes(MsgAnswer::Yes);
    EXPECT_TRUE(window->mnuSave_Click());
    // Turned over to UTF-8, it says so, as the question promised.
    EXPECT_EQ(readAll(openAnswer),
              QStringLiteral("@charset \"utf-8\";\r\np.caf\u00e9 { color: \u2192 }").toUtf8());
    EXPECT_EQ(confirmed.asked.size(), 1);
}

// After the charset question the sheet is read again in the charset named: the list,
// its selection and the fields show the rule the user was editing, and the next key
// typed (a letter, or Undo) lands in it, never in the first rule.
TEST_F(Editor, AfterTheCharsetQuestionTheNextEditLandsInTheRuleBeingEdited)
{
    const QString sheet = QStringLiteral("p.c0 {font-family:\"\uFF2D\uFF33 \u660E\u671D\"; color:#000}\r\n"
                                         "p.lead {font-family:\"\u30E1\u30A4\u30EA\u30AA\"; margin:0}\r\n");
    const std::optional<QByteArray> jis = testenv::iconv(sheet.toUtf8(), "UTF-8", "SHIFT_JIS");
    ASSERT_TRUE(jis.has_value());
    for (const char* next : {"a letter", "Undo"}) {
        SCOPED_TRACE(next);
        openAnswer = writeSheet("jis.css", *jis);
        trigger("mnuOpen");
        ASSERT_EQ(rowOf(QStringLiteral("p.lead")), 1);
        clickLine(1);
        auto* font = window->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        ASSERT_NE(font, nullptr);
        font->setFocus();
        font->selectAll();
        testenv::typeThroughInputMethod(font, QStringLiteral("\u65E5\u672C"));
        {
            testenv::CharsetAnswers shiftJis({QByteArray("Shift_JIS")});
            ASSERT_TRUE(window->mnuSave_Click());
            EXPECT_EQ(shiftJis.asked.size(), 1);
        }
        ASSERT_NE(list()->currentItem(), nullptr);
        EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("p.lead"));
        EXPECT_EQ(font->text(), QStringLiteral("\u65E5\u672C"));
        font->setFocus();
        if (QByteArray(next) == "Undo") {
            QTest::keyClick(font, Qt::Key_Z, Qt::ControlModifier);
        } else {
            font->end(false);
            QTest::keyClick(font, Qt::Key_X);
        }
        ASSERT_TRUE(window->mnuSave_Click());
        const std::optional<QByteArray> saved = testenv::iconv(readAll(openAnswer), "SHIFT_JIS", "UTF-8");
        ASSERT_TRUE(saved.has_value());
        const QString text = QString::fromUtf8(*saved);
        const qsizetype lead = text.indexOf(QStringLiteral("p.lead"));
        ASSERT_GT(lead, 0) << text.toStdString();
        const QString c0 = text.left(lead);
        const QString leadRule = text.mid(lead);
        EXPECT_TRUE(c0.contains(QStringLiteral("\uFF2D\uFF33 \u660E\u671D"))) << text.toStdString();
        EXPECT_TRUE(c0.contains(QStringLiteral("#000"))) << text.toStdString();
        // Untouched, as the sheet spells it.
        EXPECT_TRUE(leadRule.contains(QStringLiteral("margin:0"))) << text.toStdString();
        EXPECT_FALSE(leadRule.contains(QStringLiteral("\uFF2D"))) << text.toStdString();
        EXPECT_FALSE(leadRule.contains(QStringLiteral("#000"))) << text.toStdString();
        if (QByteArray(next) != "Undo")
            EXPECT_TRUE(leadRule.contains(QStringLiteral("\u65E5\u672Cx"))) << text.toStdString();
        window->model().fileChanged = false;
        window->model().ruleChanged = false;
    }
}

// The question names the encoding the sheet would be written in; for a sheet that
// declares no charset and is not UTF-8 it comes only once the guess is confirmed.
TEST_F(Editor, TheUtf8QuestionNamesTheEncodingAndComesAfterAGuessIsConfirmed)
{
    const struct {
        const char* name;
        QByteArray sheet;
        const char* encoding;
        bool guess;
    } rows[] = {
        {"no rule, not UTF-8", "p.caf\xe9 { color: red }", "Windows-1252", true},
        {"a rule naming Windows-1252", "@charset \"windows-1252\";\np.caf\xe9 { color: red }", "Windows-1252", false},
        {"a rule naming KOI8-R", "@charset \"koi8-r\";\np.x\xc1 { color: red }", "koi8-r", false},
        // 7-bit, but shifted by ISO-2022-JP's escapes: as much a guess, and confirmed as
        // Windows-1252 it is written in it.
        {"no rule, ISO-2022-JP escapes", "p.x { font-family: \"\x1b$BF|\x1b(B\" }", "Windows-1252", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openAnswer = writeSheet("asked.css", row.sheet);
        trigger("mnuOpen");
        window->setFieldText(QStringLiteral("color"), QStringLiteral("\u4E2D"));
        window->model().ruleChanged = true;
        testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
        testenv::MessageRecorder no(MsgAnswer::No);
        EXPECT_FALSE(window->mnuSave_Click());
        EXPECT_EQ(confirm.asked.size(), row.guess ? 1 : 0);
        ASSERT_EQ(no.shown.size(), 1);
        const QString text = no.shown[0].text;
        EXPECT_TRUE(text.contains(QLatin1String("(") + QLatin1String(row.encoding) + QLatin1String(")")))
            << text.toStdString();
        EXPECT_EQ(readAll(openAnswer), row.sheet) << "No writes nothing";
        window->model().fileChanged = false;
        window->model().ruleChanged = false;
    }
}

// A palette button shows the colour its field's text names, as a CSS parser of its own
// (tinycss2) reads it: every colour keyword in any case, "#" with 3, 4, 6 or 8
// hexadecimal digits, and rgb(), rgba(), hsl() and hsla() calls; the button face for a
// text that names no colour. A word after the
// colour ("!important") does not hide it, and hexadecimal digits without "#" are a
// colour, as older pages write them.
TEST_F(Editor, ThePaletteButtonsShowTheColourTheTextNames)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/csscolours.py")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << "csscolours.py (needs python3-tinycss2) failed: "
                                    << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 440); // every keyword of CSS, in three cases
    int named = 0;
    int calls = 0; // rgb(), hsl() and their a-forms that name a colour
    for (const QString& line : lines) {
        const QString text = line.section(u'\t', 0, 0);
        const QString said = line.section(u'\t', 1);
        SCOPED_TRACE(text.toStdString());
        QColor expected = face;
        if (said != QLatin1String("-")) {
            const QStringList rgb = said.split(u' ');
            ASSERT_EQ(rgb.size(), 3);
            expected = QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
            ++named;
            calls += text.contains(u'(');
        }
        EXPECT_EQ(frmStylumenor::paletteColour(text), expected);
        EXPECT_EQ(frmStylumenor::paletteColour(text + QStringLiteral(" !important")), expected);
    }
    EXPECT_GT(named, 400);
    EXPECT_GT(calls, 200);
    struct Row {
        const char* text;
        QColor colour;
    };
    for (const Row& row : {Row{"FF8800", QColor(255, 136, 0)}, Row{"f80", QColor(255, 136, 0)},
                           Row{"#555 bold", QColor(0x55, 0x55, 0x55)}, Row{"  red", QColor(255, 0, 0)},
                           Row{"RebeccaPurple", QColor(0x66, 0x33, 0x99)}, Row{"ff88", face}, Row{"#FFFFFFF", face},
                           Row{"#00000000", face}, Row{"#0000", face}, Row{"rgb(0,0,255)!important", QColor(0, 0, 255)},
                           Row{"hsl(120, 100%, 25%) /* green */", QColor(0, 128, 0)}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(frmStylumenor::paletteColour(QLatin1String(row.text)), row.colour);
    }

    // Typed into the real window, the swatch follows at each key.
    trigger("mnuAdd");
    auto* colour = window->findChild<QLineEdit*>(QStringLiteral("cColor"));
    const auto* paleteF = window->findChild<QWidget*>(QStringLiteral("imgPaleteF"));
    for (const Row& row : {Row{"black", QColor(0, 0, 0)}, Row{"red", QColor(255, 0, 0)},
                           Row{"#000000", QColor(0, 0, 0)}, Row{"navy", QColor(0, 0, 128)}, Row{"inherit", face},
                           Row{"rgba(255, 128, 0, 0.5)", QColor(255, 128, 0)}, Row{"transparent", face}}) {
        SCOPED_TRACE(row.text);
        colour->clear();
        QTest::keyClicks(colour, QLatin1String(row.text));
        EXPECT_EQ(paleteF->palette().color(QPalette::Button), row.colour);
    }
    // And so does a rule shown.
    window->model().ruleChanged = window->model().fileChanged = false;
    openAnswer = writeSheet("named.css", "p { color: black; background-color: white }\r\n"
                                         "q { color: RGB(10%, 20%, 30%); background-color: hsla(240, 100%, 50%, .8) }\r\n");
    trigger("mnuOpen");
    EXPECT_EQ(paleteF->palette().color(QPalette::Button), QColor(0, 0, 0));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("imgPaleteB"))->palette().color(QPalette::Button),
              QColor(255, 255, 255));
    clickLine(rowOf(QStringLiteral("q")));
    EXPECT_EQ(paleteF->palette().color(QPalette::Button), QColor(26, 51, 77));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("imgPaleteB"))->palette().color(QPalette::Button),
              QColor(0, 0, 255));
}

TEST_F(Editor, ColoursAndTheChangedMark)
{
    // An arrow key alone marks the shown rule as changed.
    trigger("mnuAdd");
    window->model().ruleChanged = false;
    auto* colour = window->findChild<QLineEdit*>(QStringLiteral("cColor"));
    QTest::keyClick(colour, Qt::Key_Left);
    EXPECT_TRUE(window->model().ruleChanged);
    // Typing a colour recolours the text palette button at key up.
    QTest::keyClicks(colour, QStringLiteral("#FF0000"));
    const auto* paleteF = window->findChild<QWidget*>(QStringLiteral("imgPaleteF"));
    EXPECT_EQ(paleteF->palette().color(QPalette::Button), QColor(255, 0, 0));
    colour->clear();
    QTest::keyClicks(colour, QStringLiteral("#555"));
    EXPECT_EQ(paleteF->palette().color(QPalette::Button), QColor(0x55, 0x55, 0x55));
    colour->clear();
    // Key up in the background-image field recolours the background button from the background colour.
    window->setFieldText(QStringLiteral("backgroundcolor"), QStringLiteral("#0000FF"));
    QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("cBackgroundImage")), Qt::Key_Right);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("imgPaleteB"))->palette().color(QPalette::Button), QColor(0, 0, 255));

    // The colour dialog writes the colour text; cancelling writes nothing.
    window->model().ruleChanged = false;
    window->colourDialog = [](QWidget*) { return std::optional<QColor>(); };
    window->imgPaleteF_Click();
    EXPECT_EQ(colour->text(), QString());
    EXPECT_FALSE(window->model().ruleChanged);
    window->colourDialog = [](QWidget*) { return std::optional<QColor>(QColor(255, 0, 0)); };
    window->imgPaleteF_Click();
    EXPECT_EQ(colour->text(), QStringLiteral("#FF0000"));
    EXPECT_TRUE(window->model().ruleChanged);
    // A picture file becomes url(...).
    window->pictureDialog = [](QWidget*, const QString&) { return QStringLiteral("/pics/sky.gif"); };
    window->findChild<QWidget*>(QStringLiteral("cmdBrowseB"))->metaObject()->invokeMethod(
        window->findChild<QWidget*>(QStringLiteral("cmdBrowseB")), "click");
    EXPECT_EQ(window->fieldText(QStringLiteral("backgroundimage")), QStringLiteral("url(/pics/sky.gif)"));
}

TEST_F(Editor, FontsListOkFillsTheFontFieldAndEitherButtonMarksTheRule)
{
    trigger("mnuAdd");
    window->model().ruleChanged = false;
    const auto clickInDialog = [](const char* button) {
        QTimer::singleShot(0, [button] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmFonts") && w->isVisible())
                    QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        });
    };
    clickInDialog("cmdCancel");
    window->imgFont_Click();
    EXPECT_EQ(window->fieldText(QStringLiteral("fontfamily")), QString());
    EXPECT_TRUE(window->model().ruleChanged);
    window->model().ruleChanged = false;
    clickInDialog("cmdOk");
    window->imgFont_Click();
    EXPECT_EQ(window->fieldText(QStringLiteral("fontfamily")), QStringLiteral("Arial, Helvetica, Sans-serif"));
    EXPECT_TRUE(window->model().ruleChanged);
}

TEST_F(Editor, TheFontsListNeverWritesItsPlaceholderOverTheRulesFonts)
{
    openAnswer = writeSheet("fonts.css", "p { font-family: Georgia, serif; color: red }\n");
    trigger("mnuOpen");
    ASSERT_EQ(window->fieldText(QStringLiteral("fontfamily")), QStringLiteral("Georgia, serif"));
    // "+" then Ok with no font chosen.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmFonts") && w->isVisible()) {
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
            }
    });
    window->imgFont_Click();
    EXPECT_EQ(window->fieldText(QStringLiteral("fontfamily")), QStringLiteral("Georgia, serif"));
    ASSERT_TRUE(window->mnuSave_Click());
    const QString saved = QString::fromUtf8(readAll(openAnswer));
    EXPECT_FALSE(saved.contains(QStringLiteral("New Fonts List"))) << saved.toStdString();
    const StyleSheetModel::ReadResult back = StyleSheetModel::parse(saved);
    ASSERT_EQ(back.entries.size(), 1);
    EXPECT_EQ(StyleSheetModel::declarations(back.entries[0].body),
              (QList<StyleSheetModel::Declaration>{{"font-family", "Georgia, serif"}, {"color", "red"}}));
}

// A sheet's rules as our own reader reads them: for each class its name and its
// declarations in order.
QList<std::pair<QString, QList<StyleSheetModel::Declaration>>> rulesOf(const QByteArray& sheet)
{
    QList<std::pair<QString, QList<StyleSheetModel::Declaration>>> out;
    for (const ClassEntry& e : StyleSheetModel::parse(QString::fromUtf8(sheet)).entries)
        out.append({e.name, StyleSheetModel::declarations(e.body)});
    return out;
}

// A value typed into a field the rule also sets by a logical property (a side's
// border by border-inline-start or border-block, a width by inline-size, a side's
// padding by the "-webkit-" spelling a real sheet gives as a fallback), by
// "all", or by a shorthand marked important before a comment: after Save, a CSS
// parser of its own (tinycss2) finds the typed value applied, and every other
// declaration as it was.
TEST_F(Editor, ATypedValueWinsOverLogicalPropertiesAllAndAnImportantShorthandWithAComment)
{
    const QByteArray sheet = ".side { border-left: 1px solid red; border-inline-start: 2px dashed blue }\n"
                             ".ends { border-top: 1px solid red; border-block: 2px dashed blue }\n"
                             ".wide { inline-size: 100%; color: red }\n"
                             ".tall { block-size: 10em }\n"
                             ".reset { color: red; all: unset }\n"
                             ".ie { padding: 0 !important /* keeps old browsers in line */ }\n"
                             "#column1.interior {\n  margin-left: 234px;\n  padding: 0 2rem;\n"
                             "  -webkit-padding-start: 1.5rem;\n}\n"
                             ".before { margin-top: 1em; -webkit-margin-before: 0; -webkit-border-start: 1px solid }\n";
    struct Row {
        const char* rule;
        const char* property;
        const char* typed;
    };
    const Row rows[] = {
        {".side", "border-left", "3px dotted green"}, {".side", "border-right", "4px groove"},
        {".ends", "border-top", "3px dotted green"},  {".ends", "border-bottom-color", "lime"},
        {".wide", "width", "50px"},                   {".tall", "height", "5em"},
        {".reset", "color", "blue"},                  {".reset", "display", "block"},
        {".ie", "padding-top", "20px"},
        {"#column1.interior", "padding-left", "5px"}, {"#column1.interior", "padding", "3px"},
        {".before", "margin-top", "2em"},             {".before", "border-left-color", "lime"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rule) + " " + row.property);
        const QString original = writeSheet("original.css", sheet);
        openAnswer = writeSheet("logical.css", sheet);
        trigger("mnuOpen");
        const int line = rowOf(QLatin1String(row.rule));
        clickLine(line);
        QWidget* box = window->field(StyleSheetModel::fieldKey(QLatin1String(row.property)));
        auto* edit = qobject_cast<QLineEdit*>(box);
        if (!edit)
            edit = qobject_cast<QComboBox*>(box)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(row.typed));
        ASSERT_TRUE(window->mnuSave_Click());

        QString order, names;
        for (int i = 0; i < list()->count(); ++i) {
            order += (i ? "," : "") + QString::number(i);
            names += (i ? ",\"" : "\"") + list()->item(i)->text() + '"';
        }
        const QString expectation = writeSheet(
            "expectation.json", QStringLiteral("{\"order\": [%1], \"names\": [%2], \"edits\": {\"%3\": {\"%4\": \"%5\"}}}")
                                    .arg(order, names, QString::number(line), QLatin1String(row.property),
                                         QLatin1String(row.typed))
                                    .toUtf8());
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/cssapplied.py"), original, openAnswer,
                      expectation});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        EXPECT_EQ(python.readAllStandardOutput().toStdString(), "") << readAll(openAnswer).toStdString();
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

// A value typed into a field of a rule that also declares, later, a property setting
// part of it (a longhand after its shorthand, a shorthand after its longhand, either
// marked important, the property itself declared twice) is written where it wins; the
// rest of the file keeps its bytes.
TEST_F(Editor, ATypedValueIsWrittenWhereItWinsOverLaterDeclarationsOfItsParts)
{
    struct Row {
        const char* rule; // the body of "p" as read
        const char* field;
        const char* typed;
        // The body of "p" as saved: a declaration moved ends ";" with no blank before the
        // line end, and among declarations written a line each it stands on a line of its
        // own, indented as they are.
        const char* saved;
    };
    const Row rows[] = {
        {"border: 1px solid;\n  border-style: dashed;", "border", "2px dotted",
         "border-style: dashed;\n  border: 2px dotted;"},
        {"border-left-style: dashed; border: 1px solid", "border-left-style", "dotted",
         "border: 1px solid; border-left-style: dotted;"},
        {"border: 1px solid; border-style: dashed !important", "border", "0",
         "border-style: dashed !important; border: 0 !important;"},
        {"border-left-style: dashed; border: 1px solid !important", "border-left-style", "dotted",
         "border: 1px solid !important; border-left-style: dotted !important;"},
        {"border: 1px solid !important; border-left-style: dashed", "border", "2px",
         "border-left-style: dashed; border: 2px;"},
        {"border: 1px; border-style: dashed; border: 2px; border-style: dotted", "border", "3px",
         "border-style: dashed; border-style: dotted; border: 3px;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        const QByteArray around[] = {"/* head */\nq { color: red }\np {\n  ", "\n}\nr { margin: 0 }\n"};
        openAnswer = writeSheet("parts.css", around[0] + QByteArray(row.rule) + around[1]);
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral("p")));
        QWidget* box = window->field(StyleSheetModel::fieldKey(QLatin1String(row.field)));
        auto* edit = qobject_cast<QLineEdit*>(box);
        if (!edit)
            edit = qobject_cast<QComboBox*>(box)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(row.typed));
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toStdString(), (around[0] + QByteArray(row.saved) + around[1]).toStdString());
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

TEST_F(Editor, AnEditInAFieldWinsOverTheDeclarationAfterAComment)
{
    // Laid out as widget libraries write their sheets: a comment after one
    // declaration stands before the next one's name.
    const QByteArray sheet =
        ".ui-tabs {\n\tposition: relative;/* position: relative prevents a scroll bug: \"fixed\" */\n"
        "\tpadding: .2em;\n}\n"
        ".ui-button {\n\tdisplay: inline-block;\n\t/* Support: IE <= 11 */\n\toverflow: visible;\n}\n"
        ".hljs-keyword { color: #a71d5d; /* a: b; */ font-weight: bold }\n";
    struct Row {
        const char* rule;
        const char* field;
        const char* shown; // what the field shows once the rule is clicked
        const char* typed;
    };
    const Row rows[] = {
        {".ui-tabs", "padding", ".2em", "1em"},
        {".ui-button", "overflow", "visible", "hidden"},
        {".hljs-keyword", "fontweight", "bold", "normal"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        openAnswer = writeSheet("widgets.css", sheet);
        trigger("mnuOpen");
        clickLine(rowOf(QLatin1String(row.rule)));
        ASSERT_EQ(window->model().currentKey, QLatin1String(row.rule));
        EXPECT_EQ(window->fieldText(QLatin1String(row.field)), QLatin1String(row.shown));
        // The user selects the field's text and types over it.
        QWidget* box = window->field(QLatin1String(row.field));
        auto* edit = qobject_cast<QLineEdit*>(box);
        if (!edit)
            edit = qobject_cast<QComboBox*>(box)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(row.typed));
        ASSERT_TRUE(window->mnuSave_Click());
        // Every rule reads back as it was but for the one value, in its place,
        // with no second declaration of the property for a browser to choose from.
        auto expected = rulesOf(sheet);
        for (auto& [name, declarations] : expected)
            if (name == QLatin1String(row.rule))
                for (auto& [property, value] : declarations)
                    if (StyleSheetModel::fieldKey(property) == QLatin1String(row.field))
                        value = QLatin1String(row.typed);
        EXPECT_EQ(rulesOf(readAll(openAnswer)), expected);
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

// Real sheets as packages install them (comments between rules, @media blocks, rules over
// many lines, a minified one), each also with CR LF and CR line ends and as UTF-8 with a
// byte-order mark: a Save with nothing changed writes the file's bytes; one field
// typed over writes them with that declaration alone changed; a rule removed takes
// its lines with it and nothing else; a class added goes after the last rule.
TEST_F(Editor, ARealSheetSavedKeepsEveryByteButTheEditedDeclaration)
{
    struct Case {
        const char* path;
        const char* rule;     // as the class list shows it, and as the file starts it: "<rule> {"
        const char* property; // the field typed over
        const char* declared; // its declaration in the rule as the file has it
        const char* typed;
        const char* written; // the declaration as the save is to write it
    };
    const Case cases[] = {
        {"/usr/share/gitweb/static/gitweb.css", "img.logo", "float", "float: right", "left", "float: left"},
        {"/usr/share/doc/lmdb-doc/html/doxygen.css", "h2.groupheader", "color", "color: #354C7B", "#112233",
         "color: #112233"},
        {"/usr/share/sgml/X11/xorg.css", "div.titlepage p.releaseinfo", "font-weight", "font-weight: bold", "normal",
         "font-weight: normal"},
        {"/usr/share/gtk-doc/html/libtasn1/style.css", ".c", "color", "color: #3D7B7B", "#010203", "color: #010203"},
        {"/usr/share/qt6/doc/global/template/style/offline.css", "a:hover", "color", "color: #44a51c", "red",
         "color: red"},
        {"/usr/share/fonts-font-awesome/css/font-awesome.css", ".fa-ul > li", "position", "position: relative",
         "absolute", "position: absolute"},
        {"/usr/share/doc/nodejs/api/assets/style.css", ".skip-to-content", "position", "position: fixed", "absolute",
         "position: absolute"},
        // Minified: only the value typed over changes, the declaration stays without blanks.
        {"/usr/share/doc/libexpat1-dev/expat.html/ok.min.css", "main", "display", "display:block", "flex",
         "display:flex"},
    };
    struct Form {
        const char* name;
        const char* lineEnd;
        bool mark;
    };
    const Form forms[] = {{"as installed", "\n", false}, {"CR LF", "\r\n", false}, {"CR", "\r", false},
                          {"UTF-8 with a mark, CR LF", "\r\n", true}};
    const auto cmpEqual = [](const QString& a, const QString& b) {
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {a, b});
        return cmp.waitForFinished(60000) && cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
    };
    int tried = 0;
    for (const Case& c : cases) {
        QFile real(QLatin1String(c.path));
        if (!real.open(QIODevice::ReadOnly))
            continue;
        ++tried;
        const QByteArray installed = real.readAll();
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(c.path) + ", " + form.name);
            QByteArray original = installed;
            original.replace("\n", form.lineEnd);
            if (form.mark)
                original.prepend("\xEF\xBB\xBF");
            const QByteArray start = QByteArray(c.rule) + (original.contains(QByteArray(c.rule) + " {") ? " {" : "{");
            const qsizetype rule = original.indexOf(start);
            ASSERT_GE(rule, 0);
            ASSERT_EQ(original.indexOf(start, rule + 1), -1) << "the rule is not the only one of its name";
            const qsizetype close = original.indexOf('}', rule);
            const qsizetype declared = original.indexOf(c.declared, rule);
            ASSERT_GT(declared, rule);
            ASSERT_LT(declared, close);
            const QString path = dir.filePath(QStringLiteral("sheet.css"));
            QFile::remove(path);
            openAnswer = writeSheet("sheet.css", original);
            const QString expectedPath = dir.filePath(QStringLiteral("expected.css"));
            const auto expect = [&](const QByteArray& bytes, const char* step) {
                QFile::remove(expectedPath);
                writeSheet("expected.css", bytes);
                EXPECT_TRUE(cmpEqual(path, expectedPath)) << step;
            };
            trigger("mnuOpen");
            ASSERT_TRUE(window->mnuSave_Click());
            expect(original, "a Save with nothing changed");

            const int row = rowOf(QLatin1String(c.rule));
            ASSERT_GE(row, 0);
            clickLine(row);
            QWidget* widget = window->field(StyleSheetModel::fieldKey(QLatin1String(c.property)));
            auto* edit = qobject_cast<QComboBox*>(widget) ? qobject_cast<QComboBox*>(widget)->lineEdit()
                                                          : qobject_cast<QLineEdit*>(widget);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QLatin1String(c.typed));
            ASSERT_TRUE(window->mnuSave_Click());
            QByteArray edited = original;
            edited.replace(declared, qstrlen(c.declared), c.written);
            expect(edited, "one field typed over");

            // The rule removed: from the start of its line to the end of the line of its "}".
            clickLine(rowOf(QLatin1String(c.rule)));
            {
                testenv::MessageRecorder yes(MsgAnswer::Yes);
                trigger("mnuRemove");
            }
            ASSERT_TRUE(window->mnuSave_Click());
            const QByteArray le(form.lineEnd);
            QByteArray removed = edited;
            const qsizetype editedClose = removed.indexOf('}', rule);
            const qsizetype lineStart = removed.lastIndexOf(le.back(), rule) + 1;
            const bool ownLines = removed.mid(lineStart, rule - lineStart).trimmed().isEmpty()
                                  && (removed.indexOf(le, editedClose) == editedClose + 1 || editedClose + 1 == removed.size());
            if (ownLines)
                removed.remove(lineStart, editedClose + 1 + (editedClose + 1 < removed.size() ? le.size() : 0) - lineStart);
            else
                removed.remove(rule, editedClose + 1 - rule);
            expect(removed, "the rule removed");

            // A class added: after the last rule's "}", in the editor's form.
            trigger("mnuAdd");
            ASSERT_TRUE(window->mnuSave_Click());
            QByteArray added = removed;
            const QByteArray form1 = le + ".Class 1" + le + "\t{" + le + "\t\t" + le + "\t}";
            added.insert(added.lastIndexOf('}') + 1, form1);
            expect(added, "a class added");
            window->model().ruleChanged = window->model().fileChanged = false;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "none of the sheets is installed";
}

// A rule edited, renamed or removed among what a sheet holds around it (its @charset,
// comments between and inside rules, a string holding a "}", an @media block, rules
// written tightly, CR LF, CR and LF line ends): a save writes every other byte as read.
// A sheet whose end leaves a brace open: that end is written as read while none of
// its rules changes; an edit of one of them names the rewrite before the save, and No
// saves nothing.
TEST_F(Editor, WhatTheUserLeftAloneAroundAnEditedRuleIsWrittenAsRead)
{
    const QByteArray sheet = "@charset \"utf-8\";\n/* -- banner -- */\n\n.a {\n  color: red;  /* note */\n"
                             "  content: \"} {\";\n}\n\n@media print {\n  .a { color: black }\n}\n"
                             ".b{margin:0;color:#fff}/* after b */\n.c , .d\t{ top : 1px }\n";
    struct Row {
        const char* step;
        std::function<void()> act;
        QByteArray (*expected)(QByteArray);
    };
    const auto type = [this](const char* rule, const char* property, const char* text) {
        clickLine(rowOf(QLatin1String(rule)));
        QWidget* widget = window->field(StyleSheetModel::fieldKey(QLatin1String(property)));
        auto* edit = qobject_cast<QComboBox*>(widget) ? qobject_cast<QComboBox*>(widget)->lineEdit()
                                                      : qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
    };
    const Row rows[] = {
        {"nothing changed", [] {}, [](QByteArray b) { return b; }},
        {"a value typed in a rule with a comment and a string holding a brace",
         [&] { type(".a", "color", "blue"); },
         [](QByteArray b) { return b.replace("color: red;", "color: blue;"); }},
        {"a value typed in a tightly written rule", [&] { type(".b", "color", "#000"); },
         [](QByteArray b) { return b.replace("color:#fff", "color:#000"); }},
        {"a rule renamed",
         [&] { list()->item(rowOf(QStringLiteral(".b")))->setText(QStringLiteral(".bee")); },
         [](QByteArray b) { return b.replace(".b{", ".bee{"); }},
        {"a rule on a line of its own removed",
         [&] {
             clickLine(rowOf(QStringLiteral(".a")));
             testenv::MessageRecorder yes(MsgAnswer::Yes);
             trigger("mnuRemove");
         },
         [](QByteArray b) { return b.remove(b.indexOf(".a {"), b.indexOf("}\n\n@media") + 2 - b.indexOf(".a {")); }},
        {"one class of a selector list given a value of its own", [&] { type(".d", "top", "2px"); },
         [](QByteArray b) { return b.replace(".c , .d\t{ top : 1px }", ".c\t{ top : 1px }\n.d\n\t{\n\t\ttop : 2px\n\t}"); }},
    };
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.step) + (lineEnd[0] == '\r' ? lineEnd[1] ? ", CR LF" : ", CR" : ", LF"));
            QByteArray original = sheet;
            original.replace("\n", lineEnd);
            QFile::remove(dir.filePath(QStringLiteral("s.css")));
            openAnswer = writeSheet("s.css", original);
            trigger("mnuOpen");
            row.act();
            ASSERT_TRUE(window->mnuSave_Click());
            QByteArray expected = row.expected(sheet);
            expected.replace("\n", lineEnd);
            EXPECT_EQ(readAll(openAnswer), expected);
        }
    }

    // The end left open: ".f"'s block never closes.
    const QByteArray open = ".e { color: red }\n/* e */\n.f { color: blue;\n  margin: 0\n";
    openAnswer = writeSheet("open.css", open);
    trigger("mnuOpen");
    type(".e", "color", "green");
    ASSERT_TRUE(window->mnuSave_Click());
    QByteArray expected = open;
    EXPECT_EQ(readAll(openAnswer), expected.replace("color: red", "color: green"));
    type(".f", "color", "black");
    {
        testenv::MessageRecorder no(MsgAnswer::No);
        EXPECT_FALSE(window->mnuSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown.first().text.contains(QStringLiteral("from line 2 on"))) << no.shown.first().text.toStdString();
    }
    EXPECT_EQ(readAll(openAnswer), expected);
    {
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        EXPECT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(yes.shown.size(), 1);
    }
    const QStringList rules = cssRules(openAnswer);
    EXPECT_TRUE(rules.join(QLatin1Char('\n')).contains(QStringLiteral("color: black"))) << rules.join(QLatin1Char('\n')).toStdString();
    window->model().ruleChanged = window->model().fileChanged = false;
}

TEST_F(Editor, ARealSheetsCommentedRulesShowTheirValuesAndTakeAnEdit)
{
    const QString path = QStringLiteral("/usr/share/gitweb/static/gitweb.css");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "git's gitweb.css is not installed";
    QFile real(path);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray original = real.readAll();
    openAnswer = writeSheet("gitweb.css", original);
    const auto before = rulesOf(readAll(openAnswer));
    // As a CSS parser of its own reads it: the one declaration edited, nothing else.
    QStringList parsed = cssRules(writeSheet("gitweb-original.css", original));
    // (The parser's lines part tokens with U+001F.)
    const qsizetype rule = parsed.indexOf(QRegularExpression(QStringLiteral("^\\S+ rule \\.\\x{1f}close-button$")));
    ASSERT_GE(rule, 0);
    const QString rulePath = parsed[rule].section(QLatin1Char(' '), 0, 0);
    const qsizetype declared = parsed.indexOf(rulePath + QStringLiteral("  position: absolute"));
    ASSERT_GT(declared, rule);
    parsed[declared] = rulePath + QStringLiteral("  position: fixed");
    trigger("mnuOpen");
    // Both rules open with a comment and hold commented-out declarations (a
    // comment before the first one is part of its name).
    const auto rowEndingIn = [this](const QString& selector) {
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->text().endsWith(QLatin1Char(' ') + selector) || list()->item(i)->text() == selector)
                return i;
        return -1;
    };
    ASSERT_GE(rowEndingIn(QStringLiteral(".popup")), 0);
    ASSERT_GE(rowEndingIn(QStringLiteral(".close-button")), 0);
    clickLine(rowEndingIn(QStringLiteral(".popup")));
    EXPECT_EQ(window->fieldText(QStringLiteral("position")), QStringLiteral("absolute"));
    EXPECT_EQ(window->fieldText(QStringLiteral("top")), QStringLiteral("0"));
    clickLine(rowEndingIn(QStringLiteral(".close-button")));
    EXPECT_EQ(window->fieldText(QStringLiteral("position")), QStringLiteral("absolute"));
    EXPECT_EQ(window->fieldText(QStringLiteral("float")), QString());
    auto* position = qobject_cast<QComboBox*>(window->field(QStringLiteral("position")))->lineEdit();
    position->setFocus();
    position->selectAll();
    QTest::keyClicks(position, QStringLiteral("fixed"));
    clickLine(rowEndingIn(QStringLiteral(".popup")));
    ASSERT_TRUE(window->mnuSave_Click());
    auto expected = before;
    for (auto& [name, declarations] : expected)
        if (name.endsWith(QLatin1String(".close-button")))
            for (auto& [property, value] : declarations)
                if (property == QLatin1String("position"))
                    value = QStringLiteral("fixed");
    EXPECT_EQ(rulesOf(readAll(openAnswer)), expected);
    EXPECT_EQ(cssRules(openAnswer), parsed);
}

TEST_F(Editor, TheSheetsLeadingStatementsStayWhateverTheUserDoesToTheFirstClass)
{
    const QByteArray sheet = "@charset \"utf-8\";\n@import url(\"base.css\") screen;\n"
                             "@namespace svg url(http://www.w3.org/2000/svg);\n@layer base, theme;\n"
                             ".first { color: red }\n.second { margin: 0 }\n";
    const QString statements = QStringLiteral("@charset \"utf-8\"; @import url(\"base.css\") screen; @namespace svg "
                                              "url(http://www.w3.org/2000/svg); @layer base, theme;");
    struct Row {
        const char* name;
        std::function<void()> act;
        QStringList names; // the classes saved
    };
    const Row rows[] = {
        {"removed",
         [this] {
             list()->setCurrentRow(0);
             testenv::MessageRecorder yes(MsgAnswer::Yes);
             trigger("mnuRemove");
         },
         {".second"}},
        {"renamed", [this] { list()->item(0)->setText(QStringLiteral(".renamed")); }, {".renamed", ".second"}},
        {"edited",
         [this] {
             auto* colour = qobject_cast<QLineEdit*>(window->field(QStringLiteral("color")));
             colour->setFocus();
             colour->selectAll();
             QTest::keyClicks(colour, QStringLiteral("blue"));
         },
         {".first", ".second"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openAnswer = writeSheet("leading.css", sheet);
        trigger("mnuOpen");
        ASSERT_EQ(list()->item(0)->text(), QStringLiteral(".first"));
        row.act();
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray saved = readAll(openAnswer);
        EXPECT_TRUE(saved.startsWith(sheet.left(sheet.indexOf(".first")))) << saved.toStdString();
        QStringList names;
        for (const auto& [name, declarations] : rulesOf(saved))
            names << name;
        EXPECT_EQ(names, row.names);
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

TEST_F(Editor, AValueNobodyEditedIsSavedAsItWasRead)
{
    // Characters a widget may give back otherwise, in every kind of field: the
    // Background box, a text field and a list field. The user presses an arrow
    // key in the Color field (which marks the rule changed) and moves on.
    struct Row {
        const char* name;
        QString character;
    };
    const Row rows[] = {
        {"no-break space", QString(QChar(0x00A0))},
        {"line separator", QString(QChar(0x2028))},
        {"paragraph separator", QString(QChar(0x2029))},
        {"noncharacter U+FDD0", QString(QChar(0xFDD0))},
        {"noncharacter U+FDD1", QString(QChar(0xFDD1))},
        {"object replacement", QString(QChar(0xFFFC))},
        {"an escape", QStringLiteral("\\a0 ")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString c = row.character;
        const QString text = QStringLiteral(".one { background: url(\"a%1b.png\") no-repeat; font-family: \"x%1y\"; "
                                            "overflow: a%1b; color: red }\n.two { margin: 0 }\n")
                                 .arg(c);
        openAnswer = writeSheet("untouched.css", text.toUtf8());
        const auto before = rulesOf(readAll(openAnswer));
        const QStringList parsed = cssRules(openAnswer);
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral(".one")));
        QTest::keyClick(window->field(QStringLiteral("color")), Qt::Key_Right);
        ASSERT_TRUE(window->model().ruleChanged);
        clickLine(rowOf(QStringLiteral(".two")));
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(rulesOf(readAll(openAnswer)), before);
        EXPECT_EQ(cssRules(openAnswer), parsed);
        // An edit in another field of the rule leaves them as they were too.
        trigger("mnuOpen");
        auto* colour = qobject_cast<QLineEdit*>(window->field(QStringLiteral("color")));
        colour->setFocus();
        colour->selectAll();
        QTest::keyClicks(colour, QStringLiteral("blue"));
        ASSERT_TRUE(window->mnuSave_Click());
        auto expected = before;
        for (auto& [property, value] : expected[0].second)
            if (property == QLatin1String("color"))
                value = QStringLiteral("blue");
        EXPECT_EQ(rulesOf(readAll(openAnswer)), expected);
    }
}

// Every way of editing a field that ends where it started (typed over and typed back, a
// letter and Backspace, Undo, an entry of the list and back, the colour dialog then the old
// text typed) leaves the file byte for byte as it was, whether the rule is stored by Save or
// by a click on another rule. A value really changed is the only text that changes: its
// name, colon and blanks stay as read, and so do its neighbours' spelling, spacing and comments.
TEST_F(Editor, AnEditThatEndsWhereItStartedLeavesEveryByteOfTheRule)
{
    const QByteArray sheet = "p.note\r\n\t{\r\n\t\tCOLOR:Red;  /* brand */ Font-Size : 12PX !important ;background:url(a.png)"
                             "  no-repeat;FLOAT:left;display:-webkit-box;display:flex; cursor:pointer\r\n\t}\r\n"
                             "h1\r\n\t{\r\n\t\tmargin:0 auto;padding : 2px\r\n\t}\r\n\r\n";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto lineEdit = [this](const char* key) {
        return qobject_cast<QLineEdit*>(window->field(QLatin1String(key)));
    };
    const auto typeOver = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const auto pick = [](QComboBox* combo, const QString& entry) {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const QModelIndex index = view->model()->index(combo->findText(entry), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } rows[] = {
        {"typed over and typed back", [&] {
             typeOver(lineEdit("color"), QStringLiteral("blue"));
             typeOver(lineEdit("color"), QStringLiteral("Red"));
         }},
        {"a letter and Backspace", [&] {
             QLineEdit* size = lineEdit("fontsize");
             size->setFocus();
             QTest::keyClick(size, Qt::Key_End);
             QTest::keyClicks(size, QStringLiteral("x"));
             QTest::keyClick(size, Qt::Key_Backspace);
         }},
        {"Undo in the Background box", [&] {
             auto* box = qobject_cast<QPlainTextEdit*>(window->field(QStringLiteral("background")));
             box->setFocus();
             QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(box, QStringLiteral(" red"));
             QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
         }},
        {"another entry of the list and the old one again", [&] {
             auto* combo = qobject_cast<QComboBox*>(window->field(QStringLiteral("float")));
             pick(combo, QStringLiteral("none"));
             ASSERT_EQ(combo->currentText(), QStringLiteral("none"));
             pick(combo, QStringLiteral("left"));
         }},
        {"the colour dialog, then the old text", [&] {
             window->colourDialog = [](QWidget*) { return std::optional<QColor>(QColor(0, 0, 255)); };
             QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("imgPaleteF")), Qt::LeftButton);
             ASSERT_EQ(lineEdit("color")->text(), QStringLiteral("#0000FF"));
             typeOver(lineEdit("color"), QStringLiteral("Red"));
         }},
    };
    for (const bool byClick : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (byClick ? ", stored by a click on h1" : ", stored by Save"));
            openAnswer = writeSheet("spelled.css", sheet);
            trigger("mnuOpen");
            clickLine(rowOf(QStringLiteral("p.note")));
            row.edit();
            ASSERT_TRUE(window->model().ruleChanged);
            if (byClick)
                clickLine(rowOf(QStringLiteral("h1")));
            ASSERT_TRUE(window->mnuSave_Click());
            EXPECT_EQ(readAll(openAnswer), sheet);
        }
    }
    // One value changed: only its declaration is written anew.
    openAnswer = writeSheet("spelled.css", sheet);
    trigger("mnuOpen");
    clickLine(rowOf(QStringLiteral("p.note")));
    typeOver(lineEdit("color"), QStringLiteral("blue"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), QByteArray(sheet).replace("COLOR:Red;", "COLOR:blue;"));
}

// A documentation generator's sheet from a Debian package, laid out with TABs, runs of
// blanks and comments after declarations: an unedited save writes its bytes; one field of
// one rule typed over changes that declaration alone, and typed back the file is again
// as it was read.
TEST_F(Editor, ARealSheetEditedInOneFieldKeepsEveryOtherByte)
{
    QFile real(QStringLiteral("/usr/share/doc/lmdb-doc/html/doxygen.css"));
    if (!real.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "needs the package lmdb-doc";
    const QByteArray original = real.readAll();
    openAnswer = writeSheet("doxygen.css", original);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    trigger("mnuOpen");
    ASSERT_TRUE(window->mnuSave_Click());
    const QByteArray unedited = readAll(openAnswer);
    EXPECT_EQ(unedited, original);
    // The rule's lines as the file has them.
    const QByteArray was = "div.fragment {\n  padding: 0 0 1px 0; /*Fixed: last line underline overlap border*/\n"
                           "  margin: 4px 8px 4px 2px;\n\tbackground-color: #FBFCFD;\n\tborder: 1px solid #C4CFE5;\n}";
    ASSERT_EQ(unedited.count(was), 1);
    auto* colour = qobject_cast<QLineEdit*>(window->field(QStringLiteral("backgroundcolor")));
    const auto typeOver = [&](const QString& text) {
        clickLine(rowOf(QStringLiteral("div.fragment")));
        ASSERT_EQ(window->model().currentKey, QStringLiteral("div.fragment"));
        colour->setFocus();
        colour->selectAll();
        QTest::keyClicks(colour, text);
        ASSERT_TRUE(window->mnuSave_Click());
    };
    typeOver(QStringLiteral("#FFFFFF"));
    EXPECT_EQ(readAll(openAnswer),
              QByteArray(unedited).replace(was, QByteArray(was).replace("#FBFCFD", "#FFFFFF")));
    typeOver(QStringLiteral("#FBFCFD"));
    EXPECT_EQ(readAll(openAnswer), unedited);
}

// Whether a font-family value is valid CSS as a CSS parser (tinycss2) reads it:
// a comma-separated list of strings or runs of identifiers, nothing else.
bool validFontFamily(const QString& value)
{
    const char* check = "import sys, tinycss2\n"
                        "tokens = tinycss2.parse_component_value_list(sys.argv[1])\n"
                        "groups = [[]]\n"
                        "for t in tokens:\n"
                        "    if t.type == 'literal' and t.value == ',': groups.append([]); continue\n"
                        "    if t.type in ('whitespace', 'comment'): continue\n"
                        "    groups[-1].append(t)\n"
                        "ok = all(g and (all(t.type == 'ident' for t in g) or (len(g) == 1 and g[0].type == 'string'))"
                        " for g in groups)\n"
                        "sys.exit(0 if ok else 3)\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(check), value});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || (python.exitCode() != 0 && python.exitCode() != 3)) {
        ADD_FAILURE() << "python3 with tinycss2 failed: " << python.readAllStandardError().toStdString();
        return false;
    }
    return python.exitCode() == 0;
}

TEST(FontLists, FamiliesAreOfferedAsAStyleSheetNamesThem)
{
    const struct {
        const char* family;
        const char* css;
    } rows[] = {
        {"C059 [urw]", "C059"},
        {"Nimbus Sans [UKWN]", "Nimbus Sans"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Font Awesome 5 Free", "\"Font Awesome 5 Free\""},
        {"8514oem", "\"8514oem\""},
        {"Serif", "\"Serif\""},
        {"Inherit [x]", "\"Inherit\""},
        {"Noto Sans CJK JP", "Noto Sans CJK JP"},
        {"Ume P Gothic C5", "Ume P Gothic C5"},
        {"DejaVu Serif", "DejaVu Serif"},
        {"Foo Initial", "\"Foo Initial\""},
        {"Bitstream Vera Sans.Mono", "\"Bitstream Vera Sans.Mono\""},
        {"Say \"Hi\"", "\"Say \\\"Hi\\\"\""},
        {"-Minus", "-Minus"},
        {"Ms\u00e9 Gothique", "Ms\u00e9 Gothique"},
        {"[Bracketed]", "\"[Bracketed]\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        const QString css = FontLists::cssFamily(QString::fromUtf8(row.family));
        EXPECT_EQ(css, QString::fromUtf8(row.css));
        EXPECT_TRUE(validFontFamily(QStringLiteral("Arial, ") + css));
    }
    // A family two foundries install is offered once.
    const FontLists f(QStringList{"C059 [urw]", "C059 [UKWN]", "DejaVu Sans"});
    EXPECT_EQ(f.installed, (QStringList{"C059", "DejaVu Sans"}));
}

TEST(FontLists, AChosenListReadsBackTheNamesItWasMadeOf)
{
    // Names quoted because they hold a comma, a quote, a backslash or start with a
    // digit: chosen, kept at Ok and shown again as the same names, the comma
    // inside a quoted name not parting it.
    const QStringList families = {"Foo, Bar", "Say \"Hi\", there", "Back\\slash, x", "8514oem", "Caf\u00e9 Sans",
                                  "Plain"};
    FontLists f(families);
    f.addList();
    const int list = f.selected;
    QStringList picked;
    for (const QString& family : families) {
        f.fontSelected = static_cast<int>(f.installed.indexOf(FontLists::cssFamily(family)));
        ASSERT_GE(f.fontSelected, 0) << family.toStdString();
        f.choose();
        picked << FontLists::cssFamily(family);
    }
    EXPECT_EQ(f.chosen, picked);
    const std::optional<QString> field = f.ok();
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(*field, picked.join(QStringLiteral(", ")));
    f.select(list);
    EXPECT_EQ(f.chosen, picked);
    // Taking one name out rewrites the list from the names, not from pieces of them.
    f.chosenSelected = 1;
    f.unchoose();
    picked.removeAt(1);
    f.select(0);
    f.select(list);
    EXPECT_EQ(f.chosen, picked);
}

TEST_F(Editor, TheFontsListOffersFamiliesThatMakeValidCss)
{
    // On a desktop where two foundries install a family, the font database names
    // it "Family [foundry]"; the dialog offers it as CSS names it.
    QString twice;
    for (const QString& family : QFontDatabase::families())
        if (family.endsWith(QLatin1Char(']')) && family.contains(QStringLiteral(" [")))
            twice = family;
    if (twice.isEmpty())
        GTEST_SKIP() << "no font family is installed by two foundries here";
    const QString name = twice.left(twice.lastIndexOf(QStringLiteral(" [")));
    trigger("mnuAdd");
    QStringList offered;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("frmFonts") || !w->isVisible())
                continue;
            auto* fonts = w->findChild<QListWidget*>(QStringLiteral("lsFonts"));
            for (int i = 0; i < fonts->count(); ++i)
                offered << fonts->item(i)->text();
            const QList<QListWidgetItem*> found = fonts->findItems(name, Qt::MatchExactly);
            if (!found.isEmpty()) {
                fonts->scrollToItem(found.first());
                QTest::mouseClick(fonts->viewport(), Qt::LeftButton, {}, fonts->visualItemRect(found.first()).center());
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdChoose")), Qt::LeftButton);
            }
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        }
    });
    window->imgFont_Click();
    EXPECT_FALSE(offered.contains(twice));
    EXPECT_TRUE(offered.contains(name)) << name.toStdString();
    EXPECT_EQ(offered.size(), QSet<QString>(offered.begin(), offered.end()).size()); // each family once
    for (const QString& font : offered)
        EXPECT_FALSE(font.endsWith(QLatin1Char(']'))) << font.toStdString();
    const QString field = window->fieldText(QStringLiteral("fontfamily"));
    EXPECT_EQ(field, QStringLiteral("Arial, Helvetica, Sans-serif, ") + name);
    EXPECT_TRUE(validFontFamily(field)) << field.toStdString();
}

TEST_F(Editor, BracesInCommentsAndStringsDoNotSplitRules)
{
    openAnswer = writeSheet("c.css", "/* { */ b { color: red } /* { */ c { color: green; content: \"}\" } d { color: blue }");
    trigger("mnuOpen");
    EXPECT_EQ(keys(), (QStringList{"b", "c", "d"}));
    emit list()->itemClicked(list()->item(1));
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("green"));
    const ClassEntry* c = window->model().entry(QStringLiteral("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->body, QStringLiteral("color: green; content: \"}\""));
    EXPECT_EQ(c->statements, QStringLiteral("/* { */"));
}

TEST_F(Editor, AnAtRuleBlockIsKeptWholeAndShowsNoFields)
{
    openAnswer = writeSheet("m.css", ".container { width: 100% }\r\n"
                                     "@media (min-width: 576px) {\r\n"
                                     "  .col-sm-1 { flex: 0 0 8.33%; width: 8.33%; }\r\n"
                                     "  .col-sm-2 { flex: 0 0 16.66%; width: 16.66%; }\r\n"
                                     "}\r\n"
                                     ".row { display: flex }\r\n"
                                     "@font-face { font-family: \"Folio\"; src: url(f.woff2) format(\"woff2\") }\r\n"
                                     "@page { margin: 2cm }\r\n");
    trigger("mnuOpen");
    const QString media = QStringLiteral("@media (min-width: 576px)");
    const QString body = window->model().entry(media)->body;
    EXPECT_EQ(body, QStringLiteral(".col-sm-1 { flex: 0 0 8.33%; width: 8.33%; }   "
                                   ".col-sm-2 { flex: 0 0 16.66%; width: 16.66%; }"));
    emit list()->itemClicked(list()->item(1));
    for (int i = 0; i < StyleSheetModel::PropertyCount; ++i)
        EXPECT_EQ(window->fieldText(StyleSheetModel::propertyNames()[i]), QString()) << i;
    EXPECT_FALSE(pagesEnabled()); // there is no rule to edit in the fields
    // A key pressed in a field, or a value put there, is not stored into the block.
    QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("cFontSize")), Qt::Key_Right);
    emit list()->itemClicked(list()->item(2));
    EXPECT_TRUE(pagesEnabled());
    emit list()->itemClicked(list()->item(1));
    window->setFieldText(QStringLiteral("fontsize"), QStringLiteral("14px"));
    window->model().ruleChanged = true;
    emit list()->itemClicked(list()->item(0));
    EXPECT_EQ(window->model().entry(media)->body, body);

    saveAnswer = dir.filePath(QStringLiteral("out.css"));
    ASSERT_TRUE(window->mnuSaveAs_Click());
    openAnswer = saveAnswer;
    trigger("mnuOpen");
    EXPECT_EQ(keys(), (QStringList{".container", media, ".row", "@font-face", "@page"}));
    EXPECT_EQ(window->model().entry(media)->body, body);

    // @font-face and @page hold declarations: they are rules like any other.
    emit list()->itemClicked(list()->item(3));
    EXPECT_TRUE(pagesEnabled());
    EXPECT_EQ(window->fieldText(QStringLiteral("fontfamily")), QStringLiteral("\"Folio\""));
    emit list()->itemClicked(list()->item(4));
    EXPECT_EQ(window->fieldText(QStringLiteral("margin")), QStringLiteral("2cm"));
}

// A letter the sheet's charset lacks typed; another program appends a rule while the
// save asks whether to write UTF-8: the write, after the question, asks before going
// over that rule; No keeps it.
TEST_F(Editor, AChangeMadeWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    const QByteArray mine = "@charset \"windows-1252\";\r\np\r\n\t{\r\n\t\tcolor: red;\r\n\t}\r\n\r\n";
    openAnswer = writeSheet("western.css", mine);
    trigger("mnuOpen");
    auto* font = window->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
    ASSERT_NE(font, nullptr);
    font->setFocus();
    font->clear();
    testenv::typeThroughInputMethod(font, QStringLiteral("\u0416uk"));
    testenv::MessageRecorder restore; // the test program's own answer afterwards
    QStringList asked;
    const QString file = openAnswer;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        asked << r.text;
        if (r.text.contains(QStringLiteral("UTF-8"))) {
            QFile other(file);
            EXPECT_TRUE(other.open(QIODevice::Append));
            other.write("h1 { color: blue }\r\n");
            return MsgAnswer::Yes;
        }
        return MsgAnswer::No;
    });
    EXPECT_FALSE(window->mnuSave_Click());
    ASSERT_EQ(asked.size(), 2) << asked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("changed by another program"))) << asked[1].toStdString();
    EXPECT_EQ(readAll(file), mine + "h1 { color: blue }\r\n") << "cmp";
}

// A sheet is read and written in the charset its @charset rule names (a byte-order mark
// wins): a letter typed into Font is written in it, as iconv reads it back. One it lacks
// asks: No writes nothing, Yes writes UTF-8 and the rule says UTF-8. A charset no
// converter knows is not opened, and the reason said.
TEST_F(Editor, ASheetIsSavedInTheCharsetItsRuleNames)
{
    const struct {
        const char* charset;
        const char* typed;   // in the charset
        const char* lacking; // not in it
    } rows[] = {
        {"windows-1252", "Café", "Жук"},
        {"windows-1251", "Жук", "Café"},
        {"iso-8859-2", "Łódź", "中"},
        {"Shift_JIS", "日本", "Café"},
        {"EUC-KR", "한글", "ب"},
        {"Big5", "中文", "Café"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        const QByteArray rule = "@charset \"" + QByteArray(row.charset) + "\";\r\np\r\n\t{\r\n\t\tcolor: red;\r\n\t}\r\n\r\n";
        openAnswer = writeSheet("charset.css", rule);
        trigger("mnuOpen");
        auto* font = window->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        ASSERT_NE(font, nullptr);
        font->setFocus();
        font->clear();
        testenv::typeThroughInputMethod(font, QString::fromUtf8(row.typed));
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray saved = readAll(openAnswer);
        const std::optional<QByteArray> back = testenv::iconv(saved, QString::fromLatin1(row.charset), "UTF-8");
        ASSERT_TRUE(back.has_value()) << saved.toHex(' ').toStdString();
        EXPECT_TRUE(back->contains("font-family: " + QByteArray(row.typed))) << back->toStdString();
        EXPECT_TRUE(saved.startsWith("@charset \"" + QByteArray(row.charset) + "\";"));

        font->setFocus();
        font->clear();
        testenv::typeThroughInputMethod(font, QString::fromUtf8(row.lacking));
        {
            testenv::MessageRecorder no(MsgAnswer::No);
            EXPECT_FALSE(window->mnuSave_Click());
            ASSERT_EQ(no.shown.size(), 1);
        }
        EXPECT_EQ(readAll(openAnswer), saved) << "No writes nothing";
        {
            testenv::MessageRecorder yes(MsgAnswer::Yes);
            ASSERT_TRUE(window->mnuSave_Click());
        }
        const QByteArray utf8 = readAll(openAnswer);
        EXPECT_TRUE(utf8.startsWith("@charset \"utf-8\";")) << utf8.toStdString();
        EXPECT_EQ(testenv::iconv(utf8, "UTF-8", "UTF-8"), std::optional<QByteArray>(utf8));
        EXPECT_TRUE(utf8.contains("font-family: " + QByteArray(row.lacking))) << utf8.toStdString();
    }

    // A byte-order mark outweighs the rule.
    openAnswer = writeSheet("marked.css", "\xEF\xBB\xBF@charset \"windows-1251\";\r\np\r\n\t{\r\n\t\tcolor: red;\r\n\t}\r\n\r\n");
    trigger("mnuOpen");
    auto* font = window->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
    font->setFocus();
    testenv::typeThroughInputMethod(font, QStringLiteral("Caf\u00E9"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_TRUE(readAll(openAnswer).contains("font-family: Caf\xC3\xA9"));

    // A charset no converter knows: not opened, and said why.
    const QByteArray unknown = "@charset \"x-unknown-charset\";\r\np { font-family: \x82\xA0 }\r\n";
    openAnswer = writeSheet("unknown.css", unknown);
    {
        testenv::MessageRecorder boxes;
        trigger("mnuOpen");
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("x-unknown-charset"))) << boxes.shown[0].text.toStdString();
    }
    EXPECT_NE(window->model().Mfilename, openAnswer);
    EXPECT_EQ(readAll(openAnswer), unknown);
}

// A sheet that declares no charset and is not UTF-8 is read by a guess; saved unedited
// it goes back as its bytes were, not laid out anew from the guessed reading: read as
// ASCII, an ISO-2022-JP sheet's kanji bytes hold quotes that the reader takes for the
// ends of strings, and its classes laid out anew would be another sheet.
TEST_F(Editor, AnUneditedSheetReadByAGuessKeepsItsBytes)
{
    const QByteArray utf8 = "p.lead { font-family: \"\xE3\x81\x82\xE3\x81\x84 Mincho\"; }\n/* \xE6\x97\xA5 */\r"
                            "p.note { content: \"\xE3\x81\x82\" }\r\n";
    for (const char* charset : {"ISO-2022-JP", "Shift_JIS", "KOI8-R"}) {
        SCOPED_TRACE(charset);
        const QByteArray text = QByteArray(charset) == "KOI8-R" ? QByteArray("p.lead { font-family: \"\xD0\x96\xD1\x83\xD0\xBA\"; }\n")
                                                                 : utf8;
        const std::optional<QByteArray> bytes = testenv::iconv(text, "UTF-8", QString::fromLatin1(charset));
        ASSERT_TRUE(bytes.has_value());
        openAnswer = writeSheet("guessed.css", *bytes);
        trigger("mnuOpen");
        ASSERT_EQ(window->model().Mfilename, openAnswer);
        ASSERT_TRUE(window->model().readByGuess);
        EXPECT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toHex(' '), bytes->toHex(' '));
    }
}

// A changed rule is saved as "name: value;" declarations, parted by a blank.
// Opened again and saved without an edit, in whatever charset, the file goes back byte
// for byte: the blanks that end a rule's line are the file's, not dropped as the reader
// trims the rule. So is a sheet whose rules' lines end in blanks of their own.
TEST_F(Editor, ASheetSavedOpenedAgainAndSavedUneditedKeepsEveryByte)
{
    const struct {
        const char* name;
        QByteArray head;
        QByteArray font; // p.lead's font name, in the charset
    } rows[] = {
        {"UTF-8", "", "Lead \xE6\x97\xA5"},
        {"Windows-1252", "@charset \"windows-1252\";\r\n", "Caf\xE9"},
        {"Shift_JIS", "@charset \"Shift_JIS\";\r\n", "\x82\xA0 Mincho"},
        // NEC's row 13: a spelling the charset's converter would write otherwise.
        {"Shift_JIS of NEC codes", "@charset \"Shift_JIS\";\r\n", "\x87\x40 Mincho"},
        {"ISO-2022-JP", "@charset \"ISO-2022-JP\";\r\n", "\x1B$B4A;z\x1B(B Mincho"},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->model().ruleChanged = window->model().fileChanged = false;
        const QByteArray sheet = row.head + "p.c0\r\n\t{\r\n\t\tcolor: #000;   \r\n\t}\r\np.lead\r\n\t{\r\n\t\tfont-family: \""
                                 + row.font + "\"; margin: 0;\r\n\t}\r\np.tail\r\n\t{\r\n\t\t\r\n\t}\r\n\r\n";
        openAnswer = writeSheet("kept.css", sheet);
        trigger("mnuOpen");
        ASSERT_EQ(window->model().Mfilename, openAnswer);
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toHex(' ').toStdString(), sheet.toHex(' ').toStdString()) << "opened and saved";

        clickLine(rowOf(QStringLiteral("p.lead")));
        auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
        size->setFocus();
        QTest::keyClicks(size, QStringLiteral("12px"));
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray edited = readAll(openAnswer);
        // The new declaration goes first; every other byte is the sheet's.
        const QByteArray expected =
            QByteArray(sheet).replace("\t\tfont-family: \"", "\t\tfont-size: 12px; font-family: \"");
        ASSERT_EQ(edited.toHex(' ').toStdString(), expected.toHex(' ').toStdString());

        trigger("mnuOpen");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toHex(' ').toStdString(), edited.toHex(' ').toStdString()) << "opened again and saved";
    }
}

// A field whose property a later shorthand (a logical twin, "all") gives another value
// shows that value, as the browser applies it; an edit of another field leaves those
// declarations as they were.
TEST_F(Editor, AFieldShowsWhatALaterShorthandGivesItsProperty)
{
    const struct {
        const char* rule;
        const char* field;
        const char* shows;
        const char* saved = nullptr; // p's body once Font size is given, when not first
    } rows[] = {
        {"margin-top: 1px; margin: 5px", "margin-top", "5px"},
        {"padding-left: 1px; padding: 1px 2px 3px", "padding-left", "2px"},
        {"padding-bottom: 1px; padding: 1px 2px", "padding-bottom", "1px"},
        {"border-top-color: red; border: 1px solid", "border-top-color", "currentcolor"},
        {"border-left-style: dashed; border-left: 2px dotted blue", "border-left-style", "dotted"},
        {"border-left-width: 9px; border-left: dotted blue thick", "border-left-width", "thick"},
        {"border-right-width: 9px; border-width: 1px 2px 3px 4px", "border-right-width", "2px"},
        {"border-top: 1px solid; border: 2px dashed", "border-top", "2px dashed"},
        {"margin-top: 1px !important; margin: 5px", "margin-top", "1px !important"},
        {"margin-top: 1px; margin: 5px !important; margin-top: 2px", "margin-top", "5px !important"},
        {"margin-left: 1px; margin-inline-start: 4px", "margin-left", "4px"},
        {"color: red; all: inherit", "color", "inherit", "color: red; all: inherit; font-size: 12px;"},
        {"margin: 5px; margin-top: 1px", "margin-top", "1px"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        const QByteArray sheet = "q { top: 0 }\np { " + QByteArray(row.rule) + " }\n";
        openAnswer = writeSheet("later.css", sheet);
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral("p")));
        EXPECT_EQ(window->fieldText(StyleSheetModel::fieldKey(QLatin1String(row.field))).toStdString(), row.shows);
        auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
        size->setFocus();
        QTest::keyClicks(size, QStringLiteral("12px"));
        ASSERT_TRUE(window->mnuSave_Click());
        const std::string saved = row.saved ? row.saved : "font-size: 12px; " + std::string(row.rule);
        EXPECT_EQ(readAll(openAnswer).toStdString(), "q { top: 0 }\np { " + saved + " }\n");
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

// Under a later `font`, `background` or `inset` a field shows the part that shorthand
// gives (the initial value for a part it leaves out), as the CSS grammar of each reads
// the value; a shorthand whose value is not valid applies nothing, so the field shows
// its own declaration, as it does where the part cannot be told (a variable, a
// system font). An edit elsewhere leaves the rule as read; one typed into the field
// goes after the shorthand, where it wins.
TEST_F(Editor, AFieldShowsWhatALaterFontBackgroundOrInsetGivesAndNothingOfAnInvalidOne)
{
    const struct {
        const char* own; // the field's own declaration, first in the rule
        const char* shorthand;
        const char* shows;
    } rows[] = {
        {"font-size: 10px", "font: italic bold 12px/1.5 Georgia, serif", "12px"},
        {"font-style: oblique", "font: italic bold 12px/1.5 Georgia, serif", "italic"},
        {"font-family: Arial", "font: 12px/1.5 \"Times New Roman\",Georgia , serif", "\"Times New Roman\", Georgia, serif"},
        {"font-style: italic", "font: 12px serif", "normal"},
        {"font-variant: small-caps", "font: bold 12px serif", "normal"},
        {"font-variant: normal", "font: normal small-caps 12px sans-serif", "small-caps"},
        {"font-weight: normal", "font: 700 x-large/normal Liberation Sans", "700"},
        {"font-weight: bold", "font: normal 12px serif", "normal"},
        {"font-weight: 400", "font: bold", "400"},
        {"font-size: 10px", "font: 12px", "10px"},
        {"font-size: 10px", "font: 12px serif bold 3px", "10px"},
        {"font-family: Arial", "font: caption", "Arial"},
        {"font-size: 10px", "font: var(--f)", "10px"},
        {"background-color: red", "background: url(a.png) no-repeat", "transparent"},
        {"background-color: red", "background: url(a.png) no-repeat #fff", "#fff"},
        {"background-image: url(b.png)", "background: blue", "none"},
        {"background-repeat: no-repeat", "background: url(a.png) repeat-x fixed", "repeat-x"},
        {"background-position: 1px 2px", "background: url(a.png) right 10px top / cover", "right 10px top"},
        {"background-position: 1px 2px", "background: none", "0% 0%"},
        {"background-attachment: fixed", "background: url(a.png), red", "scroll, scroll"},
        {"background-image: none", "background: url(a.png) left, linear-gradient(red, blue)",
         "url(a.png), linear-gradient(red, blue)"},
        {"background-color: red", "background: url(a.png) bold", "red"},
        {"background-color: red", "background: blue, url(a.png)", "red"},
        {"background-color: red", "background: var(--bg)", "red"},
        {"margin-top: 1px", "margin: bold", "1px"},
        {"padding-left: 1px", "padding: 2px -2px", "1px"},
        {"border-top-color: red", "border: 1px solid bold", "red"},
        {"border-top-width: 2px", "border: var(--b)", "2px"},
        {"top: 1px", "inset: 2px 3px", "2px"},
        {"left: 1px", "inset: 2px 3px 4px", "3px"},
        {"top: 1px", "inset-block: 5px auto", "5px"},
        {"margin-left: 1px", "margin-inline: 4px 6px", "4px"},
    };
    window->show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shorthand);
        const QByteArray own(row.own);
        const QByteArray property = own.left(own.indexOf(':'));
        const QByteArray rule = own + "; " + row.shorthand;
        openAnswer = writeSheet("later.css", "q { top: 0 }\np { " + rule + " }\n");
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral("p")));
        const QString key = StyleSheetModel::fieldKey(QString::fromLatin1(property));
        EXPECT_EQ(window->fieldText(key).toStdString(), row.shows);
        typeOver(QStringLiteral("color"), "red");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toStdString(), "q { top: 0 }\np { color: red; " + rule.toStdString() + " }\n");
        typeOver(key, "inherit");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toStdString(), "q { top: 0 }\np { color: red; " + std::string(row.shorthand) + "; "
                                                         + property.toStdString() + ": inherit; }\n");
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

// A shorthand typed and saved after its part's own declaration gives that part its
// value, and the part's field shows it as soon as the Save writes it, the rule still
// shown: a later edit elsewhere in the rule, saved, leaves the shorthand where it wins,
// not moved behind by a field still showing the part's old value.
TEST_F(Editor, AFieldShowsWhatASavedShorthandGivesItAndALaterSaveKeepsTheShorthandWinning)
{
    const struct {
        const char* rule;      // p's body as read
        const char* shorthand; // typed, then saved
        const char* typed;
        const char* part; // the field whose declaration the shorthand now overrides
        const char* shows;
        const char* saved; // p's body once Font size is typed too and saved
    } rows[] = {
        {"border-right: 1px solid red", "border", "2px dotted", "border-right", "2px dotted",
         "font-size: 12px; border-right: 1px solid red; border: 2px dotted;"},
        {"margin-top: 1px", "margin", "5px", "margin-top", "5px", "font-size: 12px; margin-top: 1px; margin: 5px;"},
        {"border-top-color: red", "border", "1px solid", "border-top-color", "currentcolor",
         "font-size: 12px; border-top-color: red; border: 1px solid;"},
    };
    window->show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        openAnswer = writeSheet("later.css", "q { top: 0 }\np { " + QByteArray(row.rule) + " }\n");
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral("p")));
        typeOver(StyleSheetModel::fieldKey(QLatin1String(row.shorthand)), row.typed);
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(window->fieldText(StyleSheetModel::fieldKey(QLatin1String(row.part))).toStdString(), row.shows);
        typeOver(QStringLiteral("fontsize"), "12px");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer).toStdString(), "q { top: 0 }\np { " + std::string(row.saved) + " }\n");
        window->model().ruleChanged = window->model().fileChanged = false;
    }
}

TEST_F(Editor, CustomPropertiesKeepTheirOwnValues)
{
    openAnswer = writeSheet("root.css", ":root { --width: 10px; width: 50%; --color: #123456; color: red }");
    trigger("mnuOpen");
    EXPECT_EQ(window->fieldText(QStringLiteral("width")), QStringLiteral("50%"));
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("red"));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    size->setFocus();
    QTest::keyClicks(size, QStringLiteral("12px"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer),
              QByteArray(":root { font-size: 12px; --width: 10px; width: 50%; --color: #123456; color: red }"));
}

// A custom property whose value is a block ("{ color: white; }", "[ a; b ]") is one
// declaration, kept as written, and its rule edits like any other; a rule nested in
// a rule still makes its rule a block of rules, shown in no field.
TEST_F(Editor, ACustomPropertyHoldingABlockLeavesItsRuleEditable)
{
    const QByteArray original = fixture("custom-blocks.css", "\n");
    openAnswer = writeSheet("blocks.css", original);
    const QStringList before = cssRules(openAnswer);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    trigger("mnuOpen");
    ASSERT_EQ(keys(), (QStringList{":root", ".card", ".plain"}));
    const auto typeOver = [&](const QString& rule, const QString& key, const QString& was, const QString& text) {
        clickLine(rowOf(rule));
        ASSERT_EQ(window->model().currentKey, rule);
        ASSERT_TRUE(pagesEnabled()) << rule.toStdString();
        auto* field = qobject_cast<QLineEdit*>(window->field(key));
        ASSERT_EQ(field->text(), was);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    typeOver(QStringLiteral(":root"), QStringLiteral("margin"), QStringLiteral("0 auto"), QStringLiteral("4px"));
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("#333"));
    EXPECT_EQ(window->fieldText(QStringLiteral("background")), QString()); // the block's, not the rule's
    clickLine(rowOf(QStringLiteral(".card")));
    EXPECT_FALSE(pagesEnabled());
    EXPECT_EQ(window->fieldText(QStringLiteral("padding")), QString());
    typeOver(QStringLiteral(".plain"), QStringLiteral("fontsize"), QStringLiteral("10px"), QStringLiteral("12px"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), fixture("custom-blocks-edited.css", "\n"));

    // As a CSS parser of its own reads it: every declaration as it was but the two typed.
    QStringList expected = before;
    for (QString& line : expected) {
        if (line.startsWith(QStringLiteral("/0  margin: ")))
            line = QStringLiteral("/0  margin: 4px");
        else if (line.startsWith(QStringLiteral("/2  font-size: ")))
            line = QStringLiteral("/2  font-size: 12px");
    }
    ASSERT_TRUE(expected.contains(QStringLiteral("/0  margin: 4px"))
                && expected.contains(QStringLiteral("/2  font-size: 12px")));
    EXPECT_EQ(cssRules(openAnswer), expected);

    // Read again, the fields show what was saved.
    trigger("mnuOpen");
    clickLine(rowOf(QStringLiteral(":root")));
    EXPECT_EQ(window->fieldText(QStringLiteral("margin")), QStringLiteral("4px"));
    clickLine(rowOf(QStringLiteral(".plain")));
    EXPECT_EQ(window->fieldText(QStringLiteral("fontsize")), QStringLiteral("12px"));
}

TEST_F(Editor, WhatIsSavedOpensAgain)
{
    // About 9 MB of rules with two selectors each: written back as they were
    // grouped, the sheet stays well within what Open reads.
    const QByteArray body = "color: #123456; background-image: url(data:image/png;base64," + QByteArray(900, 'A') + ")";
    QByteArray grouped;
    for (int i = 0; grouped.size() < 9'000'000; ++i)
        grouped += ".a" + QByteArray::number(i) + ", .b" + QByteArray::number(i) + " { " + body + " }\r\n";
    openAnswer = writeSheet("grouped.css", grouped);
    trigger("mnuOpen");
    const qsizetype classes = window->model().entries().size();
    saveAnswer = dir.filePath(QStringLiteral("grouped-saved.css"));
    ASSERT_TRUE(window->mnuSaveAs_Click());
    EXPECT_LE(QFileInfo(saveAnswer).size(), StyleSheetModel::ReadLimit);
    openAnswer = saveAnswer;
    trigger("mnuOpen"); // a refusal would show a message box and fail the test
    EXPECT_EQ(window->model().entries().size(), classes);
    EXPECT_EQ(window->model().entries().last().body, QString::fromLatin1(body));

    // A sheet of the most Open reads opens; a key typed then makes it too large, and
    // the save says so and writes nothing.
    const QByteArray full = "p{--x:" + QByteArray(StyleSheetModel::ReadLimit - 7, 'x') + "}";
    openAnswer = writeSheet("full.css", full);
    trigger("mnuOpen");
    ASSERT_EQ(window->model().Mfilename, openAnswer);
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    QTest::keyClicks(size, QStringLiteral("1"));
    testenv::MessageRecorder boxes;
    EXPECT_FALSE(window->mnuSave_Click());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("16 MiB"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(readAll(openAnswer), full);
}

TEST_F(Editor, EveryTabAndLabelIsVisibleAtTheDefaultSize)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabMain"));
    QTabBar* bar = tabs->tabBar();
    ASSERT_EQ(bar->count(), 6);
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << "the tab lies beyond the bar";
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)));
    }
    for (const QToolButton* scroll : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(scroll->isVisible()) << "the tabs need scroll arrows";
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        ASSERT_TRUE(QTest::qWaitFor([page] { return page->isVisible(); }, 60000));
        page->layout()->activate();
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->width(), label->sizeHint().width()) << "the label is cut off";
            EXPECT_TRUE(page->rect().contains(label->geometry()));
        }
        for (int f = 0; f < StyleSheetModel::PropertyCount; ++f) {
            const QWidget* field = window->findChild<QWidget*>(StyleSheetModel::fieldName(f));
            if (field->parentWidget() == page) {
                EXPECT_TRUE(page->rect().contains(field->geometry())) << StyleSheetModel::fieldName(f).toStdString();
            }
        }
    }
}

TEST_F(Editor, RealSheetsSurviveShowingStoringAndSaving)
{
    // Sheets in the style of today's frameworks. Every class is shown and stored
    // without an edit (an arrow key marks it changed), then the sheet is saved:
    // it reads back to the same classes in the same order, each block of rules
    // as it was and each rule with the same declarations.
    const struct {
        const char* file;
        const char* lineEnd;
    } rows[] = {{"grid.css", "\r\n"}, {"utility.css", "\n"}, {"typography.css", "\r\n"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        QFile fixture(QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/fixtures/") + QLatin1String(row.file));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        openAnswer = writeSheet(row.file, fixture.readAll().replace("\r\n", "\n").replace("\n", row.lineEnd));
        trigger("mnuOpen"); // a message box would fail the test
        const QList<ClassEntry> read = window->model().entries();
        ASSERT_GE(read.size(), 20);
        auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
        int stored = 0;
        int blocks = 0;
        for (int i = 0; i < list()->count(); ++i) {
            emit list()->itemClicked(list()->item(i));
            if (!size->isEnabled()) {
                ++blocks;
                continue;
            }
            QTest::keyClick(size, Qt::Key_Right);
            ASSERT_TRUE(window->model().ruleChanged);
            ++stored;
        }
        EXPECT_GE(stored, 15);
        EXPECT_GE(blocks, 3);
        ASSERT_TRUE(window->mnuSave_Click());

        const StyleSheetModel::ReadResult saved = StyleSheetModel::parse(QString::fromUtf8(readAll(openAnswer)));
        EXPECT_TRUE(saved.trailer.isEmpty());
        ASSERT_EQ(saved.entries.size(), read.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(read[i].name.toStdString());
            EXPECT_EQ(saved.entries[i].name, read[i].name);
            if (StyleSheetModel::holdsRules(read[i].body))
                EXPECT_EQ(saved.entries[i].body, read[i].body);
            else
                EXPECT_EQ(StyleSheetModel::declarations(saved.entries[i].body), StyleSheetModel::declarations(read[i].body));
        }
    }
}

TEST_F(Editor, FrameworkSheetsKeepEveryRuleAsACssParserReadsThem)
{
    // A grid system whose breakpoints repeat @media blocks and whose gutters put
    // one class into two selector lists; a utility sheet with custom properties,
    // @layer, @supports, @keyframes, four @font-face rules and repeated classes.
    // Each is opened in either line end, every class is clicked and stored
    // without an edit, and the saved file must hold the same rules, in the same
    // order, as a CSS parser reads them. Then one value is edited, and only that
    // declaration may change.
    const struct {
        const char* file;
        const char* lineEnd;
        const char* edited;   // the class whose width is typed over
        const char* oldWidth;
    } rows[] = {{"grid-system.css", "\n", ".col-6", "50%"},
                {"grid-system.css", "\r\n", ".col-6", "50%"},
                {"utility-layers.css", "\n", ".w-full", "100%"},
                {"utility-layers.css", "\r\n", ".w-full", "100%"}};
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + (row.lineEnd[0] == '\n' ? " LF" : " CR LF"));
        openAnswer = writeSheet(row.file, fixture(row.file, row.lineEnd));
        const QStringList before = cssRules(openAnswer);
        ASSERT_GE(before.size(), 100);
        trigger("mnuOpen"); // a message box would fail the test

        ASSERT_EQ(list()->count(), window->model().entries().size());
        int stored = 0;
        for (int i = 0; i < list()->count(); ++i) {
            const QString shown = list()->item(i)->text();
            EXPECT_EQ(shown, shown.trimmed()) << i;
            EXPECT_FALSE(shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'))) << i;
            EXPECT_FALSE(shown.isEmpty()) << "a blank class at line " << i;
            clickLine(i);
            ASSERT_EQ(window->model().currentKey, list()->item(i)->data(Qt::UserRole).toString());
            if (size->isEnabled()) {
                QTest::keyClick(size, Qt::Key_Right); // marks the rule changed: it is stored at the next click
                ++stored;
            }
        }
        EXPECT_GE(stored, 20);
        ASSERT_TRUE(window->mnuSave_Click());
        const QStringList saved = cssRules(openAnswer);
        EXPECT_EQ(saved.size(), before.size());
        for (qsizetype i = 0; i < qMin(saved.size(), before.size()); ++i)
            ASSERT_EQ(saved[i], before[i]) << "the first rule line that differs";

        // One value typed over: only its declaration changes.
        const int edited = rowOf(QLatin1String(row.edited));
        ASSERT_GE(edited, 0);
        clickLine(edited);
        auto* width = window->findChild<QLineEdit*>(QStringLiteral("cWidth"));
        ASSERT_EQ(width->text(), QLatin1String(row.oldWidth));
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("48%"));
        ASSERT_TRUE(window->mnuSave_Click());
        const QStringList after = cssRules(openAnswer);
        ASSERT_EQ(after.size(), before.size());
        QList<qsizetype> changed;
        for (qsizetype i = 0; i < before.size(); ++i)
            if (after[i] != before[i])
                changed << i;
        ASSERT_EQ(changed.size(), 1);
        const QString was = QStringLiteral("  width: ") + QLatin1String(row.oldWidth);
        EXPECT_TRUE(before[changed[0]].endsWith(was)) << before[changed[0]].toStdString();
        EXPECT_EQ(after[changed[0]], QString(before[changed[0]]).replace(was, QStringLiteral("  width: 48%")));
    }
}

TEST_F(Editor, SheetsOfDebianPackagesKeepEveryRuleThroughAnUneditedSave)
{
    // Sheets other programs install (a web front end's, a documentation
    // generator's with its code-highlighting style, a toolkit's manual's): each
    // class is clicked and stored with no edit (an arrow key marks it changed),
    // then saved; a CSS parser of its own reads the same rules back.
    // (The last nests every rule in one block, which is kept whole: it shows no fields.)
    const struct {
        const char* path;
        bool fields;
    } sheets[] = {
        {"/usr/share/gitweb/static/gitweb.css", true},
        {"/usr/share/doc/python3/_static/basic.css", true},
        {"/usr/share/doc/python3/_static/pygments.css", true},
        {"/usr/share/qt6/doc/global/template/style/offline.css", true},
        {"/usr/share/doc/nodejs/api/assets/hljs.css", false},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    int tried = 0;
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.path);
        QFile real(QString::fromLatin1(sheet.path));
        if (!real.open(QIODevice::ReadOnly))
            continue;
        ++tried;
        openAnswer = writeSheet(QFileInfo(real).fileName().toUtf8().constData(), real.readAll());
        const QStringList before = cssRules(openAnswer);
        ASSERT_FALSE(before.isEmpty());
        trigger("mnuOpen"); // a message box would fail the test
        int stored = 0;
        for (int i = 0; i < list()->count(); ++i) {
            clickLine(i);
            if (size->isEnabled()) {
                QTest::keyClick(size, Qt::Key_Right);
                ++stored;
            }
        }
        EXPECT_EQ(stored > 0, sheet.fields);
        ASSERT_TRUE(window->mnuSave_Click());
        const QStringList saved = cssRules(openAnswer);
        EXPECT_EQ(saved.size(), before.size());
        for (qsizetype i = 0; i < qMin(saved.size(), before.size()); ++i)
            ASSERT_EQ(saved[i], before[i]) << "the first rule line that differs";
        window->model().ruleChanged = window->model().fileChanged = false;
    }
    if (tried == 0)
        GTEST_SKIP() << "none of the sheets is installed (packages git, python3-dev, qt6-base-dev, nodejs)";
}

// A documentation generator's sheet opens each group of rules with a banner comment
// ("/* @group Heading Levels */"). The list showed the banners inside the names of the
// rules after them ("/* @group Heading Levels */ h1.groupheader"). The names are the
// selectors alone, and a save after an edit writes every comment where it stood.
TEST_F(Editor, CommentsBeforeARuleStayBeforeItAndOutOfItsName)
{
    QFile real(QStringLiteral("/usr/share/doc/lmdb-doc/html/doxygen.css"));
    if (!real.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "needs the package lmdb-doc";
    openAnswer = writeSheet("doxygen.css", real.readAll());
    QStringList expected = cssRules(openAnswer, true);
    ASSERT_GE(expected.filter(QStringLiteral(" comment @group ")).size(), 5);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    trigger("mnuOpen");
    ASSERT_GT(list()->count(), 100);
    for (int i = 0; i < list()->count(); ++i)
        EXPECT_FALSE(list()->item(i)->text().contains(QStringLiteral("/*"))) << list()->item(i)->text().toStdString();
    // The first rule of the sheet and the first of a banner's group, by their selectors.
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("body"));
    const int heading = rowOf(QStringLiteral("h1.groupheader"));
    ASSERT_GE(heading, 0);
    clickLine(heading);
    EXPECT_EQ(window->fieldText(QStringLiteral("fontsize")), QStringLiteral("150%"));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("180%"));
    clickLine(rowOf(QStringLiteral("caption")));
    ASSERT_TRUE(window->mnuSave_Click());
    // (The parser's lines part tokens with U+001F.)
    const qsizetype rule = expected.indexOf(QRegularExpression(QStringLiteral("^\\S+ rule h1\\x{1f}\\.\\x{1f}groupheader$")));
    ASSERT_GE(rule, 0);
    const QString declared = expected[rule].section(QLatin1Char(' '), 0, 0) + QStringLiteral("  font-size: 150%");
    const qsizetype at = expected.indexOf(declared);
    ASSERT_GT(at, rule);
    expected[at] = expected[rule].section(QLatin1Char(' '), 0, 0) + QStringLiteral("  font-size: 180%");
    const QStringList saved = cssRules(openAnswer, true);
    EXPECT_EQ(saved.size(), expected.size());
    for (qsizetype i = 0; i < qMin(saved.size(), expected.size()); ++i)
        ASSERT_EQ(saved[i], expected[i]) << "the first line that differs";
}

TEST_F(Editor, DeclarationsOnLinesOfTheirOwnReachTheFieldsWhateverTheLineEnd)
{
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        window->model().ruleChanged = window->model().fileChanged = false;
        openAnswer = writeSheet("row.css", QByteArray(".row {\n  display: flex;\n  width: 100%;\n}\n"
                                                      ".col {\n\tflex: 1 0 0%;\n}\n")
                                               .replace("\n", lineEnd));
        trigger("mnuOpen");
        EXPECT_EQ(window->fieldText(QStringLiteral("display")), QStringLiteral("flex"));
        EXPECT_EQ(window->fieldText(QStringLiteral("width")), QStringLiteral("100%"));
        auto* display = window->findChild<QComboBox*>(QStringLiteral("cDisplay"));
        display->lineEdit()->selectAll();
        QTest::keyClicks(display->lineEdit(), QStringLiteral("grid"));
        ASSERT_TRUE(window->mnuSave_Click());
        // The typed value replaces the old one; it is not put before it, where the old one would still win.
        // Every other byte, the line ends and indents included, is as read.
        EXPECT_EQ(readAll(openAnswer), QByteArray(".row {\n  display: grid;\n  width: 100%;\n}\n"
                                                  ".col {\n\tflex: 1 0 0%;\n}\n")
                                           .replace("\n", lineEnd));
    }
}

TEST_F(Editor, LineEndsAndClosingCommentsMakeNoClassAndASaveAddsNoRule)
{
    const QByteArray sheet = "/* Buttons\n   and links */\n.btn,\n.link {\n  color: red;\n}\n\n"
                             ".btn:hover { color: blue; }\n\n/*# sourceMappingURL=site.css.map */\n";
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        openAnswer = writeSheet("site.css", QByteArray(sheet).replace("\n", lineEnd));
        const QStringList before = cssRules(openAnswer);
        ASSERT_EQ(before.size(), 4);
        trigger("mnuOpen");
        QStringList shown;
        for (int i = 0; i < list()->count(); ++i)
            shown << list()->item(i)->text();
        EXPECT_EQ(shown, (QStringList{".btn", ".link", ".btn:hover"}));
        // Saved twice without an edit: the rules as they were, and the second save writes what the first did.
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray first = readAll(openAnswer); if (qEnvironmentVariableIsSet("SHOW")) std::cerr << first.toStdString();
        EXPECT_EQ(cssRules(openAnswer), before);
        EXPECT_TRUE(first.contains("/*# sourceMappingURL=site.css.map */"));
        trigger("mnuOpen");
        EXPECT_EQ(list()->count(), 3);
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), first);
    }
}

// About 15.5 MiB of minified rules, under the 16 MiB Open reads: it opens, and a save
// with nothing changed writes it as it was, not laid out over more lines.
TEST_F(Editor, AMinifiedSheetNearlyAsLargeAsOpenReadsOpensAndIsSavedAsItWas)
{
    QByteArray minified;
    minified.reserve(16 * 1024 * 1024);
    for (int i = 0; minified.size() < 31 * 512 * 1024; ++i)
        minified += ".c" + QByteArray::number(i) + ",.d" + QByteArray::number(i)
            + "{color:#123;margin:0 auto;padding:1px 2px;background:url(data:image/gif;base64,R0lGODlhAQABAAAAACw=)}";
    openAnswer = writeSheet("site.min.css", minified);
    trigger("mnuOpen"); // a refusal would show a message box and fail the test
    EXPECT_EQ(window->model().Mfilename, openAnswer);
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral(".d0"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_TRUE(readAll(openAnswer) == minified);
}

TEST_F(Editor, ALongValueIsShownAndStoredWhole)
{
    // Pictures written into the sheet as data often run past a line field's usual 32767 characters.
    const QByteArray picture = "url(data:image/png;base64," + QByteArray(40000, 'A') + ")";
    openAnswer = writeSheet("long.css", "p { background-image: " + picture + " }");
    trigger("mnuOpen");
    EXPECT_EQ(window->fieldText(QStringLiteral("backgroundimage")), QString::fromLatin1(picture));
    QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("cFontSize")), Qt::Key_Right);
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), "p { background-image: " + picture + " }");
    // Another picture pasted over it is stored whole from the field.
    const QByteArray other = "url(data:image/png;base64," + QByteArray(40000, 'B') + ")";
    auto* image = window->findChild<QLineEdit*>(QStringLiteral("cBackgroundImage"));
    image->setFocus();
    image->selectAll();
    QApplication::clipboard()->setText(QString::fromLatin1(other));
    QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), "p { background-image: " + other + " }");
}

TEST_F(Editor, TypedTextCannotBreakTheSavedSheet)
{
    openAnswer = writeSheet("t.css", "a { color: red }\r\nb { margin: 0 }\r\n");
    trigger("mnuOpen");
    // A quote, a comment, a parenthesis or a bracket left open, or a brace, would take
    // the rules after it into this one when the sheet is opened again.
    const struct {
        const char* field;
        const char* typed;
        const char* stored;
    } rows[] = {{"cFontFamily", "\"Segoe UI", "\"Segoe UI\""},
                {"cColor", "blue } b { x", "blue \\} b \\{ x"},
                {"cBackgroundImage", "url(a.gif", "url(a.gif)"},
                {"cHeight", "10px [x", "10px [x]"},
                {"cFontSize", "12px /* big", "12px /* big */"},
                {"cMargin", "0 /\t* 1", "0 / * 1"}}; // pasted: the TAB reads as a blank, and opens no comment
    for (const auto& row : rows) {
        auto* edit = window->findChild<QLineEdit*>(QLatin1String(row.field));
        edit->clear();
        if (QByteArray(row.typed).contains('\t'))
            edit->insert(QLatin1String(row.typed));
        else
            QTest::keyClicks(edit, QLatin1String(row.typed));
    }
    emit list()->itemClicked(list()->item(1));
    ASSERT_TRUE(window->mnuSave_Click());
    trigger("mnuOpen");
    EXPECT_EQ(keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(window->model().entry(QStringLiteral("b"))->body, QStringLiteral("margin: 0"));
    for (const auto& row : rows)
        EXPECT_EQ(window->findChild<QLineEdit*>(QLatin1String(row.field))->text(), QLatin1String(row.stored)) << row.field;

    // A name that would do the same is refused; the old name stays.
    for (const char* refused : {"b[title=\"x", "b /* x", "b:not(.c"}) {
        list()->item(1)->setText(QLatin1String(refused));
        EXPECT_EQ(list()->item(1)->text(), QStringLiteral("b")) << refused;
    }
}

TEST(FontLists, TheDialogsExamples)
{
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(QStringLiteral("DejaVu Sans")) || !installed.contains(QStringLiteral("DejaVu Serif")))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    FontLists f(installed);
    EXPECT_EQ(f.lists.size(), 7);
    QSet<QString> names;
    for (const QString& family : installed)
        if (!family.trimmed().isEmpty())
            names.insert(FontLists::cssFamily(family));
    EXPECT_EQ(f.installed.size(), names.size());
    f.select(0);
    EXPECT_EQ(f.chosen, (QStringList{"Arial", "Helvetica", "Sans-serif"}));

    f.fontSelected = static_cast<int>(f.installed.indexOf(QStringLiteral("DejaVu Sans")));
    f.choose();
    EXPECT_EQ(f.lists[0], QStringLiteral("Arial, Helvetica, Sans-serif, DejaVu Sans"));
    f.choose(); // the same font again changes nothing
    EXPECT_EQ(f.lists[0], QStringLiteral("Arial, Helvetica, Sans-serif, DejaVu Sans"));

    f.addList();
    EXPECT_EQ(f.selected, 7);
    EXPECT_TRUE(f.chosen.isEmpty());
    f.choose();
    EXPECT_EQ(f.lists[7], QStringLiteral("DejaVu Sans"));
    f.select(0);
    f.select(7); // a single font shows no chosen fonts
    EXPECT_TRUE(f.chosen.isEmpty());
    f.fontSelected = static_cast<int>(f.installed.indexOf(QStringLiteral("DejaVu Serif")));
    f.choose();
    EXPECT_EQ(f.lists[7], QStringLiteral("DejaVu Serif"));

    f.chosenSelected = 0;
    f.unchoose();
    EXPECT_EQ(f.lists[7], QString()); // "<<" on the last chosen font leaves an empty line

    // Cancel restores the lines as at the last Ok, and the chosen fonts match the first line.
    f.cancel();
    EXPECT_EQ(f.lists.size(), 7);
    EXPECT_EQ(f.lists[0], QStringLiteral("Arial, Helvetica, Sans-serif"));
    EXPECT_EQ(f.chosen, (QStringList{"Arial", "Helvetica", "Sans-serif"}));

    // Ok with "(New Fonts List)" selected hands nothing over: it names no font.
    f.select(6);
    EXPECT_EQ(f.ok(), std::nullopt);
    EXPECT_EQ(f.kept, f.lists);
    EXPECT_EQ(f.selected, 0);
    // Nor does a line emptied of its fonts.
    f.select(0);
    for (f.chosenSelected = 0; !f.chosen.isEmpty(); f.chosenSelected = 0)
        f.unchoose();
    EXPECT_EQ(f.lists[0], QString());
    EXPECT_EQ(f.ok(), std::nullopt);
    f.removeList();
    EXPECT_EQ(f.ok(), std::nullopt); // nothing selected after "-"
}

} // namespace

TEST_F(Editor, StringsEscapesAndEscapedLineEndsKeepEveryByteThroughAnUneditedSave)
{
    // A sheet already in the layout the editor writes, so that a save without an
    // edit must give back every byte: "@" stands for an escaped line end (inside a
    // string it joins the lines, outside one it is not a blank), TABs stand inside
    // strings and after a backslash, and an SVG path wraps over a line end.
    const QByteArray sheet =
        ".a::before\r\n\t{\r\n\t\tcontent: \"ab@cd\";\r\n\t}\r\n"
        ".tab\r\n\t{\r\n\t\tcontent: \"a\tb\"; font-family: 'x\ty', \"Lato@\";\r\n\t}\r\n"
        ".shape\r\n\t{\r\n\t\td: path(\"M10.5@20 L30 40\"); background-image: url('data:image/svg+xml,<svg "
        "xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M10.5@20\"/></svg>');\r\n\t}\r\n"
        ".esc\\:hover\r\n\t{\r\n\t\t--gap: a\\\tb; --join: a@b; --tab: \"\t\"\r\n\t}\r\n\r\n";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    for (const char* escapedEnd : {"\\\n", "\\\r\n", "\\\r"}) {
        SCOPED_TRACE(QByteArray(escapedEnd).toHex().toStdString());
        const QByteArray written = QByteArray(sheet).replace("@", escapedEnd);
        openAnswer = writeSheet("strings.css", written);
        const QStringList before = cssRules(openAnswer);
        ASSERT_EQ(before.size(), 12);
        trigger("mnuOpen");
        ASSERT_EQ(list()->count(), 4);
        for (int i = 0; i < list()->count(); ++i)
            clickLine(i);
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), written);
        EXPECT_EQ(cssRules(openAnswer), before);

        // Each rule stored from its fields without an edit: the layout of a
        // stored rule may change, what a CSS parser reads may not.
        trigger("mnuOpen");
        for (int i = 0; i < list()->count(); ++i) {
            clickLine(i);
            QTest::keyClick(size, Qt::Key_Right); // marks the rule changed: it is stored at the next click
        }
        clickLine(0);
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(cssRules(openAnswer), before);
        const QByteArray saved = readAll(openAnswer);
        for (const char* kept : {"\"ab@cd\"", "'x\ty'", "\"Lato@\"", "M10.5@20 L30 40", "a\\\tb", "a@b"})
            EXPECT_TRUE(saved.contains(QByteArray(kept).replace("@", escapedEnd))) << kept;
    }
}

TEST_F(Editor, ADocumentationThemeKeepsItsCustomPropertiesAsACssParserReadsThem)
{
    // Icons as SVG pictures in custom properties, their paths wrapped with
    // escaped line ends, and strings that hold TABs: opened in either line end,
    // saved without an edit and again with every rule stored from its fields.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* size = window->findChild<QLineEdit*>(QStringLiteral("cFontSize"));
    for (const char* lineEnd : {"\n", "\r\n"}) {
        for (const bool store : {false, true}) {
            SCOPED_TRACE(std::string(lineEnd[0] == '\n' ? "LF" : "CR LF") + (store ? ", stored" : ", unedited"));
            openAnswer = writeSheet("doc-theme.css", fixture("doc-theme.css", lineEnd));
            const QStringList before = cssRules(openAnswer);
            ASSERT_EQ(before.size(), 34);
            trigger("mnuOpen");
            for (int i = 0; i < list()->count(); ++i) {
                clickLine(i);
                if (store && size->isEnabled())
                    QTest::keyClick(size, Qt::Key_Right);
            }
            clickLine(0);
            ASSERT_TRUE(window->mnuSave_Click());
            const QStringList saved = cssRules(openAnswer);
            ASSERT_EQ(saved.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                EXPECT_EQ(saved[i], before[i]);
        }
    }
}

TEST_F(Editor, StatementsAfterTheLastRuleStayStatements)
{
    // "@import", "@charset" and "@namespace" end in ";" and have no block: past
    // the last rule (or in a sheet of nothing else) they are kept as they stand,
    // not made a class with an empty block, which a CSS parser reads as a rule
    // of its own.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const char* sheets[] = {
        "@import url(\"base.css\");\n@import url(print.css) print;\n",
        "a { color: red }\n@charset \"utf-8\";\n",
        "a { color: red }\n/* last */ @namespace svg url(http://www.w3.org/2000/svg);\n",
    };
    for (const char* sheet : sheets) {
        SCOPED_TRACE(sheet);
        openAnswer = writeSheet("statements.css", sheet);
        const QStringList before = cssRules(openAnswer);
        trigger("mnuOpen");
        for (int i = 0; i < list()->count(); ++i)
            EXPECT_FALSE(list()->item(i)->text().startsWith(QLatin1Char('@'))) << list()->item(i)->text().toStdString();
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(cssRules(openAnswer), before);
        const QByteArray once = readAll(openAnswer);
        trigger("mnuOpen");
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), once);
    }
}

namespace {

// The sheet's file as Stylumen writes it with the "p" rule's colour set to `colour`.
QByteArray sheetWithColour(const char* colour)
{
    return QByteArray("p { color: ") + colour + " }\n";
}

} // namespace

// Another program changes or deletes the sheet's file between the open and the
// Save: the Save asks first. No leaves the other program's bytes whole and the
// sheet changed; Yes writes; the next Save asks only about a change made after it;
// a change that left every byte as it was asks nothing.
TEST_F(Editor, SaveAsksBeforeOverwritingAFileAnotherProgramChangedAndOnlyThen)
{
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        const QString file = writeSheet("shared.css", "p { color: blue }\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        openAnswer = file;
        trigger("mnuOpen");
        ASSERT_EQ(window->model().Mfilename, file);
        window->setFieldText(QStringLiteral("color"), QStringLiteral("red"));
        window->model().ruleChanged = true;
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirs = readAll(file);
        ASSERT_NE(theirs, "p { color: blue }\n");
        {
            testenv::MessageRecorder no(MsgAnswer::No);
            trigger("mnuSave");
            EXPECT_EQ(no.shown.size(), 1);
            EXPECT_EQ(no.shown.value(0).title, QStringLiteral("Stylumen"));
            EXPECT_EQ(no.shown.value(0).text, platform::FileIdentity::describe(file, change.deletes
                                                                                  ? platform::FileIdentity::Change::Deleted
                                                                                  : platform::FileIdentity::Change::Changed)
                                            + (change.deletes ? "\nDo you want to save it there again?"
                                                              : "\nDo you want to overwrite it?"));
            EXPECT_EQ(no.shown.value(0).buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(readAll(file), theirs);
        EXPECT_EQ(QFileInfo::exists(file), !change.deletes);
        EXPECT_TRUE(window->model().ruleChanged || window->model().fileChanged);
        {
            testenv::MessageRecorder yes(MsgAnswer::Yes);
            EXPECT_TRUE(window->mnuSave_Click());
            EXPECT_EQ(yes.shown.size(), 1);
        }
        EXPECT_EQ(readAll(file), sheetWithColour("red"));
        // Nothing changed it since our own save: no question (an unexpected box fails).
        window->setFieldText(QStringLiteral("color"), QStringLiteral("green"));
        window->model().ruleChanged = true;
        EXPECT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(file), sheetWithColour("green"));
        // Changed again after our save: asked again.
        window->setFieldText(QStringLiteral("color"), QStringLiteral("navy"));
        window->model().ruleChanged = true;
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirsAgain = readAll(file);
        ASSERT_NE(theirsAgain, sheetWithColour("green"));
        {
            testenv::MessageRecorder no(MsgAnswer::No);
            EXPECT_FALSE(window->mnuSave_Click());
            EXPECT_EQ(no.shown.size(), 1);
        }
        EXPECT_EQ(readAll(file), theirsAgain);
        window->model().ruleChanged = window->model().fileChanged = false;
        QFile::remove(file);
    }
    // Another program touched the file, changed its permissions or wrote the same
    // bytes again: nothing of its work to write over, no question.
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        const QString file = writeSheet("shared.css", "p { color: blue }\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        openAnswer = file;
        trigger("mnuOpen");
        window->setFieldText(QStringLiteral("color"), QStringLiteral("red"));
        window->model().ruleChanged = true;
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        ASSERT_EQ(readAll(file), "p { color: blue }\n");
        {
            testenv::MessageRecorder boxes(MsgAnswer::No);
            EXPECT_TRUE(window->mnuSave_Click());
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        }
        EXPECT_EQ(readAll(file), sheetWithColour("red"));
    }
}

// Another program appends to the sheet's file the instant Save wrote it (a watcher acting
// when the file is closed): the window never takes that line for its own, and the next
// Save asks before writing over it; No leaves it in the file.
TEST_F(Editor, AnAppendJustAfterASaveIsAskedAboutAtTheNextSave)
{
    const QString file = writeSheet("watched.css", "p { color: blue }\n");
    ASSERT_TRUE(testenv::writtenAnHourAgo(file));
    openAnswer = file;
    trigger("mnuOpen");
    ASSERT_EQ(window->model().Mfilename, file);
    window->setFieldText(QStringLiteral("color"), QStringLiteral("red"));
    window->model().ruleChanged = true;
    {
        testenv::AppendingWatcher watcher(file, testenv::AppendingWatcher::When::AfterTheWrite);
        EXPECT_TRUE(window->mnuSave_Click());
        ASSERT_TRUE(watcher.appended());
    }
    const QByteArray theirs = sheetWithColour("red") + testenv::AppendingWatcher::kLine;
    ASSERT_EQ(readAll(file), theirs);
    window->setFieldText(QStringLiteral("color"), QStringLiteral("green"));
    window->model().ruleChanged = true;
    {
        testenv::MessageRecorder no(MsgAnswer::No);
        EXPECT_FALSE(window->mnuSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains("changed by another program")) << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(readAll(file), theirs);
}

// Save As onto the file itself and the Save of the close, New and Open questions
// ask the same; No keeps the window, the sheet and the other program's bytes. Save
// As onto the name of the deleted file, chosen in the dialog, asks nothing.
TEST_F(Editor, EverySaveOntoAFileAnotherProgramChangedAsks)
{
    struct Row {
        const char* name;
        std::function<bool()> save; // true when the command went on
        bool deleted;
        bool asks;
        bool savePrompt; // a "save the changes?" question comes first
    };
    const Row rows[] = {
        {"Save As onto the file", [this] { return window->mnuSaveAs_Click(); }, false, true, false},
        {"Save As onto the deleted file's name", [this] { return window->mnuSaveAs_Click(); }, true, false, false},
        {"the close question's Save", [this] { return window->close(); }, false, true, true},
        {"the close question's Save, file deleted", [this] { return window->close(); }, true, true, true},
        {"the New question's Save",
         [this] {
             trigger("mnuNew");
             return window->model().Mfilename.isEmpty();
         },
         false, true, true},
        {"the Open question's Save",
         [this] {
             openAnswer = writeSheet("other.css", "b { color: gray }\n");
             trigger("mnuOpen");
             return window->model().Mfilename == openAnswer;
         },
         false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window = std::make_unique<frmStylumenor>(install.path());
        window->saveDialog = [this](QWidget*) { return saveAnswer; };
        window->openDialog = [this](QWidget*) { return openAnswer; };
        window->show();
        const QString file = writeSheet("shared.css", "p { color: blue }\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        openAnswer = file;
        saveAnswer = file;
        trigger("mnuOpen");
        window->setFieldText(QStringLiteral("color"), QStringLiteral("red"));
        window->model().ruleChanged = true;
        ASSERT_TRUE(testenv::changeByAnotherProgram(
            file, row.deleted ? "rm -- \"$1\"" : "printf 'added elsewhere\\n' >> \"$1\""));
        const QByteArray theirs = readAll(file);
        if (row.asks) {
            testenv::MessageRecorder boxes(row.savePrompt ? QList<MsgAnswer>{MsgAnswer::Yes, MsgAnswer::No}
                                                          : QList<MsgAnswer>{MsgAnswer::No});
            EXPECT_FALSE(row.save());
            EXPECT_EQ(boxes.shown.size(), row.savePrompt ? 2 : 1);
            EXPECT_TRUE(boxes.shown.value(boxes.shown.size() - 1).text.contains(row.deleted ? "deleted by another program"
                                                                     : "changed by another program"))
                << boxes.shown.value(boxes.shown.size() - 1).text.toStdString();
            EXPECT_EQ(readAll(file), theirs);
            EXPECT_EQ(QFileInfo::exists(file), !row.deleted);
            EXPECT_EQ(window->model().Mfilename, file);
            EXPECT_TRUE(window->model().ruleChanged || window->model().fileChanged);
        } else {
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            EXPECT_TRUE(row.save());
            for (const platform::MessageRequest& shown : boxes.shown)
                EXPECT_FALSE(shown.text.contains("another program")) << shown.text.toStdString();
            EXPECT_EQ(readAll(file), sheetWithColour("red"));
        }
        window->model().ruleChanged = window->model().fileChanged = false;
        QFile::remove(file);
    }
}

// Chooses an entry ("Paste") of the field's own context menu, made as the user
// opens it, when the entry is enabled.
namespace {
void chooseFromMenu(QLineEdit* e, const char* entry)
{
    std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
    for (QAction* a : menu->actions())
        if (a->isEnabled() && a->text().remove(u'&').section(u'\t', 0, 0) == QLatin1String(entry))
            a->trigger();
}
} // namespace

// A value put into a field without a key press (Paste or Delete from the field's
// menu, text dropped in, Undo from the menu) marks the rule changed as typing does:
// closing asks, and Yes writes the value into the sheet.
TEST_F(Editor, AnEditMadeWithoutAKeyIsAskedAboutAtCloseAndSaved)
{
    const struct {
        const char* way;
        std::function<void(QLineEdit*)> edit;
        const char* saved;
    } rows[] = {
        {"Paste from the field's menu",
         [](QLineEdit* e) {
             QApplication::clipboard()->setText(QStringLiteral("3em"));
             for (const char* entry : {"Select All", "Paste"})
                 chooseFromMenu(e, entry);
         },
         "padding-top: 3em"},
        {"text dropped in",
         [](QLineEdit* e) {
             QMimeData mime;
             mime.setText(QStringLiteral("3em"));
             const QPoint at = e->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
             QApplication::sendEvent(e, &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
             QApplication::sendEvent(e, &move);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
             QApplication::sendEvent(e, &drop);
         },
         "padding-top: 1px3em"}, // dropped after the text, where the field's middle is
        {"Select All and Delete from the field's menu",
         [](QLineEdit* e) {
             for (const char* entry : {"Select All", "Delete"})
                 chooseFromMenu(e, entry);
         },
         ""},
    };
    window->show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.way);
        const QString path = writeSheet("a.css", "a { padding-top: 1px }\r\n");
        openAnswer = path;
        trigger("mnuOpen");
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("cPaddingTop"));
        row.edit(field);
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        EXPECT_TRUE(window->close());
        ASSERT_EQ(yes.shown.size(), 1);
        EXPECT_EQ(readAll(path), QByteArray("a { ") + row.saved + " }\r\n");
        window->show();
    }
}

// A shorthand and one of its longhands typed together and saved: the longhand, the more
// particular, wins. The shorthand's field then emptied and put back by Undo shows what
// the rule holds, and the next save leaves the file as the first one wrote it.
TEST_F(Editor, AFieldPutBackToWhatWasSavedChangesNothing)
{
    window->show();
    openAnswer = writeSheet("undo.css", "q { color: red }\np { margin: 0 }\n");
    trigger("mnuOpen");
    clickLine(rowOf(QStringLiteral("p")));
    const auto field = [this](const char* key) {
        QWidget* box = window->field(QLatin1String(key));
        auto* combo = qobject_cast<QComboBox*>(box);
        return combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(box);
    };
    for (const auto& [key, typed] : {std::pair{"borderstyle", "dashed"}, std::pair{"border", "0"}}) {
        field(key)->setFocus();
        QTest::keyClicks(field(key), QLatin1String(typed));
    }
    ASSERT_TRUE(window->mnuSave_Click());
    const QByteArray saved = readAll(openAnswer);
    EXPECT_EQ(saved.toStdString(), "q { color: red }\np { border: 0; border-style: dashed; margin: 0 }\n");
    chooseFromMenu(field("border"), "Select All");
    chooseFromMenu(field("border"), "Delete");
    ASSERT_EQ(window->fieldText(QStringLiteral("border")), QString());
    chooseFromMenu(field("border"), "Undo");
    ASSERT_EQ(window->fieldText(QStringLiteral("border")), QStringLiteral("0"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), saved);
}

// A value changed and stored (by a click on another rule, or by a Save) and then typed
// back to what the rule was read with: the rule is again as it was read, its spelling,
// blanks and line ends, the order of its declarations (a longhand before its shorthand
// stays there, and loses to it) and the selector list it shares with another class; a
// sheet read by a guess is then unedited, and its save asks no charset.
TEST_F(Editor, AValueTypedBackAfterItsChangeWasStoredLeavesTheRuleAsRead)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct {
        const char* sheet;
        const char* rule;
        const char* field;
        const char* changed;
        bool bySave; // the change stored by a Save rather than a click on another rule
    } rows[] = {
        {"a { color:RED }\nb { margin: 0 }\n", "a", "color", "blue", false},
        {"a { color:RED }\nb { margin: 0 }\n", "a", "color", "blue", true},
        {"h1, h2 { color: red }\nb { margin: 0 }\n", "h1", "color", "blue", false},
        {"p { margin-top: 5px; margin: 0 }\nb { margin: 0 }\n", "p", "margintop", "9px", false},
        {"a {\r\n  COLOR: red;\r\n  margin:0\r\n}\r\nb { margin: 0 }\r\n", "a", "margin", "1px", true},
        {"p { font-weight:BOLD ; display : block }\nb { margin: 0 }\n", "p", "fontweight", "normal", false},
        {"p { background:#fff url(a.png)  no-repeat }\nb { margin: 0 }\n", "p", "background", "red", false},
        // Sheets in other charsets: read by a guess (Windows-1252, Shift_JIS), which a save
        // writes back as read with no question when nothing is left changed, and one whose
        // @charset rule names Shift_JIS.
        {"p { font-family:\"caf\xe9\"; color:RED }\nb { margin: 0 }\n", "p", "color", "blue", false},
        {"p { font-family:\"\x82\xa0\x82\xa2\"; color:RED }\nb { margin: 0 }\n", "p", "color", "blue", false},
        {"@charset \"shift_jis\";\r\np { font-family:\"\x82\xa0\"; color:RED }\r\nb { margin: 0 }\r\n", "p", "color",
         "blue", true},
        // The editor's own layout, a blank ending the body's line: the file itself comes back.
        {"a\r\n\t{\r\n\t\tcolor: red; \r\n\t}\r\nb\r\n\t{\r\n\t\tmargin: 0\r\n\t}\r\n\r\n", "a", "color", "blue",
         false},
    };
    const auto typeOver = [this](const char* key, const QString& text) {
        QWidget* w = window->field(QLatin1String(key));
        if (auto* combo = qobject_cast<QComboBox*>(w))
            w = combo->lineEdit();
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
        else
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sheet) + (row.bySave ? " (stored by Save)" : " (stored by a click)"));
        openAnswer = writeSheet("back.css", row.sheet);
        trigger("mnuOpen");
        ASSERT_TRUE(window->mnuSave_Click());
        const QByteArray unedited = readAll(openAnswer);
        openAnswer = writeSheet("back.css", row.sheet);
        trigger("mnuOpen");
        clickLine(rowOf(QLatin1String(row.rule)));
        const QString asRead = window->widgetText(QLatin1String(row.field));
        typeOver(row.field, QLatin1String(row.changed));
        if (row.bySave)
            ASSERT_TRUE(window->mnuSave_Click());
        else
            clickLine(rowOf(QStringLiteral("b")));
        ASSERT_NE(window->model().sheetText(), QString::fromLatin1(unedited));
        clickLine(rowOf(QLatin1String(row.rule)));
        typeOver(row.field, asRead);
        ASSERT_EQ(window->widgetText(QLatin1String(row.field)), asRead);
        clickLine(rowOf(QStringLiteral("b")));
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), unedited);
        if (QByteArray(row.sheet).contains('\t')) {
            EXPECT_EQ(unedited, QByteArray(row.sheet));
        }
    }
}

// A declaration marked !important applies over a later one of the same property: the
// field shows it, and a value typed there is the one the saved rule applies.
TEST_F(Editor, AFieldShowsTheDeclarationMarkedImportantOverALaterOne)
{
    const QByteArray sheet = "p { color: red !important; color: blue; top:1px }\n";
    openAnswer = writeSheet("important.css", sheet);
    trigger("mnuOpen");
    EXPECT_EQ(window->fieldText(QStringLiteral("color")), QStringLiteral("red !important"));
    EXPECT_EQ(window->fieldText(QStringLiteral("top")), QStringLiteral("1px"));
    QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("cTop")), Qt::Key_Right);
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), sheet);
    auto* colour = qobject_cast<QLineEdit*>(window->field(QStringLiteral("color")));
    colour->setFocus();
    colour->selectAll();
    QTest::keyClicks(colour, QStringLiteral("green"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), "p { color: green; color: green; top:1px }\n");
}

// A value changed, stored, and typed back while another field of its rule stays changed:
// the declaration typed back is written as it was read, and only the one still changed
// is written anew.
TEST_F(Editor, AValueTypedBackWhileAnotherOfItsRuleStaysChangedIsWrittenAsRead)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct {
        const char* sheet;
        const char* back;    // the field changed and typed back
        const char* changed; // its value in between
        const char* other;   // the field that stays changed
        const char* typed;
        const char* declared; // the other field's declaration as read
        const char* written;  // and as the save writes it
    } rows[] = {
        {"a { COLOR:Red;  margin : 0 }\nb { margin: 0 }\n", "color", "blue", "margin", "1px", "margin : 0",
         "margin : 1px"},
        {"a {\r\n  font-weight:BOLD ;\r\n  display : block\r\n}\r\nb { margin: 0 }\r\n", "fontweight", "normal",
         "display", "inline", "display : block", "display : inline"},
    };
    const auto typeOver = [this](const char* key, const QString& text) {
        QWidget* w = window->field(QLatin1String(key));
        if (auto* combo = qobject_cast<QComboBox*>(w))
            w = combo->lineEdit();
        auto* edit = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sheet);
        openAnswer = writeSheet("back.css", row.sheet);
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral("a")));
        const QString asRead = window->widgetText(QLatin1String(row.back));
        typeOver(row.back, QLatin1String(row.changed));
        typeOver(row.other, QLatin1String(row.typed));
        clickLine(rowOf(QStringLiteral("b")));
        clickLine(rowOf(QStringLiteral("a")));
        typeOver(row.back, asRead);
        clickLine(rowOf(QStringLiteral("b")));
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), QByteArray(row.sheet).replace(row.declared, row.written));
    }
}

// A value typed over is the only text of its declaration that changes: the name keeps its
// spelling, and the blanks around the colon and before the ";" stay as read, in a rule
// written tightly too. A declaration the rule did not have is written in the editor's form.
TEST_F(Editor, AChangedValueKeepsItsNameAndBlanksAsRead)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct {
        const char* sheet;
        const char* key;
        const char* typed;
        const char* saved;
    } rows[] = {
        {".a{color:#333}\n", "color", "#123456", ".a{color:#123456}\n"},
        {".a { COLOR : red ; }\n", "color", "#222", ".a { COLOR : #222 ; }\n"},
        {".a {\n  color:      #000000;\n}\n", "color", "#123456", ".a {\n  color:      #123456;\n}\n"},
        {".a{color:#333;Margin:0;padding:1px}.b{top:0}\n", "margin", "2px",
         ".a{color:#333;Margin:2px;padding:1px}.b{top:0}\n"},
        {".a{color:#333}\n", "fontweight", "bold", ".a{font-weight: bold; color:#333}\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sheet) + " " + row.key);
        openAnswer = writeSheet("spelling.css", row.sheet);
        trigger("mnuOpen");
        clickLine(rowOf(QStringLiteral(".a")));
        QWidget* widget = window->field(QLatin1String(row.key));
        auto* edit = qobject_cast<QComboBox*>(widget) ? qobject_cast<QComboBox*>(widget)->lineEdit()
                                                      : qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(row.typed));
        ASSERT_TRUE(window->mnuSave_Click());
        EXPECT_EQ(readAll(openAnswer), QByteArray(row.saved));
    }
}

// A picture chosen with "..." is the picture the saved sheet names, as a CSS parser reads
// it, whatever its path holds: a blank ("My Pictures"), parentheses ("sky (1).gif"), quotes
// or a backslash, each of which ends a url() written without quotes or makes it no url.
TEST_F(Editor, APictureChosenIsThePictureTheSavedSheetNames)
{
    for (const char* name : {"sky.gif", "My Pictures/sky (1).gif", "it's \"here\".jpg", "back\\slash.gif",
                             "tab\there.gif"}) {
        SCOPED_TRACE(name);
        const QString picture = dir.filePath(QString::fromUtf8(name));
        window->pictureDialog = [&picture](QWidget*, const QString&) { return picture; };
        openAnswer = writeSheet("pictures.css", "a { color: red }\n");
        trigger("mnuOpen");
        for (const char* button : {"cmdBrowseB", "cmdBorwseC"})
            QTest::mouseClick(window->findChild<QToolButton*>(QLatin1String(button)), Qt::LeftButton);
        const QString shown = window->fieldText(QStringLiteral("backgroundimage"));
        ASSERT_TRUE(window->mnuSave_Click());
        for (const char* property : {"background-image", "line-style-image"}) {
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/cssurl.py"),
                                                              openAnswer, QLatin1String(property)});
            ASSERT_TRUE(python.waitForFinished(60000));
            ASSERT_EQ(python.exitCode(), 0) << "cssurl.py (needs python3-tinycss2) failed: "
                                            << python.readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), picture + QLatin1Char('\n')) << property;
        }
        // And it opens again as the same value.
        trigger("mnuOpen");
        EXPECT_EQ(window->fieldText(QStringLiteral("backgroundimage")), shown);
        EXPECT_EQ(window->fieldText(QStringLiteral("linestyleimage")), shown);
    }
}

// A shorthand marked important gives its parts their values over every later
// declaration that is not: a field of such a part shows that value, as the page
// applies it, and a value typed there is written as important, so that it applies.
TEST_F(Editor, AFieldShowsWhatAnImportantShorthandBeforeItGivesItsProperty)
{
    const QByteArray sheet = ".x { padding: 0 !important; padding-left: 9px; margin: 1px 2px !important; "
                             "margin-top: 5px !important }\n";
    openAnswer = writeSheet("important.css", sheet);
    trigger("mnuOpen");
    clickLine(rowOf(QStringLiteral(".x")));
    EXPECT_EQ(window->fieldText(QStringLiteral("paddingleft")), QStringLiteral("0 !important"));
    EXPECT_EQ(window->fieldText(QStringLiteral("margintop")), QStringLiteral("5px !important"));
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), sheet);

    typeOver(QStringLiteral("paddingleft"), "20px");
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_EQ(readAll(openAnswer), QByteArray(".x { padding: 0 !important; padding-left: 20px !important; margin: 1px 2px "
                                              "!important; margin-top: 5px !important }\n"));
}
