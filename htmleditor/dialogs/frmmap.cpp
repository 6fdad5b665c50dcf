/*
 * Shows the page's nodes as a tree of tags and carries one node's code to the code pane and back.
 * BuildElementTree stores each node's index in the host's list on its tree item; a double click
 * hands that index to chooseIndex, which reads the element again and remembers its index, tag and
 * code. CommanSet_Click compares the pane with that remembered code, then either replaces the
 * element in place or replaces its text in the whole page and reloads it. The icon helpers draw
 * the small tag tiles used in both places.
 */
#include "htmleditor/dialogs/frmmap.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

namespace htmleditor {

namespace map {

namespace {

// The keys are lower case and the lookup is case-sensitive, so callers must lower the tag first.
const QStringList& iconKeys()
{
    static const QStringList keys = {
        "a",     "center", "img",    "br",   "p",          "span",   "input", "script", "embed", "font",  "object",
        "all",   "html",   "hr",     "meta", "label",      "div",    "ul",    "ol",     "li",    "strong", "em",
        "u",     "blockquote", "applet", "form", "body",   "!",      "table", "head",   "link",  "title", "style",
        "map",   "area",   "tr",     "td",   "tbody",      "iframe", "frameset", "frame", "noframes",
    };
    return keys;
}

} // namespace

bool hasIcon(const QString& lowerTag)
{
    return iconKeys().contains(lowerTag);
}

bool hasTreeIcon(const QString& lowerTag)
{
    return lowerTag != QStringLiteral("applet") && hasIcon(lowerTag);
}

QIcon icon(const QString& lowerTag)
{
    if (!hasIcon(lowerTag))
        return {};
    // The cache lives as long as the program and has no lock; like QPixmap it belongs to the GUI
    // thread.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(lowerTag);
    if (it != cache.end())
        return *it;
    // A small tile with the tag's first letters, its colour from the tag.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The hash is unsigned, so the remainder is 0 to 359, the range of hues fromHsv accepts.
    const QColor colour = QColor::fromHsv(static_cast<int>(qHash(lowerTag) % 360), 150, 200);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    // The outline adds a pixel to the right and below, so a 15 by 15 rectangle fills the 16 by 16
    // tile.
    painter.drawRoundedRect(0, 0, 15, 15, 3, 3);
    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // "center" shows as CE, and the comment key as a single "!".
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, lowerTag.left(2).toUpper());
    // The painter has to let go of the pixmap before the icon is made from it.
    painter.end();
    return *cache.insert(lowerTag, QIcon(pixmap));
}

} // namespace map

// The host is kept by reference and is still called in the destructor, so it must outlive the
// dialog.
frmMap::frmMap(MapHost& host, QWidget* owner) : QDialog(owner), host_(host)
{
    setObjectName(QStringLiteral("frmMap"));
    setWindowTitle(QStringLiteral("Page map"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    // Made after the tree so that it is stacked above it: resizeEvent lays the button over the
    // tree's lower right corner.
    CommanSet = new QPushButton(QStringLiteral("&Set"), this);
    CommanSet->setObjectName(QStringLiteral("CommanSet"));
    CommanSet->hide();
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        chooseIndex(item->data(0, Qt::UserRole).toInt());
    });
    connect(CommanSet, &QPushButton::clicked, this, &frmMap::CommanSet_Click);

    const double dpi = platform::logicalDpi(this);
    resize(platform::twipsToPixels(2820, dpi), platform::twipsToPixels(4785, dpi));
    if (owner) {
        // Measured from the owner's outer frame: at 96 DPI the map starts 220 pixels left of its
        // right edge.
        const QRect main = owner->frameGeometry();
        move(main.left() + main.width() - platform::twipsToPixels(3300, dpi),
             main.top() + platform::twipsToPixels(1430, dpi));
    }
    BuildElementTree();
}

frmMap::~frmMap()
{
    // Without this the main window's Set button would stay visible with no map behind it.
    host_.hideSetButton();
}

bool frmMap::setButtonVisible() const
{
    // isVisible() would also be false while the dialog itself is not shown; isHidden() asks about
    // the button alone.
    return !CommanSet->isHidden();
}

void frmMap::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const double dpi = platform::logicalDpi(this);
    const int w = width();
    const int h = height();
    // A very small window would make these sizes negative, so they stop at 0.
    Tree->setGeometry(0, 0, std::max(0, w - platform::twipsToPixels(100, dpi)),
                      std::max(0, h - platform::twipsToPixels(400, dpi)));
    CommanSet->setGeometry(w - platform::twipsToPixels(1200, dpi), h - platform::twipsToPixels(1000, dpi),
                           platform::twipsToPixels(1000, dpi), platform::twipsToPixels(345, dpi));
}

