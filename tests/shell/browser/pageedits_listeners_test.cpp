// A local page edited in the browser window and saved, where the page's own scripts
// listen to the user's typing: Save writes the file as read plus what the user typed.
#include "tests/support/pagetyping.h"
#include "tests/shell/waitfor.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PageEditListeners : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite()
    {
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
    }
    void SetUp() override
    {
        factory = std::make_unique<shell::BrowserFactory>(profile);
        frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                          platform::Launcher(installDir.path()), factory.get());
        frame->show();
    }
    frmBrowser* open(const QString& path)
    {
        Module1::OpenBrowserWindow(*frame, path, 2);
        auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        if (!browser)
            return nullptr;
        const QUrl url = QUrl::fromLocalFile(path);
        if (!waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == url && !browser->Busy(); }))
            return nullptr;
        return browser;
    }

    static inline QWebEngineProfile* profile = nullptr;
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QTemporaryDir files;
    std::unique_ptr<shell::BrowserFactory> factory;
    std::unique_ptr<frmMain> frame;
};

// The page's script answers each key the user types (a status line it keeps, as pages
// with a live count or a "last edited" note do) from a listener that runs before the
// engine changes the page, or while it changes it (the engine tells the page of each
// change it makes as it makes it, before the typing is done): what it wrote is no
// typing of the user's. (Its own writing tells of changes too: it writes once.)
TEST_P(PageEditListeners, WhatAPagesListenerWritesWhileTheUserTypesIsNotSaved)
{
    const QByteArray page = QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>status</title></head>\n<body>\n"
                                       "<p id=\"a\">Type here.</p>\n<p id=\"s\">status: idle</p>\n<script>\n"
                                       "let writing = false;\ndocument.addEventListener('")
                            + GetParam()
                            + "', function () {\n"
                              "  if (writing) return;\n  writing = true;\n"
                              "  document.getElementById('s').textContent = 'status: edited at ' + Date.now();\n"
                              "  writing = false;\n"
                              "});\n</script>\n</body></html>\n";
    const QString path = files.filePath(QStringLiteral("status.html"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(page) == page.size());
    }
    frmBrowser* browser = open(path);
    ASSERT_NE(browser, nullptr);
    auto* edit = browser->findChild<QAction*>(QStringLiteral("EditPage"));
    auto* save = browser->findChild<QAction*>(QStringLiteral("mnuFileSave"));
    ASSERT_TRUE(edit && save);
    edit->trigger();
    ASSERT_TRUE(waitFor([&] {
        return testenv::runPageScript(browser->page(), QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld, 20000)
                   .value_or(QVariant())
                   .toString()
               == QLatin1String("on");
    }));
    ASSERT_TRUE(testenv::typeAtEndOf(browser->brwWebBrowser(), QStringLiteral("#a"), QStringLiteral("ZZ")));
    // Where the keys went is the page's word (on a busy machine the click's caret may come
    // after the one put at the end): the file holds that paragraph as typed, and no more.
    const QString typed = testenv::runPageScript(browser->page(), QStringLiteral("document.getElementById('a').textContent"),
                                                 QWebEngineScript::ApplicationWorld, 20000)
                              .value_or(QVariant())
                              .toString();
    ASSERT_TRUE(typed.contains(QLatin1String("ZZ"))) << typed.toStdString();
    save->trigger();
    QByteArray expected = page;
    expected.replace("Type here.</p>", typed.toUtf8() + "</p>");
    ASSERT_TRUE(waitFor([&] { return readBytes(path).contains("ZZ"); })) << readBytes(path).toStdString();
    EXPECT_EQ(readBytes(path), expected);
}

INSTANTIATE_TEST_SUITE_P(BeforeTheEngineChangesThePage, PageEditListeners, ::testing::Values("beforeinput", "textInput"));
INSTANTIATE_TEST_SUITE_P(WhileTheEngineChangesThePage, PageEditListeners,
                         ::testing::Values("DOMCharacterDataModified", "DOMSubtreeModified"));

} // namespace
