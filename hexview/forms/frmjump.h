#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Go to Line: asks for a byte's offset, decimal or hexadecimal.
class frmOffSet : public QDialog {
    Q_OBJECT
public:
    frmOffSet(QWidget* owner, const QString& selectedOffset, qint64 fileSize);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString Tag() const;

public slots:
    void command1_Click();
    void Command2_Click();
    void UpDown1_DownClick();
    void UpDown1_UpClick();

private:
    qint64 fileSize_;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QRadioButton* hex_ = nullptr;
};

// Go to Page: asks for a page number.
class frmPage : public QDialog {
    Q_OBJECT
public:
    frmPage(QWidget* owner, const QString& pageLabel, qint64 pageCount);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString Tag() const;

public slots:
    void command1_Click();
    void Command2_Click();

private:
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
};
