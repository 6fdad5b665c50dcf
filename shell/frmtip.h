#pragma once

#include "shell/tiphost.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

// The tip window: one usage tip at a time from Help/TIPOFDAY.TXT, drawn at random.
class frmTip : public QWidget {
    Q_OBJECT

public:
    // `pick(count)` draws a tip number from 1 to count (random unless tests fix it).
    using Pick = std::function<int(int count)>;

    // `owner` is the window the tip belongs to (the frame): it stays above it.
    explicit frmTip(TipHost* frame, Pick pick = {}, QWidget* owner = nullptr);

    // Reads the tips (one per line, empty lines included) and shows a random one;
    // false when there is no such file.
    bool LoadTips(const QString& path);
    void DisplayCurrentTip();

    [[nodiscard]] QString tipText() const;
    [[nodiscard]] int currentTip() const { return current_; }
    [[nodiscard]] const QStringList& tips() const { return tips_; }

    // The tip file of the suite.
    [[nodiscard]] static QString tipFile();

public slots:
    void cmdNextTip_Click();
    void cmdOK_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void ShowRandomTip();

    TipHost* frame_;
    Pick pick_;
    QStringList tips_;
    int current_ = 0;
    QLabel* lblTipText_ = nullptr;
};
