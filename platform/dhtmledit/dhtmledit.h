#pragma once

#include "platform/core/textfile.h"
#include "platform/dhtmledit/pagetext.h"

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QPrinter;
class QWebEngineView;
class QWebEngineProfile;
class QWebChannel;

namespace platform {

class DhtmlPage;
class DhtmlBridge;
class DhtmlSchemeHandler;

// Failure numbers of the editing control: 32-bit result codes as the callers' load-error
// tables know them, and a few small numbers.
namespace DhtmlError {
inline constexpr qint32 None = 0;
inline constexpr qint32 InvalidArgument = 5;
inline constexpr qint32 AccessDenied = 70;
inline constexpr qint32 Unexpected = qint32(0x8000FFFF);   // no live page (renderer gone, timed out)
inline constexpr qint32 FileNotFound = qint32(0x80070002);
inline constexpr qint32 PathNotFound = qint32(0x80070003);
inline constexpr qint32 DiskFull = qint32(0x80070027);
inline constexpr qint32 NotSupported = qint32(0x80040100); // too large, not text, unknown command
inline constexpr qint32 FilterServerScript = qint32(0x80100002);
inline constexpr qint32 Cancelled = 32755;                  // the user cancelled a dialog
} // namespace DhtmlError

// The outcome of one call: 0 for success, else a failure number and a readable description.
struct DhtmlResult {
    qint32 number = DhtmlError::None;
    QString description;
    QVariant value; // what a get command returns

    bool ok() const { return number == DhtmlError::None; }
    explicit operator bool() const { return ok(); }
};

// Command identifiers of the control's published set.
namespace DhtmlCmd {
inline constexpr int Bold = 5000;
inline constexpr int Copy = 5002;
inline constexpr int Cut = 5003;
inline constexpr int DeleteCells = 5005;
inline constexpr int DeleteCols = 5006;
inline constexpr int DeleteRows = 5007;
inline constexpr int Find = 5008;
inline constexpr int Font = 5009;
inline constexpr int GetBlockFmt = 5011;
inline constexpr int GetBlockFmtNames = 5012;
inline constexpr int GetFontName = 5013;
inline constexpr int GetFontSize = 5014;
inline constexpr int Hyperlink = 5016;
inline constexpr int Image = 5017;
inline constexpr int Indent = 5018;
inline constexpr int InsertCell = 5019;
inline constexpr int InsertCol = 5020;
inline constexpr int InsertRow = 5021;
inline constexpr int InsertTable = 5022;
inline constexpr int Italic = 5023;
inline constexpr int JustifyCenter = 5024;
inline constexpr int JustifyLeft = 5025;
inline constexpr int JustifyRight = 5026;
inline constexpr int LockElement = 5027;
inline constexpr int MakeAbsolute = 5028;
inline constexpr int MergeCells = 5029;
inline constexpr int OrderList = 5030;
inline constexpr int Outdent = 5031;
inline constexpr int Paste = 5032;
inline constexpr int Redo = 5033;
inline constexpr int RemoveFormat = 5034;
inline constexpr int SelectAll = 5035;
inline constexpr int SendBackward = 5036;
inline constexpr int BringForward = 5037;
inline constexpr int SendBelowText = 5038;
inline constexpr int BringAboveText = 5039;
inline constexpr int SendToBack = 5040;
inline constexpr int BringToFront = 5041;
inline constexpr int SetBackColor = 5042;
inline constexpr int SetBlockFmt = 5043;
inline constexpr int SetFontName = 5044;
inline constexpr int SetFontSize = 5045;
inline constexpr int SetForeColor = 5046;
inline constexpr int SplitCell = 5047;
inline constexpr int Underline = 5048;
inline constexpr int Undo = 5049;
inline constexpr int Unlink = 5050;
inline constexpr int UnorderList = 5051;
inline constexpr int Properties = 5052;
} // namespace DhtmlCmd

// QueryStatus answers: below Enabled counts as unavailable, Latched as on.
namespace DhtmlStatus {
inline constexpr int NotSupported = 0;
inline constexpr int Disabled = 1;
inline constexpr int Enabled = 3;
inline constexpr int Latched = 7;
inline constexpr int Ninched = 11;
} // namespace DhtmlStatus

// ExecCommand's option: the command's default, ask the user, ask nothing.
namespace DhtmlExecOpt {
inline constexpr int Default = 0;
inline constexpr int PromptUser = 1;
inline constexpr int DontPromptUser = 2;
} // namespace DhtmlExecOpt

// The element a query is about: the selected control, the element holding the caret, or
// the one last clicked. `href` is resolved against the page's file: URL.
struct DhtmlElement {
    QString tagName; // upper case, as the page's document reports it; empty without one
    QString id;
    QString href;
    QString outerHTML;
};

// One node of the page in source order, as the editor's page map lists it: an
// element by its tag name, a comment or the doctype as "!".
struct DhtmlNode {
    QString tagName;
    int parentIndex = -1; // the nearest enclosing element's index; -1 for none
    QString outerHTML;
};

// The visual page editor: a web view in design mode that edits one page at a time.
//
// Loads are asynchronous: LoadDocument, NewDocument and putting DocumentHTML return at once
// and DocumentComplete fires when the page and our scripts are ready. Every query made
// before that waits for the page it asked for (or the renderer's death, or 60 s), so a
// caller always sees the page it just set. Queries answer from the state the page pushes
// after each change; DisplayChanged fires with each push. A dead renderer, or a page that
// never came, fails every query with DhtmlError::Unexpected until the next load.
class DhtmlEdit : public QWidget {
    Q_OBJECT
public:
    explicit DhtmlEdit(QWidget* parent = nullptr);
    ~DhtmlEdit() override;

