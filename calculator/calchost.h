#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace calculator {

// The data list box: its items are the values "Data" collected, its text the
// current entry (or the average after "Stat Report"). Orbisk lends its frame's
// value box; the other hosts keep a hidden box in the panel.
class DataList {
public:
    virtual ~DataList() = default;
    virtual void clear() = 0; // items and text
    virtual void addItem(const QString& text) = 0;
    [[nodiscard]] virtual int count() const = 0;
    [[nodiscard]] virtual QString item(int index) const = 0;
    virtual void setText(const QString& text) = 0;
    [[nodiscard]] virtual QString text() const = 0;
};

// How "Stat Report" writes its lines: the indent before each value, the line
// under the values, the line end, and where the text goes.
struct ReportShape {
    QString indent;
    QString rule;
    QString lineEnd;
    bool toClipboard = false; // one text onto the clipboard, else line by line to the host
    bool emptiesList = false; // the list (and its sum) start afresh after the report
};

// Which program carries the panel; the window's layout differs a little.
enum class PanelKind { Shell, HtmlEditor, Program };

// What differs between the programs that carry the calculator panel. The panel
// and its engine reach their program only through this.
class CalcHost {
public:
    virtual ~CalcHost() = default;

    [[nodiscard]] virtual PanelKind kind() const = 0;

    // The application name the "Tax" and "Rate" settings are kept under.
    [[nodiscard]] virtual QString settingsApplication() const = 0;

    // The panel's messages beyond its own message line (the frame's status bar).
    virtual void showStatus(const QString& text) { (void)text; }

    // Writes a text into the document the user is working on; nothing where the
    // host has none.
    virtual void sendToHost(const QString& text) { (void)text; }

    // Whether "Stat Report" may write its report now (Orbisk: a document window
    // is active).
    [[nodiscard]] virtual bool reportAllowed() const { return true; }
    [[nodiscard]] virtual ReportShape reportShape() const = 0;

    // The text the start value is read from when the panel loads (a document's
    // selection, or the clipboard); empty for none.
    [[nodiscard]] virtual QString startValueText() = 0;
    // Whether the load empties the clipboard.
    [[nodiscard]] virtual bool clearsClipboardOnLoad() const { return false; }
    // Whether a failing one-operand function leaves the running result, pending
    // operator and entry flags alone even right after an operator key.
    [[nodiscard]] virtual bool functionFailureKeepsState() const { return false; }

    // The clipboard, as plain text. setClipboardText empties it first.
    [[nodiscard]] virtual bool clipboardHasText() const = 0;
    [[nodiscard]] virtual QString clipboardText() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual void clearClipboard() = 0;

    // The host's own data list box, or null: the panel then keeps a hidden one.
    [[nodiscard]] virtual DataList* dataList() { return nullptr; }

    // Where the host's main window stands (top-left, twips, screen); none: the
    // panel centres itself on the screen.
    [[nodiscard]] virtual std::optional<QPoint> mainWindowTwips() const { return std::nullopt; }
};

} // namespace calculator
