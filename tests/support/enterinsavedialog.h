#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <utility>

// The user at the next real save dialog: reads the folder and the name it shows, types
// `typed` over the name where one is given, and presses Enter in the name box. A dialog
// still up after Enter (it went to another folder instead of taking the name) is noted and
// cancelled, and so is any other box still up a minute on (answered() stays false), so
// that no test waits on it.
class EnterInSaveDialog {
public:
    explicit EnterInSaveDialog(QString typed = {}) : typed_(std::move(typed))
    {
        waited_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }

    [[nodiscard]] bool answered() const { return !shownName.isNull(); }

    QString shownFolder;
    QString shownName;
    QString folderAfterEnter; // null unless the dialog stayed up after Enter
    QString chosen;           // the file the dialog took on Enter

private:
    void answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit && waited_.hasExpired(60000)) {
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                timer_.stop();
                other->reject();
            }
        }
        if (!edit || answered())
            return;
        timer_.stop();
        shownFolder = dialog->directory().absolutePath();
        shownName = edit->text();
        if (!typed_.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed_);
        }
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog->isVisible()) {
            folderAfterEnter = dialog->directory().absolutePath();
            dialog->reject();
        } else {
            chosen = dialog->selectedFiles().value(0);
        }
    }

    QString typed_;
    QElapsedTimer waited_;
    QTimer timer_;
};