void frmMap::BuildElementTree()
{
    Tree->clear();
    CommanSet->hide();
    const QList<MapElement> elements = host_.elements();
    QHash<int, QTreeWidgetItem*> nodes;
    for (int i = 0; i < elements.size(); ++i) {
        const MapElement& element = elements[i];
        const QString lower = element.tagName.toLower();
        QTreeWidgetItem* node = nullptr;
        if (element.parentIndex < 0) {
            node = new QTreeWidgetItem(Tree);
        } else if (QTreeWidgetItem* parent = nodes.value(element.parentIndex)) {
            node = new QTreeWidgetItem(parent);
        } else {
            continue; // its parent was skipped: so is its subtree
        }
        node->setText(0, QLatin1Char('<') + element.tagName + QLatin1Char('>'));
        node->setData(0, Qt::UserRole, i);
        if (map::hasTreeIcon(lower))
            node->setIcon(0, map::icon(lower));
        if (element.parentIndex < 0)
            node->setExpanded(true);
        nodes.insert(i, node);
    }
}

void frmMap::chooseIndex(int index)
{
    // Cleared first, so that after a stale index CommanSet_Click finds nothing chosen and returns.
    chosen_ = -1;
    // Read anew, because the page may have changed since the tree was built.
    const QList<MapElement> elements = host_.elements();
    if (index < 0 || index >= elements.size()) {
        setWindowTitle(QStringLiteral("The element is no longer in the page."));
        return;
    }
    chosen_ = index;
    chosenTag_ = elements[index].tagName;
    const QString code = map::shownHtml(elements[index].outerHtml);
    // The same text goes to the pane and the baseline, so an untouched pane later compares equal.
    baseline_ = code;
    host_.setCodePaneText(code);
    // A chosen table is also selected in the page, so the table's own commands apply to it.
    if (chosenTag_.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0)
        host_.selectElement(index);
    CommanSet->show();
    // Index 12 with tag TABLE gives "(12) <TABLE>".
    const QString caption = QStringLiteral("(%1) <%2>").arg(index).arg(chosenTag_);
    setWindowTitle(caption);
    Tree->setToolTip(QStringLiteral("Active Element: ") + caption);
    // A tag without an icon gets a blank picture rather than the last one.
    host_.showSetButton(map::icon(chosenTag_.toLower()), QStringLiteral("Set object ") + caption);
}

void frmMap::CommanSet_Click()
{
    // A baseline under five characters, such as "<b>", is refused; searching the page for so short
    // a text could hit unrelated places.
    if (baseline_.size() < 5 || chosen_ < 0)
        return;
    const QString code = host_.codePaneText();
    if (code == baseline_) {
        setWindowTitle(QStringLiteral("No Changes."));
        return;
    }
    const QString lower = chosenTag_.toLower();
    QString caption;
    // Structure tags skip the in-place attempt and go straight to text replacement; other tags get
    // there only when the host refuses the new code.
    if (map::isStructureTag(lower)) {
        caption = QStringLiteral("Object scan:");
    } else if (host_.setOuterHtml(chosen_, code)) {
        setWindowTitle(QStringLiteral("Update Elenent done !"));
        const QList<MapElement> elements = host_.elements();
        // The page may hold the code in another form than typed, so the baseline is read back. If
        // the index has run past the end, the typed code serves instead.
        baseline_ = chosen_ < elements.size() ? map::shownHtml(elements[chosen_].outerHtml) : code;
        return;
    } else {
        caption = QStringLiteral("Meta scan:");
    }
    QString page = host_.pageText();
    const int position = map::replaceAllNoCase(page, baseline_, code);
    // Zero counts as nothing replaced: the page is not written, and the tree is rebuilt from the
    // current elements.
    if (position == 0) {
        setWindowTitle(caption + QStringLiteral(" Error"));
        BuildElementTree();
        return;
    }
    const QString error = host_.writePageAndReload(page);
    // An empty string means success. On an error the baseline stays as it was, so Set can be tried
    // again.
    if (!error.isEmpty()) {
        setWindowTitle(caption + QStringLiteral(" ") + error);
        return;
    }
    setWindowTitle(caption + QString::number(position) + QStringLiteral(" done"));
    baseline_ = code;
}

} // namespace htmleditor
