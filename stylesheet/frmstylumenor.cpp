#include "stylesheet/frmstylumenor.h"

#include "stylesheet/frmfonts.h"
#include "platform/core/colortext.h"
#include "platform/core/folders.h"
#include "platform/core/twips.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"
#include "platform/widgets/filedialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

const QString NewCaption = QStringLiteral("Quarn Web CSS Editor v1.04.6");
const QString FailureTitle = QStringLiteral("Velmora v1.04 Vantix  ");

struct FieldSpec {
    const char* label;
    QStringList entries; // empty: a text field
};

// The fields' labels and list entries in table order.
const QList<FieldSpec>& fieldSpecs()
{
    static const QStringList widths = {"thin", "medium", "thick"};
    static const QStringList styles = {"none", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};
    static const QList<FieldSpec> specs = {
        {"Font:", {}}, {"Color:", {}}, {"Style:", {"normal", "italic", "oblique"}},
        {"Weight:", {"normal", "bold", "bolder", "lighter", "100", "200", "300", "400", "500", "600", "700", "800", "900"}},
        {"Variant:", {"normal", "small-caps"}}, {"Size:", {}},
        {"Decoration:", {"none", "underline", "overline", "line-through", "blink"}},
        {"Transform:", {"capitalize", "uppercase", "lowercase", "none"}},
        {"Text Align:", {"left", "right", "center", "justify"}}, {"Vertical Align:", {"sub", "super"}},
        {"Color:", {}}, {"Image:", {}}, {"Repeat:", {"repeat", "repeat-x", "repeat-y", "no-repeat"}},
        {"Attachment:", {"scroll", "fixed"}},
        {"Position:", {"top", "top center", "center", "bottom", "bottom center", "left", "right"}},
        {"Background:", {}},
        {"Margin top:", {}}, {"Margin right:", {}}, {"Margin bottom:", {}}, {"Margin left:", {}}, {"Margin:", {}},
        {"Padding top:", {}}, {"Padding right:", {}}, {"Padding bottom:", {}}, {"Padding left:", {}}, {"Padding:", {}},
        {"Top color:", {}}, {"Right color:", {}}, {"Bottom color:", {}}, {"Left color:", {}}, {"Color:", {}},
        {"Top width:", widths}, {"Right width:", widths}, {"Bottom width:", widths}, {"Left width:", widths},
        {"Width:", widths},
        {"Top style:", styles}, {"Right style:", styles}, {"Bottom style:", styles}, {"Left style:", styles},
        {"Style:", styles},
        {"Top border:", {}}, {"Right border:", {}}, {"Bottom border:", {}}, {"Left border:", {}}, {"Border border:", {}},
        {"Clip:", {}}, {"Height:", {}}, {"Left:", {}}, {"Overflow:", {"scroll", "hidden", "visible", "auto"}},
        {"Position:", {"absolute", "relative", "static"}}, {"Top:", {}},
        {"Visibility:", {"visible", "hidden", "inherit"}}, {"Width:", {}}, {"Z-index:", {}},
        {"Float Positioning:", {"left", "right", "none"}}, {"Clear Positioning:", {"none", "left", "right", "both"}},
        {"Display:", {"none", "block", "inline", "list-item"}},
        {"Line style type:", {"disc", "circle", "decimal", "lower-roman", "upper-roman", "lower-alpha", "upper-alpha", "none"}},
        {"Line style image:", {}}, {"Line style position:", {"inside", "outside"}}, {"Line style:", {}},
    };
    return specs;
}

int pageOf(int index)
{
    if (index <= 9)
        return 0;
    if (index <= 15)
        return 1;
    if (index <= 25)
        return 2;
    if (index <= 45)
        return 3;
    if (index <= 54)
        return 4;
    return 5;
}

QIcon classIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 230, 150));
    p.drawRect(2, 2, 11, 11);
    p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("{"));
    return QIcon(pixmap);
}

QColor fromColourNumber(std::int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A palette button shows its colour as its background.
void paintButton(QToolButton* button, const QColor& colour)
{
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, colour);
    button->setPalette(pal);
    button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; min-width: 16px; }")
                              .arg(colour.name()));
}

// A picture's path as a style sheet names it. A url() without quotes ends at a ")" and is
// no url at all with a blank, a "(", a quote or a backslash in it ("My Pictures",
// "sky (1).gif"): such a path goes in a quoted string, its quotes and backslashes escaped
// and a line end written as its code, so that the sheet names the picture chosen.
QString urlOf(const QString& path)
{
    const auto needsQuotes = [](QChar c) {
        return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('(')
               || c == QLatin1Char(')') || c == QLatin1Char('"') || c == QLatin1Char('\'')
               || c == QLatin1Char('\\');
    };
    if (std::none_of(path.cbegin(), path.cend(), needsQuotes))
        return QStringLiteral("url(") + path + QLatin1Char(')');
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f')) {
            quoted += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        } else {
            quoted += c;
        }
    }
    return QStringLiteral("url(\"") + quoted + QStringLiteral("\")");
}

} // namespace

