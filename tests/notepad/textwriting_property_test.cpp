// Generated sequences of the user's commands on Scrivane's real window (typing, a
// letter the file's charset lacks, Save, Save As, Open, New, close, each question
// answered every way) with other programs appending to, replacing and renaming the
// file, now and while a question is open: no file ever takes text the user did not
// save into it, no other program's change is written over unasked, and no typing is
// dropped unasked.
#include "notepad/frmmain.h"

#include "platform/widgets/richtextbox.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"
#include "tests/support/writingmodel.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using notepad::frmMain;
using testenv::OtherChange;

// Stands in for the file dialogs, so that a command runs through without anyone at the screen. An
// answer is set just before the command that needs it and is handed out once: std::exchange leaves
// nullopt behind, so a further dialog gets no choice and can't reuse an old path.
class Dialogs : public shell::DocumentDialogs {
public:
    std::optional<shell::FileChoice> openAnswer;
    std::optional<shell::FileChoice> saveAnswer;
    std::optional<shell::FileChoice> openFile(QWidget*, const shell::FileDialogRequest&) override
    {
        return std::exchange(openAnswer, std::nullopt);
    }
    std::optional<shell::FileChoice> saveFile(QWidget*, const shell::FileDialogRequest&) override
    {
        return std::exchange(saveAnswer, std::nullopt);
    }
    // No step prints or picks fonts or colours; these answer as if nothing had been chosen.
    bool print(QWidget*, QPrinter&, bool) override { return false; }
    bool pageSetup(QWidget*, QPrinter&) override { return false; }
    std::optional<shell::FontChoice> chooseFont(QWidget*, const std::optional<shell::FontChoice>&) override
    {
        return std::nullopt;
    }
    std::optional<std::int32_t> chooseColour(QWidget*, std::int32_t) override { return std::nullopt; }
};

// The order must match kOpNames, which is indexed by the value.
enum class Op {
    Type,          // a word typed at the end of the text
    TypeForeign,   // a word with a letter Windows-1252 has no byte for
    Save,          // File > Save
    SaveAs,        // File > Save As, a new name
    OpenA,         // File > Open of the Windows-1252 file
    OpenB,         // File > Open of the ASCII file
    New,           // File > New
    Close,         // the window closed (a new one started when it went)
    Other,         // another program changes the window's file
    OtherWhileAsked, // the same, while the next question is open
};

// One name for each Op, in the same order; an Op added without its name here would make the output
// read past the end.
const char* const kOpNames[] = {"Type", "TypeForeign", "Save", "SaveAs", "OpenA", "OpenB", "New", "Close",
                                "Other", "OtherWhileAsked"};

// A change is generated for every step but used only by Other and OtherWhileAsked, which is why
// the output below names it for those two alone.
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

