// Generated sequences of what a user and another program do to one file in the hex
// editor's window: the window opens it, types bytes, saves, saves as onto it, while
// another program replaces, shortens or lengthens the file, now and then in the very
// middle of an open or a save. The files are real programs from the system's
// packages. The model is the bytes on disk and the bytes the window holds; after
// every step the file is read back and compared with the model, and the window's
// working copy with what the model says it holds.

#include "hexview/forms/frmeditor.h"

#include "tests/support/property.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <rapidcheck/state.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using platform::MsgAnswer;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Programs of the packages the suite's tests install: whole ELF files of a few
// kilobytes to a few megabytes, so that opens and saves go both as one block and
// chunk by chunk.
QStringList realBinaries()
{
    static const QStringList found = [] {
        QStringList files;
        for (const char* package : {"libjpeg-turbo-progs", "gifsicle", "unrtf", "latex2rtf", "openssl", "valgrind"}) {
            QProcess query;
            query.start(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), QString::fromLatin1(package)});
            if (!query.waitForFinished(60000))
                continue;
            for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
                const QFileInfo info(QString::fromLocal8Bit(line));
                if (!info.isFile() || info.isSymLink() || info.size() < 4096 || info.size() > 3 * 1024 * 1024)
                    continue;
                QFile f(info.filePath());
                if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF"))
                    files << info.filePath();
            }
        }
        // A spread of sizes, few enough to keep a sequence short to run.
        std::sort(files.begin(), files.end(),
                  [](const QString& a, const QString& b) { return QFileInfo(a).size() < QFileInfo(b).size(); });
        QStringList picked;
        const int want = 6;
        for (int i = 0; i < want && !files.isEmpty(); ++i) {
            const QString f = files.at(int(qint64(i) * (files.size() - 1) / (want - 1)));
            if (!picked.contains(f))
                picked << f;
        }
        return picked;
    }();
    return found;
}

// What another program does to the file.
struct Change {
    enum Kind { Replace, Shorten, Lengthen } kind = Replace;
    int binary = 0;  // Replace: the program whose bytes take the file's place; Lengthen: whose bytes are appended
    int percent = 0; // Shorten: the share of the file kept; Lengthen: how many bytes, as a share of that program

    static Change generate()
    {
        Change c;
        c.kind = *rc::gen::element(Replace, Shorten, Lengthen);
        c.binary = *rc::gen::inRange(0, int(realBinaries().size()));
        c.percent = *rc::gen::inRange(0, 100);
        return c;
    }
    [[nodiscard]] QByteArray appended() const
    {
        const QByteArray b = readAll(realBinaries().at(binary));
        return b.left(b.size() * percent / 100 + 1);
    }
    // The file's bytes once the change is made over `bytes`.
    [[nodiscard]] QByteArray over(const QByteArray& bytes) const
    {
        switch (kind) {
        case Replace: return readAll(realBinaries().at(binary));
        case Shorten: return bytes.left(bytes.size() * percent / 100);
        case Lengthen: return bytes + appended();
        }
        return bytes;
    }
    // Done as another program would: a new file renamed over it, truncate, an append.
    [[nodiscard]] bool makeOn(const QString& path) const
    {
        QString script;
        switch (kind) {
        case Replace:
            script = QStringLiteral("cp -- '%1' \"$1.new\" && mv -f -- \"$1.new\" \"$1\"").arg(realBinaries().at(binary));
            break;
        case Shorten:
            script = QStringLiteral("truncate -s %1 \"$1\"").arg(QFileInfo(path).size() * percent / 100);
            break;
        case Lengthen:
            script = QStringLiteral("head -c %1 -- '%2' >> \"$1\"").arg(appended().size()).arg(realBinaries().at(binary));
            break;
        }
        return testenv::changeByAnotherProgram(path, script);
    }
    void show(std::ostream& os) const
    {
        const std::string name = QFileInfo(realBinaries().at(binary)).fileName().toStdString();
        switch (kind) {
        case Replace: os << "replaces it with " << name; break;
        case Shorten: os << "shortens it to " << percent << "%"; break;
        case Lengthen: os << "appends " << appended().size() << " bytes of " << name; break;
        }
    }
};

struct Model {
    QByteArray disk;      // the file's bytes
    bool loaded = false;  // the window holds the file
    QByteArray working;   // what it holds, when it does
    bool modified = false;
};

struct Window {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<frmEditor> w;
    // The model as the run found it. Where another program's change races the window
    // the outcome is one of a few, each checked whole when it is seen and kept here;
    // the generator's model guesses the likeliest one only to choose commands.
    Model truth;

