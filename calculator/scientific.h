#pragma once

#include "calculator/calcengine.h"
#include "calculator/calchost.h"

#include "platform/core/settingsstore.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The calculator panel: a small fixed tool window with the keypad and the
// display. It forwards every key and typed character to its engine and shows the
// engine's texts; the host it owns carries what differs between programs. The
// window unloads when it closes ("OFF" or the close box): its state goes with it.
class scientific : public QWidget {
    Q_OBJECT

public:
    // Runs the load: places the window beside the host's main window (or centres
    // it), resets the state and takes the start value. `owner` keeps the window
    // above it; null: no owner.
    scientific(std::unique_ptr<calculator::CalcHost> host, platform::SettingsStore settings,
               QWidget* owner = nullptr);
    ~scientific() override;

    [[nodiscard]] calculator::CalcEngine& engine() { return *engine_; }
    [[nodiscard]] calculator::CalcHost& host() { return *host_; }

    // A key by its array and index (-1 for a single key).
    [[nodiscard]] QPushButton* key(const QString& array, int index = -1) const;
    [[nodiscard]] QLineEdit* Text1() const { return text1_; }
    [[nodiscard]] QLabel* label(int number) const; // Label2 ... Label13
    [[nodiscard]] QComboBox* Combo2() const { return combo2_; } // null where the host lends its own
    [[nodiscard]] QLabel* Image1() const { return image1_; }    // Calc only

public slots:
    void Command25_Click(); // "?" (Calc)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildKeys();
    void place();
    void sync();
    void watchKeys(QWidget* widget);
    [[nodiscard]] QRect twips(int left, int top, int width, int height) const;
    // True when the typed key was handled and must not reach the control.
    bool keyPreview(QObject* receiver, QKeyEvent* event);

    std::unique_ptr<calculator::CalcHost> host_;
    std::unique_ptr<calculator::DataList> ownList_;
    std::unique_ptr<calculator::CalcEngine> engine_;
    double dpi_ = 96.0;

    QLineEdit* text1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* label10_ = nullptr;
    QList<QLabel*> labels_;
    QList<QPushButton*> keys_;
};
