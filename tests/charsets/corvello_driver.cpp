// Corvello in the guessed-charset table: started on the file as from the command line,
// typed into through its code editor's input method, saved by File > Save, undone with
// Ctrl+Z.
#include "tests/charsets/codemaxtyping.h"
#include "tests/charsets/drivers.h"
#include "tests/charsets/guessedtable.h"

#include "corvello/frmdocument.h"
#include "corvello/sourcewindow.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/settingsstore.h"

#include <QAction>
#include <QTest>

namespace guessedtable {
namespace {

// Every editing call goes through document_, which open() creates, so open() must come first.
// Positions and lengths count characters of the text shown() returns.
class CorvelloDriver : public EditorDriver {
public:
    explicit CorvelloDriver(const QString& folder) : folder_(folder), settings_(folder + QStringLiteral("/corvello"))
    {
        // The editor globals are shared by the whole process; resetting them here and in the
        // destructor keeps one driver's state from reaching the next.
        platform::EditorGlobals::Reset();
    }
    ~CorvelloDriver() override
    {
        // The document goes before the globals are reset, so its window never closes over freshly
        // reset ones.
        close();
        platform::EditorGlobals::Reset();
    }

    void open(const QString& path) override
    {
        // Lets one driver open several files in turn, each in a new document over the same
        // settings.
        close();
        document_ = std::make_unique<corvello::frmDocument>(settings_);
        document_->Form_Load({path}, folder_);
        // A failed ASSERT leaves only this function; the caller runs on.
        ASSERT_NE(document_->editor(), nullptr);
        ASSERT_EQ(document_->editor()->pathPanel(), path) << "the file is not open";
    }

    void save() override
    {
        // Found by object name and triggered as the menu item would be, so saving takes the
        // program's own path.
        QAction* save = document_->editor()->findChild<QAction*>(QStringLiteral("mnuFileSave"));
        ASSERT_NE(save, nullptr);
        save->trigger();
    }

    void type(const QString& text) override { typeInCodeMax(document_->editor()->CE1, text); }

    void typeAt(qsizetype at, const QString& text) override { typeInCodeMaxAt(document_->editor()->CE1, at, text); }

    void moveLetters(qsizetype from, qsizetype length, qsizetype to) override
    {
        moveInCodeMax(document_->editor()->CE1, from, length, to);
    }

    void copyLetters(qsizetype from, qsizetype length, qsizetype to) override
    {
        moveInCodeMax(document_->editor()->CE1, from, length, to, true);
    }

    void undo() override { QTest::keyClick(document_->editor()->CE1, Qt::Key_Z, Qt::ControlModifier); }

    QString shown() override { return document_->editor()->CE1->Text(); }

private:
    void close()
    {
        // A document may lack its editor if loading failed, hence both checks.
        if (document_ && document_->editor())
            document_->editor()->HTMLString = document_->editor()->CE1->Text(); // closes unasked
        document_.reset();
    }

    QString folder_;
    platform::SettingsStore settings_;
    // Declared after settings_, from which it is built, so it is destroyed first.
    std::unique_ptr<corvello::frmDocument> document_;
};

EditorRow corvelloRow()
{
    EditorRow row;
    row.name = "Corvello";
    row.kinds = {Kind::Page, Kind::Sheet};
    row.lackingInPage = Lacking::AsksUtf8;
    row.lackingInSheet = Lacking::AsksUtf8;
    // Each call builds a new driver, with its settings under the folder given.
    row.make = [](const QString& folder) { return std::make_unique<CorvelloDriver>(folder); };
    return row;
}

} // namespace

// Gives tests outside the table the same driver that the row's make builds.
std::unique_ptr<EditorDriver> makeCorvelloDriver(const QString& folder) { return std::make_unique<CorvelloDriver>(folder); }

INSTANTIATE_TEST_SUITE_P(Corvello, GuessedTable, ::testing::ValuesIn(cells(corvelloRow())), cellName);

} // namespace guessedtable
