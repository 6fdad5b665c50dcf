// Generated sequences of joins and splits of lines, Undo, Redo and Save on Scrivane's
// real window, over files of lines alike with CR LF, LF and lone CR ends in one file:
// each Save writes every line end the user did not touch as the file had it, a break
// the user typed with the file's usual end, and a break taken away and brought back by
// Undo or Redo as the one it was. Lines alike are what a guess by content mixes up.
#include "notepad/clsundo.h"
#include "notepad/frmmain.h"

#include "platform/core/textfile.h"
#include "platform/widgets/richtextbox.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using notepad::frmMain;

class Dialogs : public shell::DocumentDialogs {
public:
    std::optional<shell::FileChoice> openAnswer;
    std::optional<shell::FileChoice> openFile(QWidget*, const shell::FileDialogRequest&) override
    {
        return std::exchange(openAnswer, std::nullopt);
    }
    std::optional<shell::FileChoice> saveFile(QWidget*, const shell::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    bool print(QWidget*, QPrinter&, bool) override { return false; }
    bool pageSetup(QWidget*, QPrinter&) override { return false; }
    std::optional<shell::FontChoice> chooseFont(QWidget*, const std::optional<shell::FontChoice>&) override
    {
        return std::nullopt;
    }
    std::optional<std::int32_t> chooseColour(QWidget*, std::int32_t) override { return std::nullopt; }
};

enum class Op {
    Join,       // Delete at the end of a line
    Split,      // Enter typed inside a line
    DeleteLine, // a whole line selected with its end, Delete
    TypeOver,   // a selection from one line into the next, a letter typed over it
    Move,       // a whole line cut with its end and pasted at the start of a line
    Undo,
    Redo,
    Save,
};

const char* const kOpNames[] = {"Join", "Split", "DeleteLine", "TypeOver", "Move", "Undo", "Redo", "Save"};

// `line` and the offsets are taken modulo what the text holds when the step comes, so
// that a sequence stays one to run however it is shrunk.
struct Step {
    Op op = Op::Join;
    int line = 0;
    int offset = 0;
    int offset2 = 0;
};

std::ostream& operator<<(std::ostream& out, const Step& s)
{
    out << kOpNames[int(s.op)];
    if (s.op != Op::Undo && s.op != Op::Redo && s.op != Op::Save)
        out << '(' << s.line << ',' << s.offset << ',' << s.offset2 << ')';
    return out;
}

// A file: its lines and the end of each but the last ("\r", "\n" or "\r\n").
struct File {
    std::vector<QByteArray> lines;
    std::vector<QByteArray> ends;
};

std::ostream& operator<<(std::ostream& out, const File& f)
{
    for (size_t i = 0; i < f.lines.size(); ++i) {
        out << f.lines[i].constData();
        if (i < f.ends.size())
            out << (f.ends[i] == "\r" ? "<CR>" : f.ends[i] == "\n" ? "<LF>" : "<CRLF>");
    }
    return out;
}

// What the file must hold: the text as letters and breaks, each break with the end it
// was read or last written with, or none yet (typed since the last save). An edit
// replaces a stretch of them; Undo and Redo give back what it took away, as it was.
class Model {
public:
    struct Item {
        char letter = 0; // 0: a break
        std::optional<QByteArray> end;
    };

