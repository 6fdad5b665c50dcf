// The source editor window in the guessed-charset table, as a program of its own: the
// file opened by File > Open, typed into through its code editor's input method, saved by
// File > Save, undone with Ctrl+Z.
#include "tests/charsets/codemaxtyping.h"
#include "tests/charsets/drivers.h"
#include "tests/charsets/guessedtable.h"

#include "codeview/colourpicker.h"
#include "codeview/frmcodeeditor.h"
#include "codeview/printersetup.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/registrystore.h"
#include "platform/widgets/filedialogs.h"
#include "tests/codeview/fakesourceeditorhost.h"

#include <QAction>
#include <QPointer>
#include <QTest>

namespace guessedtable {
namespace {

// The open dialog answers with the file the table opens.
class OpenDialog : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        // The path is read when the dialog is asked for, so open() must set it before it triggers
        // the menu.
        return platform::FileChoice{path, 1};
    }
    // Saving must go straight to the opened file: being asked for a name fails the test, and the
    // empty answer chooses no file.
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        ADD_FAILURE() << "a save dialog, for a file that has its name";
        return std::nullopt;
    }
    QString path;
};

class SourceWindowDriver : public EditorDriver {
public:
    explicit SourceWindowDriver(const QString& folder) : registry_(folder)
    {
        // These globals outlive a single window, so they are reset before this one is built and
        // again after it is deleted, keeping one driver's state from the next.
        platform::EditorGlobals::Reset();
        frmCodeEditor::Services services;
        services.fileDialogs = &dialogs_;
        services.openDocument = [](const QString&) { return platform::LaunchResult{true, {}}; };
        services.installFolder = folder;
        services.registry = &registry_;
        window_ = new frmCodeEditor(host_, std::move(services));
    }
    ~SourceWindowDriver() override
    {
        // The window goes first, while the host, dialogs and registry it was given still exist:
        // members are destroyed only after this body. If the window was already deleted, the
        // QPointer is null and the delete does nothing.
        delete window_;
        platform::EditorGlobals::Reset();
    }

    void open(const QString& path) override
    {
        dialogs_.path = path;
        trigger("mnuFileOpen");
        // Checked straight after the trigger, with no wait: the file has to be open by the time
        // the menu action returns.
        ASSERT_EQ(window_->pathPanel(), path) << "the file is not open";
    }

    void save() override { trigger("mnuFileSave"); }

    void type(const QString& text) override { typeInCodeMax(window_->CE1, text); }

    void typeAt(qsizetype at, const QString& text) override { typeInCodeMaxAt(window_->CE1, at, text); }

    void moveLetters(qsizetype from, qsizetype length, qsizetype to) override
    {
        moveInCodeMax(window_->CE1, from, length, to);
    }

    void copyLetters(qsizetype from, qsizetype length, qsizetype to) override
    {
        // The last argument asks for a copy; moveLetters leaves it out and so cuts. In a copy
        // nothing shifts, so `to` counts in the text as shown.
        moveInCodeMax(window_->CE1, from, length, to, true);
    }

    void undo() override { QTest::keyClick(window_->CE1, Qt::Key_Z, Qt::ControlModifier); }

    QString shown() override { return window_->CE1->Text(); }

private:
    void trigger(const char* name)
    {
        // Actions are found by object name, so renaming one in the window breaks this lookup. The
        // assertion leaves only trigger(): its caller carries on, and open() then checks the path
        // as well.
        QAction* action = window_->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    FakeSourceEditorHost host_;
    OpenDialog dialogs_;
    platform::RegistryStore registry_;
    // Declared after the objects the window is lent. QPointer does not own it, hence the explicit
    // delete in the destructor.
    QPointer<frmCodeEditor> window_;
};

EditorRow sourceWindowRow()
{
    EditorRow row;
    row.name = "SourceWindow";
    row.kinds = {Kind::Page, Kind::Sheet};
    row.lackingInPage = Lacking::AsksUtf8;
    row.lackingInSheet = Lacking::AsksUtf8;
    row.make = [](const QString& folder) { return std::make_unique<SourceWindowDriver>(folder); };
    return row;
}

} // namespace

std::unique_ptr<EditorDriver> makeSourceWindowDriver(const QString& folder) { return std::make_unique<SourceWindowDriver>(folder); }

INSTANTIATE_TEST_SUITE_P(SourceWindow, GuessedTable, ::testing::ValuesIn(cells(sourceWindowRow())), cellName);

} // namespace guessedtable
