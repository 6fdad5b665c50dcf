// Generated sequences of the user's commands on Stylumen's real window (typing into a
// field, a letter the sheet's charset lacks, Save, Save As, Open, New, close, each
// question answered every way) with other programs appending to, replacing and renaming
// the sheet's file, now and while a question is open: no file ever takes text the user
// did not save into it, no other program's change is written over unasked, and no
// typing is dropped unasked.
#include "stylesheet/frmstylumenor.h"

#include "tests/support/charsetpages.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"
#include "tests/support/writingmodel.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using testenv::OtherChange;

enum class Op {
    Type,            // a word typed at the end of the first rule's font family
    TypeForeign,     // a word with a letter Windows-1252 has no byte for
    Save,            // File > Save
    SaveAs,          // File > Save As, a new name
    OpenA,           // File > Open of the Windows-1252 sheet
    OpenB,           // File > Open of the ASCII sheet
    New,             // File > New
    Close,           // the window closed (a new one started when it went)
    Other,           // another program changes the sheet's file
    OtherWhileAsked, // the same, while the next question is open
};

const char* const kOpNames[] = {"Type", "TypeForeign", "Save", "SaveAs", "OpenA", "OpenB", "New", "Close",
                                "Other", "OtherWhileAsked"};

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

class StylumenRun {
public:
    StylumenRun() : model_(QStringLiteral("Do you want to save the changes"), QStringLiteral("\r\n"))
    {
        EXPECT_TRUE(dir_.isValid());
        a_ = dir_.filePath(QStringLiteral("western.css"));
        b_ = dir_.filePath(QStringLiteral("plain.css"));
        // The first sheet has no @charset rule: it is read by a guess.
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
            a_), "h1.Alphaone\r\n\t{\r\n\t\tfont-family: caf\xe9;\r\n\t}\r\n\r\np\r\n\t{\r\n\t\tcolor: red;\r\n\t}\r\n\r\n"));
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
            b_), "h2.Betaone\r\n\t{\r\n\t\tfont-family: serif;\r\n\t}\r\n\r\n"));
        model_.addFile(a_, QStringLiteral("Alphaone"));
        model_.addFile(b_, QStringLiteral("Betaone"));
        start();
        open(a_);
        model_.windowShows(window_->model().Mfilename);
    }
    ~StylumenRun()
    {
        if (window_)
            window_->model().ruleChanged = window_->model().fileChanged = false;
    }

    void apply(const Step& step)
    {
        model_.answerWith(step.answers);
        const QString word = QStringLiteral("tok%1x").arg(++count_);
        const QString file = window_->model().Mfilename;
        switch (step.op) {
        case Op::Type:
        case Op::TypeForeign: {
            QLineEdit* font = fontField();
            if (!font->isEnabled())
                return;
            font->setFocus();
            font->end(false);
            testenv::typeThroughInputMethod(
                font, QLatin1Char(' ') + word + (step.op == Op::TypeForeign ? QStringLiteral("\u0416") : QString()));
            RC_ASSERT(font->text().contains(word));
            model_.typed(word);
            break;
        }
        case Op::Save:
            window_->mnuSave_Click();
            break;
        case Op::SaveAs: {
            const QString copy = dir_.filePath(QStringLiteral("copy%1.css").arg(count_));
            model_.addCopy(copy);
            saveAnswer_ = copy;
            window_->mnuSaveAs_Click();
            saveAnswer_.clear();
            break;
        }
        case Op::OpenA:
            open(a_);
            break;
        case Op::OpenB:
            open(b_);
            break;
        case Op::New:
            window_->mnuNew_Click();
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
            model_.otherChange(step.change, file);
            break;
        case Op::OtherWhileAsked:
            model_.changeWhileAsked(step.change, file);
            break;
        }
        model_.windowShows(window_->model().Mfilename);
    }

    // The window holds the sheet and the fields' edits not yet in it.
    void check() { model_.check(window_->model().sheetText() + QLatin1Char('\n') + fontField()->text()); }

private:
    QLineEdit* fontField()
    {
        auto* font = window_->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        RC_ASSERT(font != nullptr);
        return font;
    }

    void start()
    {
        window_ = std::make_unique<frmStylumenor>(install_.path());
        window_->saveDialog = [this](QWidget*) { return saveAnswer_; };
        window_->openDialog = [this](QWidget*) { return openAnswer_; };
        window_->show();
    }

    void open(const QString& path)
    {
        openAnswer_ = path;
        window_->mnuOpen_Click();
        openAnswer_.clear();
    }

    QTemporaryDir install_;
    QTemporaryDir dir_;
    testenv::WritingModel model_;
    std::unique_ptr<frmStylumenor> window_;
    QString openAnswer_, saveAnswer_;
    QString a_, b_;
    int count_ = 0;
};

TEST(StylumenWritingProperty, NoSequenceOfCommandsWritesOverAFileOrDropsTypingUnasked)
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
                                                                          {1, Op::New},
                                                                          {1, Op::Close},
                                                                          {1, Op::Other},
                                                                          {3, Op::OtherWhileAsked}})),
                    rc::gen::set(&Step::change,
                                 rc::gen::element(OtherChange::Append, OtherChange::Replace, OtherChange::Rename)),
                    rc::gen::set(&Step::answers, testenv::genAnswers()))));
        StylumenRun run;
        for (const Step& step : steps) {
            run.apply(step);
            run.check();
        }
    });
}

} // namespace
