#pragma once

#include "platform/core/textfile.h"
#include "platform/dhtmledit/pagetext.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QList>
#include <QVariant>

#include <cstdint>
#include <functional>

class QPrinter;
class QWidget;

// The page editing control as the main window sees it. The window reaches the
// control only through this interface, so its logic runs against a fake in
// tests and against the web-engine control in the program.
class EditControl : public QObject {
    Q_OBJECT
public:
    // Command states.
    static constexpr int kNotSupported = 0;
    static constexpr int kDisabled = 1;
    static constexpr int kEnabled = 3;
    static constexpr int kLatched = 7;
    static constexpr int kNinched = 11;

    // Execution options.
    static constexpr int kDefault = 0;
    static constexpr int kPrompt = 1;
    static constexpr int kDontPrompt = 2;

    // A failing call: its number (a result code) and its description; number 0
    // is success. A dead page fails every call with 0x8000FFFF.
    struct Error {
        std::uint32_t number = 0;
        QString description;
        [[nodiscard]] bool failed() const { return number != 0; }
    };

    template <typename T>
    struct Result {
        T value{};
        Error error;
        [[nodiscard]] bool ok() const { return !error.failed(); }
    };

    using QObject::QObject;
    ~EditControl() override = default;

    // The widget that shows the page.
    [[nodiscard]] virtual QWidget* widget() = 0;

    // The file becomes the page (read in its own encoding); its path the current
    // document path. DocumentComplete follows once the page is current.
    virtual Error LoadDocument(const QString& path) = 0;
    // An empty page without a path.
    virtual Error NewDocument() = 0;
    // The whole page source, as the control keeps it.
    [[nodiscard]] virtual Result<QString> DocumentHTML() = 0;
    // The page as the editing engine holds it, in its own spelling: DocumentHTML gives
    // the file's text where nothing was edited, so only this tells what the page shows.
    [[nodiscard]] virtual Result<QString> EngineHTML() { return DocumentHTML(); }
    // Replaces the page; its path stays. DocumentComplete follows.
    virtual Error SetDocumentHTML(const QString& html) = 0;
    // The page read again in `encoding`, the charset its file is really in (the file
    // declares none, and was read by a guess): its text becomes `html`, written from now
    // on in `encoding`. DocumentComplete follows.
    virtual Error ReadAgainIn(const platform::PageEncoding& /*encoding*/, const QString& html)
    {
        return SetDocumentHTML(html);
    }
    // Writes the page to the user's file `path` in the encoding its file was read in,
    // whole or not at all; on success `path` is current and the page clean. `filter`,
    // when given, makes the text written from the page's text.
    using TextFilter = std::function<QString(const QString&)>;
    virtual Error SaveDocument(const platform::FileWriter::UsersName& path, const TextFilter& filter = {}) = 0;
    // After the page's owner wrote the page to its current path itself: the page
    // is clean.
    virtual Error MarkClean() = 0;
    // The encoding the page is written in (that of its file; UTF-8 for a new page).
    [[nodiscard]] virtual platform::PageEncoding DocumentEncoding() const = 0;
    // The encoding to write `html`, this page's text, in: the page's own, unless the text
    // now declares another charset than the file did (then the declared one, so that the
    // declaration stays true).
    [[nodiscard]] virtual platform::PageEncoding EncodingFor(const QString& /*html*/) const { return DocumentEncoding(); }
    // How many letters and digits of the page's text as read the control could not keep
    // (0 when it kept them all); a control that cannot tell fails as not supported.
    [[nodiscard]] virtual Result<qsizetype> LostTextLetters() { return {0, unsupported()}; }

    [[nodiscard]] virtual Result<QString> CurrentDocumentPath() = 0;
    [[nodiscard]] virtual Result<QString> DocumentTitle() = 0;
    [[nodiscard]] virtual Result<bool> IsDirty() = 0;
    // Whether the process that drew the page ended and no page was loaded since: the
    // page then holds the text as read or saved, and IsDirty tells whether the user's
    // typing since went with the process.
    [[nodiscard]] virtual bool PageProcessEnded() const { return false; }

    [[nodiscard]] virtual bool BrowseMode() const = 0;
    virtual void SetBrowseMode(bool on) = 0;
    virtual void SetShowBorders(bool on) = 0;
    virtual void SetShowDetails(bool on) = 0;
    virtual void SetUseDivOnCarriageReturn(bool on) = 0;

