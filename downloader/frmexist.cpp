#include "downloader/frmexist.h"

#include "downloader/frmmain.h"
#include "downloader/windowtools.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/windowplacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace downloader {

frmExist::frmExist(frmMain* owner) : QDialog(owner), owner_(owner)
{
    setObjectName(QStringLiteral("frmExist"));
    setWindowTitle(QStringLiteral("File Exists!"));
    // A question to answer or close, of the size its answers take: not resized, not
    // maximized. Without the customizing hint the window manager is told nothing.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(pictures::pixmap(pictures::icon(pictures::tables::downloader, QStringLiteral("Exists")), 32));
    auto* label = new QLabel(QStringLiteral("File Already Exists !"), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* overwrite = new QPushButton(QStringLiteral("&Overwrite"), this);
    overwrite->setObjectName(QStringLiteral("cmdOverwrite"));
    auto* resume = new QPushButton(QStringLiteral("&Resume"), this);
    resume->setObjectName(QStringLiteral("cmdResume"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {overwrite, resume, cancel})
        b->setAutoDefault(false);
    connect(overwrite, &QPushButton::clicked, this, &frmExist::cmdOverwrite_Click);
    connect(resume, &QPushButton::clicked, this, &frmExist::cmdResume_Click);
    connect(cancel, &QPushButton::clicked, this, &frmExist::cmdCancel_Click);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(label, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(overwrite);
    row->addWidget(resume);
    row->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addLayout(row);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void frmExist::showEvent(QShowEvent* event)
{
    mDialogHook::SetFormNotTopMost(owner_);
    if (owner_)
        platform::centreOnOwner(this, owner_);
    QDialog::showEvent(event);
}

void frmExist::cmdOverwrite_Click()
{
    // Nothing is deleted here: the download empties the file when its transfer begins
    // and writes it where it is, so that a link the user chose leads to the download
    // and the file's other names (hard links) hold it too. A download that never
    // begins (no connection) leaves the file as it was.
    eResumeFile = 0;
    accept();
}

void frmExist::cmdResume_Click()
{
    eResumeFile = -1;
    accept();
}

void frmExist::cmdCancel_Click()
{
    eResumeFile = -2;
    if (owner_)
        owner_->setIdleButtons();
    QDialog::reject();
}

void frmExist::reject()
{
    cmdCancel_Click();
}

} // namespace downloader
