#pragma once

#include "htmleditor/dialogs/maptext.h"

#include <QDialog>
#include <QIcon>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace htmleditor {

// One node of the page as the map shows it: elements in source order, comments
// and the doctype as "!" nodes where they stand.
struct MapElement {
    QString tagName;
    int parentIndex = -1; // -1: no parent element
    QString outerHtml;
};

// What the map reaches of the main window and its page.
class MapHost {
public:
    virtual ~MapHost() = default;
    [[nodiscard]] virtual QList<MapElement> elements() const = 0;
    // Replaces element `index` in place (one undo step, page marked changed);
    // false when the page refuses.
    virtual bool setOuterHtml(int index, const QString& html) = 0;
    // Selects element `index` in the page as a control (a table is chosen whole).
    virtual void selectElement(int /*index*/) {}
    // The page's text as Save writes it (doctype, "<?xml …?>" and encoding kept).
    [[nodiscard]] virtual QString pageText() const = 0;
    // Writes the text to the page file, whole or not at all, and loads it again;
    // the error when it could not be written.
    virtual QString writePageAndReload(const QString& text) = 0;
    [[nodiscard]] virtual QString codePaneText() const = 0;
    virtual void setCodePaneText(const QString& text) = 0;
    // The main window's Set button: its picture and tooltip, shown or hidden.
    virtual void showSetButton(const QIcon& icon, const QString& tooltip) = 0;
    virtual void hideSetButton() = 0;
};

namespace map {

// The tags with an icon in the tree ("applet" is kept for the Set button only).
[[nodiscard]] bool hasTreeIcon(const QString& lowerTag);
[[nodiscard]] bool hasIcon(const QString& lowerTag);
// A 16 x 16 picture for a tag key; null for a tag without one.
[[nodiscard]] QIcon icon(const QString& lowerTag);

} // namespace map

// "Page map": the page's elements as a tree; a double click puts an element's
// code into the code pane, and Set writes the edited code back.
class frmMap : public QDialog {
    Q_OBJECT
public:
    explicit frmMap(MapHost& host, QWidget* owner = nullptr);
    ~frmMap() override;

    void BuildElementTree();
    void chooseIndex(int index); // a double click on the node of element `index`
    void CommanSet_Click();

    [[nodiscard]] QTreeWidget* tree() const { return Tree; }
    [[nodiscard]] bool setButtonVisible() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MapHost& host_;
    QTreeWidget* Tree;
    QPushButton* CommanSet;
    QString baseline_; // the chosen element's code as last put or written
    int chosen_ = -1;
    QString chosenTag_;
};

} // namespace htmleditor
