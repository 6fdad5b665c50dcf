/*
 * Exercises the notepad commands that mail, print, colour and set the font of a document, without
 * a user or a mail program. Each dialog or launcher is replaced by a callable that inspects what
 * it is given, makes a choice and returns a result code. The tests then read the outcome from real
 * files, the host's editor, its settings and its logs. Mail and PDF output are read back by
 * outside tools, and the tests that need one are skipped when it is not installed.
 */
#include "notepad/commands/fontdialog.h"
#include "notepad/commands/notepadcommands.h"

#include "tests/notepad/commands/fakehost.h"
#include "tests/support/testenv.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// ---- Mail ----

// The message as Python's mail parser reads it.
QJsonObject parseMessage(const QString& path)
{
    // The script prints one JSON object. Payloads travel as hex because JSON cannot hold raw
    // bytes, and text is filled only for text parts without a file name, so the attachment is
    // compared through its bytes. A missing X-Unsent header would come out as the string None.
    const char* script = R"(
import email, email.utils, json, sys
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
parts = []
for p in m.iter_parts():
    parts.append({'type': p.get_content_type(), 'charset': p.get_content_charset() or '',
                  'cte': str(p.get('Content-Transfer-Encoding', '')),
                  'filename': p.get_filename() or '',
                  'name': email.utils.collapse_rfc2231_value(p.get_param('name', '', header='content-type')),
                  'text': p.get_content() if p.get_content_maintype() == 'text' and not p.get_filename() else '',
                  'bytes': p.get_payload(decode=True).hex()})
print(json.dumps({'subject': str(m['Subject'] or ''), 'to': m['To'] is not None, 'unsent': str(m['X-Unsent']),
                  'parts': parts}))
)";
    QProcess python;
    python.start("python3", {"-c", QString::fromUtf8(script), path});
    // A failed start, a run beyond 20 seconds or a Python error all give an empty object, which
    // the caller must check before reading fields.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(NotepadMail, TheMessageCarriesTheSelectionAsSubjectAndTheDocument)
{
    if (QStandardPaths::findExecutable("python3").isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // In the second row, start 6 and length 5 pick "there" out of "Hello there", and that becomes
    // the subject. Plain ASCII text is expected as 7bit; the umlauts and the euro sign call for
    // 8bit.
    struct Row {
        const char* name;
        QString text;
        int selStart, selLength;
        QString subject;
        QString cte;
    } rows[] = {
        {"ascii, nothing selected", "Hello there\r\nsecond line", 0, 0, "", "7bit"},
        {"selection as subject", "Hello there\r\nsecond line", 6, 5, "there", "7bit"},
        {"non-ascii", QString::fromUtf8("Gr\u00fc\u00dfe \u20ac"), 0, 5, QString::fromUtf8("Gr\u00fc\u00dfe"), "8bit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        platform::RichTextBox editor;
        editor.setText(row.text);
        editor.select(row.selStart, row.selLength);
        QString opened;
        // The callable stands in for the launcher: it notes the path and reports success, so no
        // mail program starts.
        const SendMail::Result r = mailDocument(editor, folder.path(), [&](const QString& path) {
            opened = path;
            return platform::LaunchResult{true, {}};
        });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(opened, r.messageFile);

        // The file is opened without text translation, so the comparison also proves that the \r\n
        // breaks reach the disk unchanged.
        QFile plain(folder.filePath("default.txt"));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(plain.readAll()), row.text);
        QFile rtf(folder.filePath("default.rtf"));
        ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
        const QByteArray rtfBytes = rtf.readAll();
        EXPECT_TRUE(rtfBytes.startsWith("{\\rtf"));

        const QJsonObject m = parseMessage(r.messageFile);
        ASSERT_FALSE(m.isEmpty());
        EXPECT_EQ(m["subject"].toString(), row.subject);
        EXPECT_FALSE(m["to"].toBool());
        EXPECT_EQ(m["unsent"].toString(), "1");
        const QJsonArray parts = m["parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        const QJsonObject body = parts[0].toObject();
        EXPECT_EQ(body["type"].toString(), "text/plain");
        EXPECT_EQ(body["charset"].toString().toLower(), "utf-8");
        EXPECT_EQ(body["cte"].toString(), row.cte);
        // Line ends are reduced to \n on both sides, but only the parsed body is trimmed, so a
        // row's text must not begin or end with white space.
        EXPECT_EQ(body["text"].toString().replace("\r\n", "\n").trimmed(), QString(row.text).replace("\r\n", "\n"));
        const QJsonObject attachment = parts[1].toObject();
        EXPECT_EQ(attachment["filename"].toString(), "default.rtf");
        // Named by its file name alone (the folder is nobody's business) and
        // typed as what it is.
        EXPECT_EQ(attachment["name"].toString(), "default.rtf");
        EXPECT_EQ(attachment["type"].toString(), "application/rtf");
        // Decoded from hex, the attachment must match default.rtf on disk byte for byte.
        EXPECT_EQ(QByteArray::fromHex(attachment["bytes"].toString().toLatin1()), rtfBytes);
    }
}

TEST(NotepadMail, NothingOpensWhenTheFilesCannotBeWritten)
{
    QTemporaryDir folder;
    // A folder below a plain file can be made by nobody, root included.
    const QString blocker = folder.filePath("plain-file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString blocked = blocker + "/mail";
    platform::RichTextBox editor;
    editor.setText("x");
    bool opened = false;
    const SendMail::Result r = mailDocument(editor, blocked, [&](const QString&) {
        opened = true;
        return platform::LaunchResult{true, {}};
    });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // The launcher must not run after a failed write, even though it would have reported success.
    EXPECT_FALSE(opened);
}

// The two files the mail takes are names of the notepad's own: a link planted under
// either (to the user's thesis) is never written through, the refusal names the
// file, and no mail opens.
TEST(NotepadMail, ALinkUnderItsFilesIsNotWrittenThroughAndNothingOpens)
{
    for (const char* name : {"default.txt", "default.rtf"}) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        const QString thesis = folder.filePath("thesis.txt");
        QFile kept(thesis);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("my thesis\n");
        kept.close();
        // Only one of the two names is a link in each pass, so the other file poses no obstacle
        // and the refusal must come from this one.
        ASSERT_TRUE(QFile::link(thesis, folder.filePath(name)));
        platform::RichTextBox editor;
        editor.setText("mailed text");
        bool opened = false;
        const SendMail::Result r = mailDocument(editor, folder.path(), [&](const QString&) {
            opened = true;
            return platform::LaunchResult{true, {}};
        });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(folder.filePath(name))) << r.error.toStdString();
        EXPECT_FALSE(opened);
        // Both ends are checked afterwards: the target keeps its content, and the link is still a
        // link, not replaced by a fresh file.
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("my thesis\n"));
        EXPECT_TRUE(QFileInfo(folder.filePath(name)).isSymLink());
    }
}

