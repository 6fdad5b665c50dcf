#pragma once

#include <QDateTime>
#include <QDialog>
#include <QLocale>

#include <functional>

class InsertTarget;
class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The insert date and time dialog: a calendar, the thirteen texts of the chosen
// day and the present time, and a pattern of the user's own. The chosen text goes
// to the target the opener gives. Lengths of the layout are in twips.
class Form3 : public QDialog {
    Q_OBJECT

public:
    // How the program that opens the dialog wants it.
    struct Style {
        bool topmost = true;
        // A double click on an entry inserts it and closes the dialog (otherwise
        // the dialog stays open).
        bool doubleClickCloses = true;
        // The list entries can be dragged into a document.
        bool dragEntries = false;
        bool sizable = false;
        bool inTaskbar = false;
        // Context of the report when a custom insert fails (empty: none).
        QString customErrorContext;

        // Orbisk: stays open after a double click, entries draggable.
        [[nodiscard]] static Style shell();
    };
    using Clock = std::function<QDateTime()>;

    // The clock defaults to the system's; the locale to the default locale.
    Form3(InsertTarget& target, Style style, QWidget* owner = nullptr, Clock clock = {}, QLocale locale = QLocale());

    [[nodiscard]] QCalendarWidget* MonthView1() const { return MonthView1_; }
    [[nodiscard]] QListWidget* lstDates() const { return lstDates_; }
    [[nodiscard]] QLabel* lblSample() const { return lblSample_; }
    [[nodiscard]] QLineEdit* txtCustom() const { return txtCustom_; }

public slots:
    void MonthView1_DateClick(const QDate& day);
    void lstDates_DblClick();
    void cmdInsert_Click();
    void cmdInsCusFor_Click();
    void cmdCustom_Click();
    void cmdClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillList(const QDate& day);
    void showSample(const QString& pattern);
    [[nodiscard]] int px(int twips) const;
    void placeControls();
    bool insert(const QString& text, QString* error);

    InsertTarget& target_;
    Style style_;
    Clock clock_;
    QLocale locale_;

    QCalendarWidget* MonthView1_ = nullptr;
    QListWidget* lstDates_ = nullptr;
    QPushButton* cmdInsert_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QPushButton* cmdCustom_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    QLabel* lblSample_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLineEdit* txtCustom_ = nullptr;
    QPushButton* cmdInsCusFor_ = nullptr;
    QSize narrowSize_; // the window without the custom pane
    int wideWidth_ = 0; // the window with it
};
