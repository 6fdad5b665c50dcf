#pragma once

#include "htmleditor/previewbrowser.h"

#include "picture/form1.h"
#include "picture/pagebinding.h"
#include "picture/picturedialogs.h"
#include "picture/picturehost.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <vector>

class MainForm;

namespace htmleditor {

// Lumbrae's side of the picture editor: the editor is bound to the page of the
// main window, its menus lend the main window's Plugs and Help, its previews
// open in new preview browser windows. One window, made on first use.
class LumbraePictureHost : public QObject, public picture::PictureHost, public picture::PageBinding {
    Q_OBJECT
public:
    LumbraePictureHost(MainForm& form, QString suiteRoot, PreviewBrowserFactory browsers);
    ~LumbraePictureHost() override;

    // The window, made (and loaded) on first use; none until then.
    [[nodiscard]] picture::Form1* window();
    [[nodiscard]] picture::Form1* existingWindow() const { return form1_.data(); }
    // Closes the window (its close stores the hand-over picture and placement).
    void closeWindow();

    // Tests answer the editor's dialogs and draw the random names.
    void setDialogs(std::unique_ptr<picture::PictureDialogs> dialogs) { dialogs_ = std::move(dialogs); }
    std::function<double()> random;
    // Closes the main window's shared preview browser, which closes with the
    // picture editor; set by the code that owns that browser.
    std::function<void()> closeSharedBrowser;

    // PictureHost
    [[nodiscard]] QString programTitle() const override;
    [[nodiscard]] ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&, const QImage&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString& address, const QString& caption) override;
    void popupPlugs(const QPoint& globalPos) override;
    void popupHelp(const QPoint& globalPos) override;
    void editorClosed() override;
    [[nodiscard]] picture::PageBinding* pageBinding() override { return this; }

    // PageBinding
    [[nodiscard]] QString pagePath() const override;
    [[nodiscard]] QString selectionType() const override;
    bool insertHtml(const QString& html) override;
    bool replaceSelectionHtml(const QString& html) override;
    bool setPageBackground(const QString& name) override;
    [[nodiscard]] QString favoritesFolder() const override;
    [[nodiscard]] QString readShortcutUrl(const QString& path) override;
    double nextRandom() override;

private:
    void popupMenu(const QString& name, const QPoint& globalPos);

    MainForm& form_;
    QString suiteRoot_;
    PreviewBrowserFactory browsers_;
    std::unique_ptr<picture::PictureDialogs> dialogs_;
    QPointer<picture::Form1> form1_;
    // Preview windows whose interface object is not the window itself.
    std::vector<std::unique_ptr<PreviewBrowser>> previews_;
    QRandomGenerator generator_;
};

} // namespace htmleditor