    explicit Model(const File& file)
    {
        for (size_t i = 0; i < file.lines.size(); ++i) {
            for (const char c : file.lines[i])
                items_.push_back({c, {}});
            if (i < file.ends.size())
                items_.push_back({0, file.ends[i]});
        }
    }
    [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
    [[nodiscard]] bool canRedo() const { return !redo_.empty(); }
    [[nodiscard]] std::vector<QByteArray> lines() const
    {
        std::vector<QByteArray> lines(1);
        for (const Item& item : items_) {
            if (item.letter)
                lines.back() += item.letter;
            else
                lines.emplace_back();
        }
        return lines;
    }
    // Where line `line`, letter `offset` is among the items.
    [[nodiscard]] int at(int line, int offset) const
    {
        int index = 0;
        for (int k = 0; k < line; ++k)
            while (items_[size_t(index++)].letter) {
            }
        return index + offset;
    }
    // The item index as a position of the box's text, whose line ends are two characters.
    [[nodiscard]] int boxPosition(int index) const
    {
        int position = 0;
        for (int k = 0; k < index; ++k)
            position += items_[size_t(k)].letter ? 1 : 2;
        return position;
    }
    [[nodiscard]] std::vector<Item> items(int index, int count) const
    {
        return {items_.begin() + index, items_.begin() + index + count};
    }
    // `count` items at `index` replaced by `letters` and typed breaks ('\n').
    void edit(int index, int count, const QByteArray& typed)
    {
        std::vector<Item> put;
        for (const char c : typed)
            put.push_back(c == '\n' ? Item{0, {}} : Item{c, {}});
        edit(index, count, std::move(put));
    }
    void edit(int index, int count, std::vector<Item> put)
    {
        std::vector<Item> taken = take(index, count, put);
        undo_.push_back({index, std::move(taken), std::move(put)});
        redo_.clear();
    }
    // What an edit put in goes, what it took away comes back with the ends it had.
    void undo()
    {
        Edit e = undo_.back();
        undo_.pop_back();
        e.items = take(e.index, int(e.items.size()), e.taken);
        redo_.push_back(e);
    }
    void redo()
    {
        Edit e = redo_.back();
        redo_.pop_back();
        e.taken = take(e.index, int(e.taken.size()), e.items);
        undo_.push_back(e);
    }
    // The bytes a save writes, breaks typed since the last one taking `usual`; from
    // then on those breaks are in the file with that end.
    QByteArray save(const QByteArray& usual)
    {
        QByteArray bytes;
        for (Item& item : items_) {
            if (item.letter) {
                bytes += item.letter;
                continue;
            }
            if (!item.end)
                item.end = usual;
            bytes += *item.end;
        }
        return bytes;
    }

private:
    struct Edit {
        int index;
        std::vector<Item> taken; // what the edit took away, given back by Undo
        std::vector<Item> items; // what it put in, given back by Redo
    };
    // Replaces `count` items at `index` by `with`; gives back what was there.
    std::vector<Item> take(int index, int count, const std::vector<Item>& with)
    {
        std::vector<Item> gone(items_.begin() + index, items_.begin() + index + count);
        items_.erase(items_.begin() + index, items_.begin() + index + count);
        items_.insert(items_.begin() + index, with.begin(), with.end());
        return gone;
    }
    std::vector<Item> items_;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
};

class LineEndsRun {
public:
    explicit LineEndsRun(const File& file) : model_(file)
    {
        RC_ASSERT(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("ends.txt"));
        QFile out(path_);
        RC_ASSERT(out.open(QIODevice::WriteOnly));
        out.write(model_.save(QByteArray()));
        out.close();
        frmMain::Services services;
        services.settings = platform::SettingsStore(dir_.filePath(QStringLiteral("config")));
        auto dialogs = std::make_unique<Dialogs>();
        Dialogs* ask = dialogs.get();
        services.dialogs = std::move(dialogs);
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        window_ = std::make_unique<frmMain>(QString(), std::move(services));
        window_->show();
        RC_ASSERT(waitFor([&] { return !window_->FirstPaint; }));
        ask->openAnswer = shell::FileChoice{path_, 5};
        window_->mnuFileOpen_Click();
        RC_ASSERT(waitFor([&] { return !window_->isLoading(); }));
        RC_ASSERT(window_->RTF()->Tag() == path_);
    }
    ~LineEndsRun()
    {
        window_->DocumentChanged = false;
        window_->close();
    }

    void apply(const Step& step)
    {
        platform::RichTextBox* box = window_->RTF();
        box->setFocus();
        const std::vector<QByteArray> lines = model_.lines();
        const int count = int(lines.size());
        // Selects `length` items at item `index`.
        const auto select = [&](int index, int length) {
            const int from = model_.boxPosition(index);
            box->select(from, model_.boxPosition(index + length) - from);
        };
        switch (step.op) {
        case Op::Join: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, int(lines[size_t(i)].size()));
            box->setSelStart(model_.boxPosition(index));
            QTest::keyClick(box, Qt::Key_Delete);
            model_.edit(index, 1, QByteArray());
            break;
        }
        case Op::Split: {
            // Inside a line only: no empty line comes of it, so no lone CR comes to
            // stand before an empty line of LF, which a file cannot tell from CR LF.
            std::vector<int> long_;
            for (int i = 0; i < count; ++i)
                if (lines[size_t(i)].size() >= 2)
                    long_.push_back(i);
            if (long_.empty())
                return;
            const int i = long_[size_t(step.line) % long_.size()];
            const int index = model_.at(i, 1 + step.offset % int(lines[size_t(i)].size() - 1));
            box->setSelStart(model_.boxPosition(index));
            QTest::keyClick(box, Qt::Key_Return);
            model_.edit(index, 0, "\n");
            break;
        }
        case Op::DeleteLine: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, 0);
            const int length = int(lines[size_t(i)].size()) + 1;
            select(index, length);
            QTest::keyClick(box, Qt::Key_Delete);
            model_.edit(index, length, QByteArray());
            break;
        }
        case Op::TypeOver: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, step.offset % int(lines[size_t(i)].size() + 1));
            const int to = model_.at(i + 1, step.offset2 % int(lines[size_t(i) + 1].size() + 1));
            select(index, to - index);
            QTest::keyClick(box, 'b');
            model_.edit(index, to - index, "b");
            break;
        }
        case Op::Move: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, 0);
            const int length = int(lines[size_t(i)].size()) + 1;
            select(index, length);
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
            const std::vector<Model::Item> cut = model_.items(index, length);
            model_.edit(index, length, QByteArray());
            // Pasted at the start of a line of what is left.
            const int to = model_.at(step.offset % (count - 1), 0);
            box->setSelStart(model_.boxPosition(to));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            model_.edit(to, 0, cut);
            break;
        }
        case Op::Undo:
            if (!model_.canUndo())
                return;
            RC_ASSERT(window_->Undo()->canUndo());
            window_->Undo()->Undo();
            model_.undo();
            break;
        case Op::Redo:
            if (!model_.canRedo())
                return;
            RC_ASSERT(window_->Undo()->canRedo());
            window_->Undo()->Redo();
            model_.redo();
            break;
        case Op::Save: {
            const QByteArray usual = window_->textRecord().dominantLineEnd().toLatin1();
            {
                testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
                RC_ASSERT(window_->SaveAFile());
            }
            const QByteArray expected = model_.save(usual);
            QFile in(path_);
            RC_ASSERT(in.open(QIODevice::ReadOnly));
            const QByteArray written = in.readAll();
            RC_ASSERT(written.toHex().toStdString() == expected.toHex().toStdString());
            break;
        }
        }
        // The window shows the model's text.
        const std::vector<QByteArray> now = model_.lines();
        const QByteArray shown = QList<QByteArray>(now.begin(), now.end()).join("\r\n");
        RC_ASSERT(box->Text().toStdString() == shown.toStdString());
    }