    // Registers the URL scheme the control serves its pages through. Must run before the
    // application object is made; the library also does it while the program starts.
    static void registerUrlScheme();

    // The page becomes the file at `path`. Pages over 16 MiB are refused; design view also
    // refuses files that are not text and pages holding server-side script, which browse
    // view shows (and SaveDocument then refuses to write).
    DhtmlResult LoadDocument(const QString& path);
    // Writes the page's HTML to the user's file `path` in the encoding its file was read in,
    // whole or not at all; the page is then clean and `path` current. `filter`, when given,
    // makes the text written from the page's HTML.
    DhtmlResult SaveDocument(const FileWriter::UsersName& path, const std::function<QString(const QString&)>& filter = {});
    // After the page's owner wrote the page's text to its file itself: the page, as it
    // stands, is clean and what the file holds (it is not read again, its undo kept).
    DhtmlResult markWritten();
    // An empty page without a path.
    DhtmlResult NewDocument();

    // The whole page source as the page now holds it: the text it was read from (or put
    // as), with only the lines the user edited as the engine writes them; putting
    // replaces the page (clean, path kept).
    QString DocumentHTML(DhtmlResult* result = nullptr);
    // The page as the engine holds it now, in its own spelling (not merged into the file's
    // text): what the page shows, to be held against what was read.
    QString EngineHTML(DhtmlResult* result = nullptr);
    DhtmlResult setDocumentHTML(const QString& html);
    // The page, whose file declares no charset and was read by a guess, read again in
    // `encoding` (the charset the user says it is in): its text becomes `html`, and
    // later saves write it in `encoding`.
    DhtmlResult readAgainIn(const PageEncoding& encoding, const QString& html);

    QString CurrentDocumentPath() const;
    QString DocumentTitle(DhtmlResult* result = nullptr);
    bool IsDirty(DhtmlResult* result = nullptr);

    bool BrowseMode() const;
    void setBrowseMode(bool on);
    bool ShowBorders() const;
    void setShowBorders(bool on);
    bool ShowDetails() const;
    void setShowDetails(bool on);
    bool UseDivOnCarriageReturn() const;
    void setUseDivOnCarriageReturn(bool on);
    // Positioned elements dragged with the mouse land on a grid of kGridPixels.
    bool SnapToGrid() const;
    void setSnapToGrid(bool on);
    static constexpr int kGridPixels = 8;

    // The find dialog Find (5008) shows; null until first shown.
    [[nodiscard]] QDialog* findDialog() const { return find_; }

    void Refresh();
    DhtmlResult PrintDocument();
    // Prints the page on `printer`, set up by the caller (no dialog; a PDF file
    // printer gets the engine's own PDF, its text kept as text); when the call succeeds
    // `finished` runs once, with whether it printed. The printer must live until then.
    DhtmlResult PrintDocument(QPrinter* printer, std::function<void(bool ok)> finished);

    // `id` one of DhtmlCmd; `value` the command's argument. Get commands return their value
    // in the result.
    DhtmlResult ExecCommand(int id, int option = DhtmlExecOpt::Default, const QVariant& value = {});
    int QueryStatus(int id, DhtmlResult* result = nullptr);

    // What option 1 asks the user: the font (a map of "name" and "size" 1-7), the link
    // address, the picture (a map of "src" and "alt"), or the selected element's attributes
    // (Properties: a map by name, handed in filled with the element's own and set whole).
    // False is a cancel. The default shows our own small dialogs; tests answer here.
    using Prompt = std::function<bool(int id, QVariant* answer)>;
    void setPrompt(Prompt prompt) { prompt_ = std::move(prompt); }

