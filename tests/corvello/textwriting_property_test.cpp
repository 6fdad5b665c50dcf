// Generated sequences of the user's commands on Corvello's real editor window (typing,
// a letter the file's charset lacks, Save, Save As, Open, New, close, the line breaker
// and Restore Old, each question answered every way) with other programs appending to,
// replacing and renaming the file, now and while a question is open: no file ever takes
// text the user did not save into it, no other program's change is written over
// unasked, and no typing is dropped unasked.
#include "corvello/frmdocument.h"
#include "corvello/sourcewindow.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "tests/support/charsetpages.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"
#include "tests/support/writingmodel.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <vector>

namespace {

using corvello::SourceWindow;
using testenv::OtherChange;

enum class Op {
    Type,            // a word typed at the end of the text
    TypeForeign,     // a word with a letter Windows-1252 has no byte for
    Save,            // File > Save
    SaveAs,          // File > Save As, a new name
    OpenA,           // File > Open of the Windows-1252 page
    OpenB,           // File > Open of the ASCII page
    New,             // File > New
    Close,           // the window closed (the program started again when it went)
    BreakLines,      // the line breaker (which backs the text up first)
    RestoreOld,      // View > Restore Old
    Other,           // another program changes the window's file
    OtherWhileAsked, // the same, while the next question is open
};

const char* const kOpNames[] = {"Type", "TypeForeign", "Save",       "SaveAs",     "OpenA", "OpenB",
                                "New",  "Close",       "BreakLines", "RestoreOld", "Other", "OtherWhileAsked"};

struct Step {
    Op op = Op::Type;
    OtherChange change = OtherChange::Append;
    testenv::Answers answers;
};

std::ostream& operator<<(std::ostream& out, const Step& s)
{
    out << kOpNames[int(s.op)];
    if (s.op == Op::Other || s.op == Op::OtherWhileAsked)
        out << " (" << s.change << ")";
    return out << " answering " << s.answers;
}

class CorvelloRun {
public:
    CorvelloRun() : model_(QStringLiteral("Do you want to apply the changes"), QStringLiteral("\n"))
    {
        EXPECT_TRUE(dir_.isValid());
        platform::EditorGlobals::Reset();
        QDir(platform::Folders::suiteRoot()).removeRecursively();
        QDir().mkpath(platform::Folders::suiteRoot());
        corvello::WindowDialogs d;
        d.openFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            return std::exchange(openAnswer_, QString());
        };
        d.saveFile = [this](QWidget*, const QString&) { return std::exchange(saveAnswer_, QString()); };
        SourceWindow::setDialogs(d);
        a_ = dir_.filePath(QStringLiteral("western.htm"));
        b_ = dir_.filePath(QStringLiteral("plain.htm"));
        // The first page declares no charset: it is read by a guess.
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(a_), "<html><body>\n<p>Alphaone caf\xe9</p>\n</body></html>\n"));
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(b_), "<html><body>\n<p>Betaone</p>\n</body></html>\n"));
        model_.addFile(a_, QStringLiteral("Alphaone"));
        model_.addFile(b_, QStringLiteral("Betaone"));
        start({a_});
    }
    ~CorvelloRun()
    {
        if (SourceWindow* w = editor()) {
            w->HTMLString = w->CE1->Text();
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        delete document_;
        SourceWindow::setDialogs({});
        platform::EditorGlobals::Reset();
    }

    void apply(const Step& step)
    {
        model_.answerWith(step.answers);
        const QString word = QStringLiteral("tok%1x").arg(++count_);
        SourceWindow* w = editor();
        switch (step.op) {
        case Op::Type:
        case Op::TypeForeign: {
            const int lines = w->CE1->lines();
            w->CE1->setFocus();
            w->CE1->setCursorPosition(lines - 1, w->CE1->text(lines - 1).size());
            QTest::keyClicks(w->CE1, QLatin1Char(' ') + word);
            if (step.op == Op::TypeForeign)
                testenv::typeThroughInputMethod(w->CE1, QStringLiteral("\u0416"));
            RC_ASSERT(w->CE1->Text().contains(word));
            model_.typed(word);
            break;
        }
        case Op::Save:
            w->mnuFileSave_Click();
            break;
        case Op::SaveAs: {
            const QString copy = dir_.filePath(QStringLiteral("copy%1.htm").arg(count_));
            model_.addCopy(copy);
            saveAnswer_ = copy;
            w->nnuFileSaveAs_Click();
            saveAnswer_.clear();
            break;
        }
        case Op::OpenA:
        case Op::OpenB:
            openAnswer_ = step.op == Op::OpenA ? a_ : b_;
            w->mnuFileOpen_Click();
            openAnswer_.clear();
            break;
        case Op::New:
            w->mnuFileNew_Click();
            break;
        case Op::Close: {
            QPointer<SourceWindow> guard(w);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (guard.isNull() || !guard->isVisible()) {
                model_.check(QString()); // nothing may have gone unasked with the window
                start({});
            }
            break;
        }
        case Op::BreakLines:
            w->mnnLineBraker_Click();
            break;
        case Op::RestoreOld:
            w->findChild<QAction*>(QStringLiteral("mnuRestoreOld"))->trigger();
            // Nothing went unasked; the older text is then the one the user wants.
            model_.check(w->CE1->Text());
            model_.letGoAllBut(w->CE1->Text());
            break;
        case Op::Other:
            model_.otherChange(step.change, shownFile());
            break;
        case Op::OtherWhileAsked:
            model_.changeWhileAsked(step.change, shownFile());
            break;
        }
        model_.windowShows(shownFile());
    }

    void check() { model_.check(editor()->CE1->Text()); }

private:
    SourceWindow* editor() { return document_ ? document_->editor() : nullptr; }

    QString shownFile()
    {
        const QString path = editor()->pathPanel();
        return path == QLatin1String("None") ? QString() : path;
    }

    void start(const QStringList& arguments)
    {
        delete document_;
        document_ = new corvello::frmDocument(settings_);
        document_->Form_Load(arguments, dir_.path());
        RC_ASSERT(editor() != nullptr);
        model_.windowShows(shownFile());
    }

    QTemporaryDir dir_;
    testenv::WritingModel model_;
    platform::SettingsStore settings_ = platform::SettingsStore::user();
    corvello::frmDocument* document_ = nullptr;
    QString openAnswer_, saveAnswer_;
    QString a_, b_;
    int count_ = 0;
};

TEST(CorvelloWritingProperty, NoSequenceOfCommandsWritesOverAFileOrDropsTypingUnasked)
{
    testenv::checkSequences(30, [] {
        const auto steps = *rc::gen::resize(
            20, rc::gen::container<std::vector<Step>>(rc::gen::build<Step>(
                    rc::gen::set(&Step::op, rc::gen::weightedElement<Op>({{3, Op::Type},
                                                                          {2, Op::TypeForeign},
                                                                          {3, Op::Save},
                                                                          {1, Op::SaveAs},
                                                                          {1, Op::OpenA},
                                                                          {1, Op::OpenB},
                                                                          {1, Op::New},
                                                                          {1, Op::Close},
                                                                          {1, Op::BreakLines},
                                                                          {1, Op::RestoreOld},
                                                                          {1, Op::Other},
                                                                          {3, Op::OtherWhileAsked}})),
                    rc::gen::set(&Step::change,
                                 rc::gen::element(OtherChange::Append, OtherChange::Replace, OtherChange::Rename)),
                    rc::gen::set(&Step::answers, testenv::genAnswers()))));
        CorvelloRun run;
        for (const Step& step : steps) {
            run.apply(step);
            run.check();
        }
    });
}

} // namespace
