/*
 * Declares the adapter through which code written against EditControl drives a
 * platform::DhtmlEdit. It holds one such widget from construction on and keeps no page state of
 * its own, so the getters ask the widget afresh at each call. Failures come back as values in
 * Error or Result, which callers have to inspect.
 */
#pragma once

#include "htmleditor/editcontrol.h"

namespace platform {
// A forward declaration is enough for the pointer below and spares includers the engine's header.
class DhtmlEdit;
}

// The editing control of the program: the web-engine page editor behind the
// main window's interface.
class DhtmlEditControl : public EditControl {
    Q_OBJECT
public:
    explicit DhtmlEditControl(QObject* parent = nullptr);
    ~DhtmlEditControl() override;

    // Gives direct access to the engine for what the interface doesn't offer. Ownership stays as
    // it was, so the caller must not delete it.
    [[nodiscard]] platform::DhtmlEdit* edit() const { return edit_; }

    [[nodiscard]] QWidget* widget() override;
    Error LoadDocument(const QString& path) override;
    Error NewDocument() override;
    [[nodiscard]] Result<QString> DocumentHTML() override;
    [[nodiscard]] Result<QString> EngineHTML() override;
    Error SetDocumentHTML(const QString& html) override;
    Error ReadAgainIn(const platform::PageEncoding& encoding, const QString& html) override;
    // Default arguments follow the static type of the call: through an EditControl pointer the
    // base class's default applies, not this one. The same holds for ExecCommand and
    // SetBodyAttribute.
    Error SaveDocument(const platform::FileWriter::UsersName& path, const TextFilter& filter = {}) override;
    Error MarkClean() override;
    [[nodiscard]] platform::PageEncoding DocumentEncoding() const override;
    [[nodiscard]] platform::PageEncoding EncodingFor(const QString& html) const override;
    [[nodiscard]] Result<qsizetype> LostTextLetters() override;
    [[nodiscard]] Result<QString> CurrentDocumentPath() override;
    [[nodiscard]] Result<QString> DocumentTitle() override;
    [[nodiscard]] Result<bool> IsDirty() override;
    [[nodiscard]] bool PageProcessEnded() const override;
    [[nodiscard]] bool BrowseMode() const override;
    void SetBrowseMode(bool on) override;
    void SetShowBorders(bool on) override;
    void SetShowDetails(bool on) override;
    void SetUseDivOnCarriageReturn(bool on) override;
    Result<QVariant> ExecCommand(int command, int option, const QVariant& value = {}) override;
    [[nodiscard]] Result<int> QueryStatus(int command) override;
    [[nodiscard]] Result<QString> SelectionType() override;
    [[nodiscard]] Result<QString> ActiveElementTag() override;
    [[nodiscard]] Result<QString> ActiveElementHref() override;
    [[nodiscard]] Result<QString> SelectionHTML() override;
    Error PasteHTML(const QString& html) override;

    // Nodes are addressed by plain integers in the two methods below. An index says nothing about
    // which page it was taken from, so read the list again after the page changes.
    [[nodiscard]] Result<QList<PageNode>> PageNodes() override;
    Error SetNodeOuterHtml(int index, const QString& html) override;
    Error SelectNode(int index) override;
    [[nodiscard]] Result<QString> ActiveElementHtml() override;
    Error ReplaceActiveElement(const QString& html) override;
    Error ReplaceSelectionRange(const QString& html) override;
    [[nodiscard]] Result<QString> DocumentColor(const QString& name) override;
    Error SetDocumentColor(const QString& name, const QString& value) override;
    [[nodiscard]] Result<QString> BodyAttribute(const QString& name) override;
    Error SetBodyAttribute(const QString& name, const QString& value, bool undoStep = false) override;
    Error WriteBodyAttribute(const QString& name, const QString& value) override;

    // -- selection

    // -- code pane
    [[nodiscard]] Result<QPoint> ClickPosition() override;

    // -- formatting and display aids
    [[nodiscard]] bool ShowBorders() const override;
    [[nodiscard]] bool ShowDetails() const override;
    [[nodiscard]] bool SnapToGrid() const override;
    void SetSnapToGrid(bool on) override;

    // -- insert and colours

    // -- previews and printing
    Error PrintDocument(QPrinter& printer, std::function<void(bool ok)> finished) override;

    // -- pictures

private:
    // Set once in the constructor and not replaced afterwards; the methods use it without a null
    // check. It is a raw pointer because ownership can pass to a parent widget.
    platform::DhtmlEdit* edit_;
};