private:
    QTemporaryDir dir_;
    QString path_;
    Model model_;
    std::unique_ptr<frmMain> window_;
};

void run(const File& file, const std::vector<Step>& steps)
{
    LineEndsRun window(file);
    for (const Step& step : steps)
        window.apply(step);
    // What is left unsaved is written as the rest was.
    window.apply(Step{Op::Save});
}

QByteArray cr() { return QByteArrayLiteral("\r"); }
QByteArray lf() { return QByteArrayLiteral("\n"); }
QByteArray crlf() { return QByteArrayLiteral("\r\n"); }

// Sequences the generated runs found, shrunk.
TEST(ScrivaneLineEnds, FoundSequencesWriteEachBreakAsItWas)
{
    const struct {
        const char* name;
        File file;
        std::vector<Step> steps;
    } cases[] = {
        // Written with the end of the line its first half was taken for.
        {"a break typed into a line alike, the lines after it joined",
         {{"aa", "aa", ""}, {crlf(), lf()}},
         {{Op::Split, 0, 0}, {Op::Join, 1, 0}, {Op::Join, 3, 0}}},
        // The lone CR of the last break went to the line before.
        {"the first of three lines alike deleted with its end", {{"ab", "ab", "ab", ""}, {lf(), lf(), cr()}},
         {{Op::DeleteLine, 0, 0}}},
        // The break brought back was written with the end of the pair joined after it.
        {"a join saved, undone, the next lines alike joined", {{"ab", "aa", "aa"}, {crlf(), lf()}},
         {{Op::Join, 0, 0}, {Op::Save}, {Op::Undo}, {Op::Join, 3, 0}}},
        // A whole line typed over with its end: the toolkit keeps the next line's block,
        // which carried the end taken away; the break before stays the one it was.
        {"a whole line and its end typed over", {{"ab", "ab", ""}, {lf(), cr()}}, {{Op::TypeOver, 3, 0, 0}}},
        // A cut as the first edit: the breaks are named before it takes its own.
        {"a line cut first and pasted back", {{"ab", "ab", "ab", "aa", "aa"}, {crlf(), lf(), lf(), crlf()}},
         {{Op::Move, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            run(c.file, c.steps);
        } catch (const rc::detail::CaseResult& failed) {
            ADD_FAILURE() << failed.description;
        }
    }
}

TEST(ScrivaneLineEnds, JoinsSplitsUndoRedoAndSavesWriteEachBreakAsItWas)
{
    testenv::checkSequences(25, [] {
        File file;
        const int count = *rc::gen::inRange(2, 9);
        for (int i = 0; i < count; ++i) {
            file.lines.push_back(*rc::gen::element(QByteArrayLiteral("aa"), QByteArrayLiteral("ab")));
            if (i + 1 < count)
                file.ends.push_back(*rc::gen::element(cr(), lf(), crlf()));
        }
        // Ending in a line end or not.
        if (*rc::gen::arbitrary<bool>()) {
            file.lines.emplace_back();
            file.ends.push_back(*rc::gen::element(cr(), lf(), crlf()));
        }
        const auto steps = *rc::gen::container<std::vector<Step>>(rc::gen::build<Step>(
            rc::gen::set(&Step::op, rc::gen::weightedElement<Op>({{4, Op::Join},
                                                                  {3, Op::Split},
                                                                  {1, Op::DeleteLine},
                                                                  {1, Op::TypeOver},
                                                                  {1, Op::Move},
                                                                  {4, Op::Undo},
                                                                  {2, Op::Redo},
                                                                  {2, Op::Save}})),
            rc::gen::set(&Step::line, rc::gen::inRange(0, 64)), rc::gen::set(&Step::offset, rc::gen::inRange(0, 64)),
            rc::gen::set(&Step::offset2, rc::gen::inRange(0, 64))));
        std::ostringstream shown;
        shown << file;
        RC_LOG() << "file: " << shown.str() << '\n';
        run(file, steps);
    });
}


} // namespace
