// The engine's own menu on a local page in the browser window, opened with the
// mouse as the user opens it: it offers no entry that cannot do what it says there.
#include "tests/shell/waitfor.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The engine's menu shown over the view, once it is there.
QMenu* shownMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// "View page source" opens a window of its own at the engine's address of the page's
// source, which a local page is not shown at: the new window showed the page itself
// again. The window's own Save and the engine's save entries are no more use there.
TEST(EngineMenu, ALocalPagesMenuOffersNoSourceOrSaveEntryOfTheEngines)
{
    auto* profile = new QWebEngineProfile(qApp); // off the record
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QTemporaryDir files;
    shell::BrowserFactory factory(profile);
    auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                           platform::Launcher(installDir.path()), &factory);
    frame->show();
    const QString path = files.filePath(QStringLiteral("page.html"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html>\n<html><head><title>page</title></head><body style=\"height: 2000px\">\n"
                "<p>A page of the user's.</p>\n</body></html>\n");
    }
    Module1::OpenBrowserWindow(*frame, path, 2);
    auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return platform::LocalFrames::shownUrl(*browser->page()) == QUrl::fromLocalFile(path) && !browser->Busy();
    }));
    QWidget* target = browser->brwWebBrowser()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(200, 300));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = shownMenu()) != nullptr; }));
    QStringList offered;
    for (const QAction* entry : menu->actions())
        if (entry->isVisible() && !entry->isSeparator())
            offered << entry->text();
    menu->close();
    // The menu is the engine's own (its Reload is there), without what cannot work.
    EXPECT_TRUE(offered.contains(browser->page()->action(QWebEnginePage::Reload)->text())) << offered.join('|').toStdString();
    for (const QWebEnginePage::WebAction action : {QWebEnginePage::ViewSource, QWebEnginePage::SavePage})
        EXPECT_FALSE(offered.contains(browser->page()->action(action)->text())) << offered.join('|').toStdString();
}

} // namespace
