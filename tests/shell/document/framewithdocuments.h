#pragma once

// A real frame with real document windows (browser windows are stand-ins),
// loaded and shown, for tests of what the frame does with documents.

#include "tests/shell/fakechildren.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

class FrameWithDocumentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                          platform::Launcher(installDir.path()), &documents);
        frame->MDIForm_Load(QString());
        frame->show();
    }
    void TearDown() override
    {
        // Nothing asks to be saved when the frame goes.
        for (shell::ChildWindow* child : frame->children())
            if (auto* doc = dynamic_cast<frmDocument*>(child))
                doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
        frame.reset();
    }
    // A new document window holding `text`.
    frmDocument* newDocument(const QString& text)
    {
        frame->NewDocument();
        frmDocument* doc = nullptr;
        for (shell::ChildWindow* child : frame->children())
            if (auto* d = dynamic_cast<frmDocument*>(child))
                doc = d;
        doc->rtfText()->setText(text);
        return doc;
    }

    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    FakeFactory browsers{false};
    shell::DocumentFactory documents{browsers};
    std::unique_ptr<frmMain> frame;
};
