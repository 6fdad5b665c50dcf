/*
 * Builds the category buttons and the search bar, and turns a typed query into a search address. A
 * category button shows its engine picker and stores its number in the category bar's tag; a
 * choice in a picker stores the engine's number in that picker's tag. GOButton_Click joins both
 * tags with the query and passes the address to the host. The host's callbacks are optional, so
 * each is tested before it is called. The text box also feeds the history, the clipboard buttons
 * and the spelling check.
 */
#include "shell/searchbar.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "shell/searchengines.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {
namespace {

void setButtonPicture(QPushButton* button)
{
    // The object name selects the picture, so it must be set before this call.
    button->setIcon(pictures::icon(pictures::tables::orbiskSearch, button->objectName()));
    button->setFixedWidth(28);
}

} // namespace

// ---- CategoryBar ----

CategoryBar::CategoryBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cbrCategory"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbrCategory_ = new QToolBar(this);
    tbrCategory_->setObjectName(QStringLiteral("tbrCategory"));
    tbrCategory_->setOrientation(Qt::Vertical);
    tbrCategory_->setIconSize(QSize(16, 16));
    columns_.append(tbrCategory_);
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    const auto categories = SearchEngines::categories();
    for (const SearchEngines::Category& c : categories) {
        const QString name = QStringLiteral("Category%1").arg(c.number);
        QAction* action = tbrCategory_->addAction(pictures::icon(pictures::tables::orbiskCategories, name), QString());
        action->setObjectName(name);
        action->setToolTip(QString::fromLatin1(c.tooltip));
        action->setCheckable(true);
        action->setChecked(c.number == 1);
        group_->addAction(action);
        // The number is captured by value, since the loop's row is gone by the time the button is
        // clicked.
        const int index = c.number;
        connect(action, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
    }
    layout->addWidget(tbrCategory_, 0, Qt::AlignTop);
    layout->addStretch(1);
    // All buttons start in one column; layColumns compares with this count and does nothing while
    // they still fit.
    perColumn_ = int(group_->actions().size());
}

QToolButton* CategoryBar::button(int n) const
{
    const QList<QAction*> actions = group_->actions();
    if (n < 1 || n > actions.size())
        return nullptr;
    // layColumns moves actions between the bars, so the button is searched for in each column. A
    // button obtained earlier may no longer exist after a resize.
    for (QToolBar* column : columns_)
        if (auto* shown = qobject_cast<QToolButton*>(column->widgetForAction(actions.at(n - 1))))
            return shown;
    return nullptr;
}

void CategoryBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layColumns();
}

void CategoryBar::layColumns()
{
    const QList<QAction*> actions = group_->actions();
    // The first action stays in the first column through every new layout, so its button can be
    // measured each time.
    const QWidget* first = tbrCategory_->widgetForAction(actions.first());
    if (!first)
        return;
    const QMargins margins = tbrCategory_->layout()->contentsMargins();
    const int spacing = tbrCategory_->layout()->spacing();
    const int step = first->sizeHint().height() + spacing;
    // n buttons have only n - 1 gaps, so one spacing is added before dividing. With buttons of 22,
    // spacing 2, margins of 2 and 2 and height 98, room is 96 and step 24: four buttons fit,
    // taking exactly 94. Without the addition, 94 / 24 would give three.
    const int room = height() - margins.top() - margins.bottom() + spacing;
    if (step <= 0 || room < step)
        return; // not laid out yet
    const int perColumn = std::min(room / step, int(actions.size()));
    if (perColumn == perColumn_)
        return;
    perColumn_ = perColumn;
    // Rounds up: 10 actions at 4 per column need (10 + 3) / 4 = 3 columns.
    const qsizetype needed = (actions.size() + perColumn - 1) / perColumn;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Columns are only ever added; surplus ones are hidden at the end and used again later.
    // Inserting at the current column count puts the new bar before the layout's closing stretch.
    while (columns_.size() < needed) {
        auto* column = new QToolBar(this);
        column->setObjectName(QStringLiteral("tbrCategory%1").arg(columns_.size() + 1));
        column->setOrientation(Qt::Vertical);
        column->setIconSize(tbrCategory_->iconSize());
        row->insertWidget(int(columns_.size()), column, 0, Qt::AlignTop);
        columns_.append(column);
    }
    // All bars are emptied first, or an action could show in two columns. Clearing does not delete
    // the actions: they remain children of tbrCategory_, and the group keeps their order and
    // checked state.
    for (QToolBar* column : columns_)
        column->clear();
    for (qsizetype i = 0; i < actions.size(); ++i)
        columns_.at(i / perColumn)->addAction(actions.at(i));
    for (qsizetype c = 0; c < columns_.size(); ++c)
        columns_.at(c)->setVisible(c < needed);
}

// ---- SearchBar ----

