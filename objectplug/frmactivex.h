#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Cobbleton's one window: the fields of an HTML object tag, and Build, which
// puts the tag on the clipboard. There are no control libraries to list here,
// so the two lists stay empty and the class identifier and name are typed.
class frmActiveX : public QWidget {
    Q_OBJECT
public:
    explicit frmActiveX(QWidget* parent = nullptr);

public slots:
    void Command1_Click(); // Build
    void Command2_Click(); // Exit

private:
    QLabel* label(const char* name, const QString& text, int l, int t, int w, int h, bool right = false);
    QLineEdit* textBox(const char* name, const QString& text, int l, int t, int w, int h);
    [[nodiscard]] int px(int twips) const;

    QListWidget* List2 = nullptr;
    QListWidget* List1 = nullptr;
    QLineEdit* TextName = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* TextID = nullptr;
    QLineEdit* TextBase = nullptr;
    QLineEdit* TextW = nullptr;
    QLineEdit* TextFile = nullptr;
    QLineEdit* TextH = nullptr;
    QComboBox* ComboAlignment = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
};