// ---- Print ----

QString pdfText(const QString& pdf)
{
    QProcess p;
    // The dash sends the text to standard output. The exit code is not looked at, so a missing PDF
    // reads as empty text; a test therefore needs at least one word it expects to find, not only
    // words that must be absent.
    p.start("pdftotext", {pdf, "-"});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs the print command with two hooks: preparePrinter turns the output into a PDF in a temporary
// folder, and printRunner answers the dialog. SetUp installs an accepting answer; a test may
// replace either hook before it calls the command.
struct PrintFixture : ::testing::Test {
    FakeHost host;
    QTemporaryDir dir;
    QString pdf;
    std::unique_ptr<NotepadCommands> commands;
    // Stays empty until the dialog hook runs, which lets the cancel test tell a declined dialog
    // from one that never appeared.
    std::optional<QAbstractPrintDialog::PrintRange> rangeShown;
    bool selectionOffered = false;
    void SetUp() override
    {
        pdf = dir.filePath("out.pdf");
        commands = std::make_unique<NotepadCommands>(host);
        commands->preparePrinter = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        };
        answer(QDialog::Accepted);
        host.editor()->setText("FIRSTWORD middle LASTWORD");
    }
    void answer(int result)
    {
        // The result is captured by value because the hook runs long after answer() has returned.
        // What the dialog offers is recorded before it is answered, and the title and the missing
        // page range are checked on each run.
        commands->printRunner = [this, result](QDialog& d) {
            auto& dialog = static_cast<QPrintDialog&>(d);
            rangeShown = dialog.printRange();
            selectionOffered = dialog.testOption(QAbstractPrintDialog::PrintSelection);
            EXPECT_EQ(dialog.windowTitle(), "Print");
            EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
            return result;
        };
    }
};