frmStylumenor::frmStylumenor(const QString& installFolder, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      launcher_(installFolder.isEmpty() ? platform::Folders::installFolder() : installFolder)
{
    setObjectName(QStringLiteral("frmStylumenor"));
    setWindowTitle(QStringLiteral("Quarn CSS Editor v1.04.6"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);

    openDialog = [](QWidget* owner) {
        return platform::DialogStart::openFileName(owner, QStringLiteral("Open Stylesheet"), QString(),
                                            QStringLiteral("Stylesheets (*.css)"));
    };
    saveDialog = [](QWidget* owner) {
        QFileDialog dialog(owner);
        dialog.setNameFilter(QStringLiteral("CSS files (*.css)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("css"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };
    pictureDialog = [](QWidget* owner, const QString& filter) {
        return platform::DialogStart::openFileName(owner, QString(), QString(), filter);
    };
    colourDialog = [this](QWidget* owner) -> std::optional<QColor> {
        // Near the editor: 400 twips right of and below its top-left corner.
        QColorDialog dialog(QColor(0, 0, 0), owner);
        dialog.move(pos() + QPoint(px(400), px(400)));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    };

    buildMenus();
    auto* splitter = new QSplitter(this);
    lsvClasses = new QListWidget(splitter);
    lsvClasses->setObjectName(QStringLiteral("lsvClasses"));
    lsvClasses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvClasses->setContextMenuPolicy(Qt::CustomContextMenu);
    lsvClasses->installEventFilter(this);
    lsvClasses->setMinimumWidth(px(2970));
    tabMain = new QTabWidget(splitter);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    buildPages();
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({px(2970), px(5970)});
    setCentralWidget(splitter);
    // All six page tabs show side by side and no label is cut off: where this
    // font needs more room than the window's usual size gives, the window grows.
    tabMain->setUsesScrollButtons(false);
    tabMain->setElideMode(Qt::ElideNone);
    setFixedSize(QSize(px(9060), px(5910)).expandedTo(minimumSizeHint()));

    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setSingleShot(true);
    tmr->setInterval(10);
    connect(tmr, &QTimer::timeout, this, &frmStylumenor::mnuRename_Click);

    connect(lsvClasses, &QListWidget::itemClicked, this, &frmStylumenor::lsvClasses_ItemClick);
    connect(lsvClasses, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { lsvClasses_CurrentChanged(current); });
    // The highlight stays on the current line: Ctrl with a click or an arrow would take
    // it away from the rule the fields show, or leave it on another line.
    connect(lsvClasses, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            setCurrentLine(lsvClasses->currentItem());
    });
    connect(lsvClasses, &QListWidget::itemDoubleClicked, this, [this] { tmr->start(); });
    connect(lsvClasses, &QListWidget::itemChanged, this, &frmStylumenor::lsvClasses_AfterLabelEdit);
    connect(lsvClasses, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuClasses->popup(lsvClasses->viewport()->mapToGlobal(at)); });
    connect(TB, &QToolBar::actionTriggered, this, &frmStylumenor::TB_ButtonClick);

    // Window load.
    newClassCounter_ = 1;
    ClearProperties();
    tabMain->setCurrentIndex(0);
    mnuNew_Click();
    platform::centreOnScreen(this);
}

frmStylumenor::~frmStylumenor() = default;

int frmStylumenor::px(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

void frmStylumenor::buildMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& text, auto slot,
                             const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    item(mnuFile, "mnuNew", QStringLiteral("New"), &frmStylumenor::mnuNew_Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    item(mnuFile, "mnuOpen", QStringLiteral("Open"), &frmStylumenor::mnuOpen_Click, QKeySequence(Qt::CTRL | Qt::Key_O));
    item(mnuFile, "mnuClose", QStringLiteral("Close"), &frmStylumenor::mnuNew_Click);
    mnuFile->addSeparator();
    item(mnuFile, "mnuSave", QStringLiteral("Save"), &frmStylumenor::mnuSave_Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    item(mnuFile, "mnuSaveAs", QStringLiteral("Save As"), &frmStylumenor::mnuSaveAs_Click);
    mnuFile->addSeparator();
    item(mnuFile, "mnuFilePreview", QStringLiteral("View Source"), &frmStylumenor::mnuFilePreview_Click);
    mnuFile->addSeparator();
    item(mnuFile, "mnuExit", QStringLiteral("Exit"), &QWidget::close);
    mnuClasses = menuBar()->addMenu(QStringLiteral("Classes"));
    mnuClasses->setObjectName(QStringLiteral("mnuClasses"));
    item(mnuClasses, "mnuAdd", QStringLiteral("Add"), &frmStylumenor::mnuAdd_Click);
    item(mnuClasses, "mnuRename", QStringLiteral("Rename"), &frmStylumenor::mnuRename_Click);
    mnuClasses->addSeparator();
    item(mnuClasses, "mnuRemove", QStringLiteral("Remove"), &frmStylumenor::mnuRemove_Click);
    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    item(mnuHelp, "mnuHelpAbout", QStringLiteral("About"), &frmStylumenor::mnuHelpAbout_Click);
    pictures::applyMenuIcons(menuBar()->actions());

    TB = addToolBar(QStringLiteral("TB"));
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    TB->setFixedHeight(px(360) + 4);
    const struct {
        const char* key;
        const char* tip;
    } buttons[] = {{"New", "New CSS"},         {"Open", "Open CSS"},     {"Save", "Save CSS"},
                   {"SaveAs", "Save As"},      {"Preview", "View Souce Code"}, {"Add", "Add Class"},
                   {"Rename", "Rename Class"}, {"Del", "Delete Class"}};
    for (const auto& b : buttons) {
        QAction* a = TB->addAction(pictures::icon(pictures::tables::styleSheet, QLatin1String(b.key)), QString());
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.tip));
    }
}

QWidget* frmStylumenor::makeField(int index, QWidget* page)
{
    const FieldSpec& spec = fieldSpecs()[index];
    QWidget* w = nullptr;
    if (index == StyleSheetModel::propertyIndex(QStringLiteral("background"))) {
        auto* box = new QPlainTextEdit(page);
        box->setFixedHeight(px(900));
        connect(box, &QPlainTextEdit::textChanged, this, [this, index] { fieldEdited(index); });
        w = box;
    } else if (!spec.entries.isEmpty()) {
        auto* combo = new QComboBox(page);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // A value typed in another case than the list's entry ("BOLD", as the sheet had it)
        // stays as typed: the combo would otherwise take the entry for it when the field
        // loses the focus, and the rule would change under a value typed back as it was.
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
        combo->addItems(spec.entries);
        combo->setCurrentIndex(-1);
        combo->lineEdit()->installEventFilter(this);
        combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        connect(combo, &QComboBox::activated, this, [this] { model_.ruleChanged = true; });
        connect(combo, &QComboBox::editTextChanged, this, [this, index] { fieldEdited(index); });
        w = combo;
    } else {
        auto* edit = new QLineEdit(page);
        // A value is shown and stored whole: a picture written into the sheet as
        // data easily runs past a line field's usual 32767 characters.
        edit->setMaxLength(std::numeric_limits<int>::max());
        connect(edit, &QLineEdit::textChanged, this, [this, index] { fieldEdited(index); });
        w = edit;
    }
    w->setObjectName(StyleSheetModel::fieldName(index));
    w->installEventFilter(this);
    fields_.insert(StyleSheetModel::fieldKey(StyleSheetModel::propertyNames()[index]), w);
    return w;
}

void frmStylumenor::buildPages()
{
    const QStringList titles = {"Text Forground", "Background", "Layout", "Border", "Position", "Display"};
    QList<QGridLayout*> grids;
    QList<int> counts(6, 0);
    for (const QString& title : titles) {
        auto* page = new QWidget;
        grids.append(new QGridLayout(page));
        tabMain->addTab(page, title);
    }
    for (int i = 0; i < StyleSheetModel::PropertyCount; ++i) {
        const int pageIndex = pageOf(i);
        QWidget* page = tabMain->widget(pageIndex);
        QGridLayout* grid = grids[pageIndex];
        const int n = counts[pageIndex]++;
        // Pages with many fields use two columns.
        const int perColumn = pageIndex == 3 ? 10 : 11;
        const int row = n % perColumn;
        const int col = (n / perColumn) * 3;
        grid->addWidget(new QLabel(QString::fromLatin1(fieldSpecs()[i].label), page), row, col);
        QWidget* field = makeField(i, page);
        grid->addWidget(field, row, col + 1);
        const QString key = StyleSheetModel::fieldKey(StyleSheetModel::propertyNames()[i]);
        const auto tool = [&](const char* name, const QString& text, const QString& tip) {
            auto* b = new QToolButton(page);
            b->setObjectName(QLatin1String(name));
            b->setText(text);
            b->setToolTip(tip);
            b->setAutoFillBackground(true);
            return b;
        };
        if (key == QLatin1String("color")) {
            auto* box = new QWidget(page);
            auto* row2 = new QHBoxLayout(box);
            row2->setContentsMargins(0, 0, 0, 0);
            imgPaleteF = tool("imgPaleteF", QString(), QStringLiteral("#000000"));
            QToolButton* command5 = tool("Command5", QStringLiteral("\u25BC"), QStringLiteral("Text color Memory / Left click to view palete"));
            row2->addWidget(imgPaleteF);
            row2->addWidget(command5);
            grid->addWidget(box, row, col + 2);
            connect(imgPaleteF, &QToolButton::clicked, this, &frmStylumenor::imgPaleteF_Click);
            connect(command5, &QToolButton::clicked, this, &frmStylumenor::imgPaleteF_Click);
        } else if (key == QLatin1String("fontfamily")) {
            QToolButton* imgFont = tool("imgFont", QStringLiteral("A"), QStringLiteral("#000000"));
            grid->addWidget(imgFont, row, col + 2);
            connect(imgFont, &QToolButton::clicked, this, &frmStylumenor::imgFont_Click);
        } else if (key == QLatin1String("backgroundcolor")) {
            auto* box = new QWidget(page);
            auto* row2 = new QHBoxLayout(box);
            row2->setContentsMargins(0, 0, 0, 0);
            imgPaleteB = tool("imgPaleteB", QString(), QStringLiteral("Back color memory \\ Left click to view palete"));
            QToolButton* command1 = tool("Command1", QStringLiteral("\u25BC"), QStringLiteral("Text color Memory / Left click to view palete"));
            row2->addWidget(imgPaleteB);
            row2->addWidget(command1);
            grid->addWidget(box, row, col + 2);
            connect(imgPaleteB, &QToolButton::clicked, this, &frmStylumenor::imgPaleteB_Click);
        } else if (key == QLatin1String("backgroundimage")) {
            QToolButton* browse = tool("cmdBrowseB", QStringLiteral("..."), QString());
            grid->addWidget(browse, row, col + 2);
            connect(browse, &QToolButton::clicked, this, [this] {
                browsePicture(QStringLiteral("backgroundimage"), QStringLiteral("All Picture Files(*.gif,*.jpg) (*.gif *.jpg);;All files(*.*) (*)"));
            });
        } else if (key == QLatin1String("linestyleimage")) {
            QToolButton* browse = tool("cmdBorwseC", QStringLiteral("..."), QString());
            grid->addWidget(browse, row, col + 2);
            connect(browse, &QToolButton::clicked, this, [this] {
                browsePicture(QStringLiteral("linestyleimage"), QStringLiteral("All Picture Files(*.gif *.jpg) (*.gif *.jpg);;All files(*.*) (*)"));
            });
        }
    }
    for (QGridLayout* grid : grids)
        grid->setRowStretch(grid->rowCount(), 1);
}

QWidget* frmStylumenor::field(const QString& fieldKey) const
{
    return fields_.value(StyleSheetModel::fieldKey(fieldKey));
}

QString frmStylumenor::widgetText(const QString& fieldKey) const
{
    QWidget* w = field(fieldKey);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        // The raw text keeps the no-break spaces and line separators the plain
        // text would make blanks and line ends; only the box's own paragraph
        // breaks are line ends.
        QString text = box->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }
    return {};
}

QString frmStylumenor::fieldText(const QString& fieldKey) const
{
    const QString now = widgetText(fieldKey);
    // A field still showing what it was given hands back that text, not the
    // widget's version of it: a widget may give some characters back otherwise
    // (a no-break space as a blank, a line separator or a noncharacter as a line
    // end), and a value nobody edited must be stored as it was read.
    const auto given = given_.constFind(StyleSheetModel::fieldKey(fieldKey));
    if (given != given_.cend() && now == given->second)
        return given->first;
    return now;
}

void frmStylumenor::fieldEdited(int index)
{
    // Text changes the user makes in any way (keys, Paste or Delete from the
    // field's menu, a middle click, text dropped in, Undo) mark the rule changed;
    // the editor's own filling of the fields does not.
    if (settingFields_)
        return;
    model_.ruleChanged = true;
    const QString key = StyleSheetModel::fieldKey(StyleSheetModel::propertyNames()[index]);
    if (key == QLatin1String("color"))
        refreshPaletteF();
    else if (key == QLatin1String("backgroundcolor") || key == QLatin1String("backgroundimage"))
        refreshPaletteB();
}

void frmStylumenor::setFieldText(const QString& fieldKey, const QString& text)
{
    const QScopedValueRollback<bool> setting(settingFields_, true);
    QWidget* w = field(fieldKey);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
        combo->lineEdit()->setCursorPosition(0);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        box->setPlainText(text);
    }
    given_.insert(StyleSheetModel::fieldKey(fieldKey), {text, widgetText(fieldKey)});
}

PropertyFields frmStylumenor::fields() const
{
    PropertyFields out;
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        out.insert(it.key(), fieldText(it.key()));
    return out;
}

void frmStylumenor::setFields(const PropertyFields& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        setFieldText(it.key(), it.value());
}

QColor frmStylumenor::paletteColour(const QString& text)
{
    // The colour the text names, as a browser paints it; the button face for a text that
    // names none (a value such as "inherit", or nothing).
    const std::optional<std::int32_t> c = platform::ColorText::cssToColor(text);
    return c ? fromColourNumber(*c) : QApplication::palette().color(QPalette::Button);
}

void frmStylumenor::refreshPaletteF()
{
    paintButton(imgPaleteF, paletteColour(fieldText(QStringLiteral("color"))));
}

void frmStylumenor::refreshPaletteB(bool blackUnlessNamed)
{
    const QString text = fieldText(QStringLiteral("backgroundcolor"));
    const std::optional<std::int32_t> c = platform::ColorText::cssToColor(text);
    if (blackUnlessNamed && !c)
        paintButton(imgPaleteB, QColor(0, 0, 0));
    else
        paintButton(imgPaleteB, paletteColour(text));
}

void frmStylumenor::ClearProperties()
{
    PropertyFields empty;
    StyleSheetModel::ClearProperties(empty);
    setFields(empty);
    refreshPaletteF();
    refreshPaletteB(true);
}

void frmStylumenor::ShowRule(const QString& body)
{
    PropertyFields values;
    StyleSheetModel::ShowRule(body, values);
    setFields(values);
    refreshPaletteF();
    refreshPaletteB();
    // A block of rules (@media and the like) has nothing to edit in the fields,
    // and nothing typed there would be stored into it.
    setPagesEnabled(!StyleSheetModel::holdsRules(body));
}

void frmStylumenor::setPagesEnabled(bool enabled)
{
    for (int i = 0; i < tabMain->count(); ++i)
        tabMain->widget(i)->setEnabled(enabled);
}

QListWidgetItem* frmStylumenor::itemOf(const QString& key) const
{
    for (int i = 0; i < lsvClasses->count(); ++i)
        if (lsvClasses->item(i)->data(Qt::UserRole).toString() == key)
            return lsvClasses->item(i);
    return nullptr;
}

QString frmStylumenor::keyOf(const QListWidgetItem* item) const
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void frmStylumenor::refillList()
{
    filling_ = true;
    lsvClasses->clear();
    static const QIcon icon = classIcon();
    for (const ClassEntry& e : model_.entries()) {
        auto* item = new QListWidgetItem(icon, e.name);
        item->setData(Qt::UserRole, e.key);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        lsvClasses->addItem(item);
    }
    filling_ = false;
}

bool frmStylumenor::askToSave()
{
    const QString name =
        model_.Mfilename.isEmpty() ? QStringLiteral("New Stylesheet") : QFileInfo(model_.Mfilename).fileName();
    const platform::MsgAnswer answer = platform::showMessage(
        this, Mtitle, name + QStringLiteral("\r\n\r\nhas been changed. Do you want to save the changes?"),
        platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
    if (answer == platform::MsgAnswer::Cancel)
        return false;
    if (answer == platform::MsgAnswer::Yes)
        return saveSteps(model_.Mfilename); // a cancelled or failed save cancels the command
    return true;
}

bool frmStylumenor::saveSteps(const QString& path)
{
    if (model_.ruleChanged)
        storeShownRule();
    return SaveStylesheet(path);
}

void frmStylumenor::storeShownRule()
{
    model_.StoreRule(model_.currentKey, fields());
    const ClassEntry* entry = model_.entry(model_.currentKey);
    if (!entry)
        return;
    // A shorthand given a value now stands after its parts' own declarations and gives
    // them their values ("border" over "border-right"): their fields show that, as the
    // rule is written. A field left showing a part's old value would read as an edit of
    // the user's at the next store and be moved after the shorthand, over it. Only the
    // fields that differ are set, so that the others keep their cursor and their Undo.
    PropertyFields values;
    StyleSheetModel::ShowRule(entry->body, values);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (fieldText(it.key()) != it.value())
            setFieldText(it.key(), it.value());
    refreshPaletteF();
    refreshPaletteB();
}

bool frmStylumenor::SaveStylesheet(const QString& path)
{
    QString target = path;
    if (trimBlanks(path).isEmpty()) {
        target = saveDialog ? saveDialog(this) : QString();
        if (target.isEmpty())
            return false;
        tagPath_ = target;
    }
    // The sheet's file, changed or deleted by another program since it was read or
    // saved here: written only when the user says so.
    // The file as the user has then agreed to write over it: a change made while a later
    // question of this save is open is asked about again, immediately before the write.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, Mtitle, fileIdentity_, target, target != path, &agreed))
        return false;
    // A sheet read by a guess is written with an edit only once the user says which
    // charset it is in: its letters were read in the guess, and an edit written in it, or
    // UTF-8 of a wrong reading, would be other letters.
    if (model_.editedSinceGuess()) {
        // An @charset rule the user put at its start names it, when the sheet's bytes are its own.
        std::optional<QByteArray> chosen = model_.typedAnswer();
        // One typed that the bytes do not fit is no answer: the question says so, and the
        // sheet read again in the charset chosen has its rule name it.
        const QByteArray misfit = model_.typedMisfit();
        if (!chosen)
            chosen = platform::CharsetQuestion::ask(this, Mtitle, model_.Mfilename, misfit);
        if (!chosen)
            return false;
        if (*chosen == "windows-1252" && misfit.isEmpty()) {
            model_.confirmReading();
        } else {
            QString why;
            if (!model_.rereadIn(*chosen, &why)) {
                platform::showMessage(this, Mtitle, why, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
                return false;
            }
            showLoaded(true); // the classes as read again
        }
    }
    // The file goes back in the encoding it was read in; switching it to UTF-8 is the user's call.
    // Worked out once: on a megabyte sheet in a charset of odd spellings it takes a while.
    std::optional<QByteArray> bytes = model_.bytesToWrite();
    if (!bytes) {
        QString question = QStringLiteral("The style sheet holds characters that its file's encoding (%1) cannot hold.")
                               .arg(model_.encodingName());
        question += QStringLiteral("\r\nSave it as UTF-8 (its @charset rule changed to UTF-8)?");
        if (platform::showMessage(this, Mtitle, question, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
            != platform::MsgAnswer::Yes)
            return false;
        model_.switchToUtf8(true);
        bytes = model_.bytesToWrite();
    }
    // What the save would write other than as it was read, though the user left it alone,
    // is named first, with the choice not to save.
    if (const QString unkept = model_.unkeptParts(); !unkept.isEmpty()
        && platform::showMessage(this, Mtitle, unkept + QStringLiteral("\r\nSave anyway?"),
                                 platform::MsgButtons::YesNo, platform::MsgIcon::Question)
               != platform::MsgAnswer::Yes)
        return false;
    platform::FileIdentity now;
    if (!platform::mayOverwrite(this, Mtitle, agreed, target, target != path, &now))
        return false;
    QString error;
    if (!model_.writeTo(platform::FileWriter::UsersName(target, now), bytes, &error)) {
        platform::showMessage(this, Mtitle,
                              QStringLiteral("The style sheet could not be saved to %1.\r\n%2")
                                  .arg(QDir::toNativeSeparators(target), error),
                              platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    // The sheet's own file as this save left it; a copy saved under another name
    // leaves the record of the file Save writes.
    // The file as the writer made it: a change another program makes as soon as it is
    // written is not the window's.
    if (target == model_.Mfilename)
        fileIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(target));
    return true;
}

void frmStylumenor::mnuNew_Click()
{
    if ((model_.ruleChanged || model_.fileChanged) && !askToSave())
        return;
    newClassCounter_ = 1;
    ClearProperties();
    model_.clearEntries();
    refillList();
    setPagesEnabled(false);
    model_.currentKey.clear(); // no rule is shown
    model_.Mfilename.clear();
    fileIdentity_ = {};
    model_.switchToUtf8();
    tagPath_.clear();
    setWindowTitle(NewCaption);
}

void frmStylumenor::showLoaded(bool readAgain)
{
    refillList();
    if (model_.entries().isEmpty()) {
        // No rule to show: the fields and swatches are empty, not those of the sheet before.
        model_.currentKey.clear();
        setCurrentLine(nullptr);
        ClearProperties();
        setPagesEnabled(false);
        return;
    }
    // The list, its selection and the fields show the rule the next edit is
    // stored into: the one the user was editing when the sheet is read again,
    // the first of a sheet opened.
    int row = model_.indexOf(model_.currentKey);
    if (row < 0 && readAgain) {
        // The user was editing no rule: none is shown, and the fields take no typing,
        // as before the sheet was read again.
        setCurrentLine(nullptr);
        ClearProperties();
        setPagesEnabled(false);
        model_.currentKey.clear();
        model_.ruleChanged = false;
        return;
    }
    if (row < 0) {
        row = 0;
        model_.currentKey = model_.entries().first().key;
    }
    QListWidgetItem* item = lsvClasses->item(row);
    setCurrentLine(item);
    lsvClasses->scrollToItem(item);
    setPagesEnabled(true);
    ShowRule(model_.entries()[row].body);
}

void frmStylumenor::mnuOpen_Click()
{
    // Pending field edits count as a change too, so they are not dropped unasked.
    if ((model_.fileChanged || model_.ruleChanged) && !askToSave())
        return;
    const QString path = openDialog ? openDialog(this) : QString();
    if (path.isEmpty())
        return;
    PropertyFields values = fields();
    // The file as it is read: a change made while it reads, or after, shows at the next
    // save, whatever the file's size.
    const platform::WholeRead reading(path);
    const StyleSheetModel::ReadResult result = model_.LoadStylesheet(path, values);
    const platform::FileIdentity identity = reading.identity();
    if (!result.read) {
        // The sheet shown stays as it was, its own file still the one Save writes.
        platform::showMessage(this, Mtitle, result.error, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
        return;
    }
    newClassCounter_ = 1;
    setPagesEnabled(false);
    if (!model_.entries().isEmpty())
        setFields(values);
    showLoaded();
    setWindowTitle(QStringLiteral("Quarn CSS Edit: ") + QFileInfo(path).fileName());
    tagPath_ = path;
    fileIdentity_ = identity;
}

bool frmStylumenor::mnuSave_Click()
{
    return saveSteps(model_.Mfilename);
}

bool frmStylumenor::mnuSaveAs_Click()
{
    return saveSteps(QString());
}

void frmStylumenor::mnuFilePreview_Click()
{
    if (tagPath_.isEmpty())
        mnuSaveAs_Click();
    QCoreApplication::processEvents();
    const QStringList arguments = tagPath_.isEmpty() ? QStringList() : QStringList{tagPath_};
    const platform::LaunchResult started = launcher_.start(QStringLiteral("Corvello"), arguments);
    if (!started)
        platform::showMessage(this, FailureTitle, started.error, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

void frmStylumenor::mnuAdd_Click()
{
    // The fields hold the rule of the current, highlighted line.
    if (model_.contains(model_.currentKey))
        model_.StoreRule(model_.currentKey, fields());
    const QString n = QString::number(newClassCounter_);
    const QString key = QStringLiteral("class ") + n;
    const bool added = !model_.contains(key);
    if (added) {
        model_.addEntry(key, QStringLiteral(".Class ") + n, QString());
        refillList();
    }
    if (QListWidgetItem* item = itemOf(key)) {
        setCurrentLine(item);
        model_.currentKey = key;
        // A class of that name the sheet has already is shown as it is: empty fields
        // stored into it would take its declarations away.
        showCurrentLine();
        model_.ruleChanged = true;
        ++newClassCounter_;
        lsvClasses->editItem(item);
    }
}

void frmStylumenor::mnuRename_Click()
{
    tmr->stop();
    if (QListWidgetItem* item = lsvClasses->currentItem())
        lsvClasses->editItem(item);
}

void frmStylumenor::lsvClasses_AfterLabelEdit(QListWidgetItem* item)
{
    if (filling_ || !item)
        return;
    const QString key = keyOf(item);
    const ClassEntry* entry = model_.entry(key);
    if (!entry)
        return;
    const QString oldName = entry->name;
    const QString typed = item->text();
    if (typed == oldName)
        return;
    const auto restore = [&] {
        filling_ = true;
        item->setText(oldName);
        filling_ = false;
    };
    // The list shows the name as Save writes it and Open reads it back: comments
    // before it go before the rule, as in a sheet read. A name that would read back
    // as something else (several rules, a statement and a rule, the rules after it
    // taken along) is refused; the old name stays.
    // A charset rule typed before the first rule's name declares the sheet's charset
    // (Save then asks about it): that name is taken as typed, as before.
    if (trimBlanks(typed).startsWith(QLatin1String("@charset"), Qt::CaseInsensitive)) {
        if (typed.contains(QLatin1Char('{')) || typed.contains(QLatin1Char('}'))
            || StyleSheetModel::standingAlone(typed) != typed || (typed != key && model_.contains(typed))) {
            restore();
            return;
        }
        model_.renameEntry(key, typed);
        filling_ = true;
        item->setData(Qt::UserRole, typed);
        filling_ = false;
        if (model_.currentKey == key)
            model_.currentKey = typed;
        return;
    }
    const std::optional<StyleSheetModel::NameAsRead> read = StyleSheetModel::nameAsRead(typed);
    if (!read) {
        restore();
        return;
    }
    const QString newName = read->name;
    if (newName == oldName && read->comments.isEmpty()) {
        restore();
        return;
    }
    if (newName != oldName && newName != key && model_.contains(newName)) {
        restore();
        platform::showMessage(this, Mtitle, QStringLiteral("Class already exist."), platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
        QTimer::singleShot(0, lsvClasses, [this, item] { lsvClasses->editItem(item); });
        return;
    }
    model_.renameEntry(key, newName, read->comments);
    const QString newKey = model_.entry(key) && model_.entry(key)->name == newName ? key : newName;
    filling_ = true;
    item->setText(newName);
    item->setData(Qt::UserRole, newKey);
    filling_ = false;
    if (model_.currentKey == key)
        model_.currentKey = newKey;
}

void frmStylumenor::mnuRemove_Click()
{
    if (QListWidgetItem* item = lsvClasses->currentItem()) {
        const ClassEntry* entry = model_.entry(keyOf(item));
        const QString name = entry ? entry->name : item->text();
        if (platform::showMessage(this, Mtitle, QStringLiteral("Are you sure remove the class '") + name + QStringLiteral("'?"),
                                  platform::MsgButtons::YesNo, platform::MsgIcon::Question)
            == platform::MsgAnswer::Yes) {
            // The current line is the shown rule: its pending edit goes with it, and
            // the line the list moves to (the next, or the one before the last) is
            // shown, its rule the one the fields then take edits into.
            model_.removeEntry(keyOf(item));
            filling_ = true;
            delete item;
            filling_ = false;
            model_.currentKey.clear();
            model_.ruleChanged = false;
            setCurrentLine(lsvClasses->currentItem());
            showCurrentLine();
        }
    }
    if (lsvClasses->count() == 0)
        setPagesEnabled(false);
}

void frmStylumenor::mnuHelpAbout_Click()
{
    frmAbout::showFor(AboutProgram::Stylumen, this);
}

void frmStylumenor::TB_ButtonClick(QAction* button)
{
    const QString key = button->objectName();
    if (key == QLatin1String("New"))
        mnuNew_Click();
    else if (key == QLatin1String("Open"))
        mnuOpen_Click();
    else if (key == QLatin1String("Save"))
        mnuSave_Click();
    else if (key == QLatin1String("SaveAs"))
        mnuSaveAs_Click();
    else if (key == QLatin1String("Preview"))
        mnuFilePreview_Click();
    else if (key == QLatin1String("Add"))
        mnuAdd_Click();
    else if (key == QLatin1String("Rename"))
        mnuRename_Click();
    else if (key == QLatin1String("Del"))
        mnuRemove_Click();
}

void frmStylumenor::lsvClasses_ItemClick(QListWidgetItem* item)
{
    // A click on another line moved the current line, which showed its rule. One on
    // the shown rule's own line stores its pending edit and shows it again: showing
    // the rule again must not undo what was typed.
    if (!item)
        return;
    if (item != lsvClasses->currentItem()) {
        lsvClasses->setCurrentItem(item);
        return;
    }
    model_.StoreRule(model_.currentKey, fields());
    showCurrentLine();
}

void frmStylumenor::lsvClasses_CurrentChanged(QListWidgetItem* current)
{
    if (filling_)
        return;
    // Ctrl with an arrow moves the current line without the highlight: it goes along.
    setCurrentLine(current);
    const QString key = keyOf(current);
    if (current && key == model_.currentKey)
        return;
    if (model_.contains(model_.currentKey))
        model_.StoreRule(model_.currentKey, fields());
    model_.currentKey = key;
    showCurrentLine();
}

void frmStylumenor::setCurrentLine(QListWidgetItem* item)
{
    const QScopedValueRollback<bool> filling(filling_, true);
    if (item) {
        lsvClasses->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    } else {
        lsvClasses->clearSelection();
        lsvClasses->setCurrentItem(nullptr);
    }
}

void frmStylumenor::showCurrentLine()
{
    QListWidgetItem* item = lsvClasses->currentItem();
    const ClassEntry* entry = item ? model_.entry(keyOf(item)) : nullptr;
    if (!entry) {
        // No rule is shown: the fields take no typing, which would go nowhere.
        model_.currentKey.clear();
        ClearProperties();
        setPagesEnabled(false);
        return;
    }
    model_.currentKey = entry->key;
    ShowRule(entry->body);
}

void frmStylumenor::imgPaleteF_Click()
{
    const std::optional<QColor> chosen = colourDialog ? colourDialog(this) : std::nullopt;
    if (!chosen)
        return;
    const std::int32_t number = chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16);
    setFieldText(QStringLiteral("color"), platform::ColorText::colorToHtml(number));
    paintButton(imgPaleteF, fromColourNumber(number));
    model_.ruleChanged = true;
}

void frmStylumenor::imgPaleteB_Click()
{
    const std::optional<QColor> chosen = colourDialog ? colourDialog(this) : std::nullopt;
    if (!chosen)
        return;
    const std::int32_t number = chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16);
    setFieldText(QStringLiteral("backgroundcolor"), platform::ColorText::colorToHtml(number));
    paintButton(imgPaleteB, fromColourNumber(number));
    model_.ruleChanged = true;
}

void frmStylumenor::browsePicture(const QString& fieldKey, const QString& filter)
{
    const QString path = pictureDialog ? pictureDialog(this, filter) : QString();
    if (path.isEmpty())
        return;
    setFieldText(fieldKey, urlOf(path));
    model_.ruleChanged = true;
}

void frmStylumenor::imgFont_Click()
{
    if (!fonts_)
        fonts_ = new frmFonts(this);
    fonts_->exec();
    if (const std::optional<QString> text = fonts_->handedOver())
        setFieldText(QStringLiteral("fontfamily"), *text);
    model_.ruleChanged = true;
}

bool frmStylumenor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lsvClasses && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2) {
            mnuRename_Click();
            return true;
        }
        if (key == Qt::Key_Delete) {
            mnuRemove_Click();
            return true;
        }
    }
    QWidget* w = qobject_cast<QWidget*>(watched);
    // Letters an input method commits (the way most scripts are typed) are keys too.
    // A field that shows no rule (disabled) takes none of them.
    if (w && w->isEnabled() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
              || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::InputMethod)) {
        // The field a widget belongs to (a list field's text part reports its combo box).
        QWidget* owner = qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
        const QString key = fields_.key(owner);
        if (!key.isEmpty()) {
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
                model_.ruleChanged = true; // every key counts, arrows and Shift included
            } else if (event->type() == QEvent::KeyRelease) {
                if (key == QLatin1String("color"))
                    refreshPaletteF();
                else if (key == QLatin1String("backgroundcolor") || key == QLatin1String("backgroundimage"))
                    refreshPaletteB();
            } else if (key == QLatin1String("backgroundcolor")) {
                model_.ruleChanged = true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmStylumenor::closeEvent(QCloseEvent* event)
{
    if ((model_.ruleChanged || model_.fileChanged) && !askToSave()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
