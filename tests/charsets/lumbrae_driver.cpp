// Lumbrae in the guessed-charset table, two ways: the design view (typed into the real
// web-engine page through the input method, File > Save, Edit > Undo) and Save Code
// (typed into the source window, F9, which writes the page's file as Save Code does by
// its File > Save, and undoes there with Ctrl+Z).
#include "tests/charsets/codemaxtyping.h"
#include "tests/charsets/drivers.h"
#include "tests/charsets/guessedtable.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/clicktaken.h"
#include "tests/support/pagetyping.h"
#include "tests/support/charsetpages.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

namespace guessedtable {
namespace {

// A hang guard: a page load waits on the web engine, which a busy machine under the
// runtime file check can keep for most of a minute.
constexpr int kWait = 60000 * testenv::kSlowdown;

class NoFileDialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        ADD_FAILURE() << "an open dialog";
        return std::nullopt;
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        ADD_FAILURE() << "a save dialog, for a page that has its file";
        return std::nullopt;
    }
};

class LumbraeDriver : public EditorDriver {
public:
    LumbraeDriver(const QString& folder, bool saveCode) : saveCode_(saveCode)
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(folder + QStringLiteral("/config"));
        options.suiteRoot = folder + QStringLiteral("/root");
        options.workingDirectory = folder;
        options.dialogs = std::make_unique<NoFileDialogs>();
        control_ = new DhtmlEditControl;
        form_ = std::make_unique<MainForm>(control_, std::move(options));
        form_->resize(700, 520);
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    void open(const QString& path) override
    {
        closeSource();
        QSignalSpy complete(control_, &EditControl::DocumentComplete);
        QString file = path;
        form_->DHTMLLoad2(file);
        while (control_->CurrentDocumentPath().value != QFileInfo(path).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait)) << "the page is not shown";
    }

    void save() override
    {
        // A page read again in the charset named comes in after the save: waited for.
        QSignalSpy complete(control_, &EditControl::DocumentComplete);
        QSignalSpy state(control_->edit(), &platform::DhtmlEdit::stateChanged);
        if (source()) {
            // The window's own Save writes the page's file as Save Code does, and keeps the
            // window open with its undo history.
            QAction* save = source()->findChild<QAction*>(QStringLiteral("mnuFileSave"));
            ASSERT_NE(save, nullptr);
            save->trigger();
        } else
            item("FileSave")->trigger();
        if (state.count() && !complete.count())
            ASSERT_TRUE(complete.wait(kWait)) << "the page read again is not shown";
    }

    void type(const QString& text) override
    {
        if (saveCode_) {
            openSource();
            ASSERT_NE(source(), nullptr);
            typeInCodeMax(source()->CE1, text);
            return;
        }
        if (control_->BrowseMode()) {
            // Read-only: the letters go nowhere.
            testenv::typeThroughInputMethod(control_->edit()->view()->focusProxy(), text);
            return;
        }
        clickInto();
        realpage::evaluate(control_, QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                                    "document.getElementById('p'));r.collapse(false);var s=getSelection();"
                                                    "s.removeAllRanges();s.addRange(r);})()"));
        testenv::typeThroughInputMethod(control_->edit()->view()->focusProxy(), text);
        QSignalSpy changed(control_, &EditControl::DisplayChanged);
        while (!paragraph().contains(text))
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";
    }

    void typeAt(qsizetype at, const QString& text) override
    {
        if (saveCode_) {
            openSource();
            ASSERT_NE(source(), nullptr);
            typeInCodeMaxAt(source()->CE1, at, text);
            return;
        }
        // The design view shows the page, not its markup: a place in the body's markup
        // (`shown`) is told there as the start or the end of the paragraph it is in.
        const QString markup = shown();
        ASSERT_LE(at, markup.size());
        static const QRegularExpression opening(QStringLiteral("<p[ >]"));
        qsizetype paragraph = -1;
        qsizetype tagEnd = -1;
        for (QRegularExpressionMatchIterator it = opening.globalMatch(markup); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            if (found.capturedStart() >= at)
                break;
            ++paragraph;
            tagEnd = markup.indexOf(u'>', found.capturedStart()) + 1;
        }
        const bool atEnd = QStringView(markup).sliced(at).startsWith(QStringLiteral("</p>"));
        ASSERT_TRUE(paragraph >= 0 && (atEnd || at == tagEnd))
            << "not a paragraph's start or end: " << markup.mid(at - 20, 40).toStdString();
        const QString before = paragraphText(paragraph);
        clickInto();
        realpage::evaluate(control_, QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                                    "document.body.getElementsByTagName('p')[%1]);r.collapse(%2);"
                                                    "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                                         .arg(paragraph)
                                         .arg(atEnd ? QStringLiteral("false") : QStringLiteral("true")));
        testenv::typeThroughInputMethod(control_->edit()->view()->focusProxy(), text);
        const QString after = atEnd ? before + text : text + before;
        QSignalSpy changed(control_, &EditControl::DisplayChanged);
        while (paragraphText(paragraph) != after)
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach its place: "
                                             << paragraphText(paragraph).toStdString();
    }

    void undo() override
    {
        if (saveCode_) {
            openSource();
            ASSERT_NE(source(), nullptr);
            QTest::keyClick(source()->CE1, Qt::Key_Z, Qt::ControlModifier);
            return;
        }
        item("mnuditUndo")->trigger();
    }

    // Save Code's: the source window's text (opened for it); the design view's: the body's markup.
    QString shown() override
    {
        if (saveCode_)
            openSource();
        return saveCode_ && source() ? source()->CE1->Text() : realpage::body(control_);
    }

