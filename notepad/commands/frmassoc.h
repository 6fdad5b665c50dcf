#pragma once

#include "notepad/commands/modass.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace scrivane {

// The "File Association" dialog: Scrivane as the desktop's text editor, or the
// plain-text files given back. Apply is enabled only when a choice differs from
// what the desktop has now.
class frmAssoc : public QDialog {
    Q_OBJECT
public:
    frmAssoc(ModAss::Associations& associations, QWidget* owner = nullptr);

    void CheckEnabled();
    void cmdApply_Click();
    void cmdCancel_Click();

    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    // No counterpart on this desktop: kept, never shown.
    QCheckBox* ChSendto = nullptr;
    QCheckBox* ChSC = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    QWidget* PicFocus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    ModAss::Associations& associations_;
    bool firstPaint_ = true;
    bool sendToExisted_ = false;
    bool sourceViewer_ = false;
};

} // namespace scrivane
