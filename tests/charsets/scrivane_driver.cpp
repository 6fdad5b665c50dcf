// Scrivane's window in the guessed-charset table: opened on the file as from the command
// line, typed into through its text box's input method, saved with Ctrl+S, undone with
// Ctrl+Z.
#include "tests/charsets/drivers.h"
#include "tests/charsets/guessedtable.h"
#include "tests/charsets/richtextmoves.h"

#include "notepad/frmmain.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"
#include "tests/support/charsetpages.h"

#include <QDeadlineTimer>
#include <QTest>

namespace guessedtable {
namespace {

// Milliseconds, as QDeadlineTimer counts: open() waits at most 60 seconds for the window.
constexpr int kWait = 60000;

// The window exists only once open() has run: the other methods use window_ without a null check,
// so open() comes first.
class ScrivaneDriver : public EditorDriver {
public:
    explicit ScrivaneDriver(const QString& folder) : folder_(folder) {}

    void open(const QString& path) override
    {
        // An earlier open()'s window is destroyed before the next is built; the assignment below
        // alone would leave both alive for a while.
        window_.reset();
        notepad::frmMain::Services services;
        services.settings = platform::SettingsStore(folder_ + QStringLiteral("/scrivane-settings"));
        services.office = platform::OfficeSuite(QString());
        services.printerPageWidth = [] { return std::optional<int>(); };
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        window_ = std::make_unique<notepad::frmMain>(path, std::move(services));
        window_->show();
        // qWait keeps the event loop running, without which the window could neither paint nor
        // finish loading. Both flags must clear; the assertion after the loop tells a finished
        // load from a deadline passed.
        const QDeadlineTimer deadline(kWait);
        while ((window_->FirstPaint || window_->isLoading()) && !deadline.hasExpired())
            QTest::qWait(10);
        ASSERT_FALSE(window_->FirstPaint || window_->isLoading()) << "the file is not shown";
    }

    void save() override { QTest::keyClick(window_->RTF(), Qt::Key_S, Qt::ControlModifier); }

    void type(const QString& text) override
    {
        const QString shown = window_->RTF()->Text();
        // The caret goes in front of the first anchor. indexOf gives -1 when there is none, and
        // the assertion stops that from becoming a caret position.
        const qsizetype at = shown.indexOf(QString::fromLatin1(anchor_(shown)));
        ASSERT_GE(at, 0) << "no place to type in: " << shown.left(200).toStdString();
        window_->RTF()->setSelStart(int(at));
        testenv::typeThroughInputMethod(window_->RTF(), text);
        ASSERT_TRUE(window_->RTF()->Text().contains(text)) << "the typing did not reach the text";
    }

    void typeAt(qsizetype at, const QString& text) override
    {
        const QString shown = window_->RTF()->Text();
        // A place equal to the size is allowed: it is the end of the text.
        ASSERT_LE(at, shown.size());
        window_->RTF()->setSelStart(int(at));
        testenv::typeThroughInputMethod(window_->RTF(), text);
        ASSERT_EQ(window_->RTF()->Text(), QString(shown).insert(at, text)) << "the typing did not reach its place";
    }

    // To put 3 letters from place 10 in front of what stands at 50, the caller passes 47, since
    // the cut has shifted it; a target before 10 needs no change.
    void moveLetters(qsizetype from, qsizetype length, qsizetype to) override { takeAndPaste(from, length, to, false); }

    void copyLetters(qsizetype from, qsizetype length, qsizetype to) override { takeAndPaste(from, length, to, true); }

    void undo() override { QTest::keyClick(window_->RTF(), Qt::Key_Z, Qt::ControlModifier); }

    QString shown() override { return window_->RTF()->Text(); }

private:
    void takeAndPaste(qsizetype from, qsizetype length, qsizetype to, bool copy)
    {
        platform::RichTextBox* box = window_->RTF();
        takeAndPasteIn(box, from, length, to, copy, [box](int at) { box->setSelStart(at); });
    }

    static QByteArray anchor_(const QString& shown)
    {
        // type() is not told the file's kind, so the text shown decides: a closing paragraph tag
        // means a page, and without one it is taken for a sheet.
        return shown.contains(QStringLiteral("</p>")) ? typingAnchor(Kind::Page) : typingAnchor(Kind::Sheet);
    }

    QString folder_;
    std::unique_ptr<notepad::frmMain> window_;
};

EditorRow scrivaneRow()
{
    EditorRow row;
    row.name = "Scrivane";
    row.kinds = {Kind::Page, Kind::Sheet};
    row.lackingInPage = Lacking::Reference;
    row.lackingInSheet = Lacking::AsksUtf8;
    row.make = [](const QString& folder) { return std::make_unique<ScrivaneDriver>(folder); };
    return row;
}

} // namespace

// Outside the unnamed namespace, so that tests in other files can link to it while the class stays
// private here.
std::unique_ptr<EditorDriver> makeScrivaneDriver(const QString& folder) { return std::make_unique<ScrivaneDriver>(folder); }

INSTANTIATE_TEST_SUITE_P(Scrivane, GuessedTable, ::testing::ValuesIn(cells(scrivaneRow())), cellName);

} // namespace guessedtable
