// Orbisk's document window in the guessed-charset table: a page opened through File >
// Open, typed into with key presses that carry the letters (as a keyboard of their
// language sends them), saved with File > Save, undone with Ctrl+Z.
//
// The window's Undo steps back through whole-text snapshots taken at a blank, at Enter
// and at a mouse press after typing; so the user here clicks at the typing place before
// typing and clicks again after, and each typing is one step Undo takes back.
#include "tests/charsets/drivers.h"
#include "tests/charsets/guessedtable.h"
#include "tests/charsets/richtextmoves.h"

#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/frmdocument.h"
#include "tests/shell/document/fakes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

namespace guessedtable {
namespace {

class DocumentDriver : public EditorDriver {
public:
    void open(const QString& path) override
    {
        window_.reset();
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs_);
        services.office = platform::OfficeSuite(QString());
        services.printerPageWidth = [] { return std::optional<int>(); };
        window_ = std::make_unique<frmDocument>(host_, std::move(services));
        window_->ReserUndoCounter();
        window_->resize(800, 600);
        window_->show();
        dialogs_.openAnswers.append(shell::FileChoice{path, 1});
        window_->mnuFileOpen_Click();
        ASSERT_EQ(window_->windowTitle(), path) << "the page is not shown";
    }

    void save() override
    {
        const qsizetype before = host_.errors.size();
        window_->mnuFileSave_Click();
        // Orbisk's frame shows the window's errors in a message box: so they are here,
        // where the tests' message hook hears them.
        for (qsizetype i = before; i < host_.errors.size(); ++i)
            platform::showMessage(window_.get(), QStringLiteral("Orbisk"), host_.errors[i].section(u'|', 0, 0),
                                  platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    }

    void type(const QString& text) override
    {
        platform::RichTextBox* box = window_->rtfText();
        const qsizetype at = box->Text().indexOf(QString::fromLatin1(typingAnchor(Kind::Page)));
        ASSERT_GE(at, 0) << "no place to type in: " << box->Text().left(200).toStdString();
        typeAt(at, text);
    }

    void typeAt(qsizetype at, const QString& text) override
    {
        platform::RichTextBox* box = window_->rtfText();
        const QString shown = box->Text();
        ASSERT_LE(at, shown.size());
        clickAt(int(at));
        ASSERT_EQ(box->SelStart(), int(at)) << "the click did not put the caret at the typing place";
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype width = text.at(i).isHighSurrogate() ? 2 : 1;
            const QString letter = text.mid(i, width);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, letter);
            QCoreApplication::sendEvent(box, &release);
            i += width - 1;
        }
        ASSERT_EQ(box->Text(), QString(shown).insert(at, text)) << "the typing did not reach its place";
        clickAt(int(at + text.size()));
    }

    void moveLetters(qsizetype from, qsizetype length, qsizetype to) override { takeAndPaste(from, length, to, false); }

    void copyLetters(qsizetype from, qsizetype length, qsizetype to) override { takeAndPaste(from, length, to, true); }

    void undo() override { QTest::keyClick(window_->rtfText(), Qt::Key_Z, Qt::ControlModifier); }

    QString shown() override { return window_->rtfText()->Text(); }

private:
    void takeAndPaste(qsizetype from, qsizetype length, qsizetype to, bool copy)
    {
        takeAndPasteIn(window_->rtfText(), from, length, to, copy, [this](int at) { clickAt(at); });
    }

    // A click of the left button on character `position` of the text (as SelStart counts).
    void clickAt(int position)
    {
        platform::RichTextBox* box = window_->rtfText();
        box->setSelStart(position);
        box->ensureCursorVisible();
        const QRect caret = box->cursorRect();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(caret.left() + 1, caret.center().y()));
    }

    fakes::FakeHost host_;
    fakes::FakeDialogs::State dialogs_;
    std::unique_ptr<frmDocument> window_;
};

EditorRow documentRow()
{
    EditorRow row;
    row.name = "OrbiskDocument";
    row.kinds = {Kind::Page};
    row.lackingInPage = Lacking::Reference;
    row.make = [](const QString&) { return std::make_unique<DocumentDriver>(); };
    return row;
}

} // namespace

std::unique_ptr<EditorDriver> makeDocumentDriver(const QString&) { return std::make_unique<DocumentDriver>(); }

INSTANTIATE_TEST_SUITE_P(OrbiskDocument, GuessedTable, ::testing::ValuesIn(cells(documentRow())), cellName);

} // namespace guessedtable
