/*
 * Carries out the notepad's menu commands: each handler asks the host for the editor and its
 * settings, then passes the work to a dialog, the printer, the mail composer, the desktop or
 * another program. The path of the open document travels in the editor's Tag, which is empty while
 * it is unsaved. Font and background colour are applied to the editor and also written to the
 * settings store. Runners and openers held as members replace the real dialogs and desktop calls
 * when they are set. The host is kept by reference and must outlive the commands object.
 */
#include "notepad/commands/notepadcommands.h"

#include "notepad/commands/frmassoc.h"
#include "notepad/commands/frmdate.h"
#include "notepad/commands/frmfind.h"
#include "notepad/commands/notepadhost.h"
#include "notepad/commands/statistics.h"
#include "notepad/commands/tools.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/gui/desktopopen.h"
#include "platform/widgets/fileproperties.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/printpages.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"

#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <utility>

namespace scrivane {

namespace {

const QString kSection = QStringLiteral("Settings");

// Scrolls until `line` is the first visible line: a page at a time, then a
// line at a time, stopping at the top, at the end, or when nothing moves.
void scrollToLine(platform::RichTextBox& box, int line)
{
    using Step = platform::RichTextBox::ScrollStep;
    const int lastLine = box.lineCount() - 1;
    // The bound ends the loop even if the box keeps moving without ever reaching the line.
    for (int guard = 0; guard < 100000; ++guard) {
        const int first = box.firstVisibleLine();
        // Besides the exact hit, this stops when the line lies above an already reached top or
        // below a first visible line that is already the last one.
        if (first == line || (line < first && first == 0) || (line > first && first >= lastLine))
            return;
        const int before = first;
        box.scrollBy(line > first ? Step::LineDown : Step::LineUp);
        // A step that moves nothing means the box cannot scroll further, as when the rest of the
        // text already fits in the view.
        if (box.firstVisibleLine() == before)
            return;
    }
}

} // namespace

FontChoice NotepadFontSettings::read(NotepadHost& host)
{
    auto& store = host.settings();
    const QString app = host.settingsApp();
    FontChoice f;
    f.FontName = store.value(app, kSection, QStringLiteral("Fontname"), QStringLiteral("Lucida Console"));
    const double size = store.value(app, kSection, QStringLiteral("FontSize"), QStringLiteral("9")).toDouble();
    // Rounded and clamped before narrowing, since converting a double outside the 16-bit range is
    // undefined. "9.5" gives 10 and "40000" gives 32767, which ShowFontDialog then refuses as too
    // large; text that is no number gives 0.
    f.FontSize = std::int16_t(std::clamp(std::round(size), -32768.0, 32767.0));
    f.FontBold = store.boolValue(app, kSection, QStringLiteral("Bold"), false);
    f.FontItalic = store.boolValue(app, kSection, QStringLiteral("Italic"), false);
    f.FontStrikeThru = store.boolValue(app, kSection, QStringLiteral("StrikeThru"), false);
    f.FontUnderline = store.boolValue(app, kSection, QStringLiteral("Underline"), false);
    f.FontColor = std::int32_t(store.value(app, kSection, QStringLiteral("Color"), QStringLiteral("0")).toLongLong());
    // The weight has no setting of its own and is derived from Bold, so any other weight the
    // dialog ended on is not remembered.
    f.weight = f.FontBold ? 700 : 400;
    return f;
}

// Uses the same section and keys as read(); a key changed in one must be changed in the other, or
// the setting falls back to its default.
void NotepadFontSettings::store(NotepadHost& host, const FontChoice& font)
{
    auto& store = host.settings();
    const QString app = host.settingsApp();
    store.setValue(app, kSection, QStringLiteral("Fontname"), font.FontName);
    store.setValue(app, kSection, QStringLiteral("FontSize"), QString::number(font.FontSize));
    store.setBool(app, kSection, QStringLiteral("Bold"), font.FontBold);
    store.setBool(app, kSection, QStringLiteral("Italic"), font.FontItalic);
    store.setBool(app, kSection, QStringLiteral("StrikeThru"), font.FontStrikeThru);
    store.setBool(app, kSection, QStringLiteral("Underline"), font.FontUnderline);
    store.setValue(app, kSection, QStringLiteral("Color"), QString::number(font.FontColor));
}

bool printEditor(const platform::RichTextBox& editor, QPrinter& printer, QString* error)
{
    // Checked before any drawing, so that a missing printer gets its own message.
    if (!printer.isValid()) {
        if (error)
            *error = QStringLiteral("No printer is available.");
        return false;
    }
    const platform::WriteResult printed = platform::printPages(printer, [&editor](QPagedPaintDevice& pages) {
        editor.SelPrint(&pages);
        return true;
    });
    if (!printed) {
        // Output to a file can fail for reasons the user can act on, so the writer's message is
        // passed on; a real printer gets a general sentence.
        if (error)
            *error = platform::printsToFile(printer) ? printed.message()
                                                     : QStringLiteral("The printer could not print the document.");
        return false;
    }
    return true;
}

SendMail::Result mailDocument(const platform::RichTextBox& editor, const QString& folder,
                              const SendMail::Opener& open)
{
    QString base = folder;
    // "/tmp/mail" becomes "/tmp/mail/", so the file names can simply be appended.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QDir().mkpath(base);
    const QString textPath = base + QStringLiteral("default.txt");
    const QString rtfPath = base + QStringLiteral("default.rtf");
    // Names of the notepad's own: never written through a link or into another file
    // planted there. The plain copy is a courtesy for the user; the mail needs the RTF
    // one. Either refused is said, and no mail opens.
    for (const auto& [path, type] : {std::pair{textPath, platform::RichTextBox::FileType::Text},
                                     std::pair{rtfPath, platform::RichTextBox::FileType::Rtf}}) {
        // The plain text is saved first: if it is refused the RTF file is not touched, and if the
        // RTF is refused the new plain copy stays behind.
        if (const platform::WriteResult written = platform::FileWriter::save(platform::FileWriter::OwnName(path), editor.fileBytes(type));
            !written) {
            SendMail::Result failed;
            failed.error = written.message();
            return failed;
        }
    }
    QString error;
    // The RTF file is read back into a box of its own, so the body is the text of the very file
    // that is attached and the user's editor is left alone. A file that cannot be read back also
    // stops the mail.
    platform::RichTextBox scratch;
    if (!scratch.LoadFile(rtfPath, platform::RichTextBox::FileType::Rtf, &error)) {
        SendMail::Result failed;
        failed.error = error;
        return failed;
    }
    SendMail::Mail mail;
    mail.BodyFormat = QStringLiteral("TEXT");
    mail.MailTo = mail.Cc = mail.Bcc = QStringLiteral(" ");
    // The selection serves as the subject, so with nothing selected the subject is empty.
    mail.Subject = editor.SelText();
    mail.Body = scratch.Text();
    mail.AttachmentPath = rtfPath;
    return SendMail::ComposeMail(mail, base, open);
}

// The host must already have its main window here, because the dialogs take it as their owner at
// once.
NotepadCommands::NotepadCommands(NotepadHost& host)
    : launcher(platform::Folders::installFolder()),
      clock([] { return QDateTime::currentDateTime(); }),
      host_(host)
{
    dialogs_.InitCommonDialogs(host.mainWindow());
}

// Both dialogs hold a reference to the host, so they must not outlive this object. If the main
// window has already destroyed them as its children, the QPointers are null and the deletes do
// nothing.
NotepadCommands::~NotepadCommands()
{
    delete find_.data();
    delete date_.data();
}

// The setters work on the current selection, so the whole text is selected first and the caret
// goes back last.
void NotepadCommands::applyFontToWholeText(platform::RichTextBox& box, const FontChoice& font, int caret)
{
    box.select(0, box.textLength());
    box.setSelColor(font.FontColor);
    box.setSelFontName(font.FontName);
    // A size of zero or less, as an unreadable setting gives, leaves the sizes in the text as they
    // are.
    if (font.FontSize > 0)
        box.setSelFontSize(font.FontSize);
    box.setSelBold(font.FontBold);
    box.setSelItalic(font.FontItalic);
    box.setSelStrikeThru(font.FontStrikeThru);
    box.setSelUnderline(font.FontUnderline);
    box.setSelStart(caret);
}

void NotepadCommands::mnuFormatFont_Click()
{
    platform::RichTextBox* rtf = host_.editor();
    if (!rtf)
        return;
    // Taking on a new font is not an edit: the changed flag is remembered here and recording is
    // off until the end, so the flag and the undo history stay as they were.
    const bool changed = host_.documentChanged();
    host_.ignoreChange(true);
    const int firstLine = rtf->firstVisibleLine();
    const int caret = rtf->SelStart();

    // Read afresh each time, so the dialog starts from the stored settings and not from what it
    // last held.
    dialogs_.font = NotepadFontSettings::read(host_);
    // Stored and applied after OK only; Cancel (or a size the dialog cannot
    // take) leaves the settings and the text as they are.
    if (dialogs_.ShowFontDialog() == FontDialogResult::Confirmed) {
        NotepadFontSettings::store(host_, dialogs_.font);
        host_.freezeDrawing(true);
        applyFontToWholeText(*rtf, dialogs_.font, caret);
        if (platform::RichTextBox* scratch = host_.scratchBox())
            applyFontToWholeText(*scratch, dialogs_.font, caret);
        // Selecting everything and moving the caret can scroll the view, so the old first line is
        // brought back before drawing is thawed.
        scrollToLine(*rtf, firstLine);
        host_.freezeDrawing(false);
    }

    host_.ignoreChange(false);
    // Restored on every path, Cancel included, because recording was switched off before the
    // dialog opened.
    host_.setDocumentChanged(changed);
    rtf->setFocus();
}

void NotepadCommands::mnuFormatBackcolor_Click()
{
    std::int32_t colour = dialogs_.ShowColorDialog();
    if (colour == -1)
        return;
    if (colour < 0)
        colour = -colour;
    // Without an editor the colour is still stored below.
    if (platform::RichTextBox* rtf = host_.editor()) {
        QPalette p = rtf->palette();
        p.setColor(QPalette::Base, colourOf(colour));
        rtf->setPalette(p);
    }
    // Stored as a decimal colour number: white is 16777215.
    host_.settings().setValue(host_.settingsApp(), kSection, QStringLiteral("Backcolor"), QString::number(colour));
}

QString NotepadCommands::statisticsText(const QString& firstLine)
{
    const platform::RichTextBox* rtf = host_.editor();
    // Without an editor the defaults stand: no words, no characters, one line.
    const TextStatistics stats = rtf ? TextStatistics::of(rtf->Text(), rtf->lineCount()) : TextStatistics{};
    return stats.message(firstLine, locale);
}

void NotepadCommands::statisticsBox(const QString& firstLine)
{
    platform::showMessage(host_.mainWindow(), kStatisticsTitle, statisticsText(firstLine), platform::MsgButtons::Ok,
                          platform::MsgIcon::Information);
}

void NotepadCommands::mnuFormatStats_Click()
{
    platform::RichTextBox* rtf = host_.editor();
    statisticsBox(rtf ? rtf->Tag() : QString());
}

void NotepadCommands::mnuFilePageSetup_Click()
{
    (void)dialogs_.ShowPageSetup();
}

void NotepadCommands::mnuFilePrint_Click()
{
    platform::RichTextBox* rtf = host_.editor();
    if (!rtf)
        return;
    QPrinter printer;
    // Runs before the dialog is built, so the dialog opens on the printer as prepared.
    if (preparePrinter)
        preparePrinter(printer);
    QPrintDialog dialog(&printer, host_.mainWindow());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // The selection choice is offered, and preselected, only when there is something selected.
    const bool selected = rtf->SelLength() > 0;
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selected);
    if (selected)
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    const int answer = printRunner ? printRunner(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return;
    QString error;
    if (!printEditor(*rtf, printer, &error))
        platform::showMessage(host_.mainWindow(), kPrintErrorTitle, error, platform::MsgButtons::Ok);
}

void NotepadCommands::mnuFileProperties_Click()
{
    platform::RichTextBox* rtf = host_.editor();
    const QString path = rtf ? rtf->Tag() : QString();
    // The file manager's own properties window is tried first for a saved file that still exists.
    // If it cannot be shown, the statistics box appears with the path as its first line; a path
    // that has vanished is treated like an unsaved document.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QDBusConnection bus = propertiesBus ? *propertiesBus : QDBusConnection::sessionBus();
        if (platform::showFileManagerProperties(path, bus))
            return;
        statisticsBox(path);
        return;
    }
    statisticsBox(kNotYetSaved);
}

