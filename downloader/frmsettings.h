#pragma once

#include "downloader/cregister.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace downloader {

// "Download Options": save path, clipboard, drop, rollback, passive mode, time limit.
class frmDownloadItOptions : public QDialog {
    Q_OBJECT
public:
    frmDownloadItOptions(CRegister reg, QWidget* owner);

    void EnableRollbackField();
    void LoadOptions();
    void SaveOptions();

    // The save-file dialog of the folder choice; tests put an answer here.
    std::function<std::optional<QString>(const QString& folder, const QString& name)> chooseFile;

public slots:
    void Command1_Click(); // Save
    void Command2_Click(); // Cancel
    void Command3_Click(); // the folder choice

private:
    CRegister reg_;
    QLineEdit* Text1;
    QCheckBox* chkClipboard;
    QCheckBox* chkDownloadDrop;
    QCheckBox* chkRollback;
    QLineEdit* txtRollback;
    QCheckBox* chkPasv;
    QLineEdit* txtTimeout;
};

// "Proxy Settings": address, port, use and FTP through the proxy.
class frmProxy : public QDialog {
    Q_OBJECT
public:
    frmProxy(CRegister reg, QWidget* owner);

    void EnableProxyFields();
    void LoadProxySettings();
    void SaveProxySettings();

public slots:
    void cmdSave_Click();
    void cmdCancel_Click();

private:
    CRegister reg_;
    QCheckBox* chkProxy;
    QLineEdit* txtProxyIP;
    QLineEdit* txtProxyPort;
    QCheckBox* chkFTPPRoxy;
    QPushButton* cmdSave;
};

} // namespace downloader