    // A numbered command of the control's published set; get commands return
    // their value (block-format names as a string list).
    virtual Result<QVariant> ExecCommand(int command, int option, const QVariant& value = {}) = 0;
    [[nodiscard]] virtual Result<int> QueryStatus(int command) = 0;

    // The selection: "None", "Text" or "Control"; the tag name of the element at
    // it (upper case) and, for a link, its address.
    [[nodiscard]] virtual Result<QString> SelectionType() = 0;
    [[nodiscard]] virtual Result<QString> ActiveElementTag() = 0;
    [[nodiscard]] virtual Result<QString> ActiveElementHref() = 0;
    // The selection's own markup, and its replacement by `html` (inserted as given, one
    // undo step).
    [[nodiscard]] virtual Result<QString> SelectionHTML() = 0;
    virtual Error PasteHTML(const QString& html) = 0;

    // Page objects the dialogs read and write. A control that cannot reach them
    // fails each call as not supported.
    struct PageNode {
        QString tagName; // upper case; "!" for a comment or the doctype
        int parentIndex = -1;
        QString outerHtml;
    };
    [[nodiscard]] virtual Result<QList<PageNode>> PageNodes() { return {{}, unsupported()}; }
    // Replaces node `index` of PageNodes in place (one undo step).
    virtual Error SetNodeOuterHtml(int /*index*/, const QString& /*html*/) { return unsupported(); }
    // Selects node `index` of PageNodes as a control (a table or a control only).
    virtual Error SelectNode(int /*index*/) { return unsupported(); }
    // The outer HTML of the element at the selection, and its replacement (one
    // undo step; for a text selection the element holding its start).
    [[nodiscard]] virtual Result<QString> ActiveElementHtml() { return {{}, unsupported()}; }
    virtual Error ReplaceActiveElement(const QString& /*html*/) { return unsupported(); }
    // Replaces exactly the selected range by `html`, splitting and joining back the
    // blocks it starts and ends in, as one undoable edit.
    virtual Error ReplaceSelectionRange(const QString& /*html*/) { return unsupported(); }
    // The document's colours ("bgColor", "linkColor", "vlinkColor", "alinkColor")
    // and the body's page attributes ("bgProperties", "topMargin", ...): empty
    // text when unset; an empty value clears a body attribute. With `undoStep` the body
    // attribute's change is one step of the page's undo history.
    [[nodiscard]] virtual Result<QString> DocumentColor(const QString& /*name*/) { return {{}, unsupported()}; }
    virtual Error SetDocumentColor(const QString& /*name*/, const QString& /*value*/) { return unsupported(); }
    [[nodiscard]] virtual Result<QString> BodyAttribute(const QString& /*name*/) { return {{}, unsupported()}; }
    virtual Error SetBodyAttribute(const QString& /*name*/, const QString& /*value*/, bool /*undoStep*/ = false)
    {
        return unsupported();
    }
    // Sets the body attribute to `value` as given: an empty value stays in the page as
    // the attribute with an empty value (`name=""`) instead of clearing it.
    virtual Error WriteBodyAttribute(const QString& /*name*/, const QString& /*value*/) { return unsupported(); }

    // -- selection

    // -- code pane
    // Where the last click in the page was (the one onclick reported), in the page
    // view's pixels from its top left.
    [[nodiscard]] virtual Result<QPoint> ClickPosition() { return {{}, unsupported()}; }

    // -- formatting and display aids
    // The display aids as they stand (drawn by the control, never part of the page).
    [[nodiscard]] virtual bool ShowBorders() const { return false; }
    [[nodiscard]] virtual bool ShowDetails() const { return false; }
    // Positioned elements dragged with the mouse land on the control's grid.
    [[nodiscard]] virtual bool SnapToGrid() const { return false; }
    virtual void SetSnapToGrid(bool /*on*/) {}

    // -- insert and colours

    // -- previews and printing
    // Prints the page as it stands on `printer`, which the caller has set up; when
    // the call succeeds `finished` runs once, with whether the page reached the printer.
    virtual Error PrintDocument(QPrinter& /*printer*/, std::function<void(bool ok)> /*finished*/) { return unsupported(); }

    // -- pictures

signals:
    // Once for the page asked for last: pages asked for one after another before
    // the first is ready report once, for the last of them.
    void DocumentComplete();
    void DisplayChanged();
    void ShowContextMenu(const QPoint& globalPosition);
    void onclick();
    // The user asked the control's notice of an ended page process to read the page again.
    void ReloadAsked();

protected:
    static Error unsupported() { return {0x80004001u, QStringLiteral("not supported by this control")}; }
};
