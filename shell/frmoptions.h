#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class frmMain;

// The options window: edits Plugs entries 1 to 8 and removes entries by name.
// Modeless, without owner; Apply, Cancel, Remove Plug and the close box end it.
class frmOptions : public QWidget {
    Q_OBJECT

public:
    // `browse` answers the browse buttons: a chosen file path, or empty when cancelled.
    using Browse = std::function<QString(QWidget* parent)>;

    explicit frmOptions(frmMain& frame, Browse browse = {});

    // Shows the one options window of the frame, loading it afresh when it was closed.
    static frmOptions* showFor(frmMain& frame);

    [[nodiscard]] QLineEdit* Text(int n) const { return texts_.at(std::size_t(n - 1)); }
    [[nodiscard]] QLineEdit* Path(int n) const { return paths_.at(std::size_t(n - 1)); }
    [[nodiscard]] QLineEdit* TextPlug() const { return textPlug_; }
    void setBrowse(Browse browse) { browse_ = std::move(browse); }

public slots:
    void Command_Click(int n); // the browse buttons Command1 to Command8
    void Command9_Click();     // Remove Plug
    void cmdApply_Click();
    void cmdCancel_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();

    frmMain& frame_;
    Browse browse_;
    std::array<QLineEdit*, 8> texts_{};
    std::array<QLineEdit*, 8> paths_{};
    QLineEdit* textPlug_ = nullptr;
};