TEST_F(PrintFixture, ASelectionIsPreselectedAndPrintedAlone)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // FIRSTWORD fills positions 0 to 8 and a space position 9, so start 10 with length 6 is
    // exactly "middle".
    host.editor()->select(10, 6);
    commands->mnuFilePrint_Click();
    EXPECT_EQ(rangeShown, QAbstractPrintDialog::Selection);
    EXPECT_TRUE(selectionOffered);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("middle"));
    EXPECT_FALSE(text.contains("FIRSTWORD"));
    EXPECT_FALSE(text.contains("LASTWORD"));
}

TEST_F(PrintFixture, WithoutASelectionTheWholeTextIsPrinted)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    commands->mnuFilePrint_Click();
    EXPECT_EQ(rangeShown, QAbstractPrintDialog::AllPages);
    EXPECT_FALSE(selectionOffered);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("FIRSTWORD"));
    EXPECT_TRUE(text.contains("LASTWORD"));
}

TEST_F(PrintFixture, CancelPrintsNothingAndSaysNothing)
{
    // This replaces the accepting hook from SetUp; the dialog still runs, but no PDF may appear.
    answer(QDialog::Rejected);
    commands->mnuFilePrint_Click();
    EXPECT_TRUE(rangeShown.has_value());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFixture, APrinterThatCannotPrintIsReported)
{
    commands->preparePrinter = [this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        // The parent folder does not exist, so the PDF cannot be created and printing fails after
        // the dialog was accepted.
        p.setOutputFileName(dir.filePath("no such folder/out.pdf"));
    };
    // The recorder has to exist before the command runs, since it collects the message boxes shown
    // meanwhile.
    testenv::MessageRecorder boxes;
    commands->mnuFilePrint_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().title, " Page Print v1.04 Vantix");
    EXPECT_FALSE(boxes.shown.first().text.isEmpty());
}

// ---- Colours and font ----

struct DialogsFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<NotepadCommands> commands;
    void SetUp() override { commands = std::make_unique<NotepadCommands>(host); }
    QString setting(const char* key) const
    {
        // The default "<absent>" sets a key that was never written apart from one stored as empty.
        // The cast is needed because this method is const and so sees a const host.
        return const_cast<FakeHost&>(host).settings().value("Quarn Pad", "Settings", key, "<absent>");
    }
};

TEST_F(DialogsFixture, BackcolorCancelledChangesNothing)
{
    const QColor before = host.editor()->palette().color(QPalette::Base);
    commands->dialogs().runner = [](QDialog&) { return int(QDialog::Rejected); };
    commands->mnuFormatBackcolor_Click();
    EXPECT_EQ(host.editor()->palette().color(QPalette::Base), before);
    EXPECT_EQ(setting("Backcolor"), "<absent>");
}

