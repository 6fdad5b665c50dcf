/*
 * Moves the frame's lasting values between a FrameSettings struct and the shared settings store.
 * read fills a new struct key by key, and write puts the same keys back, except SetBackground,
 * which is read but not written. Both go through the file-local helpers or the two constants
 * below, which fix the application and section. A key must be spelled alike in read and write, or
 * its value would come back as the default at the next start.
 */
#include "shell/framesettings.h"

#include "platform/core/settingsstore.h"

#include <cmath>

namespace shell {
namespace {

const QString app = QString::fromLatin1(FrameSettings::kApp);
const QString section = QString::fromLatin1(FrameSettings::kSection);

// A stored number: `fallback` when the key is missing, `designed` when its text is
// not a number. Fractions are rounded, as a window edge takes whole twips.
int readTwips(const platform::SettingsStore& store, const char* key, int fallback, int designed)
{
    const QString name = QString::fromLatin1(key);
    if (!store.contains(app, section, name))
        return fallback;
    bool ok = false;
    const double value = store.value(app, section, name).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1.0e9)
        return designed;
    return static_cast<int>(std::lround(value));
}

bool readBool(const platform::SettingsStore& store, const char* key, bool fallback)
{
    return store.boolValue(app, section, QString::fromLatin1(key), fallback);
}

void writeBool(platform::SettingsStore& store, const char* key, bool value)
{
    store.setBool(app, section, QString::fromLatin1(key), value);
}

} // namespace

FrameSettings FrameSettings::read(const platform::SettingsStore& store)
{
    FrameSettings s;
    const QRect defaults = defaultGeometry();
    const QRect designed = designedGeometry();
    // An exact, case-sensitive match: a missing key counts as BACKGROUND and gives true, any other
    // text gives false.
    s.background = store.value(app, section, QStringLiteral("SetBackground"), QStringLiteral("BACKGROUND")) ==
                   QLatin1String("BACKGROUND");
    // The four numbers are judged one by one, so a damaged key spoils just its own edge: MainLeft
    // "abc" becomes 60 while a missing MainTop becomes 500.
    s.geometry = QRect(readTwips(store, "MainLeft", defaults.x(), designed.x()),
                       readTwips(store, "MainTop", defaults.y(), designed.y()),
                       readTwips(store, "MainWidth", defaults.width(), designed.width()),
                       readTwips(store, "MainHeight", defaults.height(), designed.height()));
    s.wizard = readBool(store, "Wizard", true);
    s.viewProgress = readBool(store, "ViewProgress", true);
    s.mdi = readBool(store, "mnuMDI.Checked", true);
    s.microsoft = readBool(store, "mnuMicrosoft", false);
    s.maximizd = readBool(store, "mnuMaximizd", false);
    s.maximizdMDI = readBool(store, "mnuMaximizdMDI", false);
    s.tabsBar = readBool(store, "mnuTabsBar", true);
    s.popupON = readBool(store, "SetPopupON", true);
    s.popupASK = readBool(store, "SetPopupASK", false);
    s.popupOFF = readBool(store, "SetPopupOFF", false);
    s.fontName = store.value(app, section, QStringLiteral("FontName"), QStringLiteral("MS Sans Serif"));
    s.fontSize = store.value(app, section, QStringLiteral("FontSize"), QStringLiteral("10"));
    return s;
}

void FrameSettings::write(platform::SettingsStore& store, bool withGeometry) const
{
    // Without this block the four keys keep what the store already held.
    if (withGeometry) {
        store.setValue(app, section, QStringLiteral("MainLeft"), QString::number(geometry.x()));
        store.setValue(app, section, QStringLiteral("MainTop"), QString::number(geometry.y()));
        store.setValue(app, section, QStringLiteral("MainWidth"), QString::number(geometry.width()));
        store.setValue(app, section, QStringLiteral("MainHeight"), QString::number(geometry.height()));
    }
    writeBool(store, "SetPopupON", popupON);
    writeBool(store, "SetPopupASK", popupASK);
    writeBool(store, "SetPopupOFF", popupOFF);
    store.setValue(app, section, QStringLiteral("FontName"), fontName);
    store.setValue(app, section, QStringLiteral("FontSize"), fontSize);
    writeBool(store, "Wizard", wizard);
    writeBool(store, "ViewProgress", viewProgress);
    writeBool(store, "mnuMDI.Checked", mdi);
    writeBool(store, "mnuMicrosoft", microsoft);
    writeBool(store, "mnuMaximizd", maximizd);
    writeBool(store, "mnuMaximizdMDI", maximizdMDI);
    writeBool(store, "mnuTabsBar", tabsBar);
}

} // namespace shell