void NotepadCommands::mnuFileSend_Click()
{
    platform::RichTextBox* rtf = host_.editor();
    if (!rtf)
        return;
    // Nothing is reported: a message that could not be written simply does not open.
    (void)mailDocument(*rtf, mailFolder.isEmpty() ? SendMail::AppFolder() : mailFolder, mailOpener);
}

void NotepadCommands::mnuFileAssociations_Click()
{
    QWidget* main = host_.mainWindow();
    // The main window leaves the topmost layer so that it does not cover the dialog. It is not put
    // back afterwards, which is why the menu check is cleared as well.
    if (main)
        platform::setTopmost(main, false);
    host_.setAlwaysOnTopChecked(false);
    // The dialog works on this object, so it is declared first and destroyed last.
    ModAss::Associations associations(assocPlaces);
    frmAssoc dialog(associations, main);
    if (main)
        platform::centreOnOwner(&dialog, main);
    if (assocRunner)
        assocRunner(dialog);
    else
        dialog.exec();
}

void NotepadCommands::mnuTools_Click(int index)
{
    platform::RichTextBox* rtf = host_.editor();
    const platform::LaunchResult started = NotepadTools::start(launcher, index, rtf ? rtf->Tag() : QString());
    // The launch error goes into the box's title and the fixed sentence into its body.
    if (!started)
        platform::showMessage(host_.mainWindow(), started.error, NotepadTools::kNotConnected, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}

void NotepadCommands::mnuHelpHome_Click()
{
    (void)(openUrl ? openUrl(kHomePage) : platform::openWithDesktop(kHomePage));
}

void NotepadCommands::mnuAbout_Click()
{
    if (!showAbout)
        return;
    // The function may return no widget, and then there is nothing to raise.
    if (QWidget* box = showAbout())
        platform::setTopmost(box, true);
}

void NotepadCommands::mnuEditDate_Click()
{
    // The main window keeps its place in the topmost layer: taking it out and
    // putting it back makes the window system a new native window, mapped after
    // the dialog and so stacked above it, and the dialog seemed not to open. The
    // dialog, topmost itself and owned by the main window, comes up above it.
    QWidget* main = host_.mainWindow();
    date_ = new frmDate(host_, clock, locale, main);
    platform::showInFront(date_);
    if (main)
        platform::centreOnOwner(date_, main);
}

void NotepadCommands::mnuEditFind_Click()
{
    // One find dialog is kept and reused. It is centred only when new, so a later call leaves it
    // where the user moved it.
    const bool fresh = !find_;
    if (fresh)
        find_ = new frmFind(host_, host_.mainWindow());
    find_->show();
    if (fresh && host_.mainWindow())
        platform::centreOnOwner(find_, host_.mainWindow());
    find_->raise();
    find_->activateWindow();
    platform::RichTextBox* rtf = host_.editor();
    // Set on every call, so the search text follows the current selection and is emptied when
    // there is none.
    find_->cboFind->setEditText(rtf ? rtf->SelText() : QString());
}

} // namespace scrivane