TEST_F(DialogsFixture, BackcolorStoresTheColourNumber)
{
    commands->dialogs().runner = [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    };
    commands->mnuFormatBackcolor_Click();
    EXPECT_EQ(host.editor()->palette().color(QPalette::Base), QColor(1, 2, 3));
    // Red sits in the lowest byte, then green, then blue: 1 + 512 + 196608 gives 197121, stored as
    // decimal text.
    EXPECT_EQ(setting("Backcolor"), QString::number(1 + 2 * 256 + 3 * 65536));
}

TEST_F(DialogsFixture, CustomColoursStartAt254AndLastOnlyThroughConfirmedDialogs)
{
    ModCmnDlg& dialogs = commands->dialogs();
    QList<QColor> seen;
    // Each run first copies the 16 custom slots as the dialog finds them, then optionally defines
    // slot 0, then ends with the given result. So seen shows what earlier runs left behind, not
    // this run's own change. define and result are captured by value because the stored runner
    // outlives this call's parameters.
    const auto runWith = [&](std::optional<QColor> define, int result) {
        dialogs.runner = [&, define, result](QDialog&) {
            seen.clear();
            for (int i = 0; i < 16; ++i)
                seen.append(QColorDialog::customColor(i));
            if (define)
                QColorDialog::setCustomColor(0, *define);
            return result;
        };
        return dialogs.ShowColorDialog();
    };
    // An accepted dialog returns 0 and a cancelled one -1. The red defined here shows up in the
    // next run's first slot.
    EXPECT_EQ(runWith(QColor(Qt::red), QDialog::Accepted), 0);
    EXPECT_EQ(seen.count(QColor(254, 254, 254)), 16);
    EXPECT_EQ(runWith(QColor(Qt::blue), QDialog::Rejected), -1);
    EXPECT_EQ(seen.first(), QColor(Qt::red));
    runWith(std::nullopt, QDialog::Rejected);
    EXPECT_EQ(seen.first(), QColor(Qt::red)); // the cancelled blue was not kept
    // A new run starts afresh.
    dialogs.InitCommonDialogs(nullptr);
    runWith(std::nullopt, QDialog::Rejected);
    EXPECT_EQ(seen.count(QColor(254, 254, 254)), 16);
}

