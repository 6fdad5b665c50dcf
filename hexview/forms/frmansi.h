#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QScrollBar;
class QWidget;

// The character table: 128 codes at a time, each with its hexadecimal and decimal
// value and its character in the suite's Windows-1252 table.
class frmAnsi : public QDialog {
    Q_OBJECT
public:
    explicit frmAnsi(QWidget* owner);

    void DrawTable(int firstCode);
    [[nodiscard]] static QString TwoDigitHex(int code);
    [[nodiscard]] const QPixmap& table() const { return table_; }
    // The text of one cell as drawn: hex, decimal and the character.
    [[nodiscard]] static QString cellText(int code);

public slots:
    void Option1_Click(int index);

private:
    QPixmap table_;
    QLabel* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    QScrollBar* VScroll1 = nullptr;
};
