// The browser window's Tools menu opens the frame's calculator panel without an
// owner; with a browser window active the panel has no document to write into.
#include "calculator/scientific.h"
#include "platform/core/settingsstore.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEngineProfile>

#include <memory>

#include <gtest/gtest.h>

TEST(BrowserCalculator, ToolsMenuShowsThePanelWithoutOwner)
{
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QWebEngineProfile profile; // off the record
    shell::BrowserFactory factory(&profile);
    auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                           platform::Launcher(installDir.path()), &factory);
    frame->show();
    shell::BrowserChild* browser = factory.createBrowser(*frame);
    frame->showChild(browser);

    auto* mnuCalc = browser->form()->findChild<QAction*>(QStringLiteral("mnuCalc"));
    ASSERT_NE(mnuCalc, nullptr);
    EXPECT_EQ(mnuCalc->text(), QStringLiteral("Quarn Ca&lculator"));
    mnuCalc->trigger();
    ASSERT_TRUE(frame->calculatorLoaded());
    scientific* panel = frame->calculatorPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_FALSE(frame->Toolbar2()->isVisibleTo(frame.get()));

    // No document window: the report only sets the value box's text.
    for (const char* caption : {"5", "Data", "7", "Data", "Stat Report"})
        panel->engine().press(QString::fromLatin1(caption));
    EXPECT_EQ(frame->Combo2()->currentText(), QStringLiteral("Ave=6"));
    EXPECT_EQ(panel->label(7)->text(), QStringLiteral("Sum=12"));

    QPointer<scientific> alive(panel);
    frame.reset();
    EXPECT_TRUE(alive.isNull()) << "the panel goes with the frame";
}
