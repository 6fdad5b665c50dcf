#pragma once

#include "htmleditor/editcontrol.h"
#include "htmleditor/pagefile.h"

#include "platform/core/textfile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

// An editing control without a web engine: the page is its text, loads finish
// on the next pass of the event loop, and every command is recorded.
class FakeEditControl : public EditControl {
    Q_OBJECT
public:
    struct Command {
        int id;
        int option;
        QVariant value;
    };

    FakeEditControl() : view_(new QWidget) { complete(); }
    ~FakeEditControl() override
    {
        if (!view_->parent())
            delete view_;
    }

    // Test knobs.
    bool dead = false;                 // every call fails as a dead renderer's does
    Error loadFailure;                 // the next loads fail so
    Error saveFailure;                 // saves fail so
    std::optional<QString> keptHtml;   // what the page keeps of any load
    QString selectionType = QStringLiteral("None");
    QString activeTag;
    QString activeHref;
    QHash<int, int> statuses;
    QHash<int, QVariant> values;
    QHash<int, Error> failures;        // commands that fail so
    QString selectionHtml;             // the selection's markup
    QList<QString> pasted;             // what PasteHTML was given
    QList<PageNode> nodes;             // what PageNodes answers
    bool refuseNodeEdits = false;      // SetNodeOuterHtml fails
    QString activeHtml;                // the selected element's outer HTML
    QHash<QString, QString> colours;   // document colours by name
    QHash<QString, QString> body;      // body attributes by name
    QStringList bodyUndoSteps;         // body attributes changed as undo steps, in order

    // What happened.
    QList<QString> replacements;       // ReplaceActiveElement's texts
    QList<QString> rangeReplacements;  // ReplaceSelectionRange's texts
    QList<std::pair<int, QString>> nodeEdits;
    QList<Command> commands;
    QList<QString> loads;
    int completes = 0;
    int pending = 0; // completions scheduled and not yet delivered
    QString html;
    QString path;
    bool dirty = false;
    bool browse = false;
    bool borders = false;
    bool details = false;
    bool useDiv = false;
    platform::PageEncoding encoding;

    QWidget* widget() override { return view_; }

    Error LoadDocument(const QString& file) override
    {
        loads.append(file);
        if (dead)
            return deadError();
        if (loadFailure.failed())
            return loadFailure;
        PageFile::Page page;
        PageFile::Failure failure;
        if (!PageFile::read(file, page, failure))
            return {failure.number, failure.description};
        if (!browse && page.refusal.failed())
            return {page.refusal.number, page.refusal.description};
        html = keptHtml.value_or(page.text);
        encoding = page.encoding;
        path = file;
        dirty = false;
        complete();
        return {};
    }
    Error NewDocument() override
    {
        if (dead)
            return deadError();
        html.clear();
        path.clear();
        dirty = false;
        encoding = platform::TextEncoding::Utf8;
        complete();
        return {};
    }
    Result<QString> DocumentHTML() override
    {
        if (dead)
            return {{}, deadError()};
        return {html, {}};
    }
    Error SetDocumentHTML(const QString& text) override
    {
        if (dead)
            return deadError();
        html = text;
        dirty = false;
        complete();
        return {};
    }
    Error SaveDocument(const platform::FileWriter::UsersName& name, const TextFilter& filter = {}) override
    {
        const QString& file = name.path();
        if (dead)
            return deadError();
        if (saveFailure.failed())
            return saveFailure;
        QString error;
        if (!platform::TextFile::writeBytes(name, PageFile::encode(filter ? filter(html) : html, encoding), &error))
            return {70, error};
        path = file;
        dirty = false;
        return {};
    }
    Error MarkClean() override
    {
        if (dead)
            return deadError();
        dirty = false;
        return {};
    }
    platform::PageEncoding DocumentEncoding() const override { return encoding; }
    Result<QString> CurrentDocumentPath() override { return {path, {}}; }
    Result<QString> DocumentTitle() override { return dead ? Result<QString>{{}, deadError()} : Result<QString>{}; }
    Result<bool> IsDirty() override
    {
        if (dead)
            return {true, deadError()};
        return {dirty, {}};
    }
    bool BrowseMode() const override { return browse; }
    void SetBrowseMode(bool on) override { browse = on; }
    void SetShowBorders(bool on) override { borders = on; }
    void SetShowDetails(bool on) override { details = on; }
    void SetUseDivOnCarriageReturn(bool on) override { useDiv = on; }
    Result<QVariant> ExecCommand(int id, int option, const QVariant& value = {}) override
    {
        commands.append({id, option, value});
        if (dead)
            return {{}, deadError()};
        if (failures.contains(id))
            return {{}, failures.value(id)};
        clipboardCommand(id);
        return {values.value(id), {}};
    }
    Result<int> QueryStatus(int id) override
    {
        queries.append(id);
        if (dead)
            return {0, deadError()};
        return {statuses.value(id, kNotSupported), {}};
    }
    Result<QString> SelectionType() override
    {
        if (dead)
            return {{}, deadError()};
        return {selectionType, {}};
    }
    Result<QString> ActiveElementTag() override
    {
        if (dead)
            return {{}, deadError()};
        return {activeTag, {}};
    }
    Result<QString> SelectionHTML() override
    {
        if (dead)
            return {{}, deadError()};
        return {selectionHtml, {}};
    }
    Error PasteHTML(const QString& html) override
    {
        if (dead)
            return deadError();
        if (failures.contains(kPasteHtmlFailure))
            return failures.value(kPasteHtmlFailure);
        // As the control: a leading body tag and its line end are framing, not content.
        static const QRegularExpression frame(QStringLiteral("^<body>(\\r\\n|\\n|\\r)?"),
                                              QRegularExpression::CaseInsensitiveOption);
        pasted.append(QString(html).remove(frame));
        dirty = true;
        return {};
    }
    Result<QString> ActiveElementHref() override
    {
        if (dead)
            return {{}, deadError()};
        return {activeHref, {}};
    }

