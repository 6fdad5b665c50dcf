/*
 * Gives the command and dialog tests a host with real text boxes, so selections and lengths come
 * from the widget itself, while calls with nothing to show are kept in public counters and logs.
 * An insertion first records the selection it is about to overwrite, and undo() later reads that
 * record to put the old text back. Settings go to a folder that lives only as long as the host.
 */
#pragma once

#include "notepad/commands/notepadhost.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A stand-in for the notepad's main window: a real editor and scratch box, an
// undo record per insertion, settings in a temporary folder.
class FakeHost : public scrivane::NotepadHost {
public:
    struct Insertion {
        int start = 0;
        QString replaced;
        QString inserted;
        bool update = false;
    };

    FakeHost() : store_(settingsDir_.path())
    {
        // The window is the parent of both boxes and deletes them, so the raw pointers are valid
        // only while window_ lives.
        window_ = std::make_unique<QMainWindow>();
        rtf_ = new platform::RichTextBox(window_.get());
        window_->setCentralWidget(rtf_);
        scratch_ = new platform::RichTextBox(window_.get());
        scratch_->hide();
    }

    QWidget* mainWindow() override { return window_.get(); }
    platform::RichTextBox* editor() override { return rtf_; }
    platform::RichTextBox* scratchBox() override { return scratch_; }

    void insertText(const QString& text, bool update) override
    {
        // Recorded before the text is set, since setSelText overwrites the selection that SelStart
        // and SelText read.
        insertions.append({rtf_->SelStart(), rtf_->SelText(), text, update});
        rtf_->setSelText(text);
    }
    void updateStateChange() override { ++stateChanges; }
    // One replacement after the other, each recorded as an insertion.
    void replaceRanges(const std::vector<scrivane::TextRange>& ranges, const QString& text) override
    {
        // The ranges hold positions in the text before any replacement, so they must come in
        // ascending order without overlap. After "a" at 0 becomes "xyz", shift is 2 and a range at
        // 4 is selected at 6. The shift is measured on the box, so it follows what the box really
        // stored.
        int shift = 0;
        for (const scrivane::TextRange& r : ranges) {
            rtf_->select(r.start + shift, r.length);
            const int before = rtf_->textLength();
            insertText(text, false);
            shift += rtf_->textLength() - before;
        }
    }
    void ignoreChange(bool ignore) override { ignoreLog.append(ignore); }

    // Takes back the newest insertion, as the undo object does.
    bool undo()
    {
        if (insertions.isEmpty())
            return false;
        // A start position is right only for the text as it stood at that insertion, so records
        // must be taken back newest first.
        const Insertion last = insertions.takeLast();
        rtf_->select(last.start, int(last.inserted.size()));
        rtf_->setSelText(last.replaced);
        return true;
    }

    bool documentChanged() const override { return changed; }
    void setDocumentChanged(bool c) override { changed = c; }
    void setEditorBusy(bool busy) override { busyLog.append(busy); }
    void EditEnable() override { ++editEnables; }
    void freezeDrawing(bool frozen) override { frozenLog.append(frozen); }
    bool alwaysOnTop() const override { return onTop; }
    void setAlwaysOnTopChecked(bool checked) override { onTop = checked; }
    platform::SettingsStore& settings() override { return store_; }
    QString settingsApp() const override { return QStringLiteral("Quarn Pad"); }

    QList<Insertion> insertions;
    int stateChanges = 0;
    int editEnables = 0;
    QList<bool> ignoreLog;
    QList<bool> busyLog;
    QList<bool> frozenLog;
    bool changed = false;
    bool onTop = false;

private:
    // Declared before store_ because the constructor builds the store from this folder's path, and
    // members are built in declaration order.
    QTemporaryDir settingsDir_;
    platform::SettingsStore store_;
    std::unique_ptr<QMainWindow> window_;
    platform::RichTextBox* rtf_ = nullptr;
    platform::RichTextBox* scratch_ = nullptr;
};
