/*
 * Edits the bytes of a file through a working copy, 20 rows of 16 at a time, in a hex pane and a
 * text pane. OpenSequence copies a file in and resets the state; FillGrid loads the page at
 * PageStart_ into both grids; a typed byte goes through SaveData, which writes it to file_ and
 * records the old one for undo. saveInto writes the copy back to disk. Positions are 1-based,
 * while the offsets shown start at 0. Copies let window messages through while they run, so many
 * handlers test busy() first.
 */
#include "hexview/forms/frmeditor.h"

#include "hexview/ansi.h"
#include "hexview/blocktools.h"
#include "hexview/commandline.h"
#include "hexview/forms/frmansi.h"
#include "hexview/forms/frmblock.h"
#include "hexview/forms/frmconvert.h"
#include "hexview/forms/frmfind.h"
#include "hexview/forms/frmjump.h"
#include "hexview/forms/longwork.h"
#include "hexview/hexsearch.h"
#include "hexview/pagemath.h"

#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/gui/desktopopen.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/fileproperties.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"
#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace hexview;

namespace {

// Holds the editor's fixed client area at its full size where the screen has the
// room, and scrolls it where it has not (a small screen, a desktop set to larger
// fonts): the window can then be made smaller than the area instead of reaching
// past the screen's edge.
class ClientScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // A QScrollArea limits its own size hint, so the window could open smaller than the client
    // area. The hint here is the full client size plus the frame on both sides; before a widget is
    // set, the base hint serves.
    [[nodiscard]] QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->size() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

constexpr auto kCaption = "Quarn Hex Editor v1.04.6";
const QColor kActive(255, 0, 0);
const QColor kInactive(0, 64, 0);

// The static is shared by all editor windows. While the hook is empty, OpenDialog and SaveFileAs
// show the real file dialogs; once set, it is called with false for an open and true for a save,
// and returns the chosen path.
frmEditor::FileDialogHook& fileDialogHook()
{
    static frmEditor::FileDialogHook hook;
    return hook;
}

// Twips of the design to pixels (15 twips a pixel).
int px(int twips)
{
    return twips / 15;
}

QRect rectTwips(int x, int y, int w, int h)
{
    return QRect(px(x), px(y), px(w), px(h));
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& r, const QFont& font,
                  const QColor& colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setFont(font);
    l->setAlignment(align);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

void setTextColour(QLabel* l, const QColor& colour)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

QFont arial(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A widget whose drawing and mouse input a lambda supplies.
class Surface : public QWidget {
public:
    using Paint = std::function<void(QPainter&)>;
    using Mouse = std::function<void(QMouseEvent*)>;
    explicit Surface(QWidget* parent) : QWidget(parent) {}
    Paint paint;
    Mouse press, move, release;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (paint) {
            QPainter p(this);
            paint(p);
        }
    }
    // The event is not passed to QWidget, which would ignore it and let it go on to the parent. A
    // press on a Surface therefore ends here even when no handler is set.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (press)
            press(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (move)
            move(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (release)
            release(e);
    }
};

// Lets window messages through while a copy runs: at its first chunk, then every
// few milliseconds; a big sparse file has thousands of chunks that take no time.
class MessagePump {
public:
    // The timer starts again after the events were handled, so the 10 ms count from the end of one
    // round. processEvents can run any handler of the window, a close or a click among them, while
    // a copy is halfway; handlers have to allow for that.
    void operator()()
    {
        if (started_ && timer_.elapsed() < 10)
            return;
        started_ = true;
        QCoreApplication::processEvents();
        timer_.start();
    }

private:
    QElapsedTimer timer_;
    bool started_ = false;
};

} // namespace

// Hands a grid's events to the window.
class frmEditor::PaneEvents : public GridEvents {
public:
    // The window is not owned here; it deletes both receivers in its destructor. Pane 1 is the hex
    // grid, pane 2 the text grid.
    PaneEvents(frmEditor* w, int pane) : w_(w), pane_(pane) {}
    void EnterCell(int row, int col) override
    {
        pane_ == 1 ? w_->grid1_EnterCell(row, col) : w_->grid2_EnterCell(row, col);
    }
    void LeaveCell(int& row, int& col) override
    {
        if (pane_ == 1)
            w_->grid1_LeaveCell(row, col);
    }
    void RequestNextRow() override
    {
        // A grid with fewer than the full number of rows already shows the end of the file, so a
        // further row is fetched only from a full page.
        if (w_->PageStart_ < w_->FileSize() && w_->grid1().Rows() == PageMath::kRows)
            w_->MoveNextLine();
    }
    void RequestPreviousRow() override
    {
        if (w_->PageStart_ > 1)
            w_->MovePreviousLine();
    }
    void RequestNextPage() override { w_->MoveNextPage(); }
    void RequestPreviousPage() override { w_->MovePreviousPage(); }
    void RequestBOF() override { w_->MoveFirstPage(); }
    void RequestEOF() override { w_->MoveLastPage(); }
    void CellChanged(int, int) override { (pane_ == 1 ? w_->HexPane_ : w_->TextPane_)->update(); }

private:
    frmEditor* w_;
    int pane_;
};

void frmEditor::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

frmEditor::frmEditor(const QString& commandLine, QWidget* parent)
    : QMainWindow(parent), commandLine_(commandLine), installFolder_(platform::Folders::installFolder())
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_QuitOnClose);
    buildMenus();
    buildControls();
    // Comes after buildControls, because the toolbar is made a child of the central widget set
    // there. DisableControls, further down, in turn needs the menu items and the toolbar buttons
    // to exist.
    buildToolbar();
    // Form_Load: the grids over their panes, 20 rows each, and the no-file state.
    events1_ = new PaneEvents(this, 1);
    events2_ = new PaneEvents(this, 2);
    grid1().setEvents(events1_);
    grid2().setEvents(events2_);
    grid1().setRows(PageMath::kRows);
    grid2().setRows(PageMath::kRows);
    // The offsets column is 5715 / 15 = 381 pixels high, so a row gets 381 / 20 = 19 pixels.
    // placeMarks and the drawing of the offsets count with this height.
    RowHeight_ = PicOffSet_->height() / 20;
    DisableControls();
    // Key preview: every key release in the window reaches Form_KeyUp.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The window filters its own events as well, for keys that arrive while no child has the
    // focus. Labels given the filter earlier are not served twice, as Qt keeps one entry for a
    // filter object. Widgets made later, such as dialogs, are not covered by the loop.
    installEventFilter(this);
    // As large as the client area needs, not the share of the screen a window
    // that does not say its size is given.
    resize(sizeHint());
    platform::centreOnScreen(this);
}

frmEditor::~frmEditor()
{
    // The grids are cut off from their receivers before those are deleted, so no grid is left with
    // a dangling pointer to call.
    grid1().setEvents(nullptr);
    grid2().setEvents(nullptr);
    delete events1_;
    delete events2_;
}

// Adds one item and lists it in menuItems_, which DisableControls and EnableControls walk. The
// caption "-" makes a separator, which gets a name and a place in the list too. A null slot leaves
// the connecting to the caller.
QAction* frmEditor::addItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                            bool enabled, void (frmEditor::*slot)())
{
    QAction* a = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setEnabled(enabled);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    menuItems_ << a;
    return a;
}