    QAction* action(const char* name) const { return w->findChild<QAction*>(QString::fromLatin1(name)); }
    QByteArray working() const
    {
        QByteArray b(int(w->FileSize()), '\0');
        if (w->workingCopy().read(1, b.data(), b.size()) != b.size())
            return QByteArray("(unreadable)");
        return b;
    }
    // Runs `change` on the file the first time the window lets messages through
    // during `step`, or right after it.
    void during(const Change& change, const std::function<void()>& step)
    {
        bool ran = false;
        bool made = false;
        QTimer::singleShot(0, w.get(), [&] {
            made = change.makeOn(path);
            ran = true;
        });
        step();
        RC_ASSERT(waitFor([&] { return ran; }));
        RC_ASSERT(made);
    }
};

// The file and the window as the model says, and Save and Save As on only with a
// file; the model is then the truth the next step starts from.
void check(const Model& m, Window& win)
{
    const QByteArray disk = readAll(win.path);
    RC_ASSERT(QFileInfo(win.path).isFile());
    RC_ASSERT(disk.size() == m.disk.size());
    RC_ASSERT(disk == m.disk);
    RC_ASSERT(win.w->FileLoaded() == m.loaded);
    for (const char* name : {"sm1(1)", "sm1(2)", "Save", "SaveAs"})
        RC_ASSERT(win.action(name)->isEnabled() == m.loaded);
    if (m.loaded) {
        RC_ASSERT(win.w->FileSize() == m.working.size());
        RC_ASSERT(win.working() == m.working);
        RC_ASSERT(win.w->Modified() == m.modified);
    }
    win.truth = m;
}

using Command = rc::state::Command<Model, Window>;

struct AnotherProgram : Command {
    Change change = Change::generate();
    void apply(Model& m) const override { m.disk = change.over(m.disk); }
    void run(const Model&, Window& win) const override
    {
        RC_ASSERT(change.makeOn(win.path));
        Model after = win.truth;
        apply(after);
        check(after, win);
    }
    void show(std::ostream& os) const override
    {
        os << "another program ";
        change.show(os);
    }
};

// File > Open of the file; unsaved changes before are dropped at the question.
struct Open : Command {
    void apply(Model& m) const override
    {
        m.loaded = true;
        m.working = m.disk;
        m.modified = false;
    }
    void run(const Model&, Window& win) const override
    {
        const Model& m = win.truth;
        frmEditor::setFileDialogHook([&](bool, const QString&) { return win.path; });
        {
            testenv::MessageRecorder answers(MsgAnswer::No);
            win.action("sm1(0)")->trigger();
            RC_ASSERT(answers.shown.size() == (m.loaded && m.modified ? 1 : 0));
        }
        frmEditor::setFileDialogHook({});
        Model after = m;
        apply(after);
        check(after, win);
    }
    void show(std::ostream& os) const override { os << "File > Open the file"; }
};

// The open runs while another program changes the file: the window then holds the
// file whole as it was when the open began, or, where what it read fell short, no
// file at all (and says so).
struct OpenWhileChanged : Command {
    Change change = Change::generate();
    void apply(Model& m) const override
    {
        m.working = m.disk;
        m.disk = change.over(m.disk);
        m.loaded = true;
        m.modified = false;
    }
    void run(const Model&, Window& win) const override
    {
        const Model m = win.truth;
        testenv::MessageRecorder answers(MsgAnswer::No);
        win.during(change, [&] { win.w->OpenSequence(win.path); });
        const int leaveQuestion = m.loaded && m.modified ? 1 : 0;
        Model after = m;
        after.disk = change.over(m.disk);
        if (win.w->FileLoaded()) {
            after.loaded = true;
            after.working = m.disk;
            after.modified = false;
            check(after, win);
            RC_ASSERT(answers.shown.size() == leaveQuestion);
            return;
        } else {
            // Only a shorter file can make the copy fall short.
            RC_ASSERT(change.kind == Change::Shorten);
            RC_ASSERT(answers.shown.size() == leaveQuestion + 1);
            RC_ASSERT(answers.shown.last().title.startsWith(QStringLiteral("Error")));
            after.loaded = false;
            after.working.clear();
            after.modified = false;
        }
        check(after, win);
    }
    void show(std::ostream& os) const override
    {
        os << "open the file while another program ";
        change.show(os);
    }
};

