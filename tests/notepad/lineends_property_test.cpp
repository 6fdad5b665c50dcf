// Generated sequences of joins and splits of lines (Enter inside a line, at its end, at
// its start), lines deleted, typed over, cut and pasted, text another program copied
// pasted anywhere, Replace All of text across line breaks, Undo, Redo and Save on
// Scrivane's real window, over files of lines alike with CR LF, LF and lone CR ends in one
// file, some read by a guess and read again in the charset answered at their first save:
// each Save writes every line end the user did not touch as the file had it, a break the
// user typed with the file's usual end, a break taken away and brought back by Undo or
// Redo as the one it was, and every letter of the file read again in that charset wherever
// it was moved, joined or split to, what the window shows being what Save writes. Lines
// alike are what a guess by content mixes up.
#include "notepad/clsundo.h"
#include "notepad/commands/frmfind.h"
#include "notepad/frmmain.h"

#include "platform/core/textfile.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/richtextbox.h"
#include "tests/shell/waitfor.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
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
    Save,       // a file read by a guess and edited is read again in the charset answered
    SplitAtEnd,   // Enter typed at the end of a line
    SplitAtStart, // Enter typed at the start of a line
    ReplaceAll,   // Replace All of a text that holds a line break, by one with or without
    PasteOther,   // text another program put on the clipboard pasted anywhere
};

const char* const kOpNames[] = {"Join", "Split",      "DeleteLine",   "TypeOver",   "Move",      "Undo",
                                "Redo", "Save",       "SplitAtEnd",   "SplitAtStart", "ReplaceAll", "PasteOther"};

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
        out << QByteArray(f.lines[i]).replace("\xE9", "<E9>").constData();
        if (i < f.ends.size())
            out << (f.ends[i] == "\r" ? "<CR>" : f.ends[i] == "\n" ? "<LF>" : "<CRLF>");
    }
    return out;
}

// The byte E9 is no UTF-8: a file holding it is read by a guess as Windows-1252 (é),
// and its first save over an edit asks which charset it is in. Windows-1251 is
// answered, where the same byte is й.
constexpr char kGuessed = '\xE9';
const QByteArray kCharsetAnswered = QByteArrayLiteral("windows-1251");

// What the file must hold: the text as letters and breaks, each break with the end it
// was read or last written with, or none yet (typed since the last save). An edit
// replaces a stretch of them; Undo and Redo give back what it took away, the breaks
// being the ones they were.
class Model {
public:
    struct Item {
        char letter = 0; // 0: a break
        int id = -1;     // a break's own: its end is ends_[id]
    };

