#pragma once

#include <QList>
#include <QWidget>

class InsertTarget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The insert symbol window: the characters 33 to 255 of one font as a grid of
// cells, a magnified copy of the cell under the mouse, a string built by clicking
// it (or typed), inserted into the opener's target or copied. Lengths of the
// layout are in twips; the grid is laid out by whole rows of the template cell.
class frmSymbols : public QWidget {
    Q_OBJECT

public:
    // How the program that opens the window wants it.
    struct Style {
        bool topmost = true;
        bool inTaskbar = true;
        bool closesOnInsert = true;
        // Start font when the target has none.
        QString fallbackFont = QStringLiteral("Arial");
        double cellPointSize = 9;
        QString insertCaption = QStringLiteral("Insert");
        QString copyCaption = QStringLiteral("Copy");
        QString closeCaption = QStringLiteral("&Close");
        // Whether the string box shows the start font.
        bool stringInStartFont = false;

        // Orbisk: stays open after Insert, not topmost, not in the taskbar.
        [[nodiscard]] static Style shell();
    };

    explicit frmSymbols(InsertTarget& target, Style style, QWidget* owner = nullptr);
    ~frmSymbols() override;

    // Lays out the cells for the codes 33 + startnumber to 255.
    void FillSymbols(int startnumber);

    // ---- What the window shows (for its opener and tests) ----
    [[nodiscard]] int cellCount() const { return int(lblsymbols_.size()) - 1; }
    // Cell 1 .. cellCount(); 0 is the template, never shown.
    [[nodiscard]] QLabel* lblsymbols(int index) const { return lblsymbols_.value(index); }
    [[nodiscard]] int ColumnsPerRow() const { return ColumnsPerRow_; }
    [[nodiscard]] int HiddenRows() const { return HiddenRows_; }
    [[nodiscard]] int HoverIndex() const { return HoverIndex_; }
    [[nodiscard]] QScrollBar* VScroll1() const { return VScroll1_; }
    [[nodiscard]] QComboBox* cboFonts() const { return cboFonts_; }
    [[nodiscard]] QLineEdit* txtInsert() const { return txtInsert_; }
    [[nodiscard]] QLabel* lblBigDisplay() const { return lblBigDisplay_; }
    [[nodiscard]] QLabel* lblStatus() const { return lblStatus_; }
    // The number of fills since the window was made.
    [[nodiscard]] int fillCount() const { return fills_; }

    // The character of an ANSI code (the Western code page).
    [[nodiscard]] static QChar ansiChar(int code);

public slots:
    void cboFonts_DropDown();
    void cboFonts_Click();
    void VScroll1_Change(int value);
    void lblsymbols_MouseMove(int index);
    void lblBigDisplay_Click();
    void cmdInsert_Click();
    void cmdCopy_Click();
    void cmdClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void hideBigDisplay();
    void loadCell(int index);
    [[nodiscard]] int px(double twips) const;
    [[nodiscard]] QString chosenFont() const;

    InsertTarget& target_;
    Style style_;

    QLabel* lblMessage1_ = nullptr;
    QComboBox* cboFonts_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QWidget* picHolder_ = nullptr;
    QList<QLabel*> lblsymbols_;
    QLabel* lblBigDisplay_ = nullptr;
    QScrollBar* VScroll1_ = nullptr;
    QLabel* lblLabel_ = nullptr;
    QLineEdit* txtInsert_ = nullptr;
    QPushButton* cmdInsert_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QPushButton* cmdClose_ = nullptr;

    QString StartFont_;
    bool FontsListed_ = false;
    int HoverIndex_ = 0;
    int ColumnsPerRow_ = 0;
    int RowStartIndex_ = 0;
    int HiddenRows_ = 0;
    bool LoadingScroll_ = false;
    // Twips places of the cells, kept to centre the magnified cell on one.
    QList<QPointF> cellTwips_;
    int fills_ = 0;
    int startNumber_ = 0; // of the last fill
};
