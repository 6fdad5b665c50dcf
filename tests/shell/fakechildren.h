#pragma once

#include "platform/widgets/richtextbox.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"

#include <QCloseEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// Children for driving the frame without a web view: they record what the frame
// asks of them.
class FakeBrowser : public QWidget, public shell::BrowserChild {
public:
    explicit FakeBrowser(QString tag = QStringLiteral("Browser")) : tag_(std::move(tag)) {}

    QWidget* form() override { return this; }
    [[nodiscard]] QString Tag() const override { return tag_; }
    [[nodiscard]] QList<QAction*> menuBarItems() override { return {}; }
    [[nodiscard]] QMenu* windowListMenu() override { return nullptr; }
    void Form_Activate() override { ++activations; }

    [[nodiscard]] QString StartingAddress() const override { return starting; }
    void setStartingAddress(const QString& address) override { starting = address; }
    void Navigate(const QString& address) override { calls.append(QStringLiteral("Navigate ") + address); }
    void GoHome() override { calls.append(QStringLiteral("GoHome")); }
    void setAddressTip(const QString& address) override { tip = address; }
    void Form_Resize() override {}
    void fitToFrame() override { ++fitsToFrame; }
    void state(bool normal, bool explorer, bool fullScreen, bool fullScreenMDI) override
    {
        styleFlags = {normal, explorer, fullScreen, fullScreenMDI};
        ++stateCalls;
    }
    void setSearchPressed(bool pressed) override { searchPressed = pressed; }

    QString starting;
    // Arguments of the last state call, in the order normal, explorer, fullScreen, fullScreenMDI;
    // empty until the first call.
    QList<bool> styleFlags;
    int stateCalls = 0;
    // Starts as true so that a call with false leaves a visible change.
    bool searchPressed = true;
    QString tip;
    QStringList calls;
    int activations = 0;
    int fitsToFrame = 0;
    // While true, closeEvent ignores the event, so close() returns false and the window stays
    // open.
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    QString tag_;
};

class FakeDocument : public QWidget, public shell::DocumentChild {
public:
    // With `withText` the window has a real text control, else none.
    explicit FakeDocument(bool withText = false) : box_(withText ? new platform::RichTextBox(this) : nullptr) {}

    QWidget* form() override { return this; }
    [[nodiscard]] QString Tag() const override { return QStringLiteral("Document"); }
    [[nodiscard]] QList<QAction*> menuBarItems() override { return {}; }
    [[nodiscard]] QMenu* windowListMenu() override { return nullptr; }
    void Form_Activate() override {}
    // Null unless the window was built with text, so callers have to test it.
    [[nodiscard]] platform::RichTextBox* rtfText() override { return box_; }
    void HTMLViewMode() override { calls.append(QStringLiteral("HTMLViewMode")); }
    void HTMLLink() override { calls.append(QStringLiteral("HTMLLink")); }
    void mode4_Click() override { calls.append(QStringLiteral("mode4_Click")); }
    void mnuEditPaste_Click() override { calls.append(QStringLiteral("mnuEditPaste_Click")); }
    void ReserUndoCounter() override { calls.append(QStringLiteral("ReserUndoCounter")); }
    void keepFileIdentity(const platform::FileIdentity& identity) override { kept = identity; }
    void keepOwnName(const platform::FileWriter::OwnName&) override {}

    QStringList calls;
    platform::FileIdentity kept;

private:
    // A Qt child of this window and deleted with it, so there is no delete here.
    platform::RichTextBox* box_;
};

class FakeFactory : public shell::ChildFactory {
public:
    explicit FakeFactory(bool documents = false) : documents_(documents) {}

    // Read at each createDocument call: a test may set it after the frame is built, as long as the
    // document is not yet open.
    bool documentsWithText = false;

    // The start address is recorded before attachChild, so it is already in place for whatever the
    // frame does while attaching.
    shell::BrowserChild* createBrowser(BrowserHost& frame, const QString& startingAddress = QString()) override
    {
        auto* browser = new FakeBrowser;
        browser->starting = startingAddress;
        frame.attachChild(browser);
        browsers.append(browser);
        return browser;
    }
    [[nodiscard]] bool makesDocuments() const override { return documents_; }
    void setOffline(bool on) override { offline = on; }
    bool offline = false;
    shell::DocumentChild* createDocument(frmMain& frame) override
    {
        // Nothing is attached or listed in this case; the frame has to cope with the null.
        if (!documents_)
            return nullptr;
        auto* document = new FakeDocument(documentsWithText);
        frame.attachChild(document);
        documents.append(document);
        return document;
    }

    // The size counts the children made so far, closed ones included, and isNull() on an entry
    // tells whether that child is gone.
    QList<QPointer<FakeBrowser>> browsers;
    QList<QPointer<FakeDocument>> documents;

private:
    bool documents_;
};
