#pragma once

#include "hexview/forms/findhost.h"

#include <QDialog>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find and replace dialogs. They prepare their fields, call the editor's
// search engine and report the outcome; their last hits live in the editor's
// SearchMemory so that they outlast the windows as the dialogs' objects do.
class FindDialogBase : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] QLineEdit* searchField() const { return Text1; }
    void setSearchText(const QString& text);

protected:
    FindDialogBase(FindHost* editor, const QString& name, const QString& caption);
    void message(const QString& text);
    // The outcome of a search: a hit is remembered, a miss reported.
    void outcome(qint64 hit, qint64& lastHit, bool redrawBeforeEnd);
    void waitCursor(bool on);
    QRadioButton* addOption(const QString& name, const QString& caption, bool checked);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    virtual void escape() = 0;

    FindHost* editor_;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
};

class frmFindHex : public FindDialogBase {
    Q_OBJECT
public:
    explicit frmFindHex(FindHost* editor);
public slots:
    void Command1_Click();
    void Command3_Click();
    void Command2_Click();

protected:
    void escape() override { Command2_Click(); }

private:
    QRadioButton* down_ = nullptr;
};

class frmFindReplaceHex : public FindDialogBase {
    Q_OBJECT
public:
    explicit frmFindReplaceHex(FindHost* editor);
    [[nodiscard]] bool armed() const;
public slots:
    void Command1_Click();
    void Command5_Click();
    void Command4_Click();
    void Command2_Click();

protected:
    void escape() override { Command2_Click(); }

private:
    bool prepare();
    QRadioButton* down_ = nullptr;
    QPushButton* Command5 = nullptr;
};

class frmFindTxt : public FindDialogBase {
    Q_OBJECT
public:
    explicit frmFindTxt(FindHost* editor);
public slots:
    void command1_Click();
    void command3_Click();
    void Command2_Click();

protected:
    void escape() override { Command2_Click(); }

private:
    QRadioButton* down_ = nullptr;
    QRadioButton* insensitive_ = nullptr;
};

class frmFindReplaceTxt : public FindDialogBase {
    Q_OBJECT
public:
    explicit frmFindReplaceTxt(FindHost* editor);
    [[nodiscard]] bool armed() const;
public slots:
    void cmdFind_Click();
    void cmdReplace_Click();
    void cmdReplaceAll_Click();
    void cmdClose_Click();

protected:
    void escape() override { cmdClose_Click(); }

private:
    QRadioButton* down_ = nullptr;
    QRadioButton* insensitive_ = nullptr;
    QPushButton* cmdReplace = nullptr;
};

// Hex field tidying: blanks removed, an odd digit completed with 0, pairs with a blank each.
[[nodiscard]] QString tidyHexField(const QString& text);
// The replacement made as long as the search field: completed from its end, or cut.
[[nodiscard]] QString equalise(const QString& replacement, const QString& search);
// Text to hex pair text by the character table (characters without a byte are left out).
[[nodiscard]] QString textToHexPairs(const QString& text);
