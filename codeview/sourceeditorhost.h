#pragma once

#include "codeview/sourceeditorprofile.h"

#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"

#include <QList>
#include <QString>

#include <optional>

class QMenu;
class QWidget;

namespace platform {
class SettingsStore;
}

namespace codeview {

// The menus of the main window that the source editor window lends.
enum class LentMenu { Tools, Plugs, Help };

// The code wizards the window opens ("&Wizards and Scripts" and the tool bar's
// "Table"); they belong to the program and write their text at CE1's caret.
enum class SourceWizard { FormAction, Table, Marquee };

// What the source editor window needs of the program that holds it: the main
// window's mode word and page, the hand-backs into the page, the writers, the
// lent menus and the program's differences. The HTML editor's main window (or an
// adapter over it) and the source editor program implement this; tests give a fake.
class SourceEditorHost {
public:
    virtual ~SourceEditorHost() = default;

    // The program's differences; read once when the window is built.
    [[nodiscard]] virtual SourceEditorProfile profile() const = 0;

    // The settings store of the window's placement, language and display options.
    [[nodiscard]] virtual platform::SettingsStore& settings() = 0;

    // The main window's mode word ("Edit", "Insert", "Insert2", "map" or anything).
    [[nodiscard]] virtual QString modeWord() const = 0;

    // The page in the main window's editing control: its HTML, and the full path
    // of its file (empty while the page has never been saved).
    [[nodiscard]] virtual QString pageHtml() const = 0;
    [[nodiscard]] virtual QString pagePath() const = 0;

    // Save Code, before the page is written: the editing control leaves browse
    // mode and the main window's "Pre&view mode" item is enabled.
    virtual void leaveBrowseMode() = 0;
    // Writes the text as the page file through the main window's writer (the
    // page's encoding, whole or nothing). False with `error` set when it cannot (empty:
    // the user said no). `agreed` is the file as the user agreed to write over it (the
    // window's decision, mayWriteText): a change since is asked about before the write.
    virtual bool writePage(const QString& path, const QString& text, const platform::FileIdentity& agreed,
                           QString* error) = 0;
    // After a writePage that was done: the page's file as that write made it (see
    // FileWriter::lastSaveOf), which the window keeps, never a look at the name; not
    // known where the host wrote no file.
    [[nodiscard]] virtual platform::FileIdentity pageWritten(const QString& path) const
    {
        (void)path;
        return {};
    }
    // After a writePage that read the page again (a reading the program guessed, replaced
    // by the charset the user named, the edits kept): the page's text as read again, which
    // the window shows in place of its own, as later writes are in that charset. Nothing
    // after any other write; given once.
    [[nodiscard]] virtual std::optional<QString> takePageReadAgain() { return std::nullopt; }
    // Loads the page file into the editing control with the main window's checks
    // (this also unchecks the window's "&Debug Code").
    virtual void loadPage(const QString& path) = 0;
    // Puts the text into the page that has no file yet; the page stays unsaved.
    virtual void setPageHtml(const QString& text) = 0;
    // The main window's status panel 1 and caption after Save Code.
    virtual void setMainStatusText(const QString& text) = 0;
    virtual void setMainCaption(const QString& caption) = 0;

    // Insert Code: the text goes in before the page selection, which stays.
    // Update Code: the text replaces the page selection. Set object: the text
    // becomes the code pane's text and the page map writes the element back.
    // Each gives the reason it failed, or empty text.
    virtual QString insertHtmlAtSelection(const QString& text) = 0;
    virtual QString replaceSelectionHtml(const QString& text) = 0;
    virtual QString setMapObject(const QString& text) = 0;

    // Where the focus goes after a hand-back (the main window) and after Cancel
    // (the page's editing control).
    virtual void focusMainWindow() = 0;
    virtual void focusPage() = 0;

    // Writes text as a plain-text file of the user's through the main window's writer.
    virtual bool writePlainText(const platform::FileWriter::UsersName& path, const QString& text, QString* error) = 0;
    // Whether the window's Save and Save As of `path` go to writePage: the main
    // window's page file is written the page's way (its encoding, a character it
    // cannot hold as a character reference). Any other file is written back as it
    // was read, by the window.
    [[nodiscard]] virtual bool keepsFileItself(const QString& /*path*/) const { return false; }
    // The page file `path` names (one keepsFileItself answers true for) as the main
    // window last read or wrote it (writePage included): a save of the window onto it
    // first asks when another program has changed or deleted it since. Nothing is
    // recorded where no file is kept by the host.
    [[nodiscard]] virtual platform::FileIdentity pageFileIdentity(const QString& /*path*/) const { return {}; }
    // Every file of the page the main window keeps a record of (the page's, and the own
    // file of a page shown from a copy of its own), as it last read or wrote each. The
    // window copies them when it takes the page's text, and keeps its own from then on.
    [[nodiscard]] virtual QList<platform::FileIdentity> pageFileRecords() const { return {}; }
    // The main window's menu of that role, popped up by the window as its own;
    // null when the program has none.
    [[nodiscard]] virtual QMenu* lentMenu(LentMenu which) = 0;

    // Whether the program has that wizard; its items stay disabled otherwise.
    [[nodiscard]] virtual bool hasWizard(SourceWizard /*which*/) const { return false; }
    // Opens the wizard modeless, owned by `window` (the source editor window).
    virtual void openWizard(SourceWizard /*which*/, QWidget* /*window*/) {}

    // Shows an address in the program's own browser window; false when the
    // program has none (the desktop's browser opens it then).
    virtual bool showAddress(const QString& url) { return false; }
};

} // namespace codeview
