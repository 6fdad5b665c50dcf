#pragma once

#include "notepad/commands/dateforms.h"

#include <QDialog>
#include <QLocale>

class QListWidget;
class QPushButton;

namespace scrivane {

class NotepadHost;

// The notepad's "Date Options" dialog: eight forms of the moment; OK puts the
// chosen one, computed again at that moment, and a line break into the editor
// as one undo element.
class frmDate : public QDialog {
    Q_OBJECT
public:
    frmDate(NotepadHost& host, DateForms::Clock clock, QLocale locale, QWidget* owner = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

    QListWidget* List1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();

    NotepadHost& host_;
    DateForms::Clock clock_;
    QLocale locale_;
};

} // namespace scrivane
