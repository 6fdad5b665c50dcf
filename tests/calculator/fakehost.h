/*
 * Lets a calculator engine run in tests without a real host, list or settings folder. The engine
 * reaches FakeHost and FakeList through their interfaces; both keep what they are handed in public
 * members, and the host's answers come from members that a test may change. EngineRig ties the two
 * to an engine and to a settings store in a temporary folder.
 */
#pragma once

#include "calculator/calcengine.h"
#include "calculator/calchost.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A host that records what the panel hands it: status texts, texts sent into the
// document, the clipboard as plain text, and a data list of its own.
class FakeList : public calculator::DataList {
public:
    void clear() override
    {
        items.clear();
        boxText.clear();
        // Counting the calls tells a list that was emptied from one that never held anything.
        ++clears;
    }
    void addItem(const QString& text) override { items.append(text); }
    int count() const override { return int(items.size()); }
    // An index outside the list gives an empty string, because QStringList::value checks the range
    // itself.
    QString item(int index) const override { return items.value(index); }
    void setText(const QString& text) override { boxText = text; }
    QString text() const override { return boxText; }

    QStringList items;
    QString boxText;
    int clears = 0;
};

class FakeHost : public calculator::CalcHost {
public:
    calculator::PanelKind kind() const override { return panelKind; }
    QString settingsApplication() const override { return application; }
    void showStatus(const QString& text) override { status.append(text); }
    void sendToHost(const QString& text) override { sent.append(text); }
    bool reportAllowed() const override { return allowReport; }
    calculator::ReportShape reportShape() const override { return shape; }
    QString startValueText() override { return start; }
    bool clearsClipboardOnLoad() const override { return clearOnLoad; }
    bool functionFailureKeepsState() const override { return keepStateOnFailure; }
    bool clipboardHasText() const override { return clipboard.has_value(); }
    QString clipboardText() const override { return clipboard.value_or(QString()); }
    void setClipboardText(const QString& text) override { clipboard = text; }
    void clearClipboard() override { clipboard.reset(); }

    calculator::PanelKind panelKind = calculator::PanelKind::Shell;
    QString application = QStringLiteral("Velmora");
    QStringList status;
    QStringList sent;
    bool allowReport = true;
    calculator::ReportShape shape{QStringLiteral("        "), QStringLiteral(" ") + QString(32, QLatin1Char('-')),
                                  QStringLiteral("\r\n"), false, false};
    QString start;
    bool clearOnLoad = false;
    bool keepStateOnFailure = false;
    // Unset means that there is no text at all; an empty string still counts as text for
    // clipboardHasText().
    std::optional<QString> clipboard;
};

// An engine over a fake host, a fake list and a settings store of its own.
struct EngineRig {
    explicit EngineRig(QChar decimalPoint = QLatin1Char('.'))
        : settings(dir.path()), engine(host, list, settings, decimalPoint)
    {
    }
    // Members are built in this order: settings needs the folder's path and engine needs the three
    // members before it. Destruction runs backwards, so the folder goes last.
    QTemporaryDir dir;
    FakeHost host;
    FakeList list;
    platform::SettingsStore settings;
    calculator::CalcEngine engine;
};