// Drives one real window and a model of what the files and the typing should be. Each command goes
// to the window and is reported to the model, and check() then compares them.
class ScrivaneRun {
public:
    ScrivaneRun() : model_(QStringLiteral("Do you wish to save changes"), QStringLiteral("\n"))
    {
        EXPECT_TRUE(dir_.isValid());
        a_ = dir_.filePath(QStringLiteral("western.txt"));
        b_ = dir_.filePath(QStringLiteral("plain.txt"));
        // The lone byte 0xE9 is not valid UTF-8, which makes this file Windows-1252; the second
        // one is plain ASCII.
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(a_), "Alpha one caf\xe9\nAlpha two\n"));
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(b_), "Beta one\nBeta two\n"));
        model_.addFile(a_, QStringLiteral("Alpha one"));
        model_.addFile(b_, QStringLiteral("Beta one"));
        // start() must come first, as open() needs the window and its dialogs. The model learns
        // the window's file only after the load is done.
        start();
        open(a_);
        model_.windowShows(window_->RTF()->Tag());
    }
    ~ScrivaneRun()
    {
        // With the changed mark cleared, closing has no unsaved text to ask about. The pointer is
        // empty if a Close step failed between dropping the old window and making the new one.
        if (window_) {
            window_->DocumentChanged = false;
            window_->close();
        }
    }

    void apply(const Step& step)
    {
        // Set before the command, because any command may raise a question while it runs.
        model_.answerWith(step.answers);
        // The count goes up with every step, so no word comes twice. The closing "x" keeps one
        // word from being found inside another: "tok1x" is not part of "tok12x", while "tok1"
        // would be.
        const QString word = QStringLiteral("tok%1x").arg(++count_);
        switch (step.op) {
        case Op::Type:
        case Op::TypeForeign: {
            // The foreign letter U+0416 follows the word, so the word itself stays plain and can
            // be searched for in any encoding.
            const QString typed = QLatin1Char(' ') + word + (step.op == Op::TypeForeign ? QStringLiteral("\u0416") : QString());
            platform::RichTextBox* box = window_->RTF();
            box->setFocus();
            box->setSelStart(int(box->Text().size()));
            for (const QChar c : typed) {
                // Each character goes in as a key press of its own, through the box's own key
                // handling. sendEvent returns only once the press is handled, so the text can be
                // checked right after the loop.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
            // The model may count only words that really reached the box; otherwise it would later
            // report a word as lost that was never there.
            RC_ASSERT(box->Text().contains(word));
            model_.typed(word);
            break;
        }
        case Op::Save:
            window_->mnuFileSave_Click();
            break;
        case Op::SaveAs: {
            const QString copy = dir_.filePath(QStringLiteral("copy%1.txt").arg(count_));
            // The model must know the new name before the window writes to it.
            model_.addCopy(copy);
            dialogs_->saveAnswer = shell::FileChoice{copy, 1};
            window_->mnuFileSaveAs_Click();
            break;
        }
        case Op::OpenA:
            open(a_);
            break;
        case Op::OpenB:
            open(b_);
            break;
        case Op::New:
            window_->mnuFileNew_Click();
            break;
        case Op::Close:
            window_->close();
            // A window still visible has refused to close, and the run goes on with it. If it
            // went, the model is checked against an empty text before a new window starts.
            if (!window_->isVisible()) {
                model_.check(QString()); // nothing may have gone unasked with the window
                window_.reset();
                start();
            }
            break;
        case Op::Other:
            model_.otherChange(step.change, window_->RTF()->Tag());
            break;
        case Op::OtherWhileAsked:
            // Only prepared here: the change happens when a later command raises a question,
            // between the window's asking and its going on.
            model_.changeWhileAsked(step.change, window_->RTF()->Tag());
            break;
        }
        // Open, New, Save As and a restart can all give the window another file, so the model is
        // told after every step.
        model_.windowShows(window_->RTF()->Tag());
    }

    void check() { model_.check(window_->RTF()->Text()); }

private:
    void start()
    {
        frmMain::Services services;
        // The settings folder is the same for every window of a run, so a restarted window finds
        // what the one before it stored.
        services.settings = platform::SettingsStore(dir_.filePath(QStringLiteral("config")));
        auto dialogs = std::make_unique<Dialogs>();
        // Kept before ownership moves to the window, so that answers can still be set. It is valid
        // only as long as that window lives, and each start() replaces it.
        dialogs_ = dialogs.get();
        services.dialogs = std::move(dialogs);
        // Reports success without launching a program on the desktop.
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        window_ = std::make_unique<frmMain>(QString(), std::move(services));
        window_->show();
        RC_ASSERT(waitFor([&] { return !window_->FirstPaint; }));
    }

    void open(const QString& path)
    {
        dialogs_->openAnswer = shell::FileChoice{path, 1};
        window_->mnuFileOpen_Click();
        // A question about unsaved text may end the command before the dialog is reached. The
        // unused answer must not wait for a later one.
        dialogs_->openAnswer.reset();
        // Loading can go on after the click returns; until it ends, the window's file and text are
        // not settled.
        RC_ASSERT(waitFor([&] { return !window_->isLoading(); }));
    }

    // Members are destroyed in reverse order: the window goes before the model, and the folder
    // with the files goes last.
    QTemporaryDir dir_;
    testenv::WritingModel model_;
    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<frmMain> window_;
    QString a_, b_;
    int count_ = 0;
};

TEST(ScrivaneWritingProperty, NoSequenceOfCommandsWritesOverAFileOrDropsTypingUnasked)
{
    testenv::checkSequences(100, [] {
        // Sequences have up to 20 steps. Out of a total weight of 17, typing has 5, and Save and
        // OtherWhileAsked have 3 each, because unsaved text together with a change made during a
        // question is where the rules are hardest to keep.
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
                                                                          {1, Op::Other},
                                                                          {3, Op::OtherWhileAsked}})),
                    rc::gen::set(&Step::change,
                                 rc::gen::element(OtherChange::Append, OtherChange::Replace, OtherChange::Rename)),
                    rc::gen::set(&Step::answers, testenv::genAnswers()))));
        // Each sequence gets its own folder, window and model, so a failing one can be shortened
        // and run again without traces of earlier runs.
        ScrivaneRun run;
        for (const Step& step : steps) {
            run.apply(step);
            // Checked after every step, so a failure shows at the command that caused it and can't
            // be covered up by a later one.
            run.check();
        }
    });
}

} // namespace