    explicit Model(const File& file)
    {
        for (size_t i = 0; i < file.lines.size(); ++i) {
            for (const char c : file.lines[i]) {
                items_.push_back({c, -1});
                guessed_ = guessed_ || c == kGuessed;
            }
            if (i < file.ends.size())
                items_.push_back(newBreak(file.ends[i]));
        }
        saved_ = lines();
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
    // The text as the window shows it: each break CR LF, the file's letters as the
    // charset it is taken to be in reads them.
    [[nodiscard]] QString shown() const
    {
        QString text;
        for (const Item& item : items_) {
            if (!item.letter)
                text += QStringLiteral("\r\n");
            else if (item.letter == kGuessed)
                text += guessed_ ? QChar(0xE9) : QChar(0x439);
            else
                text += QLatin1Char(item.letter);
        }
        return text;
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
    // The item at a position of the box's text.
    [[nodiscard]] int itemAt(int position) const
    {
        int index = 0;
        for (int at = 0; at < position; ++index)
            at += items_[size_t(index)].letter ? 1 : 2;
        return index;
    }
    // The items at `index` as the clipboard takes them: letters, and breaks that keep
    // their ends when pasted in the same window.
    [[nodiscard]] std::vector<Item> copy(int index, int count)
    {
        std::vector<Item> out;
        for (int k = index; k < index + count; ++k) {
            const Item& item = items_[size_t(k)];
            out.push_back(item.letter ? item : newBreak(ends_[size_t(item.id)]));
        }
        return out;
    }
    // Letters and breaks typed ('\n'), or pasted from another program.
    [[nodiscard]] std::vector<Item> typed(const QByteArray& text)
    {
        std::vector<Item> put;
        for (const char c : text)
            put.push_back(c == '\n' ? newBreak(std::nullopt) : Item{c, -1});
        return put;
    }
    // `count` items at `index` replaced by `put`. Breaks put in at a line's end with
    // nothing replaced come after the line's own end: the line keeps it.
    void edit(int index, int count, std::vector<Item> put)
    {
        if (count == 0 && size_t(index) < items_.size() && !items_[size_t(index)].letter) {
            std::vector<Item*> breaks;
            for (Item& item : put)
                if (!item.letter)
                    breaks.push_back(&item);
            if (!breaks.empty()) {
                const Item last = *breaks.back();
                for (size_t k = breaks.size() - 1; k > 0; --k)
                    breaks[k]->id = breaks[k - 1]->id;
                breaks.front()->id = items_[size_t(index)].id;
                put.push_back(last);
                count = 1;
            }
        }
        std::vector<Item> taken = take(index, count, put);
        undo_.push_back({index, std::move(taken), std::move(put)});
        redo_.clear();
    }
    // What an edit put in goes, what it took away comes back.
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
    [[nodiscard]] bool guessed() const { return guessed_; }
    // Whether a save asks which charset the file is in: read by a guess and edited.
    [[nodiscard]] bool asks() const { return guessed_ && lines() != saved_; }
    // The bytes a save writes, breaks typed since the last one taking `usual`; from
    // then on those breaks are in the file with the end written. A file read by a
    // guess and edited is read again in the charset answered, its history starting
    // anew.
    QByteArray save(const QByteArray& usual)
    {
        if (asks()) {
            guessed_ = false;
            undo_.clear();
            redo_.clear();
        }
        std::vector<size_t> breaks;
        for (size_t k = 0; k < items_.size(); ++k)
            if (!items_[k].letter)
                breaks.push_back(k);
        std::vector<QByteArray> ends;
        std::vector<char> typed;
        for (const size_t k : breaks) {
            const std::optional<QByteArray>& end = ends_[size_t(items_[k].id)];
            ends.push_back(end.value_or(usual));
            typed.push_back(!end);
        }
        // A lone CR before an empty line ended by LF would read back as one CR LF: one
        // of the two is written CR LF, the one before when it alone was typed.
        for (size_t b = 1; b < breaks.size(); ++b) {
            if (ends[b - 1] != "\r" || breaks[b] != breaks[b - 1] + 1 || ends[b] != "\n")
                continue;
            if (typed[b - 1] && !typed[b])
                ends[b - 1] = "\r\n";
            else
                ends[b] = "\r\n";
        }
        QByteArray bytes;
        size_t b = 0;
        for (const Item& item : items_) {
            if (item.letter) {
                bytes += item.letter;
                continue;
            }
            ends_[size_t(item.id)] = ends[b];
            bytes += ends[b++];
        }
        saved_ = lines();
        return bytes;
    }

private:
    struct Edit {
        int index;
        std::vector<Item> taken; // what the edit took away, given back by Undo
        std::vector<Item> items; // what it put in, given back by Redo
    };
    Item newBreak(std::optional<QByteArray> end)
    {
        ends_.push_back(std::move(end));
        return {0, int(ends_.size()) - 1};
    }
    // Replaces `count` items at `index` by `with`; gives back what was there.
    std::vector<Item> take(int index, int count, const std::vector<Item>& with)
    {
        std::vector<Item> gone(items_.begin() + index, items_.begin() + index + count);
        items_.erase(items_.begin() + index, items_.begin() + index + count);
        items_.insert(items_.begin() + index, with.begin(), with.end());
        return gone;
    }
    std::vector<Item> items_;
    std::vector<std::optional<QByteArray>> ends_;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool guessed_ = false;
    std::vector<QByteArray> saved_; // the lines read or last written
};

class LineEndsRun {
public:
    explicit LineEndsRun(const File& file) : model_(file)
    {
        RC_ASSERT(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("ends.txt"));
        QFile out(path_);
        RC_ASSERT(out.open(QIODevice::WriteOnly));
        QByteArray bytes;
        for (size_t i = 0; i < file.lines.size(); ++i)
            bytes += file.lines[i] + (i < file.ends.size() ? file.ends[i] : QByteArray());
        out.write(bytes);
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
        platform::CharsetQuestion::setHook([this](const QString&) {
            ++asked_;
            return std::optional<QByteArray>(kCharsetAnswered);
        });
    }
    ~LineEndsRun()
    {
        platform::CharsetQuestion::setHook({});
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
        // Enter typed with the caret at item `index`.
        const auto enter = [&](int index) {
            box->setSelStart(model_.boxPosition(index));
            QTest::keyClick(box, Qt::Key_Return);
            model_.edit(index, 0, model_.typed("\n"));
        };
        switch (step.op) {
        case Op::Join: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, int(lines[size_t(i)].size()));
            box->setSelStart(model_.boxPosition(index));
            QTest::keyClick(box, Qt::Key_Delete);
            model_.edit(index, 1, {});
            break;
        }
        case Op::Split: {
            // Inside a line: no empty line comes of it.
            std::vector<int> long_;
            for (int i = 0; i < count; ++i)
                if (lines[size_t(i)].size() >= 2)
                    long_.push_back(i);
            if (long_.empty())
                return;
            const int i = long_[size_t(step.line) % long_.size()];
            enter(model_.at(i, 1 + step.offset % int(lines[size_t(i)].size() - 1)));
            break;
        }
        case Op::SplitAtEnd: {
            const int i = step.line % count;
            enter(model_.at(i, int(lines[size_t(i)].size())));
            break;
        }
        case Op::SplitAtStart:
            enter(model_.at(step.line % count, 0));
            break;
        case Op::DeleteLine: {
            if (count < 2)
                return;
            const int i = step.line % (count - 1);
            const int index = model_.at(i, 0);
            const int length = int(lines[size_t(i)].size()) + 1;
            select(index, length);
            QTest::keyClick(box, Qt::Key_Delete);
            model_.edit(index, length, {});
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
            model_.edit(index, to - index, model_.typed("b"));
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
            const std::vector<Model::Item> cut = model_.copy(index, length);
            model_.edit(index, length, {});
            // Pasted at the start of a line of what is left.
            const int to = model_.at(step.offset % (count - 1), 0);
            box->setSelStart(model_.boxPosition(to));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            model_.edit(to, 0, cut);
            break;
        }
        case Op::ReplaceAll: {
            if (count < 2)
                return;
            // A line's break, with the last letter of its line and the first of the next
            // or without, replaced everywhere it stands.
            const int i = step.line % (count - 1);
            QString find = QStringLiteral("\r\n");
            const QString shown = model_.shown();
            const int breakAt = model_.boxPosition(model_.at(i, int(lines[size_t(i)].size())));
            if (step.offset % 2 && !lines[size_t(i)].isEmpty())
                find.prepend(shown.at(breakAt - 1));
            if (step.offset / 2 % 2 && !lines[size_t(i) + 1].isEmpty())
                find.append(shown.at(breakAt + 2));
            static const char* const kReplacements[] = {"", "b", "\r\n", "b\r\nb"};
            const QString replacement = QLatin1String(kReplacements[step.offset2 % 4]);
            window_->mnuEdit(15)->trigger();
            auto* dialog = window_->findChild<scrivane::frmFind*>("frmFind");
            RC_ASSERT(dialog != nullptr);
            dialog->ChCase->setChecked(true);
            dialog->cboFind->setEditText(find);
            dialog->cboReplace->setEditText(replacement);
            {
                testenv::MessageRecorder messages;
                dialog->cmdReplaceAll->click();
            }
            dialog->close();
            RC_ASSERT(waitFor([&] { return !window_->findChild<scrivane::frmFind*>("frmFind"); }));
            // Each match, from the first, replaced as one edit of its own.
            std::vector<std::pair<int, int>> matches;
            for (qsizetype at = shown.indexOf(find); at >= 0; at = shown.indexOf(find, at + find.size())) {
                const int from = model_.itemAt(int(at));
                matches.emplace_back(from, model_.itemAt(int(at + find.size())) - from);
            }
            int shift = 0;
            for (const auto& [from, length] : matches) {
                std::vector<Model::Item> put = model_.typed(QByteArray(kReplacements[step.offset2 % 4]).replace("\r\n", "\n"));
                const int added = int(put.size());
                model_.edit(from + shift, length, std::move(put));
                shift += added - length;
            }
            break;
        }
        case Op::PasteOther: {
            // What another program copied: lines of LF, or a line of CR LF alike to one
            // of this file's (the same text a cut here may have put on the clipboard).
            const int i = step.line % count;
            static const char* const kTexts[] = {"\n", "b\n", "\nb", "b\nb"};
            QString text;
            QByteArray typed;
            if (step.offset2 % 5 < 4 || lines[size_t(i)].contains(kGuessed)) {
                text = QLatin1String(kTexts[step.offset2 % 4]);
                typed = kTexts[step.offset2 % 4];
            } else {
                const QString shown = model_.shown();
                const int from = model_.boxPosition(model_.at(i, 0));
                text = shown.mid(from, model_.boxPosition(model_.at(i, int(lines[size_t(i)].size()))) - from)
                       + QStringLiteral("\r\n");
                typed = lines[size_t(i)] + '\n';
            }
            QGuiApplication::clipboard()->setText(text);
            const int to = model_.at(i, step.offset % int(lines[size_t(i)].size() + 1));
            box->setSelStart(model_.boxPosition(to));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            model_.edit(to, 0, model_.typed(typed));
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
            const int asked = asked_;
            const bool asks = model_.asks();
            {
                testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
                RC_ASSERT(window_->SaveAFile());
                if (!messages.shown.isEmpty())
                    RC_FAIL("the save said: " + messages.shown.first().text.toStdString());
            }
            RC_ASSERT(asked_ - asked == (asks ? 1 : 0));
            const QByteArray expected = model_.save(usual);
            QFile in(path_);
            RC_ASSERT(in.open(QIODevice::ReadOnly));
            const QByteArray written = in.readAll();
            RC_ASSERT(written.toHex().toStdString() == expected.toHex().toStdString());
            break;
        }
        }
        // The window shows the model's text.
        RC_ASSERT(box->Text().toStdString() == model_.shown().toStdString());
    }

private:
    QTemporaryDir dir_;
    QString path_;
    Model model_;
    std::unique_ptr<frmMain> window_;
    int asked_ = 0;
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
        // Read again in another charset at the save, the lines found by their content: an
        // empty line matched as the file's empty line left a line of the file's letters
        // taken for one typed, kept in the guessed reading that the charset cannot hold.
        {"a file read by a guess, a line end joined and typed again before a line alike",
         {{"a\xE9", "a\xE9", ""}, {lf(), crlf()}},
         {{Op::Join, 1, 0, 0}, {Op::SplitAtStart, 1, 0, 0}}},
        {"a file read by a guess, an empty line typed and lines joined",
         {{"a\xE9", "aa", "a\xE9", ""}, {lf(), cr(), cr()}},
         {{Op::SplitAtStart, 26, 0, 0}, {Op::Join, 7, 0, 0}}},
        // A line of the file moved to the top, then an empty line typed before it: only one
        // of the lines alike could be matched in order, the other's letters were kept as
        // typed in the misread charset.
        {"a file read by a guess, a line moved up, an empty line typed above it",
         {{"a\xE9", "a\xE9", "aa"}, {crlf(), cr()}},
         {{Op::Move, 3, 0, 0}, {Op::SplitAtStart, 0, 0, 0}}},
        // A line moved among lines joined before: matched letter by letter against the
        // file's lines where it now stands, its letter of the guessed charset was kept as
        // first misread.
        {"a file read by a guess, lines joined, a line moved among them",
         {{"aa", "aa", "a\xE9", "aa", ""}, {lf(), crlf(), cr(), lf()}},
         {{Op::Join, 21, 0, 0}, {Op::Join, 7, 0, 0}, {Op::Move, 38, 25, 18}}},
        // A line given back by Undo before a line alike: the toolkit reports the line after
        // it as changed too, and the letters of the two must not be taken for typed.
        {"a file read by a guess, a line deleted and brought back before a line alike, then joined",
         {{"a\xE9", "a\xE9", "aa", "a\xE9", "a\xE9"}, {cr(), lf(), cr(), cr()}},
         {{Op::DeleteLine, 0, 0, 0}, {Op::Undo}, {Op::Join, 0, 0, 28}}},
        {"a file read by a guess, lines joined, a stretch typed over and brought back by Undo",
         {{"aa", "a\xE9", "a\xE9", "a\xE9", ""}, {crlf(), cr(), lf(), cr()}},
         {{Op::Join, 2, 0, 0}, {Op::TypeOver, 17, 27, 0}, {Op::Undo}}},
        {"a file read by a guess, every break replaced, a line deleted and brought back",
         {{"a\xE9", "a\xE9", "aa"}, {cr(), crlf()}},
         {{Op::ReplaceAll, 0, 0, 3}, {Op::DeleteLine, 34, 26, 3}, {Op::Undo}}},
        // Another program's copy of the same text as a line cut here: its break is typed.
        {"a line cut and pasted, then the same text copied elsewhere pasted",
         {{"aa", "aa", "ab", ""}, {cr(), lf(), lf()}},
         {{Op::Move, 0, 1, 0}, {Op::PasteOther, 0, 0, 4}}},
        // A break typed with a lone CR before an empty line ending in the file's LF: which
        // of the two is changed was chosen by the lines' content, and took the file's LF.
        {"a line emptied by Replace All, its LF kept, after a break typed in a file of lone CR",
         {{"aa", "aa", "aa", "b", "aa"}, {cr(), cr(), cr(), lf()}},
         {{Op::ReplaceAll, 2, 2, 2}}},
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

// Real files of Debian's packages whose lines end in more than one way (lone CRs among
// LFs, CR LF among LF) and a log of megabytes made of them, each opened and edited as a
// user would: a letter typed at a line's start, Enter at another line's end, both undone,
// then the whole text cut and pasted back. Each Save is compared byte for byte with the
// file and the edit put in at its place: every byte not edited is the file's.
TEST(ScrivaneLineEnds, RealFilesOfMixedEndsKeepEveryByteNotEdited)
{
    const auto readAll = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QStringList sources = {
        QStringLiteral("/usr/share/texlive/readme-txt.dir/README.SK"),              // texlive-base: lone CRs
        QStringLiteral("/usr/share/texlive/texmf-dist/scripts/texlive/mktexlsr"), // texlive-base: lone CRs
        QStringLiteral("/usr/share/doc/nodejs/LICENSE"),                          // nodejs: CR LF among LF
    };
    QByteArray log;
    for (const QString& source : sources) {
        const QByteArray bytes = readAll(source);
        ASSERT_FALSE(bytes.isEmpty()) << source.toStdString() << " (scripts/packages.txt)";
        ASSERT_TRUE(bytes.contains('\r')) << source.toStdString();
        while (log.size() < 4'000'000)
            log += bytes;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString& source : sources)
        files.emplace_back(QFileInfo(source).fileName(), readAll(source));
    files.emplace_back(QStringLiteral("mixed.log"), log);
    for (const auto& [name, original] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(original), original.size());
        }
        // Where each line starts in the bytes, and how it ends.
        std::vector<qsizetype> starts{0};
        std::vector<QByteArray> ends;
        for (qsizetype i = 0; i < original.size(); ++i) {
            if (original[i] != '\r' && original[i] != '\n')
                continue;
            const bool crlf = original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n';
            ends.push_back(crlf ? QByteArrayLiteral("\r\n") : QByteArray(1, original[i]));
            i += crlf ? 1 : 0;
            starts.push_back(i + 1);
        }
        frmMain::Services services;
        services.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        frmMain window(path, std::move(services));
        window.show();
        ASSERT_TRUE(waitFor([&] { return !window.FirstPaint && !window.isLoading(); }));
        ASSERT_EQ(window.RTF()->Tag(), path);
        QTextDocument* doc = window.RTF()->document();
        ASSERT_EQ(size_t(doc->blockCount()), starts.size());
        const QByteArray usual = window.textRecord().dominantLineEnd().toLatin1();
        testenv::MessageRecorder messages;
        const auto saved = [&] {
            EXPECT_TRUE(window.SaveAFile());
            return readAll(path);
        };
        platform::RichTextBox* box = window.RTF();
        box->setFocus();
        // A letter at the start of a line half way.
        const int typedAt = doc->blockCount() / 2;
        box->setTextCursor(QTextCursor(doc->findBlockByNumber(typedAt)));
        QTest::keyClick(box, 'X');
        QByteArray expected = original;
        expected.insert(starts[size_t(typedAt)], 'X');
        EXPECT_TRUE(saved() == expected) << "a letter typed";
        // Enter at the end of a line a third of the way that does not end in a lone CR (an
        // empty line of LF after one would read back as one CR LF): the line keeps its
        // end, the new one ends as most lines of the file do.
        int enterAt = doc->blockCount() / 3;
        while (ends[size_t(enterAt)] == "\r")
            ++enterAt;
        QTextCursor end(doc->findBlockByNumber(enterAt));
        end.movePosition(QTextCursor::EndOfBlock);
        box->setTextCursor(end);
        QTest::keyClick(box, Qt::Key_Return);
        expected.insert(starts[size_t(enterAt) + 1] + (enterAt >= typedAt ? 1 : 0), usual);
        EXPECT_TRUE(saved() == expected) << "Enter at a line's end";
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(saved() == original) << "both undone";
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(box->textLength(), 0);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(saved() == original) << "all cut and pasted back";
        EXPECT_TRUE(messages.shown.isEmpty());
        window.DocumentChanged = false;
        window.close();
    }
}

TEST(ScrivaneLineEnds, JoinsSplitsUndoRedoAndSavesWriteEachBreakAsItWas)
{
    testenv::checkSequences(25, [] {
        File file;
        // Some files read by a guess, their first save over an edit reading them again.
        const QByteArray second = *rc::gen::arbitrary<bool>() ? QByteArrayLiteral("b") : QByteArray(1, kGuessed);
        const int count = *rc::gen::inRange(2, 9);
        for (int i = 0; i < count; ++i) {
            file.lines.push_back(*rc::gen::element(QByteArrayLiteral("aa"), "a" + second));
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
                                                                  {2, Op::SplitAtEnd},
                                                                  {2, Op::SplitAtStart},
                                                                  {1, Op::DeleteLine},
                                                                  {1, Op::TypeOver},
                                                                  {2, Op::Move},
                                                                  {1, Op::ReplaceAll},
                                                                  {1, Op::PasteOther},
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
