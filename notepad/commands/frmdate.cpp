/*
 * Lists the current moment in several formats and inserts the chosen one into the host's editor.
 * Form_Load fills the list so that a row number is also the format number, and cmdOK_Click relies
 * on that when it asks DateForms for the text to insert. The dialog deletes itself after closing,
 * so it has to be created with new, and its pointer must not be used afterwards; the host must
 * outlive it.
 */
#include "notepad/commands/frmdate.h"

#include "notepad/commands/notepadhost.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace scrivane {

// An empty clock is replaced by the system time; a caller can pass its own to fix the moment.
frmDate::frmDate(NotepadHost& host, DateForms::Clock clock, QLocale locale, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host), clock_(clock ? std::move(clock) : DateForms::Clock([] { return QDateTime::currentDateTime(); })),
      locale_(std::move(locale))
{
    setObjectName(QStringLiteral("frmDate"));
    setWindowTitle(QStringLiteral("Date Options"));
    // This covers close(), and the finished signal covers Escape. Both may fire for one closing,
    // which Qt allows, since deleteLater may be called more than once.
    setAttribute(Qt::WA_DeleteOnClose);
    // Escape hides a dialog without closing it: it goes all the same.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumWidth(260);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(List1, 0, 0, 3, 1);
    layout->addWidget(cmdOK, 0, 1);
    layout->addWidget(cmdCancel, 1, 1);
    layout->setRowStretch(2, 1);

    connect(cmdOK, &QPushButton::clicked, this, &frmDate::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDate::cmdCancel_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });

    Form_Load();
}

void frmDate::Form_Load()
{
    platform::setTopmost(this, true);
    // The list takes on the editor's background colour; without an editor it keeps its own.
    if (platform::RichTextBox* box = host_.editor()) {
        QPalette p = List1->palette();
        p.setColor(QPalette::Base, box->palette().color(QPalette::Base));
        List1->setPalette(p);
    }
    for (int i = 0; i < DateForms::kCount; ++i)
        List1->addItem(DateForms::listText(i, clock_(), locale_));
    // Preselects the first format, so Enter, which presses the default OK button, inserts it
    // straight away.
    List1->setCurrentRow(0);
}

void frmDate::cmdOK_Click()
{
    // A row can be current without being selected, for instance after a Ctrl+click on it. Then
    // nothing is inserted, but the dialog still closes. The clock is read again here, so the
    // inserted time can be later than the listed one.
    const int index = List1->currentRow();
    if (index >= 0 && List1->currentItem() && List1->currentItem()->isSelected())
        host_.insertText(DateForms::insertedText(index, clock_(), locale_) + QStringLiteral("\r\n"), true);
    close();
}

void frmDate::cmdCancel_Click()
{
    close();
}

} // namespace scrivane
