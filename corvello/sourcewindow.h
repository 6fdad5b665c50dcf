#pragma once

#include "codeview/frmcodeeditor.h"
#include "codeview/sourceeditorhost.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace platform {
class Launcher;
class SettingsStore;
} // namespace platform

namespace htmleditor {
class TidyInputForm;
}

namespace corvello {

class frmDocument;
class TidyTarget;

// Corvello's side of the source editor window: the program's differences, its
// settings, and nothing of a main window (it is the program's own main window).
class CorvelloHost : public codeview::SourceEditorHost {
public:
    explicit CorvelloHost(platform::SettingsStore& settings) : settings_(settings) {}

    [[nodiscard]] codeview::SourceEditorProfile profile() const override;
    [[nodiscard]] platform::SettingsStore& settings() override { return settings_; }
    [[nodiscard]] QString modeWord() const override { return {}; }
    [[nodiscard]] QString pageHtml() const override { return {}; }
    [[nodiscard]] QString pagePath() const override { return {}; }
    void leaveBrowseMode() override {}
    bool writePage(const QString&, const QString&, const platform::FileIdentity&, QString* error) override;
    void loadPage(const QString&) override {}
    void setPageHtml(const QString&) override {}
    void setMainStatusText(const QString&) override {}
    void setMainCaption(const QString&) override {}
    QString insertHtmlAtSelection(const QString&) override { return {}; }
    QString replaceSelectionHtml(const QString&) override { return {}; }
    QString setMapObject(const QString&) override { return {}; }
    void focusMainWindow() override {}
    void focusPage() override {}
    bool writePlainText(const platform::FileWriter::UsersName&, const QString&, QString* error) override;
    [[nodiscard]] QMenu* lentMenu(codeview::LentMenu) override { return nullptr; }
    // The window opens its wizards itself.
    [[nodiscard]] bool hasWizard(codeview::SourceWizard) const override { return true; }

private:
    platform::SettingsStore& settings_;
};

// The file and colour dialogs the window asks; tests put their own in.
struct WindowDialogs {
    // The chosen file, or the empty text when cancelled. `fileName` is the
    // dialog's last file name, which it starts with.
    std::function<QString(QWidget* parent, const QString& startFolder, const QString& filter,
                          const QString& fileName)>
        openFile;
    std::function<QString(QWidget* parent, const QString& fileName)> saveFile;
    // An invalid colour means cancelled.
    std::function<QColor(QWidget* parent, const QColor& start)> chooseColour;
};

// Corvello's editor window: the shared source editor window with the program's
// File commands, Tools and Help menus, its own insertions and wizards, and the
// close that asks before changes are lost.
class SourceWindow : public frmCodeEditor {
    Q_OBJECT
public:
    SourceWindow(frmDocument& document, CorvelloHost& host, QWidget* parent = nullptr);
    ~SourceWindow() override;

    static constexpr const char* kCaption = "Quarn Source Editor 1.04.6 ";

    // Dialogs and the folder the Tools programs are looked for in.
    static void setDialogs(WindowDialogs dialogs);
    static void setToolFolder(const QString& folder);

    // The start-up's loaded text: the path panel, the reference text and CE1.
    void ReadOptions() { ReadOption(); }
    [[nodiscard]] bool documentChanged() const;
    // The start-up's text is the plain text read out of the rich-text file `path`: it is
    // not that file's text, and Save asks for a name before writing it there.
    void showsPlainTextOf(const QString& path) { plainTextOf_ = path; }
    // The start-up's text came from `origin`.
    void takeTextOf(const platform::TextOrigin& origin) { setTextOrigin(origin); }

    // File commands. Save and Save As answer whether the text was written.
    void mnuFileNew_Click() override;
    void mnuFileOpen_Click() override;
    bool mnuFileSave_Click() override;
    bool nnuFileSaveAs_Click() override;
    bool saveTextAsFile(const QString& text) override;
    // As New and Open: changes not saved go only when the user says so.
    bool mayReplaceText() override { return askToKeepChanges(); }

    void mnuTools_Click(int index);
    void mnuHrafFavorites_Click() override;
    void mnuHrafLinks_Click() override;
    void Addbgmusic_Click() override;
    void cmdColor1_Click() override;
    void mnnLineBraker_Click();
    void mnuHelpAbout_Click();
    void mnuViewFix_Click() override; // the Tidy dialog
    void openWizard(codeview::SourceWizard which) override;
    void tableWizard_Click();
    void marqueeWizard_Click();
    void formActionWizard_Click();
    void mnuInsSymbol_Click() override;
    void mnuInsTime_Click() override;

    // The windows the editor opened, which close with it.
    [[nodiscard]] QList<QWidget*> ownWindows() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addFileItems();
    void addToolsAndHelp();
    void addViewItems();
    void insertLink(const QString& startFolder);
    void keep(QWidget* window);
    // The question before changes are lost: true to go on.
    bool askToKeepChanges();
    // Before the text is written to `path`: when that is the document's file and another
    // program changed it (or, for Save, deleted it) since it was read or saved here,
    // asks whether to write it anyway. False: nothing is written.

    frmDocument& document_;
    CorvelloHost& corvelloHost_;
    QString plainTextOf_; // see showsPlainTextOf
    std::unique_ptr<TidyTarget> tidyTarget_;
    std::unique_ptr<platform::Launcher> tidyLauncher_;
    std::unique_ptr<htmleditor::TidyInputForm> tidy_;
    QString lastFileName_;
    QList<QPointer<QWidget>> windows_;
};

} // namespace corvello