private:
    frmCodeEditor* source()
    {
        frmCodeEditor* editor = form_->codeEditor();
        return editor && editor->isVisible() ? editor : nullptr;
    }
    void openSource()
    {
        if (!source())
            form_->HTMLSource_Click();
    }
    void closeSource()
    {
        if (frmCodeEditor* editor = source())
            editor->hide();
    }
    QAction* item(const char* name)
    {
        QAction* action = form_->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    QString paragraphText(qsizetype index)
    {
        return realpage::evaluate(control_, QStringLiteral("document.body.getElementsByTagName('p')[%1].textContent")
                                                .arg(index))
            .toString();
    }
    QString paragraph()
    {
        return realpage::evaluate(control_, QStringLiteral("document.getElementById('p').textContent")).toString();
    }
    // Clicks the first paragraph until the page has taken the click: a page only just
    // shown may not take input yet.
    void clickInto()
    {
        const QVariantList box =
            realpage::evaluate(control_, QStringLiteral("(function(){var r=document.getElementById('p')"
                                                        ".getBoundingClientRect();return [r.left+3,r.top+r.height/2];})()"))
                .toList();
        ASSERT_EQ(box.size(), 2);
        const qreal zoom = control_->edit()->view()->page()->zoomFactor();
        const QPoint at(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom));
        QSignalSpy clicked(control_, &EditControl::onclick);
        ASSERT_TRUE(testenv::clickUntilTaken(clicked, [&] {
            QWidget* target = control_->edit()->view()->focusProxy();
            if (target)
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            return target != nullptr;
        })) << "the page does not take a click";
        // A click sent again while the page was taking the first is taken too before a
        // caret is put anywhere.
        testenv::PageTyping typing(control_->edit()->view());
        ASSERT_TRUE(typing.settle()) << typing.why().toStdString();
    }

    bool saveCode_;
    DhtmlEditControl* control_ = nullptr;
    std::unique_ptr<MainForm> form_;
};

CellRule lumbraeRule(const Cell& cell, bool saveCode)
{
    if (cell.kind == Kind::Page && cell.place == Place::None && QByteArray(cell.charset->name) == "ISO-2022-JP")
        return CellRule::notApplicable(QStringLiteral(
            "without a declaration ISO-2022-JP's 7-bit runs are read as markup by the engine before anything is asked"));
    if (cell.place == Place::Stray && !saveCode)
        return CellRule::refused(QStringLiteral("not all characters of the charset"));
    return CellRule::run();
}

EditorRow lumbraeRow(bool saveCode)
{
    EditorRow row;
    row.name = saveCode ? "LumbraeSaveCode" : "LumbraeDesign";
    row.kinds = {Kind::Page};
    row.form = Form::EngineForm;
    row.lackingInPage = Lacking::Reference;
    row.make = [saveCode](const QString& folder) { return std::make_unique<LumbraeDriver>(folder, saveCode); };
    row.rule = [saveCode](const Cell& cell) { return lumbraeRule(cell, saveCode); };
    return row;
}

} // namespace

std::unique_ptr<EditorDriver> makeLumbraeDriver(const QString& folder, bool saveCode)
{
    return std::make_unique<LumbraeDriver>(folder, saveCode);
}

INSTANTIATE_TEST_SUITE_P(LumbraeDesign, GuessedTable, ::testing::ValuesIn(cells(lumbraeRow(false))), cellName);
INSTANTIATE_TEST_SUITE_P(LumbraeSaveCode, GuessedTable, ::testing::ValuesIn(cells(lumbraeRow(true))), cellName);

} // namespace guessedtable
