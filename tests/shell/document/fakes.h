#pragma once

// Stand-ins for what a document window needs around it: the frame, the dialogs
// and the office suite.

#include "documentdialogs/documentdialogs.h"
#include "shell/document/documenthost.h"
#include "shell/document/frmfind.h"
#include "tests/support/fakeoffice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>

namespace fakes {

// The frame as the find dialog sees it: the active document is whichever the
// test says.
class FakeFindTarget : public shell::FindTarget {
public:
    frmDocument* active = nullptr;
    QStringList errors;     // "message|context"
    QStringList assistant;  // animations played, "Stop"

    frmDocument* activeDocument() override { return active; }
    void showError(const QString& message, const QString& context) override
    {
        errors.append(message + QLatin1Char('|') + context);
    }
    void playAssistant(const QString& animation) override { assistant.append(animation); }
    void stopAssistant() override { assistant.append(QStringLiteral("Stop")); }
};

// The frame as the window sees it; every call is written down.
class FakeHost : public shell::DocumentHost {
public:
    // The frame's find dialog: loaded on first ask, acting on `findTarget.active`.
    FakeFindTarget findTarget;
    QPointer<frmFind> find;
    QList<shell::SelectionFormat> formats; // what the band was asked to show
    QList<std::int32_t> colourButton;     // colours given to the frame's colour button

    ~FakeHost() override { delete find.data(); }

    QString caption = QStringLiteral("Velmora Vantix");
    QString fontName;
    QString fontSize;
    shell::DocumentLayout::WindowStyleChecks style;
    platform::LaunchResult pictureResult{false, QStringLiteral("The picture editor is not available.")};

    QStringList calls;          // in order: "showDocumentBar", "removeTab", "newDocument", ...
    QStringList animations;     // assistant animations played
    QStringList errors;         // "message|context"
    QStringList browsers;       // "address|picture"
    QStringList pictures;       // paths handed to the picture editor
    QStringList tabUpdates;     // "caption|picture"
    int clearedPanels = 0;
    QString statusPicture;      // panel 1 as the last setStatusPanel left it
    QString statusText;
    QStringList pleased;        // texts the assistant was pleased to speak
    QList<FrameMenu> frameMenus; // frame menus popped up
    std::optional<bool> statusBarVisible;

    [[nodiscard]] QString frameCaption() const override { return caption; }
    [[nodiscard]] QString fontNameText() const override { return fontName; }
    [[nodiscard]] QString fontSizeText() const override { return fontSize; }
    [[nodiscard]] shell::DocumentLayout::WindowStyleChecks windowStyle() const override { return style; }
    void playAssistant(const QString& animation) override { animations.append(animation); }
    void showDocumentBar() override { calls.append(QStringLiteral("showDocumentBar")); }
    void hideDocumentBar() override { calls.append(QStringLiteral("hideDocumentBar")); }
    void toggleDocumentBar() override { calls.append(QStringLiteral("toggleDocumentBar")); }
    void toggleCategoryBar() override { calls.append(QStringLiteral("toggleCategoryBar")); }
    void setStatusBarVisible(bool visible) override { statusBarVisible = visible; }
    void selectTab(shell::DocumentChild&) override { calls.append(QStringLiteral("selectTab")); }
    void removeTab(shell::DocumentChild&) override { calls.append(QStringLiteral("removeTab")); }
    void updateTab(shell::DocumentChild&, const QString& text, int picture) override
    {
        tabUpdates.append(text + QLatin1Char('|') + QString::number(picture));
    }
    void newDocument() override { calls.append(QStringLiteral("newDocument")); }
    void openBrowserWindow(const QString& address, int picture) override
    {
        browsers.append(address + QLatin1Char('|') + QString::number(picture));
    }
    platform::LaunchResult openPicture(const QString& path) override
    {
        pictures.append(path);
        return pictureResult;
    }
    void showError(const QString& message, const QString& context) override
    {
        errors.append(message + QLatin1Char('|') + context);
    }
    void clearStatusPanel() override { ++clearedPanels; }
    void setStatusPanel(const QString& picture, const QString& text) override
    {
        statusPicture = picture;
        statusText = text;
    }
    void assistantPleased(const QString& text) override { pleased.append(text); }
    void popupFrameMenu(FrameMenu menu, const QPoint&) override { frameMenus.append(menu); }
    void showSelectionFormat(const shell::SelectionFormat& format) override { formats.append(format); }
    void setTextColourButton(std::int32_t colour) override { colourButton.append(colour); }
    frmFind* findDialog() override
    {
        if (!find)
            find = new frmFind(findTarget, nullptr);
        return find;
    }
};

// Dialogs answered by the test: each answer is taken once, in turn; with none left
// the dialog counts as cancelled. The requests are kept.
class FakeDialogs : public shell::DocumentDialogs {
public:
    struct State {
        QList<std::optional<shell::FileChoice>> openAnswers;
        QList<std::optional<shell::FileChoice>> saveAnswers;
        QList<shell::FileDialogRequest> openRequests;
        QList<shell::FileDialogRequest> saveRequests;
        // Print: accept, and what to do with the printer (e.g. print to a PDF file).
        // Font and colour dialogs: the answer (empty: cancelled) and what they showed.
        std::optional<shell::FontChoice> fontAnswer;
        std::optional<std::int32_t> colourAnswer;
        QList<std::optional<shell::FontChoice>> fontShown;
        QList<std::int32_t> colourShown;
        bool printAccepted = false;
        std::function<void(QPrinter&)> preparePrinter;
        QList<bool> printSelections;
        int pageSetups = 0;
    };

    explicit FakeDialogs(State& state) : state_(state) {}

    std::optional<shell::FileChoice> openFile(QWidget*, const shell::FileDialogRequest& request) override
    {
        state_.openRequests.append(request);
        return state_.openAnswers.isEmpty() ? std::nullopt : state_.openAnswers.takeFirst();
    }
    std::optional<shell::FileChoice> saveFile(QWidget*, const shell::FileDialogRequest& request) override
    {
        state_.saveRequests.append(request);
        return state_.saveAnswers.isEmpty() ? std::nullopt : state_.saveAnswers.takeFirst();
    }
    bool print(QWidget*, QPrinter& printer, bool selection) override
    {
        state_.printSelections.append(selection);
        if (state_.printAccepted && state_.preparePrinter)
            state_.preparePrinter(printer);
        return state_.printAccepted;
    }
    bool pageSetup(QWidget*, QPrinter&) override
    {
        ++state_.pageSetups;
        return true;
    }
    std::optional<shell::FontChoice> chooseFont(QWidget*, const std::optional<shell::FontChoice>& last) override
    {
        state_.fontShown.append(last);
        return state_.fontAnswer;
    }
    std::optional<std::int32_t> chooseColour(QWidget*, std::int32_t last) override
    {
        state_.colourShown.append(last);
        return state_.colourAnswer;
    }

private:
    State& state_;
};

} // namespace fakes
