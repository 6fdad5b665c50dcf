#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace htmleditor {

// Lumbrae's own browser window as the editor drives it: previews, help pages
// and the picture editor's preview open pages in it, and the print commands
// hand it the printer setting chosen for this run.
class PreviewBrowser {
public:
    virtual ~PreviewBrowser() = default;

    // The window itself (shown, raised and closed by the caller).
    [[nodiscard]] virtual QWidget* window() = 0;
    virtual void Navigate(const QString& address) = 0;
    // Calls `then` once, when the page asked for last is complete (true), or
    // its renderer died or 30 s passed (false).
    virtual void whenLoaded(std::function<void(bool complete)> then) = 0;

    // Page setup and print preview use the printer handed in, so the whole
    // run shares one printer setting.
    virtual void PgSetup_Click(QPrinter& printer) = 0;
    virtual void PrintPrev_Click(QPrinter& printer) = 0;
    // Saves the page shown as a complete web page, asking for the file.
    virtual void Saveas_Click() = 0;
    // Offline: the window refuses network requests (previews and the offline help).
    virtual void setOffline(bool on) { (void)on; }
};

// Makes a new browser window owned by `owner`; the caller takes the object.
using PreviewBrowserFactory = std::function<PreviewBrowser*(QWidget* owner)>;

} // namespace htmleditor
