#pragma once

#include "stylesheet/fontlists.h"

#include <QDialog>

#include <optional>

class QListWidget;

// The "Fonts List" dialog: picks a font-family list for the font-family field
// and edits the lists. It is hidden, not destroyed, when it closes.
class frmFonts : public QDialog {
    Q_OBJECT
public:
    explicit frmFonts(QWidget* parent = nullptr);

    [[nodiscard]] FontLists& lists() { return lists_; }
    // The text Ok handed over, if Ok closed the dialog last.
    [[nodiscard]] std::optional<QString> handedOver() const { return handedOver_; }

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void refresh();
    // Escape and Cancel alike put the lists back as they were at the last Ok.
    void reject() override;

private:
    [[nodiscard]] int px(int twips) const;

    FontLists lists_;
    std::optional<QString> handedOver_;
    QListWidget* lsFontsList = nullptr;
    QListWidget* lsFonts = nullptr;
    QListWidget* lsChosen = nullptr;
    bool filling_ = false;
};