    // "None", "Text" or "Control" (a clicked picture, form control, embed or frame).
    QString SelectionType(DhtmlResult* result = nullptr);
    DhtmlElement ActiveElement(DhtmlResult* result = nullptr);
    // The active element's tag name and address alone, from the state the page last
    // reported: no round trip to the page, for handlers that run on every change.
    QString ActiveTag(DhtmlResult* result = nullptr);
    QString ActiveHref(DhtmlResult* result = nullptr);
    QString SelectionText(DhtmlResult* result = nullptr);
    QString SelectionHTML(DhtmlResult* result = nullptr);
    // Replaces the selection with `html`.
    DhtmlResult PasteHTML(const QString& html);

    // Page objects for the editor's dialogs (page map, inspector, page setup).
    // Every node of the page in source order.
    QList<DhtmlNode> PageNodes(DhtmlResult* result = nullptr);
    // Replaces node `index` of PageNodes by `html` as one undoable edit.
    DhtmlResult SetNodeOuterHTML(int index, const QString& html);
    // Selects node `index` of PageNodes as a control: a table or a control only.
    DhtmlResult SelectNode(int index);
    // Replaces the active element by `html` as one undoable edit.
    DhtmlResult ReplaceActiveElement(const QString& html);
    // Replaces exactly the selected range by `html` as one undoable edit: the blocks the
    // range starts and ends inside are split, and `html`'s first and last elements are
    // joined back onto them when they are the same elements, so that the markup a copy of
    // the selection gave puts back the same page. A caret inserts; a control is replaced.
    DhtmlResult ReplaceSelectionRange(const QString& html);
    // The document's colours: "bgColor", "fgColor", "linkColor", "vlinkColor",
    // "alinkColor"; empty text when the page sets none.
    QString DocumentColor(const QString& name, DhtmlResult* result = nullptr);
    DhtmlResult SetDocumentColor(const QString& name, const QString& value);
    // The body's page attributes: "background", "bgProperties", "topMargin", "bottomMargin",
    // "leftMargin", "rightMargin"; an empty value removes the attribute. With `undoStep` the
    // change is one step of the undo history, ordered among the other edits.
    QString BodyAttribute(const QString& name, DhtmlResult* result = nullptr);
    DhtmlResult SetBodyAttribute(const QString& name, const QString& value, bool undoStep = false);
    // Sets the body attribute to `value` as given: an empty value leaves the attribute in
    // the page with an empty value (`name=""`) instead of removing it.
    DhtmlResult WriteBodyAttribute(const QString& name, const QString& value);

    // The encoding the page is written in: its file's, UTF-8 for a new page.
    PageEncoding documentEncoding() const { return encoding_; }
    // The encoding to write `html`, this page's text, in: the page's own, unless `html`
    // declares another charset than the page did when read (then the declared one).
    PageEncoding encodingFor(const QString& html) const;

    // How many letters and digits of the text the page was made from the engine did not
    // keep when it read it (a quote left open swallows the rest of a page): 0 when it kept
    // them all. Asked of the page as it was built, not as edited since.
    qsizetype LostTextLetters(DhtmlResult* result = nullptr);

    QWebEngineView* view() const { return view_; }

    // Where the last click in the page was, in the view's own pixels from its top left.
    QPoint ClickPosition() const { return clickPosition_; }

signals:
    void DocumentComplete();
    void DisplayChanged();
    // A right click in the page; `x`, `y` in screen coordinates, the clicked element active.
    void ShowContextMenu(int x, int y);
    void onclick();

    // Internal: the page moved between loading, ready and gone.
    void stateChanged();

    // The process that drew the page ended before its time (it crashed, was killed,
    // or was ended at the bound of memory): the control says so over the page and
    // offers Reload. Until the next load the page's text is the text as read (or
    // last saved) when the user had typed nothing since, and nothing is lost;
    // what was typed since is gone with the process, and IsDirty tells that.
    void RendererEnded();
    // The user asked the notice to read the page again. Nobody listening, the
    // control loads the page's file (or the text it was put as) itself.
    void ReloadAsked();

public:
    // Whether the page's process ended and no page was loaded since.
    [[nodiscard]] bool rendererEnded() const { return state_ == State::Dead; }

private:
    friend class DhtmlBridge;
    friend class DhtmlSchemeHandler;
    enum class State { Loading, Ready, Dead };