    Result<QList<PageNode>> PageNodes() override
    {
        if (dead)
            return {{}, deadError()};
        return {nodes, {}};
    }
    Error SetNodeOuterHtml(int index, const QString& text) override
    {
        if (dead)
            return deadError();
        if (refuseNodeEdits || index < 0 || index >= nodes.size())
            return {0x80040100u, QStringLiteral("the element cannot be replaced in place")};
        nodeEdits.append({index, text});
        nodes[index].outerHtml = text;
        dirty = true;
        return {};
    }
    Result<QString> ActiveElementHtml() override
    {
        if (dead)
            return {{}, deadError()};
        return {activeHtml, {}};
    }
    Error ReplaceActiveElement(const QString& text) override
    {
        if (dead)
            return deadError();
        replacements.append(text);
        activeHtml = text;
        dirty = true;
        return {};
    }
    Error ReplaceSelectionRange(const QString& text) override
    {
        if (dead)
            return deadError();
        rangeReplacements.append(text);
        dirty = true;
        return {};
    }
    Result<QString> DocumentColor(const QString& name) override
    {
        if (dead)
            return {{}, deadError()};
        return {colours.value(name), {}};
    }
    Error SetDocumentColor(const QString& name, const QString& value) override
    {
        if (dead)
            return deadError();
        colours.insert(name, value);
        dirty = true; // a page colour changes the page, as on the real control
        return {};
    }
    Result<QString> BodyAttribute(const QString& name) override
    {
        if (dead)
            return {{}, deadError()};
        return {body.value(name), {}};
    }
    Error SetBodyAttribute(const QString& name, const QString& value, bool undoStep = false) override
    {
        if (dead)
            return deadError();
        if (undoStep)
            bodyUndoSteps.append(name);
        if (value.isEmpty())
            body.remove(name);
        else
            body.insert(name, value);
        dirty = true;
        return {};
    }
    Error WriteBodyAttribute(const QString& name, const QString& value) override
    {
        if (dead)
            return deadError();
        body.insert(name, value);
        dirty = true;
        return {};
    }

    // Lets every scheduled completion arrive (and whatever it starts).
    void drain()
    {
        // The window hears of a completion one pass after it; what it starts then
        // may schedule more.
        for (int pass = 0, quiet = 0; pass < 100 && quiet < 3; ++pass) {
            QCoreApplication::processEvents();
            quiet = pending > 0 ? 0 : quiet + 1;
        }
    }

    [[nodiscard]] QList<int> commandIds() const
    {
        QList<int> ids;
        for (const Command& c : commands)
            ids.append(c.id);
        return ids;
    }

    // -- selection
    // Key of `failures` that makes PasteHTML fail.
    static constexpr int kPasteHtmlFailure = -1;
    QList<int> queries; // QueryStatus's identifiers, in order

    // Copy and cut put `selectionHtml` on the application's clipboard (a cut takes it from
    // the selection); paste puts the clipboard's HTML before the end of a page's body (the
    // scratch page's part).
    void clipboardCommand(int id)
    {
        if ((id == 5002 || id == 5003) && !selectionHtml.isEmpty()) {
            auto* data = new QMimeData;
            data->setHtml(selectionHtml);
            QGuiApplication::clipboard()->setMimeData(data);
            if (id == 5003)
                selectionHtml.clear();
        } else if (id == 5032) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            const qsizetype end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
            if (data && data->hasHtml() && end >= 0)
                html.insert(end, data->html());
        }
    }

    // -- code pane
    QPoint clickPosition; // what ClickPosition answers
    Result<QPoint> ClickPosition() override
    {
        if (dead)
            return {{}, deadError()};
        return {clickPosition, {}};
    }

    // -- formatting and display aids
    bool snap = false;
    bool ShowBorders() const override { return borders; }
    bool ShowDetails() const override { return details; }
    bool SnapToGrid() const override { return snap; }
    void SetSnapToGrid(bool on) override { snap = on; }

    // -- insert and colours

    // -- previews and printing
    // Prints nothing: records the printer and finishes on the next pass of the loop.
    QList<QPrinter*> printed;
    Error PrintDocument(QPrinter& printer, std::function<void(bool ok)> finished) override
    {
        if (dead)
            return deadError();
        printed.append(&printer);
        QTimer::singleShot(0, this, [finished = std::move(finished)] { finished(true); });
        return {};
    }

    // -- pictures

private:
    static Error deadError() { return {0x8000FFFFu, QStringLiteral("the page's renderer is gone")}; }
    void complete()
    {
        if (pending > 0)
            return; // reported once, for the last page asked for
        ++pending;
        QTimer::singleShot(0, this, [this] {
            --pending;
            ++completes;
            emit DocumentComplete();
        });
    }

    QWidget* view_;
};