// Two hex digits typed over a byte of the first page.
struct Type : Command {
    int cell = 0;
    int byte = 0;
    explicit Type(const Model& m)
    {
        RC_PRE(m.loaded && !m.working.isEmpty());
        cell = *rc::gen::inRange(0, int(std::min<qint64>(m.working.size(), 320)));
        byte = *rc::gen::inRange(0, 256);
    }
    void checkPreconditions(const Model& m) const override
    {
        RC_PRE(m.loaded);
        RC_PRE(cell < m.working.size());
    }
    void apply(Model& m) const override
    {
        m.working[cell] = char(byte);
        m.modified = true;
    }
    void run(const Model&, Window& win) const override
    {
        const Model m = win.truth;
        // The generator's guess may be wrong after a change raced an open: without the
        // byte there is nothing to type over.
        if (!m.loaded || cell >= m.working.size()) {
            check(m, win);
            return;
        }
        win.w->findChild<QPushButton*>(QStringLiteral("Command1"))->click(); // First Page
        QWidget* pane = win.w->findChild<QWidget*>(QStringLiteral("HexPane"));
        win.w->activateWindow();
        QApplication::setActiveWindow(win.w.get());
        pane->setFocus();
        RC_ASSERT(waitFor([pane] { return pane->hasFocus(); }));
        win.w->grid1().SelectCell(cell / 16, cell % 16);
        QTest::keyClicks(pane, QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
        Model after = m;
        apply(after);
        check(after, win);
    }
    void show(std::ostream& os) const override
    {
        os << "type " << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toStdString() << " over byte "
           << cell + 1;
    }
};

// File > Save answered Yes, the question about another program's change included.
// Reached by its command too when the menu item is off, as a shortcut would.
struct Save : Command {
    void apply(Model& m) const override
    {
        if (m.loaded && m.modified) {
            m.disk = m.working;
            m.modified = false;
        }
    }
    void run(const Model&, Window& win) const override
    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        win.w->SaveToSource();
        Model after = win.truth;
        apply(after);
        check(after, win);
    }
    void show(std::ostream& os) const override { os << "File > Save, Yes to every question"; }
};

// File > Save As onto the file itself, as the dialog proposes it.
struct SaveAs : Command {
    void apply(Model& m) const override
    {
        if (m.loaded) {
            m.disk = m.working;
            m.modified = false;
        }
    }
    void run(const Model&, Window& win) const override
    {
        const Model m = win.truth;
        bool asked = false;
        frmEditor::setFileDialogHook([&](bool, const QString&) {
            asked = true;
            return win.path;
        });
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            win.w->SaveFileAs();
        }
        frmEditor::setFileDialogHook({});
        RC_ASSERT(asked == m.loaded);
        Model after = m;
        apply(after);
        check(after, win);
    }
    void show(std::ostream& os) const override { os << "File > Save As onto the file, Yes to every question"; }
};

// Save while another program changes the file: the file ends whole, either the
// window's bytes (the save came last) or the other program's change made over them
// (it came last), or, where the save refused, the change over the file as it was,
// the window's changes kept to save.
struct SaveWhileChanged : Command {
    Change change = Change::generate();
    void checkPreconditions(const Model& m) const override { RC_PRE(m.loaded && m.modified); }
    void apply(Model& m) const override
    {
        m.disk = change.over(m.working);
        m.modified = false;
    }
    void run(const Model&, Window& win) const override
    {
        const Model m = win.truth;
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        win.during(change, [&] { win.w->SaveToSource(); });
        const QByteArray disk = readAll(win.path);
        Model after = m;
        if (!m.loaded || !m.modified) {
            // Nothing to save: the other program's change alone.
            after.disk = change.over(m.disk);
        } else {
            const bool saveLast = disk == m.working;
            const bool changeLast = disk == change.over(m.working);
            const bool refused = disk == change.over(m.disk);
            RC_ASSERT(saveLast || changeLast || refused);
            after.disk = disk;
            // A refused save keeps the changes to save; a save that was made does not.
            after.modified = win.w->Modified();
            const bool possible = after.modified ? refused : (saveLast || changeLast);
            RC_ASSERT(possible);
        }
        check(after, win);
    }
    void show(std::ostream& os) const override
    {
        os << "File > Save while another program ";
        change.show(os);
    }
};

} // namespace

TEST(HexEditorSequences, TheFileOnDiskIsAlwaysWhatTheUserOrTheOtherProgramWrote)
{
    QApplication::processEvents();
    const QStringList binaries = realBinaries();
    ASSERT_GE(binaries.size(), 3) << "the packages of scripts/packages.txt are not installed";
    testenv::checkSequences(20, [] {
        Window win;
        RC_ASSERT(win.dir.isValid());
        win.path = QDir(win.dir.path()).filePath(QStringLiteral("program.bin"));
        RC_ASSERT(QFile::copy(realBinaries().at(0), win.path));
        QFile::setPermissions(win.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        win.w = std::make_unique<frmEditor>();
        win.w->show();
        QApplication::setActiveWindow(win.w.get());
        Model start;
        start.disk = readAll(win.path);
        win.truth = start;
        rc::state::check(start, win,
                         rc::state::gen::execOneOfWithArgs<AnotherProgram, Open, OpenWhileChanged, Type, Save, SaveAs,
                                                           SaveWhileChanged>());
        testenv::MessageRecorder answers(MsgAnswer::No);
        win.w->close();
        win.w.reset();
    });
}
