// The editor's dialogs show addresses in Lumbrae's own browser window.
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "pagewizards/tidyinputform.h"
#include "tests/htmleditor/fakeeditcontrol.h"

#include "platform/core/folders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RecordingBrowser : public htmleditor::PreviewBrowser {
public:
    explicit RecordingBrowser(QStringList& navigations) : navigations_(navigations) {}
    QWidget* window() override { return &window_; }
    void Navigate(const QString& address) override { navigations_.append(address); }
    void whenLoaded(std::function<void(bool)> then) override { then(true); }
    void PgSetup_Click(QPrinter&) override {}
    void PrintPrev_Click(QPrinter&) override {}
    void Saveas_Click() override {}

private:
    QStringList& navigations_;
    QWidget window_;
};

TEST(BrowserLink, TheTidyDialogsW3cLinkOpensInLumbraesBrowser)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    QDir().mkpath(debug);
    // The two configuration files are copied from the source tree into the suite's Debug folder
    // before the dialog is opened.
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QString::fromLatin1(name),
                    debug + QLatin1Char('/') + QString::fromLatin1(name));

    QTemporaryDir dir;
    QStringList navigations;
    int made = 0;
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    options.workingDirectory = dir.path();
    RecordingBrowser* browser = nullptr;
    // The factory counts its calls and keeps the last browser made, so the test can tell one
    // shared window from one for each click.
    options.browsers = [&](QWidget*) -> htmleditor::PreviewBrowser* {
        ++made;
        browser = new RecordingBrowser(navigations);
        return browser;
    };
    auto* control = new FakeEditControl;
    MainForm form(control, std::move(options));
    form.Form_Load(QString());
    control->drain();

    frmCodeEditor* editor = form.codeEditor();
    editor->show();
    editor->findChild<QAction*>(QStringLiteral("mnuViewFix"))->trigger();
    auto* tidy = editor->findChild<htmleditor::TidyInputForm*>();
    ASSERT_NE(tidy, nullptr);
    tidy->Command3_Click();
    tidy->Command3_Click();
    EXPECT_EQ(navigations, (QStringList{QStringLiteral("https://www.w3.org/"), QStringLiteral("https://www.w3.org/")}));
    EXPECT_EQ(made, 1) << "the shared browser window serves the link";
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    tidy->close();
}

} // namespace
