#pragma once

// Driving the real editing control from a test: a page put in, a script run in the
// suite's own world, a selection made, the body read back.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "tests/support/pagescript.h"
#include "tests/support/testenv.h"

#include "platform/core/settingsstore.h"
#include "platform/dhtmledit/dhtmledit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <optional>

#include <gtest/gtest.h>

namespace realpage {

inline constexpr int kWait = 30000 * testenv::kSlowdown;

// A main window's options with its settings and folders in `dir`.
inline MainForm::Options optionsIn(const QTemporaryDir& dir)
{
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    options.workingDirectory = dir.path();
    return options;
}

// Puts `body` into the control as a whole page and waits until it is shown.
inline void load(DhtmlEditControl* control, const QString& body)
{
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    ASSERT_FALSE(control->SetDocumentHTML(QStringLiteral("<html><head></head><body>") + body +
                                          QStringLiteral("</body></html>"))
                     .failed());
    ASSERT_TRUE(complete.wait(kWait));
}

inline QVariant evaluate(DhtmlEditControl* control, const QString& code)
{
    const std::optional<QVariant> answer =
        testenv::runPageScript(control->edit()->view()->page(), code, QWebEngineScript::ApplicationWorld, kWait);
    EXPECT_TRUE(answer.has_value()) << code.toStdString();
    return answer.value_or(QVariant());
}

// Selects the text `from`..`to` of the first text node under `selector` (a caret when
// they are equal), or the whole element when `to` is -1.
inline void select(DhtmlEditControl* control, const QString& selector, int from, int to)
{
    evaluate(control, QStringLiteral("(function(){var e=document.querySelector('%1'),r=document.createRange();"
                                     "if(%3<0)r.selectNode(e);else{var t=document.createTreeWalker(e,4).nextNode();"
                                     "r.setStart(t,%2);r.setEnd(t,%3);}"
                                     "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                          .arg(selector)
                          .arg(from)
                          .arg(to));
    // A command's answer carries the state the selection left.
    ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
}

inline QString body(DhtmlEditControl* control)
{
    return evaluate(control, QStringLiteral("document.body.innerHTML")).toString();
}

} // namespace realpage
