#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEnginePage;

namespace platform {

// The editing control's find dialog: searches the page it belongs to, forwards or
// backwards, in or out of letter case, and says how many matches there are.
class DhtmlFindDialog : public QDialog {
    Q_OBJECT
public:
    DhtmlFindDialog(QWebEnginePage* page, QWidget* parent);

    // Searches for the text in the box; the answer shows in the status line.
    void findNext();
    void setSearchText(const QString& text);

signals:
    // Once per search, with the match now selected (1-based, 0 for none) and the count.
    void searched(int activeMatch, int matches);

private:
    QWebEnginePage* page_;
    QLineEdit* findWhat_;
    QCheckBox* matchCase_;
    QCheckBox* backwards_;
    QLabel* status_;
    QPushButton* next_;
};

} // namespace platform
