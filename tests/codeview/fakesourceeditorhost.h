/*
 * Plays the program behind the source editor window, so that tests can drive the window without a
 * real main window. Tests set the public fields, which the window reads through the overridden
 * getters at the time of each call. Page, hand-back, menu and focus calls go into one ordered
 * list, so a test can compare which calls came and in what order.
 */
#pragma once

#include "codeview/sourceeditorhost.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"

#include <QMenu>
#include <QStringList>

#include <memory>

// Records what the source editor window hands to its program.
class FakeSourceEditorHost : public codeview::SourceEditorHost {
public:
    // Each fake builds its store on the same config folder, so a test that replaces the host still
    // works with that folder's settings.
    explicit FakeSourceEditorHost(codeview::SourceEditorProfile profile = codeview::htmlEditorProfile())
        : profile_(std::move(profile)), store_(platform::Folders::configFolder())
    {
    }

    codeview::SourceEditorProfile profile() const override { return profile_; }
    platform::SettingsStore& settings() override { return store_; }
    QString modeWord() const override { return mode; }
    QString pageHtml() const override { return html; }
    QString pagePath() const override { return path; }

    void leaveBrowseMode() override { calls << "leaveBrowseMode"; }
    // The text is recorded before the refusal, so a filled `written` does not prove that a save
    // succeeded.
    bool writePage(const QString& file, const QString& text, const platform::FileIdentity&, QString* error) override
    {
        calls << "writePage:" + file;
        written = text;
        if (!writeError.isEmpty()) {
            *error = writeError;
            return false;
        }
        return true;
    }
    void loadPage(const QString& file) override { calls << "loadPage:" + file; }
    void setPageHtml(const QString& text) override
    {
        calls << "setPageHtml";
        html = text;
    }
    void setMainStatusText(const QString& text) override { status = text; }
    void setMainCaption(const QString& text) override { caption = text; }

    QString insertHtmlAtSelection(const QString& text) override
    {
        calls << "insert:" + text;
        return handBackError;
    }
    QString replaceSelectionHtml(const QString& text) override
    {
        calls << "replace:" + text;
        return handBackError;
    }
    QString setMapObject(const QString& text) override
    {
        calls << "map:" + text;
        return handBackError;
    }

    void focusMainWindow() override { calls << "focusMainWindow"; }
    void focusPage() override { calls << "focusPage"; }

    // Succeeds whatever writeError holds and shares `written` with writePage; the entry in `calls`
    // tells which of the two ran.
    bool writePlainText(const platform::FileWriter::UsersName& file, const QString& text, QString* error) override
    {
        calls << "writePlainText:" + file.path();
        written = text;
        return true;
    }

    // The menu stays owned by the fake: assigning a fresh fake over this one deletes it.
    QMenu* lentMenu(codeview::LentMenu which) override
    {
        calls << QStringLiteral("lentMenu:%1").arg(int(which));
        return menu.get();
    }

    // With `keepsPage`, the page's file `path` is written as the page (writePage).
    bool keepsFileItself(const QString& file) const override { return keepsPage && !path.isEmpty() && file == path; }

    bool hasWizard(codeview::SourceWizard) const override { return wizards; }
    void openWizard(codeview::SourceWizard which, QWidget* window) override
    {
        openedWizards << which;
        wizardOwner = window;
    }

    bool keepsPage = false;
    bool wizards = false;
    QList<codeview::SourceWizard> openedWizards;
    QWidget* wizardOwner = nullptr;
    QString mode;
    QString html;
    QString path;
    QString writeError;
    // Returned by the insert, replace and map calls; empty stands for success.
    QString handBackError;
    QString written;
    QString status;
    QString caption;
    // Status, caption and wizard openings add no entry here, so whole-list comparisons do not
    // cover them.
    QStringList calls;
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();

private:
    codeview::SourceEditorProfile profile_;
    platform::SettingsStore store_;
};
