#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAction;
class QMenuBar;

namespace downloader {

// The progress bar of the download frame: a box whose left `percent` of the
// width is drawn in the inverse of (fore colour XOR back colour).
class ProgressPicture : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPicture(QWidget* parent = nullptr);
    [[nodiscard]] int percent() const { return percent_; }
    void setForeColour(const QColor& c) { fore_ = c; update(); }
    [[nodiscard]] QColor fillColour() const;
    void setProgress(int percent, bool showText);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int percent_ = 0;
    bool showText_ = false;
    QColor fore_;
};

// A button whose mnemonic a menu bar title shares (Stop's and Settings' Alt+S): the
// toolkit then takes the key as ambiguous and only moves the focus, so the button's key
// never clicks it. While such a button is enabled, its key clicks it; while it is
// disabled the key is the menu's alone, as the toolkit has it anyway.
class ButtonMnemonicsFirst : public QObject {
public:
    ButtonMnemonicsFirst(QMenuBar* bar, QList<QAbstractButton*> buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QAbstractButton>> buttons_;
};

} // namespace downloader

namespace PROBas {
// Clears the box and fills `percent` of its width (0..100), with the figure centred when asked.
void DrawProgressBar(downloader::ProgressPicture* box, int percent, bool showText);
// Topmost on or off, keeping place and size; leaves the "Always on Top" tick alone.
void SetWindowTopMost(QWidget* form, bool topmost);
} // namespace PROBas

namespace mDialogHook {
// Topmost on or off for `form`, and the "Always on Top" tick of the downloader's main
// window set to match: the form's own when it is a main window, else the first one's.
void SetFormTopMost(QWidget* form);
void SetFormNotTopMost(QWidget* form);
} // namespace mDialogHook


