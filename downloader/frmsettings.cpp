/*
 * Two small dialogs edit the Downloader's stored settings: one for download options, one for the
 * proxy. Each builds its widgets, connects them, and then loads the stored values, so that the
 * enabling of dependent fields follows the loaded ticks. Values travel as text through
 * DownloaderSettings, with tick boxes converted by checkState and stateText on the way in and out.
 * Nothing is written until Save is pressed; Cancel just closes. Both dialogs delete themselves on
 * closing, so they must be created with new and not used afterwards.
 */
#include "downloader/frmsettings.h"

#include "downloader/downloadtext.h"
#include "downloader/windowtools.h"

#include "platform/core/folders.h"
#include "platform/widgets/windowplacement.h"
#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace downloader {

namespace {

// Returns the widget with its own type, so that creating, naming and placing it fit in one
// expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A stored check-box value: a 16-bit number, anything else unticked.
Qt::CheckState checkState(const QString& text)
{
    // Reads "1" as ticked, "0" as unticked and other numbers in range, such as "2" or "-1", as the
    // partial state. "40000" is out of range and "abc" or an empty text is no number, so all of
    // these come out unticked.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v == 0 || v < -32768 || v > 32767)
        return Qt::Unchecked;
    return v == 1 ? Qt::Checked : Qt::PartiallyChecked;
}

// The way back from checkState, but not an exact mirror: every partial state is written as "2", so
// a stored "-1" becomes "2" at the next save.
QString stateText(const QCheckBox* box)
{
    return box->checkState() == Qt::Unchecked ? QStringLiteral("0")
        : box->checkState() == Qt::Checked    ? QStringLiteral("1")
                                               : QStringLiteral("2");
}

// Digits only; Backspace and Enter keep working as keys of the box.
QValidator* digitsOnly(QObject* parent)
{
    // The star lets the empty text pass too, so the field can be cleared while typing. A validator
    // limits only what the user types; text set by the program is not checked.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

void setBackground(QLineEdit* box, bool window)
{
    // The box's palette is a copy, so the change takes effect only when it is set again. The
    // button colour makes a field look closed, the base colour open for input.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(window ? QPalette::Base : QPalette::Button));
    box->setPalette(p);
}

void applyState(QCheckBox* box, const QString& text)
{
    const Qt::CheckState state = checkState(text);
    // The third state is switched on only for a value that needs it, so a box loaded from "0" or
    // "1" goes on switching between ticked and unticked when clicked.
    if (state == Qt::PartiallyChecked)
        box->setTristate(true);
    box->setCheckState(state);
}

} // namespace

frmDownloadItOptions::frmDownloadItOptions(CRegister reg, QWidget* owner)
    : QDialog(owner), reg_(std::move(reg))
{
    setObjectName(QStringLiteral("frmDownloadItOptions"));
    setWindowTitle(QStringLiteral("Download Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the dialog, whether by a button or by the window's frame.
    setAttribute(Qt::WA_DeleteOnClose);
    Text1 = named(new QLineEdit(this), "Text1");
    auto* browse = named(new QPushButton(QStringLiteral("...."), this), "Command3");
    auto* frame = named(new QGroupBox(this), "Frame1");
    chkClipboard = named(new QCheckBox(QStringLiteral("Get URL From Clipboard On Startup"), frame), "chkClipboard");
    // The doubled ampersand shows as a single one; one alone would mark a shortcut key.
    chkDownloadDrop = named(new QCheckBox(QStringLiteral("Start Download On Drag && Drop"), frame), "chkDownloadDrop");
    chkRollback = named(new QCheckBox(QStringLiteral("Rollback On Resume"), frame), "chkRollback");
    txtRollback = named(new QLineEdit(QStringLiteral("1024"), frame), "txtRollback");
    txtRollback->setAlignment(Qt::AlignCenter);
    txtRollback->setValidator(digitsOnly(txtRollback));
    chkPasv = named(new QCheckBox(QStringLiteral("Use PASV Mode"), frame), "chkPasv");
    txtTimeout = named(new QLineEdit(QStringLiteral("30"), frame), "txtTimeout");
    txtTimeout->setAlignment(Qt::AlignCenter);
    // The time limit can be seen but not typed over, so saving writes back the text that was
    // loaded.
    txtTimeout->setReadOnly(true);
    txtTimeout->setValidator(digitsOnly(txtTimeout));
    auto* save = named(new QPushButton(QStringLiteral("&Save"), this), "Command1");
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "Command2");

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(named(new QLabel(QStringLiteral("Save Path"), this), "Label4"));
    pathRow->addWidget(Text1, 1);
    pathRow->addWidget(browse);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(chkClipboard, 0, 0, 1, 3);
    grid->addWidget(chkDownloadDrop, 1, 0, 1, 3);
    grid->addWidget(chkRollback, 2, 0);
    grid->addWidget(txtRollback, 2, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Bytes"), frame), "Label2"), 2, 2);
    grid->addWidget(chkPasv, 3, 0, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Time Limit"), frame), "Label3"), 4, 0);
    grid->addWidget(txtTimeout, 4, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("sec."), frame), "Label1"), 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addLayout(pathRow);
    box->addWidget(frame);
    box->addLayout(buttons);

    // Each change of the tick updates the amount field at once, including changes made by
    // LoadOptions.
    connect(chkRollback, &QCheckBox::stateChanged, this, &frmDownloadItOptions::EnableRollbackField);
    connect(save, &QPushButton::clicked, this, &frmDownloadItOptions::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmDownloadItOptions::Command2_Click);
    connect(browse, &QPushButton::clicked, this, &frmDownloadItOptions::Command3_Click);

    // A save dialog is used because the file named need not exist: the caller wants only the
    // folder. No value means cancelled.
    chooseFile = [this](const QString& folder, const QString& name) -> std::optional<QString> {
        const QString chosen = platform::DialogStart::saveFileName(this, QString(), QDir(folder).filePath(name),
                                                            QStringLiteral("All Files (*)"));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };

    if (owner)
        mDialogHook::SetFormNotTopMost(owner);
    // stateChanged is sent only when a state really changes. The box starts unticked, so a stored
    // "0" would send nothing, and the field is therefore set by direct calls as well.
    EnableRollbackField();
    LoadOptions();
    if (owner)
        platform::centreOnOwner(this, owner);
}

void frmDownloadItOptions::EnableRollbackField()
{
    // The field takes input only at the full tick, while the background is that of an open field
    // for the partial state too.
    txtRollback->setEnabled(chkRollback->checkState() == Qt::Checked);
    setBackground(txtRollback, chkRollback->checkState() != Qt::Unchecked);
}

void frmDownloadItOptions::LoadOptions()
{
    // The fallback texts for the amount and the time limit are the same ones the constructor puts
    // in the fields, 1024 bytes and 30 seconds; a change of one belongs in both places.
    txtRollback->setText(DownloaderSettings::read(reg_, QStringLiteral("Rollback Amount"), QStringLiteral("1024")));
    applyState(chkRollback, (DownloaderSettings::read(reg_, QStringLiteral("Rollback"), QStringLiteral("1"))));
    applyState(chkClipboard, (DownloaderSettings::read(reg_, QStringLiteral("Clipboard"), QStringLiteral("1"))));
    applyState(chkDownloadDrop, DownloaderSettings::read(reg_, QStringLiteral("Download Drop"), QStringLiteral("1")));
    Text1->setText(DownloaderSettings::savePath(reg_));
    txtTimeout->setText(DownloaderSettings::read(reg_, QStringLiteral("FTP Timeout"), QStringLiteral("30")));
    applyState(chkPasv, (DownloaderSettings::read(reg_, QStringLiteral("FTP PASV"), QStringLiteral("1"))));
    EnableRollbackField();
}

void frmDownloadItOptions::SaveOptions()
{
    // All seven values are written each time, changed or not, under the names LoadOptions reads.
    // The amount is kept even while its box is unticked, so it is there again when the box is
    // ticked later.
    DownloaderSettings::write(reg_, QStringLiteral("Rollback Amount"), txtRollback->text());
    DownloaderSettings::write(reg_, QStringLiteral("Rollback"), stateText(chkRollback));
    DownloaderSettings::write(reg_, QStringLiteral("Clipboard"), stateText(chkClipboard));
    DownloaderSettings::write(reg_, QStringLiteral("Download Drop"), stateText(chkDownloadDrop));
    DownloaderSettings::write(reg_, QStringLiteral("SavePath"), Text1->text());
    DownloaderSettings::write(reg_, QStringLiteral("FTP Timeout"), txtTimeout->text());
    DownloaderSettings::write(reg_, QStringLiteral("FTP PASV"), stateText(chkPasv));
}

void frmDownloadItOptions::Command1_Click()
{
    // The values are taken from the widgets, so they are written before the close that leads to
    // the widgets' deletion.
    SaveOptions();
    close();
}

void frmDownloadItOptions::Command2_Click()
{
    close();
}

void frmDownloadItOptions::Command3_Click()
{
    // The dialog starts in the stored folder, not in what the path field shows at the moment. The
    // file name is only a filler, because a save dialog needs one.
    const QString folder = DownloaderSettings::savePath(reg_);
    const auto chosen = chooseFile ? chooseFile(folder, QStringLiteral("MyDownloads.zip")) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    // Only the folder of the chosen path is kept, and only in the field; it is stored when Save is
    // pressed.
    Text1->setText(downloader::mNew::FolderOfPath(*chosen));
}

frmProxy::frmProxy(CRegister reg, QWidget* owner) : QDialog(owner), reg_(std::move(reg))
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowTitle(QStringLiteral("Proxy Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* frame = named(new QGroupBox(this), "FrameProxy");
    chkProxy = named(new QCheckBox(QStringLiteral("Use Proxy Server"), frame), "chkProxy");
    txtProxyIP = named(new QLineEdit(frame), "txtProxyIP");
    txtProxyPort = named(new QLineEdit(frame), "txtProxyPort");
    chkFTPPRoxy = named(new QCheckBox(QStringLiteral("FTP Through Proxy"), frame), "chkFTPPRoxy");
    cmdSave = named(new QPushButton(QStringLiteral("&Save"), frame), "cmdSave");
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), frame), "cmdCancel");
    txtProxyIP->setEnabled(false);
    txtProxyPort->setEnabled(false);
    // Save starts disabled and is enabled by the connections made further down. As the default
    // button it also answers Enter once it is enabled.
    cmdSave->setEnabled(false);
    cmdSave->setDefault(true);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(chkProxy, 0, 0, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Adress"), frame), "LabelProxy1"), 1, 0);
    grid->addWidget(txtProxyIP, 1, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Port"), frame), "LabelProxy2"), 2, 0);
    grid->addWidget(txtProxyPort, 2, 1);
    grid->addWidget(chkFTPPRoxy, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    auto* box = new QVBoxLayout(this);
    box->addWidget(frame);

    // One function shared by three connections, so the address, the port and the proxy tick enable
    // Save in the same way.
    auto enableSave = [this] { cmdSave->setEnabled(true); };
    connect(txtProxyIP, &QLineEdit::textChanged, this, enableSave);
    connect(txtProxyPort, &QLineEdit::textChanged, this, enableSave);
    connect(chkProxy, &QCheckBox::stateChanged, this, [this, enableSave] {
        enableSave();
        EnableProxyFields();
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmProxy::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &frmProxy::cmdCancel_Click);

    if (owner)
        mDialogHook::SetFormNotTopMost(owner);
    EnableProxyFields();
    LoadProxySettings();
    if (owner)
        platform::centreOnOwner(this, owner);
}

void frmProxy::EnableProxyFields()
{
    // The partial state counts as on here, so a stored "2" opens the fields as "1" does. The texts
    // stay in place when the fields are closed, and are saved with them.
    const bool on = chkProxy->checkState() != Qt::Unchecked;
    txtProxyIP->setEnabled(on);
    txtProxyPort->setEnabled(on);
    chkFTPPRoxy->setEnabled(on);
    setBackground(txtProxyIP, on);
    setBackground(txtProxyPort, on);
}

void frmProxy::LoadProxySettings()
{
    // Without stored values the address and port are empty and the proxy is off.
    txtProxyIP->setText(DownloaderSettings::read(reg_, QStringLiteral("Proxy IP"), QString()));
    txtProxyPort->setText(DownloaderSettings::read(reg_, QStringLiteral("Proxy Port"), QString()));
    applyState(chkProxy, (DownloaderSettings::read(reg_, QStringLiteral("Proxy Use"), QStringLiteral("0"))));
    applyState(chkFTPPRoxy, (DownloaderSettings::read(reg_, QStringLiteral("Proxy FTP"), QStringLiteral("0"))));
    // Called directly because a stored "0" leaves the box as it was and so sends no signal.
    EnableProxyFields();
}

void frmProxy::SaveProxySettings()
{
    DownloaderSettings::write(reg_, QStringLiteral("Proxy IP"), txtProxyIP->text());
    DownloaderSettings::write(reg_, QStringLiteral("Proxy Port"), txtProxyPort->text());
    DownloaderSettings::write(reg_, QStringLiteral("Proxy Use"), stateText(chkProxy));
    DownloaderSettings::write(reg_, QStringLiteral("Proxy FTP"), stateText(chkFTPPRoxy));
}

void frmProxy::cmdSave_Click()
{
    // Guards against a call that does not come from the button itself: while Save is disabled,
    // nothing is written and the dialog stays open.
    if (!cmdSave->isEnabled())
        return;
    SaveProxySettings();
    cmdSave->setEnabled(false);
    close();
}

void frmProxy::cmdCancel_Click()
{
    close();
}

} // namespace downloader