void frmEditor::buildMenus()
{
    const auto menu = [this](int i, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QStringLiteral("mn(%1)").arg(i));
        m->menuAction()->setObjectName(QStringLiteral("mn(%1)").arg(i));
        menus_.insert(m->objectName(), m);
        return m;
    };
    QMenu* file = menu(0, QStringLiteral("&File"));
    // DisableControls takes these names apart to decide what to grey out. A new item or another
    // number in a name changes that choice, so the two places must be kept in step.
    addItem(file, QStringLiteral("sm1(0)"), QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O), true, &frmEditor::OpenDialog);
    addItem(file, QStringLiteral("sm1(1)"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), false, &frmEditor::SaveToSource);
    addItem(file, QStringLiteral("sm1(2)"), QStringLiteral("Save As..."), QKeySequence(Qt::CTRL | Qt::Key_A), true, &frmEditor::SaveFileAs);
    addItem(file, QStringLiteral("sm1(3)"), QStringLiteral("-"), {}, true, nullptr);
    addItem(file, QStringLiteral("sm1(4)"), QStringLiteral("Preview"), {}, true, &frmEditor::PreviewFile);
    addItem(file, QStringLiteral("sm1(5)"), QStringLiteral("Properties"), {}, false, &frmEditor::ShowProperties);
    addItem(file, QStringLiteral("sm1(6)"), QStringLiteral("-"), {}, true, nullptr);
    QAction* exit = addItem(file, QStringLiteral("sm1(7)"), QStringLiteral("Exit"), {}, true, nullptr);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menu(1, QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("mnuEditCopy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), true, &frmEditor::mnuEditCopy_Click);
    addItem(edit, QStringLiteral("mnuEditPaste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), true, &frmEditor::mnuEditPaste_Click);
    addItem(edit, QStringLiteral("line3"), QStringLiteral("-"), {}, true, nullptr);
    addItem(edit, QStringLiteral("Sm2(0)"), QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), true, &frmEditor::EditUndo);
    addItem(edit, QStringLiteral("Sm2(1)"), QStringLiteral("Select Block"), {}, false, &frmEditor::CopyBlock);
    addItem(edit, QStringLiteral("Sm2(2)"), QStringLiteral("-"), {}, true, nullptr);
    addItem(edit, QStringLiteral("Sm2(3)"), QStringLiteral("Find Hex"), QKeySequence(Qt::CTRL | Qt::Key_H), false, &frmEditor::ShowFindHex);
    addItem(edit, QStringLiteral("Sm2(4)"), QStringLiteral("Find Text"), QKeySequence(Qt::CTRL | Qt::Key_F), false, &frmEditor::ShowFindText);
    addItem(edit, QStringLiteral("Sm2(5)"), QStringLiteral("Replace Hex"), {}, false, &frmEditor::ShowReplaceHex);
    addItem(edit, QStringLiteral("Sm2(6)"), QStringLiteral("Replace Text"), {}, false, &frmEditor::ShowReplaceText);
    addItem(edit, QStringLiteral("Sm2(7)"), QStringLiteral("-"), {}, true, nullptr);
    // F3 repeats on its release (Form_KeyUp); the item itself does nothing.
    addItem(edit, QStringLiteral("Sm2(8)"), QStringLiteral("Find Next\tF3"), {}, false, nullptr);
    addItem(edit, QStringLiteral("Sm2(9)"), QStringLiteral("-"), {}, true, nullptr);
    addItem(edit, QStringLiteral("Sm2(10)"), QStringLiteral("Go to Line"), QKeySequence(Qt::CTRL | Qt::Key_L), false, &frmEditor::GoToLine);
    addItem(edit, QStringLiteral("Sm2(11)"), QStringLiteral("Go to Page"), QKeySequence(Qt::CTRL | Qt::Key_P), false, &frmEditor::GoToPage);

    QMenu* marks = menu(2, QStringLiteral("&Bookmark"));
    addItem(marks, QStringLiteral("Sm3(0)"), QStringLiteral("Toggle Bookmark"), QKeySequence(Qt::Key_F6), true, &frmEditor::AddBookmark);
    addItem(marks, QStringLiteral("Sm3(1)"), QStringLiteral("Previous bookmark"), QKeySequence(Qt::Key_F7), false, &frmEditor::PreviousBookmark);
    addItem(marks, QStringLiteral("Sm3(2)"), QStringLiteral("Next bookmark"), QKeySequence(Qt::Key_F8), false, &frmEditor::NextBookmark);
    addItem(marks, QStringLiteral("Sm3(3)"), QStringLiteral("Clear All Bookmarks"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), false, &frmEditor::ClearBookmarks);

    QMenu* tools = menu(3, QStringLiteral("&Tools"));
    const QStringList toolCaptions = {QStringLiteral("Execute"), QStringLiteral("-"), QStringLiteral("Quarn Source Edit"),
                                      QStringLiteral("Quarn Notepad"), QStringLiteral("Quarn Calculator"),
                                      QStringLiteral("-"), QStringLiteral("Convert Values")};
    for (int i = 0; i < toolCaptions.size(); ++i) {
        // i counts the separators as well, so the items that do something are 0, 2, 3, 4 and 6, as
        // Sm4_Click expects.
        QAction* a = addItem(tools, QStringLiteral("Sm4(%1)").arg(i), toolCaptions.at(i),
                             i == 0 ? QKeySequence(Qt::Key_F5) : QKeySequence(), true, nullptr);
        connect(a, &QAction::triggered, this, [this, i] { Sm4_Click(i); });
    }

    QMenu* help = menu(4, QStringLiteral("&Help"));
    addItem(help, QStringLiteral("mnuHelpTable"), QStringLiteral("ANSI Table"), {}, true, &frmEditor::mnuHelpTable_Click);
    addItem(help, QStringLiteral("Sm5"), QStringLiteral("&About"), {}, true, &frmEditor::Sm5_Click);
    pictures::applyMenuIcons(menuBar()->actions());
}

void frmEditor::buildToolbar()
{
    auto* coolBar = new QWidget(centralWidget());
    coolBar->setObjectName(QStringLiteral("CoolBar1"));
    coolBar->setGeometry(0, 0, px(9525), 32);
    TB_ = new QToolBar(coolBar);
    TB_->setObjectName(QStringLiteral("TB"));
    TB_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TB_->setIconSize(QSize(16, 16));
    struct Button {
        const char* key;
        const char* tip;
        void (frmEditor::*slot)();
    };
    // The key does three jobs: it names the picture, becomes the action's object name and is the
    // index into buttons_. DisableControls looks up "Save", "SaveAs", "Copy" and "Paste" by it, so
    // those keys must stay in the table.
    const Button design[] = {
        {"Open", "Open CSS", &frmEditor::OpenDialog},
        {"Save", "Save CSS", &frmEditor::SaveToSource},
        {"SaveAs", "Save As", &frmEditor::SaveFileAs},
        {"Copy", "Copy Character", &frmEditor::mnuEditCopy_Click},
        {"Paste", "Paste Character", &frmEditor::mnuEditPaste_Click},
        {"Undo", "Undo", &frmEditor::EditUndo},
        {"Select", "Select", &frmEditor::CopyBlock},
        {"FindHEX", "Find HEX", &frmEditor::ShowFindHex},
        {"FindTXT", "Find Text", &frmEditor::ShowFindText},
        {"Properties", "File Properties", &frmEditor::ShowProperties},
        {"Preview", "File Preview", &frmEditor::PreviewFile},
    };
    for (const Button& b : design) {
        QAction* a = TB_->addAction(pictures::icon(pictures::tables::hexEditor, QString::fromLatin1(b.key)),
                                    QString::fromLatin1(b.tip));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        connect(a, &QAction::triggered, this, b.slot);
        buttons_.insert(QString::fromLatin1(b.key), a);
    }
    TB_->addSeparator();
    txtPasteSpecial_ = new QLineEdit(TB_);
    txtPasteSpecial_->setObjectName(QStringLiteral("txtPasteSpecial"));
    txtPasteSpecial_->setToolTip(QStringLiteral("Paste Special Memo"));
    txtPasteSpecial_->setFixedWidth(90);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(8.25);
    txtPasteSpecial_->setFont(courier);
    TB_->addWidget(txtPasteSpecial_);
    auto* getText = new QPushButton(QStringLiteral("T"), TB_);
    getText->setObjectName(QStringLiteral("cmdPaspeTXT"));
    getText->setToolTip(QStringLiteral("Get Text From Clipboard"));
    getText->setFixedWidth(24);
    connect(getText, &QPushButton::clicked, this, &frmEditor::cmdPaspeTXT_Click);
    TB_->addWidget(getText);
    auto* special = new QPushButton(QStringLiteral("P"), TB_);
    special->setObjectName(QStringLiteral("cmdPasteSpecial"));
    special->setToolTip(QStringLiteral("Paste Special"));
    special->setFixedWidth(24);
    connect(special, &QPushButton::clicked, this, &frmEditor::cmdPasteSpecial_Click);
    TB_->addWidget(special);
    TB_->addSeparator();
    Clipboard3_ = new QLabel(QStringLiteral("Memo:"), TB_);
    Clipboard3_->setObjectName(QStringLiteral("Clipboard3"));
    Clipboard3_->setFont(arial(9, true));
    Clipboard1_ = new QLineEdit(TB_);
    Clipboard1_->setObjectName(QStringLiteral("Clipboard1"));
    Clipboard2_ = new QLineEdit(TB_);
    Clipboard2_->setObjectName(QStringLiteral("Clipboard2"));
    for (QLineEdit* e : {Clipboard1_, Clipboard2_}) {
        e->setFont(courier);
        e->setFixedWidth(26);
        e->setReadOnly(true);
    }
    // A widget in a QToolBar is shown and hidden through the action that addWidget returns, not
    // through the widget itself. The memo fields stay out of sight until mnuEditCopy_Click has
    // something to show in them.
    for (QAction* a : {TB_->addWidget(Clipboard3_), TB_->addWidget(Clipboard1_), TB_->addWidget(Clipboard2_)})
        a->setVisible(false);
    TB_->setGeometry(0, 0, px(9525), 32);
}

// Builds the fixed client area from the design's twips: the offsets column, the two panes, the
// scroll track and the labels. The lambdas given as handlers read members such as PicScroll_ and
// Image1_ when they run, so those may be assigned after the lambda is made.
void frmEditor::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // A row below the design's area shows the file's path.
    client->setFixedSize(px(9525), px(7260 + 255));
    auto* scroller = new ClientScroller(this);
    scroller->setObjectName(QStringLiteral("clientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(client);
    setCentralWidget(scroller);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(9);

    auto* offsets = new Surface(client);
    offsets->setObjectName(QStringLiteral("PicOffSet"));
    offsets->setGeometry(rectTwips(150, 825, 1140, 5715));
    offsets->setFont(courier);
    offsets->setToolTip(QStringLiteral("Goto Line"));
    offsets->paint = [this](QPainter& p) {
        p.setPen(QColor(0x80, 0x40, 0x00));
        for (int r = 0; r < offsets_.size(); ++r)
            p.drawText(QPoint(3, 3 + r * RowHeight_ + p.fontMetrics().ascent()), offsets_.at(r));
    };
    offsets->release = [this](QMouseEvent* e) {
        if (e->button() == Qt::RightButton)
            menus_.value(QStringLiteral("mn(2)"))->popup(e->globalPosition().toPoint());
        else
            GoToLine();
        if (HexPane_->isEnabled())
            HexPane_->setFocus();
    };
    PicOffSet_ = offsets;

    HexPane_ = new HexPane(QStringLiteral("HexPane"), QColor(0, 0, 0x80), client);
    HexPane_->setGeometry(rectTwips(1380, 810, 5310, 5805));
    TextPane_ = new HexPane(QStringLiteral("TextPane"), QColor(0, 0x80, 0), client);
    TextPane_->setGeometry(rectTwips(6750, 810, 2475, 5805));
    connect(HexPane_, &HexPane::GotFocus, this, [this] {
        // ActivePane_ has to change before the other grid's selection does. Moving a selection can
        // call the EnterCell handlers, and those return at once for a pane that is not active,
        // which keeps the two grids from driving each other in a circle.
        ActivePane_ = 1;
        grid2().SelectCell(grid1().Row(), grid1().Col());
        showIndicators(true);
        // The text pane's top is 810 / 15 = 54, and 54 + 1 = 55 is the top of the offsets column,
        // the base that grid1_EnterCell uses.
        placeMarks(grid2().Row(), grid2().Col(), TextPane_->y() + 1);
        TextPane_->update();
    });
    connect(TextPane_, &HexPane::GotFocus, this, [this] {
        ActivePane_ = 2;
        grid1().SelectCell(grid2().Row(), grid2().Col());
        placeMarks(grid2().Row(), grid2().Col(), TextPane_->y());
        showIndicators(false);
        HexPane_->update();
    });
    // A single typed digit must not stay behind unsaved when the focus leaves: "7" is completed to
    // "07" and written.
    connect(HexPane_, &HexPane::LostFocus, this, [this] { completeHalfByte(grid1().Row(), grid1().Col()); });
    for (HexPane* pane : {HexPane_, TextPane_}) {
        connect(pane, &HexPane::KeyDown, this, [this](int, Qt::KeyboardModifiers m) {
            // True for Ctrl alone. Ctrl together with Alt, as AltGr can be reported, still counts
            // as typing, so characters made with it are not held back.
            CtrlDown_ = (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
        });
        connect(pane, &HexPane::MouseUp, this, [this, pane](Qt::MouseButton b, const QPoint& at) {
            if (b == Qt::RightButton)
                menus_.value(QStringLiteral("mn(1)"))->popup(pane->mapToGlobal(at));
        });
    }
    connect(HexPane_, &HexPane::KeyPress, this, [this](const QString& t, int) { HexPane_KeyPress(t); });
    // Three rows a notch, as views commonly scroll; away from the user goes back.
    for (HexPane* pane : {HexPane_, TextPane_})
        connect(pane, &HexPane::WheelNotches, this, [this](int notches) { ScrollRows(-3 * notches); });
    connect(TextPane_, &HexPane::KeyPress, this, [this](const QString& t, int) { TextPane_KeyPress(t); });

    const QFont headerFont = arial(9, true);
    for (int i = 0; i < 16; ++i)
        Label2_ << makeLabel(client, QStringLiteral("Label2(%1)").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                             rectTwips(1410 + 330 * i, 540, 315, 240), headerFont, Qt::black, Qt::AlignCenter);
    lblSelect_ = makeLabel(client, QStringLiteral("lblSelect"), QStringLiteral("OFFSET > DEC"), rectTwips(90, 540, 1260, 240),
                           headerFont, Qt::black);
    // Room for the wider of the caption's two texts in this system's fonts.
    for (const QString& text : {QStringLiteral("OFFSET > HEX"), QStringLiteral("OFFSET > DEC")}) {
        // The DEC text comes last in the list, so the label is left with the caption that fits the
        // starting state, decimal offsets. lblSelect_Click reads this caption to tell which form
        // comes next.
        lblSelect_->setText(text);
        platform::fitCaption(lblSelect_);
    }
    lblSelect_->installEventFilter(this);

    // The scroll buttons and the track with its thumb.
    auto* up = new QWidget(client);
    up->setObjectName(QStringLiteral("Picture2"));
    up->setGeometry(rectTwips(9240, 810, 270, 705));
    auto* down = new QWidget(client);
    down->setObjectName(QStringLiteral("Picture3"));
    down->setGeometry(rectTwips(9240, 5970, 270, 645));
    struct Move {
        const char* name;
        const char* tip;
        QWidget* box;
        int slot;
        void (frmEditor::*move)();
    };
    const Move moves[] = {
        {"Command1", "First Page", up, 0, &frmEditor::MoveFirstPage},
        {"Command2", "Page Up", up, 1, &frmEditor::MovePreviousPage},
        {"Command3", "Line Up", up, 2, &frmEditor::MovePreviousLine},
        {"Command6", "Line Down", down, 0, &frmEditor::MoveNextLine},
        {"Command5", "Page Down", down, 1, &frmEditor::MoveNextPage},
        {"Command4", "Last Page", down, 2, &frmEditor::MoveLastPage},
    };
    for (const Move& m : moves) {
        auto* b = new QPushButton(m.box);
        b->setObjectName(QString::fromLatin1(m.name));
        b->setToolTip(QString::fromLatin1(m.tip));
        b->setGeometry(0, m.slot * 15, 17, 15);
        // The button leaves the focus with the pane; taking it would end a half-typed byte through
        // the LostFocus handler.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, move = m.move] {
            // Without a file there is no page to move through.
            if (FileLoaded_)
                (this->*move)();
        });
    }
    auto* track = new Surface(client);
    track->setObjectName(QStringLiteral("PicScroll"));
    track->setGeometry(rectTwips(9240, 1440, 270, 4545));
    track->setAutoFillBackground(true);
    track->setBackgroundRole(QPalette::Dark);
    auto* thumb = new QWidget(track);
    thumb->setObjectName(QStringLiteral("Image1"));
    thumb->setGeometry(0, 0, px(255), px(225));
    thumb->setAutoFillBackground(true);
    thumb->setBackgroundRole(QPalette::Button);
    // Mouse events pass through the thumb to the track, which does the dragging in its own
    // coordinates.
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    thumb->hide();
    track->press = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) {
            ThumbDragging_ = false;
            return;
        }
        const double y = e->position().y();
        // A drag starts only when the press lands on the thumb. ThumbGrab_ holds the distance from
        // the thumb's top to the pointer, so the thumb does not jump: pressed at 50 with the thumb
        // at 40, the grab is 10, and a move to 100 puts the thumb at 90.
        ThumbDragging_ = y >= Image1_->y() && y <= Image1_->y() + Image1_->height();
        ThumbGrab_ = y - Image1_->y();
    };
    track->move = [this](QMouseEvent* e) {
        if (!(e->buttons() & Qt::LeftButton) || !ThumbDragging_)
            return;
        // The track is 303 pixels high and the thumb 15, so the thumb's top runs from 0 to 288.
        // Moving it loads nothing; the page changes on release, in SetOffsetPosition.
        const int range = PicScroll_->height() - Image1_->height();
        Image1_->move(0, std::clamp(int(e->position().y() - ThumbGrab_), 0, std::max(range, 0)));
    };
    track->release = [this](QMouseEvent*) {
        if (ThumbDragging_)
            SetOffsetPosition();
    };
    PicScroll_ = track;
    Image1_ = thumb;

    // Status labels.
    const QColor info(0, 0x40, 0);
    const QFont small = arial(8.25, true);
    const QFont captionFont = arial(8.25, false);
    const struct {
        int index;
        const char* text;
        QRect place;
    } infos[] = {
        {0, "00 ", rectTwips(1050, 6960, 450, 225)},   {1, "00 ", rectTwips(2350, 6960, 450, 225)},
        {2, "00 ", rectTwips(1050, 6690, 1600, 225)},  {3, "00 ", rectTwips(3350, 6690, 1700, 225)},
        // The page label reaches into the page size's blank left side, so that page
        // numbers of nine digits (a file of some tens of gigabytes) show whole.
        {4, "0 of 0 ", rectTwips(6000, 6690, 2200, 225)}, {5, "0 Bytes ", rectTwips(4250, 6960, 2500, 225)},
        {8, "0 Bytes ", rectTwips(8200, 6690, 1300, 225)},
    };
    // The table above has no entries 6 and 7, which are made afterwards in another font. Filling
    // the list with nulls first lets the labels be set by index. All nine slots must be set before
    // the loop that installs the filters, as it uses each of them.
    for (int i = 0; i < 9; ++i)
        lblInfo_ << nullptr;
    for (const auto& l : infos)
        lblInfo_[l.index] = makeLabel(client, QStringLiteral("lblInfo(%1)").arg(l.index), QString::fromLatin1(l.text),
                                      l.place, small, info, Qt::AlignRight | Qt::AlignVCenter);
    lblInfo_[6] = makeLabel(client, QStringLiteral("lblInfo(6)"), QStringLiteral("Hex"), rectTwips(8280, 540, 705, 225),
                            headerFont, info, Qt::AlignCenter);
    lblInfo_[7] = makeLabel(client, QStringLiteral("lblInfo(7)"), QStringLiteral("Text"), rectTwips(8730, 540, 735, 225),
                            headerFont, info, Qt::AlignCenter);
    for (QLabel* l : lblInfo_)
        l->installEventFilter(this);
    // Entries 0 to 2 start at pixel 640, beyond the client area's width of 635, so they are not
    // seen.
    const struct {
        int index;
        const char* text;
        QRect place;
    } captions[] = {
        {0, "Selected Byte", rectTwips(9600, 6960, 1200, 225)}, {1, "Offset", rectTwips(9600, 6690, 1200, 225)},
        {2, "Page", rectTwips(9600, 7000, 1200, 225)},          {3, "Size:", rectTwips(3650, 6960, 600, 225)},
        {4, "Hex:", rectTwips(450, 6960, 600, 225)},            {5, "Dec:", rectTwips(1750, 6960, 600, 225)},
        {6, "Hex:", rectTwips(450, 6690, 600, 225)},            {7, "Dec:", rectTwips(2750, 6690, 600, 225)},
        {9, "Page:", rectTwips(5400, 6690, 600, 225)},
    };
    for (const auto& c : captions)
        makeLabel(client, QStringLiteral("Label1(%1)").arg(c.index), QString::fromLatin1(c.text), c.place, captionFont,
                  Qt::black);

    // The position marks and the pane indicators' bullets.
    const QFont bullet = arial(9, true);
    const QRect signs[] = {rectTwips(1410, 330, 200, 225), rectTwips(0, 825, 150, 225), rectTwips(8280, 330, 705, 225),
                           rectTwips(8730, 330, 735, 225)};
    // The first two signs mark the column and the row of the selected cell and act as bookmark
    // buttons through eventFilter. The other two stand above the panes and show by colour which
    // one is active.
    for (int i = 0; i < 4; ++i) {
        QLabel* s = makeLabel(client, QStringLiteral("Sign(%1)").arg(i), QString(QChar(0x2022)), signs[i], bullet,
                              i < 2 ? info : kActive, i < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        if (i < 2) {
            s->setToolTip(QStringLiteral("Bookmark"));
            s->installEventFilter(this);
        }
        Sign_ << s;
    }

    // This label is more than a display: SaveFileAs, PreviewFile and startTool take the file's
    // path from its text.
    Label7_ = makeLabel(client, QStringLiteral("Label7"), QString(), rectTwips(150, 7260, 9300, 225), captionFont, Qt::black);
    // The progress box lies right of the client area: the copy keeps the window
    // answering, but the bar itself is not seen.
    auto* progress = new Surface(client);
    progress->setObjectName(QStringLiteral("Picture1"));
    progress->setGeometry(rectTwips(9600, 6690, 1515, 195));
    progress->hide();
    Label8_ = makeLabel(progress, QStringLiteral("Label8"), QString(), progress->rect(), captionFont, Qt::black,
                        Qt::AlignCenter);
    Picture1_ = progress;
}

// An index outside the list, or an empty slot, gives an empty text. GoToLine, AddBookmark and
// CopyBlock read the selected offset back through index 3, so that label has to hold a plain
// decimal number.
QString frmEditor::infoText(int index) const
{
    return index >= 0 && index < lblInfo_.size() && lblInfo_.at(index) ? lblInfo_.at(index)->text() : QString();
}

// Sets the window up for having no file, and is also used while the open dialog is up. The copy,
// paste and bookmark items are left as they are, as their handlers test FileLoaded_ themselves.
void frmEditor::DisableControls()
{
    for (const char* key : {"Copy", "Paste"})
        buttons_.value(QString::fromLatin1(key))->setEnabled(true);
    // Without a file there is nothing to save.
    for (const char* key : {"Save", "SaveAs"})
        buttons_.value(QString::fromLatin1(key))->setEnabled(false);
    for (QAction* a : menuItems_) {
        const QString name = a->objectName().toUpper();
        // "SM2(10)" is split at the bracket into the base "SM2" and, with the closing bracket cut
        // off, the index 10. Capitals let "sm1" and "Sm2" be compared in one way.
        const QString base = name.section(QLatin1Char('('), 0, 0);
        const int index = name.section(QLatin1Char('('), 1).chopped(1).toInt();
        if (base == QLatin1String("SM4") || base == QLatin1String("SM5") || base == QLatin1String("LINE3")
            || base == QLatin1String("SM3") || base == QLatin1String("MNUEDITCOPY")
            || base == QLatin1String("MNUEDITPASTE") || base == QLatin1String("MNUHELPTABLE"))
            continue;
        if (base == QLatin1String("SM1"))
            a->setEnabled(index == 0 || index == 4 || index == 5 ? a->isEnabled() : false);
        else if (base == QLatin1String("SM2"))
            a->setEnabled(index == 7 || index == 9 ? a->isEnabled() : false);
        else
            a->setEnabled(false);
    }
    HexPane_->setEnabled(false);
    TextPane_->setEnabled(false);
    PicScroll_->setEnabled(false);
    HexPane_->setCursorShown(false);
    TextPane_->setCursorShown(false);
    Sign_[0]->hide();
    Sign_[1]->hide();
    lblSelect_->setEnabled(false);
}

void frmEditor::EnableControls()
{
    for (QAction* a : menuItems_)
        a->setEnabled(true);
    for (const char* key : {"Save", "SaveAs"})
        buttons_.value(QString::fromLatin1(key))->setEnabled(true);
    for (QMenu* m : menus_)
        m->menuAction()->setEnabled(true);
    PicScroll_->setEnabled(true);
    HexPane_->setEnabled(true);
    TextPane_->setEnabled(true);
    HexPane_->setCursorShown(true);
    TextPane_->setCursorShown(true);
    Sign_[0]->show();
    Sign_[1]->show();
    lblSelect_->setEnabled(true);
}

bool frmEditor::event(QEvent* e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::Show && !activatedOnce_) {
        // Covers a window that is shown but gets no activation. The call waits until the event
        // loop runs; Form_Activate itself sees to it that the file is opened once.
        activatedOnce_ = true;
        QTimer::singleShot(0, this, &frmEditor::Form_Activate);
    }
    return handled;
}

