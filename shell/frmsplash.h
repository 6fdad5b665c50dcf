#pragma once

#include "platform/core/settingsstore.h"

#include <QWidget>

// The splash window shown while the frame loads: borderless, centred, not in the
// task bar and taking no input. Loading it tells the other programs where the
// suite is installed and which version it is.
class frmSplash : public QWidget {
    Q_OBJECT

public:
    explicit frmSplash(platform::SettingsStore& settings, QWidget* parent = nullptr);

signals:
    // The splash has been drawn on the screen for the first time.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load(platform::SettingsStore& settings);

    bool painted_ = false;
};