SearchBar::SearchBar(Host host, CategoryBar* categories, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), categories_(categories)
{
    setObjectName(QStringLiteral("tbrSearch"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);

    command3_ = new QPushButton(this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setToolTip(QStringLiteral("Check Spelling , using Microsoft Word "));
    setButtonPicture(command3_);
    connect(command3_, &QPushButton::clicked, this, &SearchBar::Command3_Click);
    layout->addWidget(command3_);

    text1_ = new QComboBox(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setEditable(true);
    // The list shows history_ alone, so the box must not add entries itself.
    text1_->setInsertPolicy(QComboBox::NoInsert);
    text1_->setToolTip(QStringLiteral("Search String"));
    text1_->setMinimumWidth(200);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(9.75);
    text1_->setFont(font);
    // Focus and drop events reach the inner line edit, not the combo box, so the filter is
    // installed there.
    text1_->lineEdit()->installEventFilter(this);
    text1_->lineEdit()->setAcceptDrops(true);
    connect(text1_, &QComboBox::editTextChanged, this, [this] { Text1_Change(); });
    connect(text1_, &QComboBox::activated, this, [this] { Text1_Click(); });
    layout->addWidget(text1_, 1);

    command4_ = new QPushButton(this);
    command4_->setObjectName(QStringLiteral("Command4"));
    setButtonPicture(command4_);
    connect(command4_, &QPushButton::clicked, this, &SearchBar::Command4_Click);
    layout->addWidget(command4_);

    command2_ = new QPushButton(this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setToolTip(QStringLiteral("Double click to copy text to clipboard"));
    setButtonPicture(command2_);
    connect(command2_, &QPushButton::clicked, this, &SearchBar::Command2_Click);
    // Command2 (copy) and Command4 (paste) take turns in the same place; the bar starts empty and
    // so offers paste.
    command2_->hide();
    layout->addWidget(command2_);

    const auto categoryRows = SearchEngines::categories();
    for (const SearchEngines::Category& c : categoryRows) {
        const int n = c.number;
        auto* picker = new QComboBox(this);
        picker->setObjectName(QStringLiteral("ImageCombo%1").arg(n));
        QFont bold = picker->font();
        bold.setBold(true);
        bold.setPointSize(10);
        picker->setFont(bold);
        picker->setMinimumWidth(180);
        // Each engine shows the picture of what its category searches.
        const QIcon picture = pictures::icon(pictures::tables::orbiskCategories, QStringLiteral("Category%1").arg(n));
        for (const SearchEngines::Engine& e : SearchEngines::enginesOf(n))
            picker->addItem(picture, QString::fromLatin1(e.label));
        picker->setPlaceholderText(QString::fromLatin1(c.pickerText));
        // No engine is selected, so the placeholder shows, yet the tag set below is "1": a search
        // before any choice uses engine 1. Numbers must lie within 1 to 10 because they index both
        // arrays.
        picker->setCurrentIndex(-1);
        picker->setVisible(n == 1);
        connect(picker, &QComboBox::activated, this, [this, n](int index) { ImageCombo_Click(n, index); });
        pickers_[static_cast<std::size_t>(n - 1)] = picker;
        pickerTags_[static_cast<std::size_t>(n - 1)] = QStringLiteral("1");
        layout->addWidget(picker);
    }

    goButton_ = new QPushButton(QStringLiteral("GO"), this);
    goButton_->setObjectName(QStringLiteral("GOButton"));
    goButton_->setToolTip(QStringLiteral("Go Button"));
    connect(goButton_, &QPushButton::clicked, this, &SearchBar::GOButton_Click);
    layout->addWidget(goButton_);

    if (categories_)
        connect(categories_, &CategoryBar::ButtonClick, this, &SearchBar::tbrCategory_ButtonClick);
}

QComboBox* SearchBar::ImageCombo(int n) const
{
    return n >= 1 && n <= 10 ? pickers_[static_cast<std::size_t>(n - 1)] : nullptr;
}

QString SearchBar::ImageComboTag(int n) const
{
    return n >= 1 && n <= 10 ? pickerTags_[static_cast<std::size_t>(n - 1)] : QString();
}

void SearchBar::setImageComboTag(int n, const QString& tag)
{
    if (n >= 1 && n <= 10)
        pickerTags_[static_cast<std::size_t>(n - 1)] = tag;
}

QStringList SearchBar::history() const
{
    return history_.items();
}

void SearchBar::showHistory()
{
    // Clearing the list also empties the edit field, so the typed text is put aside and restored.
    // The flag keeps Text1_Change from treating these changes as typing.
    const QString text = text1_->currentText();
    settingText_ = true;
    text1_->clear();
    text1_->addItems(history_.items());
    text1_->setEditText(text);
    settingText_ = false;
}

void SearchBar::loadHistory(const QString& path)
{
    history_.load(path);
    showHistory();
}

bool SearchBar::saveHistory(const QString& path)
{
    if (!history_.save(platform::FileWriter::OwnName(path)))
        return false;
    showHistory();
    return true;
}

// ---- Events ----

void SearchBar::Text1_Change()
{
    if (settingText_)
        return;
    // Empty text leaves the buttons alone; Command2_Click swaps them itself after emptying the
    // box.
    if (!text1_->currentText().isEmpty()) {
        command2_->show();
        command4_->hide();
    }
    if (host_.showCategoryBar)
        host_.showCategoryBar();
    // Lets the next focus gain take the detour in Text1_GotFocus again.
    focusFlag_.clear();
}

void SearchBar::Text1_Click()
{
    // With the focus on GO, the space bar starts the search.
    goButton_->setFocus(Qt::OtherFocusReason);
}

void SearchBar::Text1_GotFocus()
{
    if (host_.showHint)
        host_.showHint();
    if (!focusFlag_.isEmpty())
        return;
    // Pull the focus out of the page once, through the window's load light, so
    // the page gives up its own focus handling before the box takes the keys.
    if (host_.focusActiveLoadLight && host_.focusActiveLoadLight()) {
        // The flag must be set before setFocus, which raises another FocusIn and so enters this
        // method again; the filled flag ends that second pass. If the host could not move the
        // focus, the flag stays empty and the next focus gain tries again.
        focusFlag_ = QStringLiteral("FOCUS");
        text1_->setFocus(Qt::OtherFocusReason);
    }
}

void SearchBar::Text1_OLEDragDrop(const QMimeData* data)
{
    if (!data || !data->hasText())
        return;
    // A file dragged from a file manager comes as its address; only text is a query.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // One local file among the addresses refuses the whole drop; a dragged web link still
        // passes, as its text.
        if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
            return;
    }
    text1_->setEditText(data->text());
}

void SearchBar::Command2_Click()
{
    // The copy must come before the box is emptied.
    QApplication::clipboard()->setText(text1_->currentText());
    text1_->setEditText(QString());
    command2_->hide();
    command4_->show();
}

void SearchBar::Command4_Click()
{
    text1_->setEditText(QApplication::clipboard()->text());
    command4_->hide();
    command2_->show();
}

void SearchBar::Command3_Click()
{
    if (host_.wizardOn && host_.wizardOn() && host_.playAssistant)
        host_.playAssistant(QStringLiteral("Think"));
    const QString query = text1_->currentText();
    if (query.isEmpty() || !host_.spellCheck)
        return;
    QString error;
    const std::optional<QString> checked = host_.spellCheck(query, &error);
    // There are three outcomes: an error is reported and the query kept, no result without an
    // error also keeps it, and a result replaces it.
    if (!error.isEmpty()) {
        if (host_.showError)
            host_.showError(error, QStringLiteral(" Spelling check "));
        return;
    }
    if (checked)
        text1_->setEditText(*checked);
}

void SearchBar::tbrCategory_ButtonClick(int index)
{
    for (int n = 1; n <= 10; ++n)
        pickers_[static_cast<std::size_t>(n - 1)]->setVisible(n == index);
    // GOButton_Click reads the category from this tag, not from the visible picker.
    if (categories_)
        categories_->setTag(QString::number(index));
}

void SearchBar::ImageCombo_Click(int n, int index)
{
    // Engine numbers count from 1: the first row, index 0, is stored as "1".
    setImageComboTag(n, QString::number(index + 1));
    goButton_->setFocus(Qt::OtherFocusReason);
}

void SearchBar::GOButton_Click()
{
    // The query is read before the history is rebuilt and its first entry selected, so the address
    // is built from what the box held at the click.
    const QString query = text1_->currentText();
    if (history_.push(query)) {
        showHistory();
        text1_->setCurrentIndex(0);
    }
    const QString category = categories_ ? categories_->Tag() : QStringLiteral("1");
    const int n = category.toInt();
    // With category "3" and its second engine chosen, the call gets "3", "2" and the query.
    // Without a category bar the category is "1".
    const QString address = SearchEngines::BuildSearchUrl(category, ImageComboTag(n), query);
    if (host_.wizardOn && host_.wizardOn() && host_.playAssistant)
        host_.playAssistant(QStringLiteral("DoMagic1"));
    // Module1::ShowHint finds this button by its object name and reads the last search address
    // from the tooltip.
    goButton_->setToolTip(address);
    if (host_.openSearch)
        host_.openSearch(address);
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_->lineEdit()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            Text1_GotFocus();
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasText())
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Returning true keeps the line edit from handling the drag itself; it would insert
            // the text at the cursor, while Text1_OLEDragDrop replaces the whole query. FocusIn,
            // by contrast, goes on to the editor.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            Text1_OLEDragDrop(drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace shell
