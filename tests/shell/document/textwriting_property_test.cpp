// Generated sequences of the user's commands on Orbisk's real document window (typing,
// a letter the file's charset lacks, Save, Save As, Open, close, each question answered
// every way) with other programs appending to, replacing and renaming the file, now and
// while a question is open: no file ever takes text the user did not save into it, no
// other program's change is written over unasked, and no typing is dropped unasked.
#include "shell/document/frmdocument.h"

#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfiles.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"
#include "tests/support/writingmodel.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using testenv::OtherChange;

enum class Op {
    Type,            // a word typed at the end of the text
    TypeForeign,     // a word with a letter Windows-1252 has no byte for
    Save,            // File > Save
    SaveAs,          // File > Save As, a new name of the same kind (as a text file)
    OpenA,           // File > Open of the page read by a guess (Windows-1252)
    OpenB,           // File > Open of the ASCII text file
    Close,           // the window closed (a new one made when it went)
    Other,           // another program changes the window's file
    OtherWhileAsked, // the same, while the next question is open
};

const char* const kOpNames[] = {"Type",  "TypeForeign", "Save",  "SaveAs",         "OpenA",
                                "OpenB", "Close",       "Other", "OtherWhileAsked"};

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

class DocumentRun {
public:
    DocumentRun() : model_(QStringLiteral("Do you want to save the changes"), QStringLiteral("\n"))
    {
        RC_ASSERT(dir_.isValid());
        a_ = dir_.filePath(QStringLiteral("western.htm"));
        b_ = dir_.filePath(QStringLiteral("plain.txt"));
        RC_ASSERT(platform::TextFile::writeBytes(platform::FileWriter::UsersName(a_), "<p>Alpha one caf\xe9</p>\n<p>Alpha two</p>\n"));
        RC_ASSERT(platform::TextFile::writeBytes(platform::FileWriter::UsersName(b_), "Beta one\nBeta two\n"));
        model_.addFile(a_, QStringLiteral("Alpha one"));
        model_.addFile(b_, QStringLiteral("Beta one"));
        start();
        open(a_);
    }
    ~DocumentRun()
    {
        if (window_) {
            window_->rtfText()->setTag(shell::DocumentFiles::kNotChanged);
            window_->close();
        }
    }

    void apply(const Step& step)
    {
        model_.answerWith(step.answers);
        const QString word = QStringLiteral("tok%1x").arg(++count_);
        switch (step.op) {
        case Op::Type:
        case Op::TypeForeign: {
            const QString typed =
                QLatin1Char(' ') + word + (step.op == Op::TypeForeign ? QStringLiteral("\u0416") : QString());
            platform::RichTextBox* box = window_->rtfText();
            box->setFocus();
            box->setSelStart(int(box->Text().size()));
            for (const QChar c : typed) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
            RC_ASSERT(box->Text().contains(word));
            model_.typed(word);
            break;
        }
        case Op::Save:
            (void)window_->mnuFileSave_Click();
            break;
        case Op::SaveAs: {
            const QString shown = shownFile();
            const QString suffix = shown.isEmpty() ? QStringLiteral("txt") : QFileInfo(shown).suffix();
            const QString copy = dir_.filePath(QStringLiteral("copy%1.%2").arg(count_).arg(suffix));
            model_.addCopy(copy);
            dialogs_.saveAnswers.append(shell::FileChoice{copy, 9});
            (void)window_->mnuFileSaveAs_Click();
            dialogs_.saveAnswers.clear();
            break;
        }
        case Op::OpenA:
            open(a_);
            break;
        case Op::OpenB:
            open(b_);
            break;
        case Op::Close:
            window_->close();
            if (!window_->isVisible()) {
                model_.check(QString()); // nothing may have gone unasked with the window
                window_.reset();
                start();
            }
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

    void check() { model_.check(window_->rtfText()->Text()); }

private:
    // The file the window names in its caption (none for a new text).
    QString shownFile() const
    {
        const QString caption = window_->windowTitle();
        return shell::DocumentFiles::isUntitled(caption) ? QString() : caption;
    }

    void start()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs_);
        services.printerPageWidth = [] { return std::optional<int>(); };
        window_ = std::make_unique<frmDocument>(host_, std::move(services));
        window_->ReserUndoCounter();
        window_->resize(800, 400);
        window_->show();
        model_.windowShows(shownFile());
    }

    void open(const QString& path)
    {
        dialogs_.openAnswers.append(shell::FileChoice{path, 1});
        window_->mnuFileOpen_Click();
        dialogs_.openAnswers.clear();
        model_.windowShows(shownFile());
    }

    QTemporaryDir dir_;
    testenv::WritingModel model_;
    fakes::FakeHost host_;
    fakes::FakeDialogs::State dialogs_;
    std::unique_ptr<frmDocument> window_;
    QString a_, b_;
    int count_ = 0;
};

TEST(DocumentWritingProperty, NoSequenceOfCommandsWritesOverAFileOrDropsTypingUnasked)
{
    testenv::checkSequences(100, [] {
        const auto steps = *rc::gen::resize(
            20, rc::gen::container<std::vector<Step>>(rc::gen::build<Step>(
                    rc::gen::set(&Step::op, rc::gen::weightedElement<Op>({{3, Op::Type},
                                                                          {2, Op::TypeForeign},
                                                                          {3, Op::Save},
                                                                          {1, Op::SaveAs},
                                                                          {1, Op::OpenA},
                                                                          {1, Op::OpenB},
                                                                          {1, Op::Close},
                                                                          {1, Op::Other},
                                                                          {3, Op::OtherWhileAsked}})),
                    rc::gen::set(&Step::change,
                                 rc::gen::element(OtherChange::Append, OtherChange::Replace, OtherChange::Rename)),
                    rc::gen::set(&Step::answers, testenv::genAnswers()))));
        DocumentRun run;
        for (const Step& step : steps) {
            run.apply(step);
            run.check();
        }
    });
}

} // namespace
