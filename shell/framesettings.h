#pragma once

#include <QRect>
#include <QString>

namespace platform {
class SettingsStore;
}

namespace shell {

// The frame's values in the shared settings ("Velmora", section "Settings"):
// what the frame restores when it loads and stores when it closes. A key that is
// missing takes its default; a key that is present but cannot be converted takes
// the frame's designed value.
struct FrameSettings {
    static constexpr const char* kApp = "Velmora";
    static constexpr const char* kSection = "Settings";

    // Geometry in twips when nothing else is known (the form as designed) and the
    // defaults for a first start.
    static constexpr QRect designedGeometry() { return QRect(60, 750, 11850, 8145); }
    static constexpr QRect defaultGeometry() { return QRect(500, 500, 11000, 6500); }

    bool background = true;     // SetBackground == "BACKGROUND": Temp/Background.bmp is the frame's picture
    QRect geometry = defaultGeometry(); // MainLeft, MainTop, MainWidth, MainHeight (twips)
    bool wizard = true;         // mnuHelpWizard
    bool viewProgress = true;   // mnuViewProgress
    bool mdi = true;            // mnuMDI ("mnuMDI.Checked")
    bool microsoft = false;     // mnuMicrosoft
    bool maximizd = false;      // mnuMaximizd
    bool maximizdMDI = false;   // mnuMaximizdMDI
    bool tabsBar = true;        // mnuTabsBar
    bool popupON = true;        // visibility of the popup mode buttons
    bool popupASK = false;
    bool popupOFF = false;
    QString fontName = QStringLiteral("MS Sans Serif");
    QString fontSize = QStringLiteral("10");

    [[nodiscard]] static FrameSettings read(const platform::SettingsStore& store);

    // Writes every key the frame keeps; the geometry only when `withGeometry`
    // (the frame is not minimized). SetBackground is not the frame's to write.
    void write(platform::SettingsStore& store, bool withGeometry) const;
};

} // namespace shell
