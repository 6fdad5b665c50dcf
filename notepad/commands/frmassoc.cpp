/*
 * Lets the user choose between two owners of plain-text files and passes the choice to the
 * Associations object it was given. Form_Load checks the radio button that matches the present
 * state, and CheckEnabled compares the buttons with that state again after a click to decide
 * whether Apply is available. Apply carries out the checked choice, shows an error if there is
 * one, and closes; Cancel closes without touching the associations. The Associations object is
 * held by reference and must outlive the dialog.
 */
#include "notepad/commands/frmassoc.h"

#include "platform/core/twips.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/dpi.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace scrivane {

frmAssoc::frmAssoc(ModAss::Associations& associations, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      associations_(associations)
{
    setObjectName(QStringLiteral("frmAssoc"));
    setWindowTitle(QStringLiteral("File Association"));
    if (owner)
        setWindowIcon(owner->window()->windowIcon());

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Both radio buttons have Frame1 as their parent, which is what makes Qt treat them as
    // exclusive.
    Option1 = new QRadioButton(QStringLiteral("Associate Quarn Pad with Plain Text files"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("Associate Notead with Plain Text files"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    // This box and ChSC stay out of the layout and hidden, but they must exist because
    // CheckEnabled reads them.
    ChSendto = new QCheckBox(QStringLiteral("Place Quarn Pad on Send to menu"), Frame1);
    ChSendto->setObjectName(QStringLiteral("ChSendto"));
    ChSendto->setVisible(false);
    ChSC = new QCheckBox(QStringLiteral("Internet Explorer Source Code Viewer"), Frame1);
    ChSC->setObjectName(QStringLiteral("ChSC"));
    ChSC->setVisible(false);
    auto* choices = new QVBoxLayout(Frame1);
    choices->addWidget(Option1);
    choices->addWidget(Option2);

    cmdApply = new QPushButton(QStringLiteral("Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // A one-pixel widget that can take the focus, so that on opening neither a radio button nor a
    // push button has it.
    PicFocus = new QWidget(this);
    PicFocus->setObjectName(QStringLiteral("PicFocus"));
    PicFocus->setFocusPolicy(Qt::StrongFocus);
    PicFocus->setFixedSize(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    layout->addWidget(PicFocus);

    // A twip is 1/1440 inch, so at 96 dpi 4095 by 1845 twips come to 273 by 123 pixels.
    const double dpi = platform::logicalDpi(this);
    resize(platform::twipsToPixels(4095, dpi), platform::twipsToPixels(1845, dpi));

    Form_Load();
    // The clicked signal comes from a click and not from setChecked, so the selection made in
    // Form_Load does not run CheckEnabled; showEvent does that for the first display.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{Option1, Option2, ChSendto, ChSC})
        connect(b, &QAbstractButton::clicked, this, &frmAssoc::CheckEnabled);
    connect(cmdApply, &QPushButton::clicked, this, &frmAssoc::cmdApply_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAssoc::cmdCancel_Click);
}

// If neither association holds, both buttons stay unchecked, nothing differs, and Apply remains
// disabled until one is picked.
void frmAssoc::Form_Load()
{
    if (associations_.IsTextAssociated())
        Option1->setChecked(true);
    else if (associations_.IsNotepadAssociated())
        Option2->setChecked(true);
}

// The focus and the state of Apply are set on the first show only; hiding and showing the dialog
// again leaves both as they were.
void frmAssoc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (firstPaint_) {
        PicFocus->setFocus();
        CheckEnabled();
        firstPaint_ = false;
    }
}

// Asks associations_ for the state each time instead of remembering it. With text files associated
// at the start, picking Option2 makes Option1 differ and enables Apply; going back to Option1
// disables it again.
void frmAssoc::CheckEnabled()
{
    cmdApply->setEnabled(false);
    const bool differs = Option1->isChecked() != associations_.IsTextAssociated()
        || Option2->isChecked() != associations_.IsNotepadAssociated()
        || ChSC->isChecked() != sourceViewer_ || ChSendto->isChecked() != sendToExisted_;
    cmdApply->setEnabled(differs);
}

// The return values are dropped because lastError() is what decides whether a warning appears. The
// dialog is accepted either way, so an accepted result does not mean that the association
// succeeded.
void frmAssoc::cmdApply_Click()
{
    if (Option1->isChecked())
        (void)associations_.AssociateTextFiles();
    if (Option2->isChecked())
        (void)associations_.RestoreNotepadAssociation();
    // A file of the desktop's another program changed meanwhile is left as it now is: said.
    if (!associations_.lastError().isEmpty())
        platform::showMessage(this, windowTitle(), associations_.lastError(), platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
    // The view-source entry and the Send To link have nothing to do here.
    accept();
}

void frmAssoc::cmdCancel_Click()
{
    reject();
}

} // namespace scrivane
