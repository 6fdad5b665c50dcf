#pragma once

#include "notepad/commands/dateforms.h"
#include "notepad/commands/frmdate.h"
#include "notepad/commands/frmfind.h"
#include "notepad/commands/modass.h"
#include "notepad/commands/modcmndlg.h"

#include "mail/sendmail.h"
#include "platform/core/launcher.h"

#include <QDBusConnection>
#include <QLocale>
#include <QPointer>

#include <functional>
#include <optional>

class QPrinter;

namespace platform {
class RichTextBox;
}

namespace scrivane {

class NotepadHost;

// The notepad's font settings (section "Settings") with their defaults.
struct NotepadFontSettings {
    static FontChoice read(NotepadHost& host);
    static void store(NotepadHost& host, const FontChoice& font);
};

// Prints the editor's selection, or the whole text when nothing is selected,
// on `printer`. False with `error` set when the printer cannot be drawn on.
bool printEditor(const platform::RichTextBox& editor, QPrinter& printer, QString* error = nullptr);

// Writes "default.txt" and "default.rtf" into `folder` and composes the mail
// with the selection as subject and the document's text as body, "default.rtf"
// attached. When "default.rtf" cannot be written nothing is composed.
SendMail::Result mailDocument(const platform::RichTextBox& editor, const QString& folder,
                              const SendMail::Opener& open = {});

// The Setup, View, File, Edit, Tools and Help commands of the notepad that
// hand their work to a dialog, the desktop or another program. The main window
// keeps one, made after its controls exist, and connects its menu items here.
class NotepadCommands {
public:
    explicit NotepadCommands(NotepadHost& host);
    ~NotepadCommands();
    NotepadCommands(const NotepadCommands&) = delete;
    NotepadCommands& operator=(const NotepadCommands&) = delete;

    void mnuFormatFont_Click();
    void mnuFormatBackcolor_Click();
    void mnuFormatStats_Click();

    void mnuFilePageSetup_Click();
    void mnuFilePrint_Click();
    void mnuFileProperties_Click();
    void mnuFileSend_Click();
    void mnuFileAssociations_Click();
    void mnuTools_Click(int index);
    void mnuHelpHome_Click();
    void mnuAbout_Click();

    // Edit menu: Date and time, Find and Replace.
    void mnuEditDate_Click();
    void mnuEditFind_Click();

    // The statistics box's text for the editor, first line `firstLine`.
    [[nodiscard]] QString statisticsText(const QString& firstLine);

    [[nodiscard]] ModCmnDlg& dialogs() { return dialogs_; }
    [[nodiscard]] frmFind* findDialog() const { return find_; }
    [[nodiscard]] frmDate* dateDialog() const { return date_; }

    // Pass-ins: the install folder's launcher, the clock and locale of the date
    // forms, the folder of the mail files, how the mail and the home page are
    // opened, the bus Properties asks, how the print and association dialogs run.
    platform::Launcher launcher;
    DateForms::Clock clock;
    QLocale locale = QLocale::system();
    QString mailFolder;
    SendMail::Opener mailOpener;
    std::function<platform::LaunchResult(const QString& url)> openUrl;
    std::optional<QDBusConnection> propertiesBus;
    ModCmnDlg::Runner printRunner;
    // Set before the print dialog runs (tests print to a PDF file).
    std::function<void(QPrinter&)> preparePrinter;
    ModCmnDlg::Runner assocRunner;
    ModAss::Places assocPlaces = ModAss::Places::fromEnvironment();
    // Shows the suite's about box modeless and without owner; About makes it topmost.
    std::function<QWidget*()> showAbout;

    static inline const QString kHomePage = QStringLiteral("https://velmora.example/");
    static inline const QString kPrintErrorTitle = QStringLiteral(" Page Print v1.04 Vantix");

private:
    void statisticsBox(const QString& firstLine);
    void applyFontToWholeText(platform::RichTextBox& box, const FontChoice& font, int caret);

    NotepadHost& host_;
    ModCmnDlg dialogs_;
    QPointer<frmFind> find_;
    QPointer<frmDate> date_;
};

} // namespace scrivane