void frmEditor::Form_Activate()
{
    if (Tag_ == QLatin1String("CommandON") || commandLine_.isEmpty() || busy())
        return;
    // Marked first, so an activation during the copy does not open it twice.
    Tag_ = QStringLiteral("CommandON");
    // The quotes come off before the path is resolved, as a path still in quotes would not be
    // found. A path that does not exist comes back empty and goes to the open as it is.
    const QString path = CommandLine::GetLongPath(CommandLine::StripQuotes(commandLine_), QDir::currentPath());
    DisableControls();
    OpenSequence(path);
}

// True means that the caller may go on: nothing was unsaved, the changes were saved, or the user
// answered No and gives them up.
bool frmEditor::askToSaveBeforeLeaving()
{
    if (!Modified_ || !FileLoaded_)
        return true;
    const QString text = QStringLiteral("\"") + SourcePath_ + QStringLiteral("\"") + QStringLiteral(" ")
                         + QStringLiteral(" Save File");
    if (platform::showMessage(this, windowTitle(), text, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
        == platform::MsgAnswer::Yes) {
        // Save asks its own question. A save that was asked for and then declined there,
        // or that failed, keeps the changes and the window: the user never said to drop them.
        return saveAsked();
    }
    return true;
}

// Form_Activate and OpenDialog both come through here. A declined question or a cancelled copy
// returns before the undo list, the source path or Modified_ is touched, so work on the file
// before can go on.
bool frmEditor::OpenSequence(const QString& path)
{
    if (busy())
        return false;
    if (!askToSaveBeforeLeaving())
        return false;
    if (!OpenFile(path))
        return false; // cancelled: everything as before
    // The records hold places in the file before; applied to the new one they would write foreign
    // bytes into it.
    UndoList_.clear();
    // A replace dialog's armed hit lies in the file before; written into this one it
    // would overwrite bytes that are no occurrence.
    search_.LastHitReplaceHex = 0;
    search_.LastHitReplaceTxt = 0;
    SourcePath_ = path;
    Modified_ = false;
    FillGrid();
    EnableControls();
    grid1().Reset();
    grid2().Reset();
    // Comes after EnableControls, because a disabled pane cannot take the focus.
    HexPane_->setFocus();
    // The status labels describe the selected byte from the first page on.
    refreshInfo(grid1().Row(), grid1().Col());
    return true;
}

// Copies the file into file_ and sets the view to its first page. The result false covers two
// cases: after a cancel the file before is still there, after a failure there is none.
bool frmEditor::OpenFile(const QString& path)
{
    const QString shownBefore = Label7_->text();
    Label7_->setText(path);
    Label8_->setText(QStringLiteral(" Find Text "));
    Picture1_->show();
    cancelCopy_ = false;
    MessagePump pump;
    // Handed to the copy twice, as its progress callback and as a separate argument. It lets
    // messages through first and then reports whether to go on, so an Escape or a close handled in
    // that very round already counts.
    const auto answering = [this, &pump] {
        pump();
        return !cancelCopy_;
    };
    const FileStatus status = file_.open(path, [&answering](int) { return answering(); }, answering);
    Picture1_->hide();
    if (status.cancelled) {
        Label7_->setText(shownBefore);
        // closeEvent refused a close during the copy and left this request. It is carried out from
        // the event loop, once this function and its callers have returned.
        if (closeAfterCopy_)
            QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    if (!status.ok) {
        // The working copy is gone with the file before it: the window holds no file,
        // so no Save or Save As can write an empty or partial copy over any file.
        showNoFile();
        // The file the user gave is named before the reason: a box opened from the
        // command line says nothing else of which file it could not read.
        platform::showMessage(this, status.number ? QStringLiteral("Error %1").arg(status.number) : QStringLiteral("Error"),
                              QStringLiteral("\"%1\"\n%2").arg(path, status.description),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        if (closeAfterCopy_)
            QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    FileLoaded_ = true;
    PageStart_ = 1;
    grid1().setMax(file_.size());
    grid2().setMax(file_.size());
    Image1_->move(0, 0);
    Image1_->setVisible(PageMath::thumbVisible(file_.size()));
    lblInfo_[5]->setText(QStringLiteral("%1 Bytes").arg(file_.size()));
    lblInfo_[8]->setText(QStringLiteral("320 Bytes"));
    Bookmarks_.clear(false);
    if (closeAfterCopy_)
        QTimer::singleShot(0, this, &QWidget::close);
    return true;
}

// Path, title, undo list, bookmarks, armed hits and cells are cleared together, because a leftover
// of any of them would refer to a file that is gone. DisableControls then greys out the panes and
// the save commands.
void frmEditor::showNoFile()
{
    FileLoaded_ = false;
    Modified_ = false;
    SourcePath_.clear();
    Label7_->setText(QString());
    setWindowTitle(QString::fromLatin1(kCaption));
    UndoList_.clear();
    Bookmarks_.clear(false);
    search_.LastHitReplaceHex = 0;
    search_.LastHitReplaceTxt = 0;
    // Positions start at 1, so 0 stands for no page.
    PageStart_ = 0;
    for (GridCursor* g : {&grid1(), &grid2()}) {
        g->setMax(0);
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < 16; ++c)
                g->setValue(r, c, QString());
    }
    offsets_.clear();
    PicOffSet_->update();
    Image1_->hide();
    lblInfo_[4]->setText(QStringLiteral("0 of 0 "));
    lblInfo_[5]->setText(QStringLiteral("0 Bytes"));
    HexPane_->update();
    TextPane_->update();
    DisableControls();
}

void frmEditor::OpenDialog()
{
    if (busy())
        return;
    // The panes, the searches and the save commands are off while the dialog is up. A way out that
    // keeps the file before must therefore call EnableControls again; OpenSequence does so for a
    // new file.
    DisableControls();
    QString chosen;
    if (fileDialogHook())
        chosen = fileDialogHook()(false, QString());
    else
        chosen = platform::DialogStart::openFileName(this);
    if (chosen.isEmpty()) {
        // Nothing was opened: the file before, if any, stays, and so do its commands.
        if (FileLoaded_)
            EnableControls();
        return;
    }
    // "LastDir": the chosen file's folder with its trailing separator, "" for a name
    // that does not exist.
    const QFileInfo info(chosen);
    platform::SettingsStore::user().setValue(QStringLiteral("Marrowby"), QStringLiteral("General"),
                                             QStringLiteral("LastDir"),
                                             info.exists() ? info.absolutePath() + QLatin1Char('/') : QString());
    QCoreApplication::processEvents();
    if (OpenSequence(chosen))
        setWindowTitle(QStringLiteral("Quarn HEX Edit: ") + info.fileName());
    else if (FileLoaded_)
        EnableControls(); // the open was declined or cancelled: the file before stays as it was
}

void frmEditor::setWaitCursor(bool on)
{
    // Qt stacks override cursors, so each call with true needs its own call with false; a missing
    // one would leave the wait cursor on.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Asks where needed, writes the working copy to target and returns true only for a completed save.
// Modified_ is cleared on that path alone, so after a refusal or an error the user is still asked
// before leaving. The undo list is kept: a save can be followed by an undo, which sets Modified_
// again.
bool frmEditor::saveInto(const QString& target, bool saveAs)
{
    // The file this copy came from or was last saved into, changed or deleted by
    // another program since: its work is not written over unasked.
    using Change = platform::FileIdentity::Change;
    // `agreed`: the file as the user agreed to write over it (or no file there); the
    // writer replaces only that, never one another program changed meanwhile.
    platform::FileIdentity agreed;
    const auto ask = [&](Change change) {
        const QString question =
            change == Change::Deleted ? QStringLiteral("Save it there again?") : QStringLiteral("Overwrite it?");
        return platform::showMessage(this, windowTitle(),
                                     platform::FileIdentity::describe(target, change) + QChar(10) + question,
                                     platform::MsgButtons::YesNo, platform::MsgIcon::Warning)
               == platform::MsgAnswer::Yes;
    };
    // Declined: as a failed save, the changes and the window stay.
    if (!platform::confirmOverwrite(file_.identity(), target, saveAs, ask, &agreed))
        return false;
    Label8_->setText(QStringLiteral(" Find Bytes "));
    Picture1_->show();
    setWaitCursor(true);
    cancelCopy_ = false;
    MessagePump pump;
    const FileStatus status = file_.saveTo(platform::FileWriter::UsersName(target, agreed), [&pump](int) {
        pump();
        return true; // a save runs to its end; the target is replaced only when whole
    });
    setWaitCursor(false);
    Picture1_->hide();
    // A close asked for while the save ran comes once the save is done.
    if (closeAfterCopy_)
        QTimer::singleShot(0, this, &QWidget::close);
    if (!status.ok) {
        platform::showMessage(this, QStringLiteral("Hex Editor"),
                              status.number ? QString::number(status.number) + QChar(10) + status.description
                                            : status.description);
        return false;
    }
    Modified_ = false;
    return true;
}

void frmEditor::SaveToSource()
{
    (void)saveAsked();
}

// True means that nothing is left to save, either because there were no changes or because the
// save went through. A No here, like a failed save, gives false, and askToSaveBeforeLeaving passes
// that on to keep the window open.
bool frmEditor::saveAsked()
{
    if (!FileLoaded_ || busy())
        return false;
    if (!Modified_)
        return true;
    const QString text = QStringLiteral("Seve: ") + QStringLiteral(" ") + QStringLiteral("\"") + SourcePath_
                         + QStringLiteral("\"") + QStringLiteral("?");
    if (platform::showMessage(this, windowTitle(), text, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
        != platform::MsgAnswer::Yes)
        return false;
    return saveInto(SourcePath_, false);
}

void frmEditor::SaveFileAs()
{
    if (!FileLoaded_ || busy())
        return;
    QString chosen;
    if (fileDialogHook())
        chosen = fileDialogHook()(true, Label7_->text());
    else
        chosen = platform::DialogStart::saveFileName(this, QString(), Label7_->text());
    if (chosen.isEmpty())
        return;
    // The new path becomes the source only once the file is written there.
    if (saveInto(chosen, true)) {
        SourcePath_ = chosen;
        Label7_->setText(chosen);
    }
}

void frmEditor::closeEvent(QCloseEvent* e)
{
    if (busy()) {
        // Closing stops a running copy first; an open comes back as it was, a save
        // leaves its target untouched.
        cancelCopy_ = true;
        // OpenFile, saveInto and runLong look at this flag when they end and then post a new
        // close, which comes back here once the work is over.
        closeAfterCopy_ = true;
        e->ignore();
        return;
    }
    closeAfterCopy_ = false; // this is the close that was waiting, if any
    if (!askToSaveBeforeLeaving()) {
        e->ignore();
        return;
    }
    file_.close();
    e->accept();
}

// Loads the page that starts at PageStart_ and redraws what depends on it: both panes, the
// offsets, the page label and the thumb. Code that moves the view sets PageStart_ first and then
// calls this.
void frmEditor::FillGrid()
{
    if (!file_.isOpen())
        return;
    const qint64 size = file_.size();
    grid1().setPointer(PageStart_);
    grid2().setPointer(PageStart_);
    const int rows = PageMath::rowsFor(size, PageStart_);
    grid1().setRows(rows);
    grid2().setRows(rows);
    // Zeros first, so the cells get defined bytes even where the read stops short.
    QByteArray page(rows * 16, '\0');
    const qint64 got = file_.read(PageStart_, page.data(), page.size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 16; ++c) {
            // The cast keeps bytes from 0x80 up positive; a signed char 0xFF would become -1.
            const int b = static_cast<unsigned char>(page.at(r * 16 + c));
            grid1().setValue(r, c, PageMath::byteToHex(b));
            grid2().setValue(r, c, PageMath::byteToChar(b));
        }
    }
    DrawOffsets();
    lblInfo_[4]->setText(PageMath::pageCaption(size, PageStart_));
    SetScrollPosition();
    grid1().Refresh();
    HexPane_->update();
    TextPane_->update();
    if (got < 0)
        platform::showMessage(this, QStringLiteral("Error %1").arg(errno), QString::fromLocal8Bit(strerror(errno)),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// Positions are 1-based, the offsets shown 0-based: with the page at 17, row 1 starts at position
// 33 and shows offset 32. Rows beyond the file get no offset, so an empty file shows none. The
// grid's pointer and row count are used, so FillGrid must set them first.
void frmEditor::DrawOffsets()
{
    offsets_.clear();
    for (int r = 0; r < grid1().Rows(); ++r) {
        if (file_.size() < PageStart_ + 16 * qint64(r))
            break;
        offsets_ << PageMath::formatOffset(grid1().Pointer() - 1 + 16 * qint64(r), OffsetInHex_);
    }
    PicOffSet_->update();
}

void frmEditor::MoveFirstPage()
{
    PageStart_ = PageMath::firstPage();
    FillGrid();
}

void frmEditor::MovePreviousPage()
{
    if (const auto n = PageMath::previousPage(PageStart_)) {
        PageStart_ = *n;
        FillGrid();
    }
}

void frmEditor::MovePreviousLine()
{
    PageStart_ = PageMath::previousLine(PageStart_);
    FillGrid();
}

void frmEditor::MoveNextLine()
{
    const int rows = grid1().Rows();
    // PageMath judges from the file size, the page start and the rows shown whether the view can
    // move on; without a result it stays as it is. MoveNextPage follows the same pattern.
    if (const auto n = PageMath::nextLine(file_.size(), PageStart_, rows,
                                          PageMath::endReached(file_.size(), PageStart_, rows))) {
        PageStart_ = *n;
        FillGrid();
    }
}

void frmEditor::MoveNextPage()
{
    const int rows = grid1().Rows();
    if (const auto n = PageMath::nextPage(file_.size(), PageStart_, rows,
                                          PageMath::endReached(file_.size(), PageStart_, rows))) {
        PageStart_ = *n;
        FillGrid();
    }
}

// Negative rows go towards the start of the file. The new start is worked out step by step without
// drawing, and FillGrid runs once at the end; one wheel notch makes three steps.
void frmEditor::ScrollRows(int rows)
{
    if (!FileLoaded_ || busy() || rows == 0)
        return;
    // Leaving the page leaves the cell: a half-typed byte is completed as on any move.
    if (ActivePane_ == 1)
        completeHalfByte(grid1().Row(), grid1().Col());
    // Each row moves as Line Down or Line Up would, so the wheel stops where they stop.
    const qint64 size = file_.size();
    // The half-typed byte had to be finished before this point: SaveData works out its position
    // from the page shown, which changes below.
    qint64 start = PageStart_;
    for (int i = 0; i < std::abs(rows); ++i) {
        if (rows < 0) {
            start = PageMath::previousLine(start);
            continue;
        }
        const int pageRows = PageMath::rowsFor(size, start);
        const auto next = PageMath::nextLine(size, start, pageRows, PageMath::endReached(size, start, pageRows));
        if (!next)
            break;
        start = *next;
    }
    if (start == PageStart_)
        return;
    PageStart_ = start;
    FillGrid();
}

void frmEditor::MoveLastPage()
{
    PageStart_ = PageMath::lastPage(file_.size());
    FillGrid();
}

// The thumb's y is turned into a page start, and FillGrid then sets the thumb again to the place
// that belongs to that page. The selected cell keeps its row and column but now stands for another
// byte, so the status labels are renewed here.
void frmEditor::SetOffsetPosition()
{
    const double range = PicScroll_->height() - Image1_->height();
    PageStart_ = PageMath::pageStartForThumb(file_.size(), Image1_->y(), range);
    FillGrid();
    refreshInfo(grid1().Row(), grid1().Col());
}

void frmEditor::SetScrollPosition()
{
    if (!Image1_->isVisible() && !PageMath::thumbVisible(file_.size()))
        return;
    const double range = PicScroll_->height() - Image1_->height();
    Image1_->move(0, int(PageMath::thumbForPageStart(file_.size(), PageStart_, range)));
}

// The offset is 0-based: with PageStart_ 321, row 2 and column 3 give 32 + 321 + 3 - 1 = 355,
// shown as 163 in hex. Label 3 is read back by other methods, so these labels must follow the
// selection.
void frmEditor::refreshInfo(int row, int col)
{
    const QString text = grid1().Value(row, col);
    lblInfo_[0]->setText(text);
    lblInfo_[1]->setText(QString::number(PageMath::hexToByte(text)));
    const qint64 offset = 16 * qint64(row) + PageStart_ + col - 1;
    lblInfo_[2]->setText(QString::number(offset, 16).toUpper());
    lblInfo_[3]->setText(QString::number(offset));
}

// Puts the column mark above the heading of col and the row mark beside row: with a top of 55, row
// 4 lands at 55 + 4 * 19 = 131. The clamp keeps the index within the 16 headings.
void frmEditor::placeMarks(int row, int col, int paneTop)
{
    Sign_[0]->move(Label2_.at(std::clamp(col, 0, 15))->x() + 6, Sign_[0]->y());
    Sign_[1]->move(Sign_[1]->x(), paneTop + row * RowHeight_);
}

void frmEditor::showIndicators(bool hexActive)
{
    setTextColour(lblInfo_[6], hexActive ? kActive : kInactive);
    setTextColour(lblInfo_[7], hexActive ? kInactive : kActive);
    setTextColour(Sign_[2], hexActive ? kActive : QColor(128, 255, 128));
    setTextColour(Sign_[3], hexActive ? QColor(128, 255, 128) : kActive);
}

// The active pane leads and the other follows. The SelectCell on grid2 may come back as a call of
// grid2_EnterCell, which returns because pane 2 is not active.
void frmEditor::grid1_EnterCell(int row, int col)
{
    if (ActivePane_ != 1)
        return;
    placeMarks(row, col, PicOffSet_->y());
    refreshInfo(row, col);
    grid2().SelectCell(grid1().Row(), grid1().Col());
    TextPane_->update();
}

void frmEditor::grid2_EnterCell(int row, int col)
{
    if (ActivePane_ != 2)
        return;
    placeMarks(grid2().Row(), grid2().Col(), TextPane_->y());
    refreshInfo(row, col);
    grid1().SelectCell(grid2().Row(), grid2().Col());
    HexPane_->update();
}

void frmEditor::grid1_LeaveCell(int& row, int& col)
{
    if (ActivePane_ == 1)
        completeHalfByte(row, col);
}

// While a file is shown, a hex cell is short between the two digits of a byte, and until the
// second one the working copy still holds the old value. Here "7" becomes "07" and is written. For
// a complete cell nothing happens, so this can be called on any move without adding undo records.
void frmEditor::completeHalfByte(int row, int col)
{
    const QString text = grid1().Value(row, col);
    if (text.size() >= 2 || !FileLoaded_)
        return;
    grid1().setValue(row, col, QStringLiteral("0") + text);
    SaveData(row, col);
}

// A byte takes two keys. Over "41", typing 5 sets the cell to "5" and shows byte 05 in the text
// pane without writing; typing A then makes "5A", and SaveData stores it. Enter ends a byte after
// one digit. The selection does not move here.
void frmEditor::HexPane_KeyPress(const QString& typed)
{
    if (CtrlDown_ || busy() || !FileLoaded_ || typed.isEmpty())
        return;
    const QChar ch = typed.at(0).toUpper();
    const int row = grid1().Row();
    const int col = grid1().Col();
    if (ch.isDigit() || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))) {
        const QString text = grid1().Value(row, col);
        if (text.size() >= 2) {
            grid1().setValue(row, col, QString(ch));
            grid2().setValue(row, col, PageMath::byteToChar(PageMath::hexToByte(QString(ch))));
        } else {
            grid1().setValue(row, col, text + ch);
            // On a failed write SaveData puts the byte still held back into both grids, so the
            // text pane is set here only after a success.
            if (SaveData(row, col))
                grid2().setValue(row, col, PageMath::byteToChar(PageMath::hexToByte(text + ch)));
        }
    } else if (ch == QChar(13)) {
        completeHalfByte(row, col);
    }
}

// Both grids are set first, because SaveData takes the value from the hex grid's text.
bool frmEditor::writeCell(int row, int col, int byte)
{
    grid2().setValue(row, col, PageMath::byteToChar(byte));
    grid1().setValue(row, col, PageMath::byteToHex(byte));
    return SaveData(row, col);
}

void frmEditor::TextPane_KeyPress(const QString& typed)
{
    if (CtrlDown_ || busy() || !FileLoaded_)
        return;
    for (const QChar ch : typed) {
        if (ch.unicode() == 0)
            continue;
        const int c = Ansi::byteOf(ch);
        if (c < 0)
            continue; // a character the table has no byte for writes nothing
        if (!writeCell(grid2().Row(), grid2().Col(), c))
            return; // the refusal is reported; the cursor stays on the byte
        const int row = grid1().Row();
        const int col = grid1().Col();
        // At the last cell of a full page the selection stays, so further characters overwrite
        // that byte instead of turning the page.
        if (row == 19 && col == 15)
            continue;
        if (col == 15)
            grid2().SelectCell(row + 1, 0);
        else
            grid2().SelectCell(row, col + 1);
    }
}

void frmEditor::reportWriteFailure(int number)
{
    platform::showMessage(this, QStringLiteral("Error %1").arg(number), QString::fromLocal8Bit(std::strerror(number)),
                          platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// Writes the byte in a hex cell to the working copy and records the old one. The position comes
// from the grid: page pointer 321, row 2 and column 3 give 321 + 32 + 3 = 356. Cells past the end
// of the file, as on a short last row, are refused without a message.
bool frmEditor::SaveData(int row, int col)
{
    const qint64 pos = grid1().Pointer() + 16 * qint64(row) + col;
    if (busy() || pos < 1 || pos > file_.size())
        return false;
    // The old byte is read first, and without it nothing is written, since the change could not be
    // undone.
    const int old = file_.byteAt(pos);
    const char value = char(PageMath::hexToByte(grid1().Value(row, col)));
    if (old >= 0 && file_.write(pos, &value, 1)) {
        UndoList_.push({PageStart_, row, col, std::uint8_t(old)});
        Modified_ = true;
        return true;
    }
    // Taken before the read below, which can change the error number.
    const int number = old < 0 ? errno : file_.lastError();
    // The panes show what the working copy holds, not what was typed.
    const int held = file_.byteAt(pos);
    if (held >= 0) {
        grid1().setValue(row, col, PageMath::byteToHex(held));
        grid2().setValue(row, col, PageMath::byteToChar(held));
    }
    reportWriteFailure(number);
    return false;
}

// Takes back the newest change by writing its old byte straight to file_. Going through SaveData
// would record the undo as a change of its own, and the next undo would only swap the two bytes
// back.
void frmEditor::DoUndos()
{
    if (busy())
        return;
    const auto u = UndoList_.newest();
    if (!u)
        return;
    const char old = char(u->OldByte);
    if (!file_.write(u->position(), &old, 1)) {
        // Nothing changed: the record stays for another try, the page as it is.
        reportWriteFailure(file_.lastError());
        return;
    }
    // Dropped before the selection moves: that may complete a half-typed byte, and
    // that write's own record must stay on the list.
    UndoList_.pop();
    if (PageStart_ == u->PageStart) {
        grid1().setValue(u->Row, u->Col, PageMath::byteToHex(u->OldByte));
        grid2().setValue(u->Row, u->Col, PageMath::byteToChar(u->OldByte));
    } else {
        PageStart_ = u->PageStart;
        FillGrid();
    }
    (ActivePane_ == 1 ? grid1() : grid2()).SelectCell(u->Row, u->Col);
    // An undo changes the working copy: after a save it would otherwise be lost unasked.
    Modified_ = true;
}

void frmEditor::EditUndo()
{
    if (FileLoaded_)
        DoUndos();
}

// Copies the selected byte twice: to the system clipboard, as hex digits or as a character
// depending on the active pane, and into the two memo fields. Paste takes it from the memo, not
// from the clipboard.
void frmEditor::mnuEditCopy_Click()
{
    if (!FileLoaded_)
        return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    if (ActivePane_ == 1)
        clipboard->setText(grid1().Value(grid1().Row(), grid1().Col()));
    else
        clipboard->setText(QString(Ansi::charOf(
            std::uint8_t(PageMath::hexToByte(grid1().Value(grid2().Row(), grid2().Col()))))));
    Clipboard1_->setText(grid1().Value(grid1().Row(), grid1().Col()));
    Clipboard2_->setText(grid2().Value(grid2().Row(), grid2().Col()));
    buttons_.value(QStringLiteral("Paste"))->setEnabled(true);
    for (QAction* a : TB_->actions()) {
        QWidget* w = TB_->widgetForAction(a);
        if (w == Clipboard1_ || w == Clipboard2_ || w == Clipboard3_)
            a->setVisible(true);
    }
}

void frmEditor::mnuEditPaste_Click()
{
    if (Clipboard1_->text().isEmpty() || !FileLoaded_ || busy())
        return;
    const int row = grid1().Row();
    const int col = grid1().Col();
    grid1().setValue(row, col, Clipboard1_->text());
    grid2().setValue(row, col, PageMath::byteToChar(PageMath::hexToByte(Clipboard1_->text())));
    SaveData(row, col);
}

void frmEditor::cmdPaspeTXT_Click()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasText())
        txtPasteSpecial_->setText(data->text());
}

// Writes the field's text byte by byte from the selected cell on, each with its own undo record,
// so ten characters take ten undos. It overwrites and does not insert; characters without a byte
// are passed over and do not move the cell.
void frmEditor::cmdPasteSpecial_Click()
{
    if (!FileLoaded_ || txtPasteSpecial_->text().isEmpty() || busy())
        return;
    for (const QChar ch : txtPasteSpecial_->text()) {
        const int c = Ansi::byteOf(ch);
        if (c < 0)
            continue; // writes nothing
        const int row = grid2().Row();
        const int col = grid2().Col();
        if (!writeCell(row, col, c))
            break; // reported once; the rest is not tried
        const qint64 pos = grid1().Pointer() + 16 * qint64(row) + col;
        // Stops at the page's last cell or the file's last byte: in a 16-byte file, column 15 of
        // row 0 is position 16 and ends the paste.
        if ((row == 19 && col == 15) || pos >= file_.size())
            break;
        const int nextRow = col == 15 ? row + 1 : row;
        const int nextCol = col == 15 ? 0 : col + 1;
        // Both grids are moved whichever pane is active, as the next round takes its cell from
        // grid2.
        if (ActivePane_ == 1) {
            grid1().SelectCell(nextRow, nextCol);
            grid2().SelectCell(nextRow, nextCol);
        } else {
            grid2().SelectCell(nextRow, nextCol);
            grid1().SelectCell(nextRow, nextCol);
        }
    }
}

void frmEditor::lblSelect_Click()
{
    if (!FileLoaded_)
        return;
    // The caption still names the old form: "OFFSET > DEC" means that offsets are decimal now and
    // become hexadecimal. The column headings change along with them, so column 10 reads "10" or
    // "0A".
    OffsetInHex_ = lblSelect_->text() == QLatin1String("OFFSET > DEC");
    lblSelect_->setText(OffsetInHex_ ? QStringLiteral("OFFSET > HEX") : QStringLiteral("OFFSET > DEC"));
    DrawOffsets();
    for (int i = 0; i < 16; ++i)
        Label2_[i]->setText(OffsetInHex_ ? QStringLiteral("0") + QString::number(i, 16).toUpper()
                                         : QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
}

void frmEditor::lblInfo_Click()
{
    if (!FileLoaded_)
        return;
    HexPane* target = ActivePane_ == 1 ? TextPane_ : HexPane_;
    if (target->isEnabled())
        target->setFocus();
}

bool frmEditor::eventFilter(QObject* watched, QEvent* e)
{
    // Escape stops a running open; the file shown before stays.
    if (e->type() == QEvent::KeyPress && busy() && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // OpenFile's copy and runLong poll this flag; a running save does not. The key is
        // swallowed so that nothing else acts on it.
        cancelCopy_ = true;
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == lblSelect_)
            lblSelect_Click();
        else if (lblInfo_.contains(watched))
            lblInfo_Click();
        else if (watched == Sign_.value(0) || watched == Sign_.value(1))
            AddBookmark();
    }
    if (e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        QWidget* focus = QApplication::focusWidget();
        // An unhandled key release travels from the focused widget up through its parents, and the
        // filter sits on those too. Taking it from the focused widget alone, or from the window
        // when nothing has the focus, makes one key act once.
        const bool mine = focus ? watched == focus : watched == this;
        // A held key can send releases too, marked as repeats; acting on them would flip the panes
        // back and forth.
        if (mine && !key->isAutoRepeat())
            Form_KeyUp(key->key());
    }
    return QMainWindow::eventFilter(watched, e);
}

// Tab goes to the other pane. F3 repeats the last search with the pattern, kind and direction that
// FindDown and FindUp stored, 0 being down.
void frmEditor::Form_KeyUp(int key)
{
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && FileLoaded_) {
        HexPane* target = ActivePane_ == 1 ? TextPane_ : HexPane_;
        if (target->isEnabled())
            target->setFocus();
    } else if (key == Qt::Key_F3 && search_.RepeatSearch) {
        setWaitCursor(true);
        const qint64 hit = search_.RepeatDirection == 0 ? FindDown(search_.RepeatPattern, search_.RepeatKind)
                                                        : FindUp(search_.RepeatPattern, search_.RepeatKind);
        setWaitCursor(false);
        if (hit == -1)
            platform::showMessage(this, windowTitle(), QStringLiteral("Open File "), platform::MsgButtons::Ok,
                                  platform::MsgIcon::Information);
    }
}

// Searches from the byte after the selected one, so a repeated search moves on from its own hit.
// With the page at 17, row 2 and column 3, the selected position is 52 and the search starts at
// 53. At the file's last byte there is nothing left to search and the result is -1.
qint64 frmEditor::FindDown(const QString& pattern, int kind)
{
    if (!FileLoaded_ || busy())
        return -1;
    const qint64 p = grid1().Pointer() + 16 * qint64(grid1().Row()) + grid1().Col();
    const qint64 start = p + 1;
    if (start > file_.size())
        return -1;
    search_.RepeatPattern = pattern;
    search_.RepeatKind = kind;
    search_.RepeatDirection = 0;
    const qint64 hit = HexSearch::findFrom(file_, HexSearch::makePattern(pattern, kind), start);
    if (hit > 0)
        showHit(hit);
    return hit;
}

// The mirror of FindDown: it starts one before the selected byte, so at position 1 there is
// nothing to search. The pattern is stored before the tests, so it is kept even when this call
// ends early.
qint64 frmEditor::FindUp(const QString& pattern, int kind)
{
    search_.RepeatPattern = pattern;
    search_.RepeatKind = kind;
    search_.RepeatDirection = 1;
    if (!FileLoaded_ || busy())
        return -1;
    const qint64 p = grid1().Pointer() + 16 * qint64(grid1().Row()) + grid1().Col();
    if (p - 1 < 1)
        return -1;
    const qint64 hit = HexSearch::findBackFrom(file_, HexSearch::makePattern(pattern, kind), p - 1);
    if (hit > 0)
        showHit(hit);
    return hit;
}

// Finds the start of the 16-byte row that holds the hit: position 52 gives (52 + 15) / 16 = 4,
// then 64 - 15 = 49, and column 3. That row becomes the top of the page, hence row 0 for both
// grids.
void frmEditor::showHit(qint64 h)
{
    PageStart_ = (h + 15) / 16 * 16 - 15;
    FillGrid();
    const int col = int(h - PageStart_);
    grid1().SelectCell(0, col);
    grid2().SelectCell(0, col);
}

// The length is cut at the end of the file, so a replacement does not make it longer: four bytes
// at position 9 of a 10-byte file write two. The write goes to file_ directly, with no undo record
// and no redraw; FillGrid shows the result.
void frmEditor::ReplaceBytes(const QString& replacement, qint64 position)
{
    if (!FileLoaded_ || busy() || position < 1)
        return;
    const QByteArray bytes = HexSearch::parseHexPairs(replacement);
    const qint64 n = std::min<qint64>(bytes.size(), file_.size() - position + 1);
    if (n <= 0)
        return;
    if (file_.write(position, bytes.constData(), n))
        Modified_ = true;
    else
        reportWriteFailure(file_.lastError());
}

// Modified_ goes by the count and not by refused, so replacements made before a refused write
// still count as changes. The lambdas hold references to the locals here, which works because
// runLong returns only when the work has ended.
qint64 frmEditor::ReplaceAll(const QString& pattern, const QString& replacement, int kind)
{
    if (!FileLoaded_ || busy())
        return 0;
    bool refused = false;
    qint64 count = 0;
    const HexSearch::Pattern wanted = HexSearch::makePattern(pattern, kind);
    const QByteArray bytes = HexSearch::parseHexPairs(replacement);
    runLong(QStringLiteral("Replacing all occurrences..."), [&](const LongWork::Report& report) {
        count = HexSearch::replaceAll(file_, wanted, bytes, HexSearch::kWindow, &refused,
                                      [&](qint64 done, qint64 total) { return report(LongWork::percentOf(done, total)); });
    });
    FillGrid();
    if (count > 0)
        Modified_ = true;
    if (refused)
        reportWriteFailure(file_.lastError());
    return count;
}

// Runs the work with a progress report and returns whether it ran to its end. cancelCopy_ is
// cleared first, or an Escape from an earlier run would stop this one at the first poll.
bool frmEditor::runLong(const QString& label, const std::function<void(const LongWork::Report&)>& work)
{
    cancelCopy_ = false;
    longWork_ = true;
    setWaitCursor(true);
    const bool whole = LongWork::run(this, label, work, [this] { return cancelCopy_; });
    setWaitCursor(false);
    longWork_ = false;
    // A close asked for while the work ran comes once it has stopped.
    if (closeAfterCopy_)
        QTimer::singleShot(0, this, &QWidget::close);
    return whole;
}

// The dialog works on this window through the FindHost interface. exec returns when it closes, and
// the focus then goes back to the pane that was in use. The two replace dialogs are opened in the
// same way.
void frmEditor::ShowFindHex()
{
    if (!FileLoaded_)
        return;
    frmFindHex dialog(this);
    dialog.exec();
    (ActivePane_ == 1 ? HexPane_ : TextPane_)->setFocus();
}

void frmEditor::ShowReplaceHex()
{
    if (!FileLoaded_)
        return;
    frmFindReplaceHex dialog(this);
    dialog.exec();
    (ActivePane_ == 1 ? HexPane_ : TextPane_)->setFocus();
}

void frmEditor::ShowReplaceText()
{
    if (!FileLoaded_)
        return;
    frmFindReplaceTxt dialog(this);
    dialog.exec();
    (ActivePane_ == 1 ? HexPane_ : TextPane_)->setFocus();
}

void frmEditor::ShowFindText()
{
    if (!FileLoaded_)
        return;
    // Unlike the other search dialogs this one is opened with show and may still be up: it is then
    // found among the children and raised. Closing deletes it, and the next call makes a new one.
    auto* dialog = findChild<frmFindTxt*>();
    if (!dialog) {
        dialog = new frmFindTxt(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->setSearchText(grid2().Value(grid2().Row(), grid2().Col()));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The path is handed to the desktop, so the file on disk is opened, without the working copy's
// unsaved changes.
void frmEditor::PreviewFile()
{
    if (!Label7_->text().isEmpty())
        (void)platform::openWithDesktop(Label7_->text());
}

void frmEditor::ShowProperties()
{
    if (FileLoaded_)
        platform::showFileProperties(this, SourcePath_);
}

void frmEditor::startTool(const QString& program, bool withPath)
{
    const platform::Launcher launcher(installFolder_);
    QStringList args;
    if (withPath && !Label7_->text().isEmpty())
        args << Label7_->text();
    const platform::LaunchResult r = launcher.start(program, args);
    if (!r)
        platform::showMessage(this, r.error, QStringLiteral("Module Not Connected !!! "), platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}

// The index is the item's place in the Tools menu; 1 and 5 are separators and fall to the default.
void frmEditor::Sm4_Click(int index)
{
    switch (index) {
    case 0: PreviewFile(); break;
    case 2: startTool(QStringLiteral("Corvello"), true); break;
    case 3: startTool(QStringLiteral("Scrivane"), true); break;
    case 4: startTool(QStringLiteral("Calc"), false); break;
    case 6: {
        frmConvert dialog(this);
        dialog.exec();
        break;
    }
    default: break;
    }
}

void frmEditor::Sm5_Click()
{
    frmAbout::showFor(AboutProgram::Tamboret, this);
}

void frmEditor::mnuHelpTable_Click()
{
    frmAnsi dialog(this);
    dialog.exec();
}

// An answer that lineStart cannot use leaves PageStart_ as it was, yet the page is still redrawn
// and its first cell selected. Both grids are set because either may be the active one until the
// hex pane takes the focus at the end.
void frmEditor::GoToLine()
{
    if (!FileLoaded_)
        return;
    frmOffSet dialog(this, infoText(3), file_.size());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (const auto start = GoTo::lineStart(dialog.text(), file_.size()))
        PageStart_ = *start;
    FillGrid();
    grid1().SelectCell(0, 0);
    grid2().SelectCell(0, 0);
    grid1().Refresh();
    HexPane_->setFocus();
}

void frmEditor::GoToPage()
{
    if (!FileLoaded_)
        return;
    const qint64 pages = PageMath::pageCount(file_.size());
    frmPage dialog(this, infoText(4), pages);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PageStart_ = PageMath::pageStartOf(GoTo::pageNumber(dialog.text(), pages));
    FillGrid();
    grid1().SelectCell(0, 0);
    grid2().SelectCell(0, 0);
    HexPane_->setFocus();
    grid1().Refresh();
}

void frmEditor::AddBookmark()
{
    if (!FileLoaded_)
        return;
    // The label shows a 0-based offset, while bookmarks are given 1-based positions: offset 355 is
    // passed as 356.
    Bookmarks_.add(infoText(3).toLongLong() + 1);
    HexPane_->setFocus();
}

void frmEditor::PreviousBookmark()
{
    if (!FileLoaded_)
        return;
    // The bookmark's value is used as the page start, so the view opens there with the first cell
    // selected. NextBookmark does the same in the other direction.
    if (const auto p = Bookmarks_.previous()) {
        PageStart_ = *p;
        FillGrid();
        grid1().SelectCell(0, 0);
        grid2().SelectCell(0, 0);
        grid1().Refresh();
    }
}

void frmEditor::NextBookmark()
{
    if (!FileLoaded_)
        return;
    if (const auto p = Bookmarks_.next()) {
        PageStart_ = *p;
        FillGrid();
        grid1().SelectCell(0, 0);
        grid2().SelectCell(0, 0);
        grid1().Refresh();
    }
}

void frmEditor::ClearBookmarks()
{
    if (FileLoaded_)
        Bookmarks_.clear(true);
}

// Fills a range with one byte or puts its text on the clipboard, as the dialog says. The branches
// leave a failure in one text, which is shown after the page is redrawn.
void frmEditor::CopyBlock()
{
    if (!FileLoaded_ || busy())
        return;
    frmBlock dialog(this, infoText(3), file_.size());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both offsets are dereferenced without a test because the dialog accepts only when they
    // parse. An end before the start is put right by rangeOf.
    const auto range = BlockTools::rangeOf(*BlockTools::offsetValue(dialog.startText()),
                                           *BlockTools::offsetValue(dialog.endText()), file_.size());
    QString failure;
    // Tested first, as rangeOf gives positions 1 to 1 even for an empty file.
    if (file_.size() == 0) {
        failure = QStringLiteral("The file is empty.");
    } else if (dialog.fill()) {
        const auto value = std::uint8_t(PageMath::hexToByte(dialog.fillText()));
        bool ok = true;
        // Chunk by chunk, so that Cancel stops it between two; what is filled stays filled.
        runLong(QStringLiteral("Filling the block..."), [&](const LongWork::Report& report) {
            for (qint64 at = range.first; ok && at <= range.last; at += HexFile::kChunk) {
                // The last piece is cut at the range's end: with pieces of 4 bytes, the range 3 to
                // 9 would be filled as 3 to 6 and 7 to 9.
                ok = file_.fill(at, std::min(range.last, at + HexFile::kChunk - 1), value);
                if (!report(LongWork::percentOf(at - range.first + HexFile::kChunk, range.length())))
                    break;
            }
        });
        // Some of the block may be written before a refusal or Cancel: it is a change all the same.
        Modified_ = true;
        if (!ok) {
            errno = file_.lastError();
            failure = QString::fromLocal8Bit(strerror(errno));
        }
    } else if (range.length() > std::numeric_limits<int>::max() / 8) {
        // Its text would not fit one clipboard text; copying only the start of it would pass for all of it.
        errno = EFBIG;
        // The bound is 2147483647 / 8 = 268435455 bytes. A byte takes at most 6 characters, plus 3
        // for every 16 at a line's end, so a text within the bound stays below the largest int.
        failure = QStringLiteral("The block is too large to copy to the clipboard.");
    } else {
        // The text is made as the block is read, a chunk at a time, off the window's thread.
        BlockTools::BlockTextWriter writer(dialog.format(), range.length());
        bool readFailed = false;
        // errno is kept separately for each thread, so the work must carry its error number out in
        // a variable.
        int readError = 0;
        const bool whole = runLong(QStringLiteral("Copying the block..."), [&](const LongWork::Report& report) {
            std::vector<char> chunk(size_t(std::min(range.length(), HexFile::kChunk)));
            for (qint64 at = range.first; at <= range.last; at += HexFile::kChunk) {
                const qint64 n = std::min(HexFile::kChunk, range.last - at + 1);
                // A read that gives fewer bytes than asked for counts as a failure, since the text
                // would no longer match the block.
                if (file_.read(at, chunk.data(), n) != n) {
                    readFailed = true;
                    readError = errno;
                    return;
                }
                writer.add(chunk.data(), n);
                if (!report(LongWork::percentOf(at - range.first + n, range.length())))
                    return;
            }
        });
        // A failed read is looked at first; otherwise the text goes to the clipboard only when the
        // work ran to its end. After Cancel the clipboard keeps what it had.
        if (readFailed) {
            errno = readError;
            failure = QString::fromLocal8Bit(strerror(errno));
        } else if (whole) {
            // ASCII bytes as they are: no second copy of the text is made for the clipboard.
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/plain"), writer.finish());
            QApplication::clipboard()->setMimeData(data);
        }
    }
    FillGrid();
    if (!failure.isEmpty())
        platform::showMessage(this, QStringLiteral("Error %1").arg(errno), failure, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}