TEST_F(DialogsFixture, TheFontDialogShowsAndReturnsTheChoice)
{
    ModCmnDlg& dialogs = commands->dialogs();
    // Of the weights tried, only 700 comes back as bold; 600 and 800 do not. Sizes come back
    // whole, with halves going to the even neighbour: 10.5 gives 10 and 11.5 gives 12.
    struct Row {
        const char* name;
        bool startBold;
        int chosenWeight;
        double chosenSize;
        bool bold;
        int size;
    } rows[] = {
        {"bold stays bold", true, 700, 9, true, 9},
        {"semi-bold is not bold", true, 600, 9, false, 9},
        {"heavy is not bold", false, 800, 9, false, 9},
        {"a half rounds to even, down", false, 400, 10.5, false, 10},
        {"a half rounds to even, up", false, 400, 11.5, false, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from a fresh choice keeps one row's result from becoming the next row's
        // starting state.
        dialogs.font = FontChoice{};
        dialogs.font.FontName = "DejaVu Sans";
        dialogs.font.FontBold = row.startBold;
        dialogs.font.FontColor = 0x0000FF;
        int shownWeight = 0;
        dialogs.runner = [&](QDialog& d) {
            auto& f = static_cast<FontDialog&>(d);
            // Read before the new weight is set, so it holds what the dialog was opened with: 700
            // for bold, 400 otherwise.
            shownWeight = f.cboWeight->currentData().toInt();
            f.setWeight(row.chosenWeight);
            f.txtSize->setValue(row.chosenSize);
            f.chkUnderline->setChecked(true);
            return int(QDialog::Accepted);
        };
        EXPECT_EQ(dialogs.ShowFontDialog(), FontDialogResult::Confirmed);
        EXPECT_EQ(shownWeight, row.startBold ? 700 : 400);
        EXPECT_EQ(dialogs.font.FontBold, row.bold);
        EXPECT_EQ(dialogs.font.FontSize, row.size);
        EXPECT_TRUE(dialogs.font.FontUnderline);
        // The runner never touches the colour, so the starting value must come through the dialog
        // unchanged.
        EXPECT_EQ(dialogs.font.FontColor, 0x0000FF);
    }
}

TEST_F(DialogsFixture, TextFontAppliesAfterOkOnlyKeepsTheCaretAndTheChangedMark)
{
    host.editor()->setText("alpha beta gamma");
    host.editor()->select(6, 4);
    host.changed = false;
    commands->dialogs().runner = [](QDialog&) { return int(QDialog::Rejected); };
    commands->mnuFormatFont_Click();
    EXPECT_EQ(setting("Fontname"), "<absent>");
    // The log holds each switch of the host's ignore state. Even a cancelled dialog must leave a
    // closed pair, on then off, or the state would stay on.
    EXPECT_EQ(host.ignoreLog, (QList<bool>{true, false}));

    commands->dialogs().runner = [](QDialog& d) {
        auto& f = static_cast<FontDialog&>(d);
        f.setWeight(700);
        f.txtSize->setValue(14);
        f.chkItalic->setChecked(true);
        f.setColour(0x00FF00);
        return int(QDialog::Accepted);
    };
    commands->mnuFormatFont_Click();
    EXPECT_EQ(setting("FontSize"), "14");
    EXPECT_EQ(setting("Bold"), "True");
    EXPECT_EQ(setting("Italic"), "True");
    EXPECT_EQ(setting("Underline"), "False");
    EXPECT_EQ(setting("Color"), QString::number(0x00FF00));
    // The selection of four characters from 6 collapses to a caret at 6.
    EXPECT_EQ(host.editor()->SelLength(), 0);
    EXPECT_EQ(host.editor()->SelStart(), 6);
    EXPECT_FALSE(host.changed);
    EXPECT_TRUE(host.insertions.isEmpty());
    // Selecting everything before reading the format shows that the font reached the whole text
    // and not just the word that was selected.
    host.editor()->select(0, host.editor()->textLength());
    EXPECT_EQ(host.editor()->SelFontSize(), 14.0);
    EXPECT_EQ(host.editor()->SelBold(), true);
    EXPECT_EQ(host.editor()->SelColor(), 0x00FF00);
    host.scratchBox()->setText("s");
    // Two runs give two pairs; setting the scratch box text adds no entry.
    EXPECT_EQ(host.ignoreLog, (QList<bool>{true, false, true, false}));
}

TEST_F(DialogsFixture, AStoredSizeTooLargeShowsNoDialog)
{
    host.settings().setValue("Quarn Pad", "Settings", "FontSize", "5000");
    // Starts as true, where the test before started as false, so together they show that the mark
    // is preserved and not simply cleared.
    host.changed = true;
    bool shown = false;
    commands->dialogs().runner = [&](QDialog&) {
        shown = true;
        return int(QDialog::Accepted);
    };
    commands->mnuFormatFont_Click();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(host.changed);
    // The ignore state is switched on and off again even though the oversized font stopped the
    // dialog from opening.
    EXPECT_EQ(host.ignoreLog, (QList<bool>{true, false}));
}

TEST_F(DialogsFixture, PageSetupAnswers)
{
    // The runner accepts only a dialog with this object name and returns -5 otherwise, so the 0
    // also shows that the right dialog was opened.
    commands->dialogs().runner = [](QDialog& d) { return d.objectName() == "PageSetupDialog" ? int(QDialog::Accepted) : -5; };
    EXPECT_EQ(commands->dialogs().ShowPageSetup(), 0);
    commands->dialogs().runner = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_EQ(commands->dialogs().ShowPageSetup(), -1);
}

} // namespace