    void startLoad(const QString& text, const QString& filePath);
    bool waitReady(DhtmlResult* result);
    QVariant runScript(const QString& code, DhtmlResult* result);
    void takeSnapshot(const QVariantMap& snapshot);
    // No value removes the attribute.
    DhtmlResult writeBodyAttribute(const QString& name, const std::optional<QString>& value);
    void takeAnswer(const QVariantMap& snapshot);
    void pageReady(int generation, const QVariantMap& snapshot);
    void applyModes();
    QString modeFlags() const;
    QString fileHref(const QString& href) const;
    static QString jsString(const QString& text);
    bool promptFor(int id, QVariant* answer);
    DhtmlResult runFind(int option, const QVariant& value);

    Prompt prompt_;
    // Copy, cut and paste over the application's clipboard: the selection's own markup goes
    // there, and the clipboard's HTML comes back as given.
    DhtmlResult copyToClipboard(bool cut);
    DhtmlResult pasteFromClipboard();
    // Puts clipboard or dropped content into the page, its code masked as new placeholders
    // of the page: at the selection, or with `at` (the page's own pixels) where it was
    // dropped, the selection first taken away for a `move`.
    DhtmlResult putIn(const QString& html, const QString& text, std::optional<QPointF> at = std::nullopt,
                      bool move = false);
    // `html` and `text` as the engine is to get them, new code in them added to `runs`.
    std::pair<QString, QString> maskedForPage(const QString& html, const QString& text, PageText::TemplateRuns* runs) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DhtmlResult runPageEdit(const QString& code);

    QWebEngineProfile* profile_ = nullptr;
    DhtmlPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    DhtmlBridge* bridge_ = nullptr;
    DhtmlSchemeHandler* handler_ = nullptr;

    State state_ = State::Loading;
    // Whether the user had typed into the page since it was read or saved when its
    // process ended.
    bool typedBeforeEnd_ = false;
    void rendererEnded(const QString& why);
    void reloadAfterEnd();
    // The page's text as read or last saved, when it holds nothing typed since.
    [[nodiscard]] bool textAsRead(QString* text, QString* kept = nullptr) const;
    int generation_ = 0;
    QUrl currentUrl_;
    QString modesAtLoad_;
    QString path_;          // CurrentDocumentPath
    QString servedText_;    // the text the page is built from (its template code masked)
    // The page's text as read or put (or last saved), its template code masked: the base
    // of every text the page gives, in which only the places the user edited are replaced.
    QString readText_;
    PageText::TemplateRuns templates_;
    // The page as the engine wrote it when it was built (or last saved), for the page of
    // generation baselineGeneration_.
    QString baseline_;
    int baselineGeneration_ = -1;
    bool takeBaseline(DhtmlResult* result);
    // The text of the page for the engine's text `written`: the text read, with the place
    // the user changed since taken from `written`, template code put back; `kept` gets it
    // with the template code still masked.
    QString pageText(const QString& written, QString* kept = nullptr);
    // The last text `pageText` worked out (template code masked), with what it was worked
    // out from: one save asks for the page's text several times (what a save would lose,
    // the text to write, the page made clean), and on a long page each working-out
    // costs as much as reading the page.
    struct WorkedOut {
        QString written, read, baseline, lineEnd, page;
    };
    WorkedOut lastPageText_;
    QByteArray servedRaw_;  // a file browse view shows as it is
    QString servedMime_;
    PageText::Verdict verdict_ = PageText::Verdict::Text;
    PageEncoding encoding_;
    std::optional<PageEncoding> declaredAtLoad_; // the charset the file declared when read
    qsizetype keptLetters_ = 0;                   // letters the page held when it was built
    // The texts of the body's elements the last save brought over, by the numbers the
    // page gave them (one number, one text), for the page of generation pieceGeneration_.
    QHash<qint64, QString> pieces_;
    int pieceGeneration_ = -1;
    bool assembleParts(const QVariantList& parts, QString* text);
    // The text a save writes, taken from the page in parts (`saved`: its edit count and parts).
    DhtmlResult takeSaveText(QVariantList* saved, QString* text);
    // The page's `text`, taken by takeSaveText, is written: the base of the next save, clean.
    void cleanAsWritten(const QVariantList& saved, const QString& text);
    QString lineEnd_ = QStringLiteral("\n"); // the file's line end, put back on writing
    QVariantMap snapshot_;
    QPoint clickPosition_;

    bool browseMode_ = false;
    bool showBorders_ = false;
    bool showDetails_ = false;
    bool useDiv_ = false;
    bool snapToGrid_ = false;
    QPointer<QDialog> find_;
};

} // namespace platform
