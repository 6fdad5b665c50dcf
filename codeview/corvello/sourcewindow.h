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
    bool writePage(const QString&, const QString&, QString* error) override;
    void loadPage(const QString&) override {}
    void setPageHtml(const QString&) override {}
    void setMainStatusText(const QString&) override {}
    void setMainCaption(const QString&) override {}
    QString insertHtmlAtSelection(const QString&) override { return {}; }
    QString replaceSelectionHtml(const QString&) override { return {}; }
    QString setMapObject(const QString&) override { return {}; }
    void focusMainWindow() override {}
    void focusPage() override {}
    bool writePlainText(const QString&, const QString&, QString* error) override;
    [[nodiscard]] QMenu* lentMenu(codeview::LentMenu) override { return nullptr; }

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

    // File commands. Save and Save As answer whether the text was written.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();
    bool nnuFileSaveAs_Click();

    void mnuTools_Click(int index);
    void mnuHrafFavorites_Click();
    void mnuHrafLinks_Click();
    void Addbgmusic_Click();
    void cmdColor1_Click();
    void Command4_Click();
    void Command1_Click(); // Store
    void mnnLineBraker_Click();
    void mnuHelpAbout_Click();
    void mnuViewFix_Click(); // the Tidy dialog
    void tableWizard_Click();
    void marqueeWizard_Click();
    void formActionWizard_Click();
    void symbol_Click();
    void dateTime_Click();

    // The windows the editor opened, which close with it.
    [[nodiscard]] QList<QWidget*> ownWindows() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addFileItems();
    void addToolsAndHelp();
    void addInsertItems();
    void addViewItems();
    void addColourMemory();
    void insertLink(const QString& startFolder);
    void keep(QWidget* window);
    // The question before changes are lost: true to go on.
    bool askToKeepChanges();

    frmDocument& document_;
    CorvelloHost& corvelloHost_;
    std::unique_ptr<TidyTarget> tidyTarget_;
    std::unique_ptr<platform::Launcher> tidyLauncher_;
    std::unique_ptr<htmleditor::TidyInputForm> tidy_;
    QString lastFileName_;
    QPushButton* cmdColor1 = nullptr;
    QPushButton* cmdColor2 = nullptr;
    QList<QPointer<QWidget>> windows_;
};

} // namespace corvello
