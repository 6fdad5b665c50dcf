#pragma once

#include "htmleditor/previewbrowser.h"

#include "platform/core/settingsstore.h"

#include <QString>

class MainForm;

namespace htmleditor {

// Lumbrae's own browser windows hosted by the main window: their Plugs and Help
// lend the window's menus, Plugs writes the page being edited, and the page
// source opens in the window's source editor.
[[nodiscard]] PreviewBrowserFactory mainFormBrowsers(MainForm& form, const platform::SettingsStore& settings,
                                                     const QString& suiteRoot);

} // namespace htmleditor
