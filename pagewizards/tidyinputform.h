#pragma once

#include "pagewizards/wizardtext.h"

#include <QDialog>

#include <cstddef>

class QLabel;
class QListView;
class QProgressBar;
class QLineEdit;
class QPushButton;

namespace platform {
class Launcher;
class PlainTextBox;
}

namespace htmleditor {

class TidyMessageModel;
class TidyMessages;
class TidyPassControl;

// What the Tidy dialog reaches of the source editor window that opens it.
class TidyHost {
public:
    virtual ~TidyHost() = default;
    [[nodiscard]] virtual QString sourceText() const = 0;
    virtual void setSourceText(const QString& text) = 0;
    // The "&Debug Code" item's tick: a fix was set since the page was loaded.
    [[nodiscard]] virtual bool fixMark() const = 0;
    virtual void setFixMark(bool on) = 0;
    // Keeps the editor's text as its backup, which belongs to the file that text is of
    // (the editor's Restore Old reads it).
    virtual void saveBackup() = 0;
    // Shows an address in the preview browser window.
    virtual void showAddress(const QString& url) = 0;
    // Where the editor window stands, for Corvello's placement over it; empty when minimized.
    [[nodiscard]] virtual QRect editorGeometry() const { return {}; }
    // Which text the editor holds: another number once it has taken another page or
    // file (or was emptied), so that code taken from one is never set into another.
    [[nodiscard]] virtual quint64 textGeneration() const = 0;
    // Saves `text` as a file the user names; false when nothing was written.
    virtual bool saveTextAs(const QString& text) = 0;
};

// "Fixing Code Betta 1.01": cleans the source editor's code with HTML Tidy.
class TidyInputForm : public QDialog {
    Q_OBJECT
public:
    // `debugFolder` holds Config.cfg, Config2.cfg and Report.txt.
    TidyInputForm(TidyHost& host, const platform::Launcher& launcher, const QString& debugFolder,
                  wizards::Build build = wizards::Build::Lumbrae);
    // A pass still running when the dialog goes is cancelled.
    ~TidyInputForm() override;

    void DoTidyStrings1_Click(); // HTML
    void Command2_Click();       // XHTML 1.0
    void Command1_Click();       // Set
    void Browse4Config_Click();  // Edit..
    void Browse4Error_Click();   // View..
    void Command3_Click();       // the W3C link

    // Ends the running pass: its output is dropped, the boxes stay as they were.
    void CancelPass_Click();
    // A pass is running (the bar moves and Cancel stands beside it).
    [[nodiscard]] bool passRunning() const { return passControl_ != nullptr; }
    // The dialog was closed while its first pass ran (the pass is cancelled and the user
    // told so): its opener does not show it.
    [[nodiscard]] bool closedDuringFirstPass() const { return closedDuringFirstPass_; }

    [[nodiscard]] QString output() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString label() const;

    static constexpr const char* kW3cAddress = "https://www.w3.org/";

protected:
    // While a pass runs, the user's input reaches this dialog only: the program's
    // other windows wait, as they would under a modal dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void RunTidy();
    void RunTidy(const QString& input);
    void openInNotepad(const QString& path);
    // The dialog's own note, in rows the message list shows whole at its width.
    void appendNote(TidyMessages& messages, const QString& note) const;

    TidyHost& host_;
    const platform::Launcher& launcher_;
    QString debugFolder_;
    wizards::Build build_;
    QLineEdit* ConfigFile;
    QLineEdit* ErrorFile;
    // A big page's code and cleaned code: boxes that keep a text in one buffer and
    // lay out only the lines in view, so filling one costs about a copy of the page.
    platform::PlainTextBox* MarkupInput;
    QLabel* Label3;
    platform::PlainTextBox* MarkupOutput;
    // What Label3 said when the output box got its text: a pass that ends without
    // output (cancelled, failed) leaves the box's text, so the label goes back to it.
    QString outputLabel_;
    // One row per message: a messy page gives millions, which a list shows at once
    // where a text box would lay each out as a paragraph; rows are formatted as shown.
    QListView* StatusInfo;
    TidyMessageModel* statusLines_;
    QProgressBar* PassProgress;
    QPushButton* CancelPass;
    TidyPassControl* passControl_ = nullptr; // the running pass's
    bool closeAfterPass_ = false;             // a close asked for while a pass ran
    bool firstPass_ = true;                   // the pass of the opening runs
    bool closedDuringFirstPass_ = false;
    std::size_t takenHash_ = 0;               // of the editor's text the dialog took
    quint64 takenGeneration_ = 0;             // which text of the editor that was
};

} // namespace htmleditor
