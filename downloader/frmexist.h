#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
namespace downloader {

class frmMain;

// "File Exists!": what to do with a download target already on disk.
class frmExist : public QDialog {
    Q_OBJECT
public:
    explicit frmExist(frmMain* owner);

    // The file asked about.
    QString target;
    // 0 overwrite (the download replaces the file where it is), -1 resume, -2 cancel.
    int eResumeFile = 0;

public slots:
    void cmdOverwrite_Click();
    void cmdResume_Click();
    void cmdCancel_Click();

protected:
    void reject() override; // the close box and Esc mean Cancel
    void showEvent(QShowEvent* event) override;

private:
    frmMain* owner_;
};

} // namespace downloader
